// The desktop's settings through the freedesktop settings portal on the session
// bus: one reader, one watcher of SettingChanged for every interested part (the
// colour scheme, text scale and animations), and the two system settings the
// queries answer.

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "shell.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr int kPortalTimeoutMs = 500;

constexpr const char* kInterface = "org.gnome.desktop.interface";
constexpr const char* kTextScaleKey = "text-scaling-factor";
constexpr const char* kAnimationsKey = "enable-animations";

using SettingHandler = std::function<void(const QString&, const QString&, const QVariant&)>;

std::vector<SettingHandler>& setting_handlers() {
    static std::vector<SettingHandler> handlers;
    return handlers;
}

// The portal wraps a value in one variant, or two for the older Read.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

class PortalWatcher : public QObject {
    Q_OBJECT
public slots:
    void setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value) {
        entry_guard([&] {
            const QVariant plain = unwrapped(value.variant());
            // A handler may add handlers: walk a copy.
            std::vector<SettingHandler> handlers = setting_handlers();
            for (const SettingHandler& handler : handlers) handler(name_space, key, plain);
        });
    }
};

struct SystemSettings {
    double text_scale = 1.0;
    bool animations = true;
};

SystemSettings& system_settings() {
    static SystemSettings settings;
    return settings;
}

std::optional<double> text_scale_of(const QVariant& value) {
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Int && value.typeId() != QMetaType::UInt)
        return std::nullopt;
    double scale = value.toDouble();
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
    return scale;
}

std::optional<bool> animations_of(const QVariant& value) {
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

// Runs the watcher on a later turn of the loop, whatever it is by then.
void call_later(VyrVoidFn Callbacks::*slot) {
    post_task([slot] {
        if (VyrVoidFn callback = callbacks().*slot) callback();
    });
}

void setting_changed(const QString& name_space, const QString& key, const QVariant& value) {
    if (name_space != kInterface) return;
    SystemSettings& settings = system_settings();
    if (key == kTextScaleKey) {
        std::optional<double> scale = text_scale_of(value);
        if (!scale || *scale == settings.text_scale) return;
        settings.text_scale = *scale;
        call_later(&Callbacks::text_scale);
    } else if (key == kAnimationsKey) {
        std::optional<bool> animations = animations_of(value);
        if (!animations || *animations == settings.animations) return;
        settings.animations = *animations;
        call_later(&Callbacks::reduce_motion);
    }
}

std::string_view miss_text(PortalMiss miss) {
    switch (miss) {
    case PortalMiss::no_bus: return "there is no session bus";
    case PortalMiss::no_portal: return "the desktop has no settings portal";
    case PortalMiss::no_key: break;
    }
    return "the settings portal does not give it";
}

}  // namespace

std::expected<QVariant, PortalMiss> portal_setting(const QString& name_space, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::unexpected(PortalMiss::no_bus);
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
    call << name_space << key;
    QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return unwrapped(reply.arguments().first());
    // A portal that runs answers an unknown setting with its own error.
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName().startsWith("org.freedesktop.portal."))
        return std::unexpected(PortalMiss::no_key);
    return std::unexpected(PortalMiss::no_portal);
}

void portal_watch(SettingHandler handler) {
    setting_handlers().push_back(std::move(handler));
    static bool connected = false;
    if (connected) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    connected = bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", new PortalWatcher,
                            SLOT(setting_changed(QString, QString, QDBusVariant)));
}

void read_system_settings() {
    SystemSettings& settings = system_settings();
    std::vector<std::string> unread;
    auto note = [&](const char* key, PortalMiss miss, std::string_view outcome) {
        unread.push_back(fmt::format("{} not read ({}): {}", key, miss_text(miss), outcome));
    };
    // A setting the desktop does not give keeps the value it has without a desktop.
    std::expected<QVariant, PortalMiss> scale = portal_setting(kInterface, kTextScaleKey);
    std::optional<double> scale_value = scale ? text_scale_of(*scale) : std::nullopt;
    settings.text_scale = scale_value.value_or(1.0);
    if (!scale_value) note(kTextScaleKey, scale ? PortalMiss::no_key : scale.error(), "the text scale stays 1");
    std::expected<QVariant, PortalMiss> animations = portal_setting(kInterface, kAnimationsKey);
    std::optional<bool> animations_value = animations ? animations_of(*animations) : std::nullopt;
    settings.animations = animations_value.value_or(true);
    if (!animations_value)
        note(kAnimationsKey, animations ? PortalMiss::no_key : animations.error(),
             "reduced motion comes only from VYR_REDUCE_MOTION");
    // Said once for as long as the outcome stays the same.
    static std::string said;
    std::string line = fmt::format("desktop settings: {}", fmt::join(unread, "; "));
    if (unread.empty()) line.clear();
    if (line == said) return;
    said = line;
    if (!line.empty()) vyr::process::log_info("vyr_toolkit_xaml_sys", "{}", line);
}

void watch_system_settings() {
    static bool started = false;
    if (started) return;
    started = true;
    read_system_settings();
    portal_watch(&setting_changed);
}

double system_text_scale() { return system_settings().text_scale; }
bool system_animations() { return system_settings().animations; }

}  // namespace vyr::xaml

#include "desktop_settings.moc"
