// The program's presence in the launcher: badge, progress and the jump list's
// menu go out as the launcher-entry D-Bus signal when a session bus exists
// (state only otherwise); the window icon is the window's own.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QVariantMap>

#include <cmath>

#include "elements/icons.hpp"
#include "paint/paint_replay.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// One state for the whole process, built on first use. The setters below change their own part of
// it and then call apply_launcher_state, which sends the whole of it.
LauncherState& launcher() {
    static LauncherState state;
    return state;
}

QString launcher_app_uri() {
    QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) id = QCoreApplication::applicationName();
    if (!id.endsWith(QLatin1String(".desktop"))) id += QLatin1String(".desktop");
    return QStringLiteral("application://") + id;
}

}  // namespace

const LauncherState& launcher_state() { return launcher(); }

// Every property goes into every signal, cleared ones as 0 or false, so a badge or progress bar
// that was shown is taken away again.
QVariantMap launcher_properties(const LauncherState& state) {
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), static_cast<qint64>(state.badge_kind == 1 ? state.badge_count : 0));
    // A dot badge has no number to show: the launcher shows its urgent mark.
    properties.insert(QStringLiteral("count-visible"), state.badge_kind == 1);
    properties.insert(QStringLiteral("urgent"), state.badge_kind != 0 && state.badge_kind != 1);
    // Narrower than the test for progress-visible below: a state above NONE but under NORMAL still
    // shows the bar, with its value held at 0.0.
    const bool shows_value =
        state.progress_state >= VYR_APP_PROGRESS_NORMAL && state.progress_state <= VYR_APP_PROGRESS_ERROR;
    properties.insert(QStringLiteral("progress"),
                      shows_value ? progress_thousandths(state.progress_value) / 1000.0 : 0.0);
    properties.insert(QStringLiteral("progress-visible"),
                      state.progress_state > VYR_APP_PROGRESS_NONE && state.progress_state <= VYR_APP_PROGRESS_ERROR);
    // The dock reads this menu from the signal's sender; empty takes a shown list away.
    properties.insert(QStringLiteral("quicklist"), state.quicklist);
    return properties;
}

// NaN has to be caught first, because clamp would pass it on and lround has no defined result for
// it. Infinities clamp to 0 or 1000; 0.4567 becomes 457, which is sent as 0.457.
int progress_thousandths(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 1000.0));
}

// Keeps the first two fields of a line and ignores further ones; a line where either is missing or
// empty is skipped. The fields are views into the caller's text, so they are copied into strings
// that can outlive the call.
std::vector<std::pair<std::string, std::string>> read_jump_entries(std::string_view entries) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (std::string_view line : split_lines(entries)) {
        std::vector<std::string_view> fields = split_fields(line);
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) continue;
        kept.emplace_back(std::string(fields[0]), std::string(fields[1]));
    }
    return kept;
}

// Returning early loses nothing: the setters have already stored their values, and the next call
// that gets through sends them all.
void apply_launcher_state() {
    // Nothing shows a launcher entry before the main window; the state waits.
    if (main_window() == nullptr) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/com/vyr/LauncherEntry"),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << launcher_app_uri() << launcher_properties(launcher());
    bus.send(signal);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_app_badge(int32_t kind, uint32_t count) {
    entry_guard([&] {
        // A count of zero becomes no badge, so neither the number nor the urgent mark shows.
        if (kind == 1 && count == 0) kind = 0;
        launcher().badge_kind = kind;
        launcher().badge_count = count;
        apply_launcher_state();
    });
}

extern "C" void vyr_xaml_set_app_progress(int32_t state, double value) {
    entry_guard([&] {
        // A state out of range counts as no progress. The value is stored as given and only
        // bounded when the properties are built.
        launcher().progress_state =
            state >= VYR_APP_PROGRESS_NONE && state <= VYR_APP_PROGRESS_ERROR ? state : VYR_APP_PROGRESS_NONE;
        launcher().progress_value = value;
        apply_launcher_state();
    });
}

extern "C" void vyr_xaml_set_app_icon(void* window, const char* path) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        std::string_view file = text_or_empty(path);
        // With no window, no path or a picture that does not decode, the earlier icon stays.
        if (host == nullptr || file.empty()) return;
        const QImage picture = decode_image_file(std::string(file), kPackagedImageLimit);
        if (picture.isNull()) return;
        QIcon icon(QPixmap::fromImage(picture));
        host->setWindowIcon(icon);
        launcher().app_icon = icon;
    });
}

extern "C" void vyr_xaml_set_jump_list(const char* app_id, const char* entries) {
    entry_guard([&] {
        launcher().jump_app_id = std::string(text_or_empty(app_id));
        launcher().jump_entries = read_jump_entries(text_or_empty(entries));
        // The menu must be built from the new entries before the state is applied, since the
        // signal carries it as quicklist.
        launcher().quicklist = show_jump_list(launcher().jump_entries);
        apply_launcher_state();
    });
}
