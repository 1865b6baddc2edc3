// The desktop's settings through the freedesktop settings portal on the session
// bus: one reader, one watcher of SettingChanged for every interested part (the
// colour scheme, text scale and animations), and the two system settings the
// queries answer. A portal that starts after the program, or starts again, is
// read anew.

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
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

struct PortalWatch {
    PortalHandler changed;
    PortalReread reread;
};

std::vector<PortalWatch>& portal_watches() {
    static std::vector<PortalWatch> watches;
    return watches;
}

// The portal wraps a value in one variant, or two for the older Read.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// Takes the signal as a whole message: a slot typed with QDBusVariant connects
// only once QtDBus has met that type, so it could fail for good at start.
class PortalWatcher : public QObject {
    Q_OBJECT
public slots:
    void setting_changed(const QDBusMessage& message) {
        entry_guard([&] {
            const QList<QVariant> arguments = message.arguments();
            if (arguments.size() != 3) return;
            const QString name_space = arguments[0].toString();
            const QString key = arguments[1].toString();
            const QVariant plain = unwrapped(arguments[2]);
            // A handler may add watches: walk a copy.
            std::vector<PortalWatch> watches = portal_watches();
            for (const PortalWatch& watch : watches) watch.changed(name_space, key, plain);
        });
    }
    void owner_changed(const QString&, const QString&, const QString& new_owner) {
        if (new_owner.isEmpty()) return;
        entry_guard([&] {
            std::vector<PortalWatch> watches = portal_watches();
            for (const PortalWatch& watch : watches) watch.reread();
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

void portal_watch(PortalHandler changed, PortalReread reread) {
    portal_watches().push_back({std::move(changed), std::move(reread)});
    static bool started = false;
    if (started) return;
    started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* watcher = new PortalWatcher;
    // The owner changes when a portal appears after the program or restarts.
    auto* owner = new QDBusServiceWatcher(kPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange, watcher);
    QObject::connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, watcher, &PortalWatcher::owner_changed);
    if (!bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", watcher,
                     SLOT(setting_changed(QDBusMessage))))
        vyr::process::log_warn("vyr_toolkit_xaml_sys", "desktop settings: changes will not be followed ({})",
                               bus.lastError().message().toStdString());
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

// A portal that appeared: read both again and call the watcher of each that changed.
void reread_system_settings() {
    const SystemSettings before = system_settings();
    read_system_settings();
    const SystemSettings& after = system_settings();
    if (after.text_scale != before.text_scale) call_later(&Callbacks::text_scale);
    if (after.animations != before.animations) call_later(&Callbacks::reduce_motion);
}

void watch_system_settings() {
    static bool started = false;
    if (started) return;
    started = true;
    read_system_settings();
    portal_watch(&setting_changed, &reread_system_settings);
}

double system_text_scale() { return system_settings().text_scale; }
bool system_animations() { return system_settings().animations; }

}  // namespace vyr::xaml

#include "desktop_settings.moc"
