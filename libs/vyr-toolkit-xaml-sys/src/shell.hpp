#pragma once
// Internal interface of the native shell: the application object, host windows,
// the post queue, the callback slots and the theme state, shared by the entries.
// Everything here is touched on the UI thread only, except the post queue.

#include <QPointer>
#include <QtGlobal>
#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_records.hpp"
#include "vyr/process/log.hpp"
#include "vyr_xaml.h"

class QApplication;
class QMenuBar;

namespace vyr::xaml {

// ---------------------------------------------------------------- application

// The one application object, created on first use after the web scheme is
// registered. Null when it cannot be made (another kind of core application exists).
QApplication* ensure_application();
// The custom scheme pages of the reserved hosts are served under.
inline constexpr const char* kResourceScheme = "vyr-resource";
// Installs the last-chance lines for fatal signals (once per process).
void install_last_chance_handlers();
// The code failures other than the window system's own are reported with.
inline constexpr uint32_t kGenericFailure = 0x80004005u;

// Qt's own messages go to the program's logger under kQtLogTarget, one record a
// line; below warnings only when VYR_LOG asks for debug or finer.
inline constexpr std::string_view kQtLogTarget = "qt";
struct QtLogLine {
    vyr::process::Level level;
    std::string message;
    friend bool operator==(const QtLogLine&, const QtLogLine&) = default;
};
vyr::process::Level qt_log_level(QtMsgType type);
// The records one message becomes at the current maximum level (none when it is
// filtered out); on a headless platform its known notes about what it lacks are debug lines.
std::vector<QtLogLine> qt_log_lines(QtMsgType type, std::string_view category, std::string_view text, bool headless);
// Gives XDG_RUNTIME_DIR a private folder of this user's (0700) when the session
// set none; answers the runtime folder, or nothing when no safe one was found.
std::optional<std::string> ensure_runtime_folder();
// Whether Qt Quick should draw in software for a GL of this renderer (nothing:
// no usable GL): Mesa's CPU rasterisers (llvmpipe, softpipe, SWR, the classic
// one) are as slow as software and cost far more for each frame.
bool software_scene_graph_wanted(const std::optional<std::string>& gl_renderer);
// The engine's command-line flags for this start from the given ones: --disable-gpu
// when there is no GL to share, --log-level=3 unless `verbose`, the renderer's
// accessibility when `accessible`; a flag given stays.
std::string engine_flags(std::string_view given, bool gl_missing, bool verbose, bool accessible = false);
// Installs the route (once per process); before the application object, so its first messages go too.
void install_qt_message_route();
// Whether Qt tries its Wayland platform first, from QT_QPA_PLATFORM, WAYLAND_DISPLAY and XDG_SESSION_TYPE.
bool wayland_platform_first(const char* platform, const char* wayland_display, const char* session_type);
// Before the application object: on a Wayland compositor without a seat, keeps Qt
// off the compositor's input context (which would read a missing input device).
void prepare_wayland_input();
// The start failure line (without prefix) for a failure caught while the main window starts.
std::string start_failure_line(std::exception_ptr failure);

// ---------------------------------------------------------------- host windows

// Chrome state kept per host window; most of it has no counterpart on Qt and is
// only kept and answered.
struct WindowChrome {
    int32_t title_bar_mode = 0;
    bool resizable = true;
    bool flag = true;
    bool backdrop_applied = false;
    uint64_t token = VYR_XAML_MAIN_WINDOW_TOKEN;
    double last_inset = -1.0;
    int bar_height = 0;
    bool closable = true;
    bool hidden_from_taskbar = false;
    bool hidden_from_capture = false;
    int32_t window_theme = -1;  // -1 follow, 0 light, 1 dark
    double min_width = 0, min_height = 0, max_width = 0, max_height = 0;
};

class HostWindow : public QWidget {
public:
    HostWindow(bool main, uint64_t token, QWidget* owner);
    ~HostWindow() override;

    bool is_main() const { return main_; }
    uint64_t token() const { return chrome.token; }

    // Places menu bar, toolbar and content canvas and reports the content size.
    void relayout();
    // Applies extents, the main window's minimum and the resizable switch.
    void apply_size_limits();
    // Reports the window state; force reports even an unchanged state.
    void report_state(bool force = false);
    uint32_t current_state() const;
    // Resizes so that the content area (below the bars) gets this size.
    void set_content_size(QSize size);
    // Reports the top inset of a window in title-bar mode 1 when it moved by a quarter pixel or more.
    void report_inset(double inset);

    WindowChrome chrome;
    QWidget* root = nullptr;     // fills the window
    QWidget* content = nullptr;  // below menu bar and toolbar; views go here
    QWidget* focus_holder = nullptr;
    QPointer<QMenuBar> menu_bar;
    QPointer<QWidget> toolbar;  // filled by the window toolbar
    QSize main_minimum;         // main window minimum client size, pixels
    bool switching_mode = false;
    uint32_t last_state = 0;
    bool state_seen = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool main_;
};

// The main window, null before start and after vyr_xaml_destroy_main_window.
HostWindow* main_window();
// The host window a handle names, or null for null, freed or unknown handles.
// Null means the main window where allow_null_main is set.
HostWindow* window_from_handle(void* handle, bool allow_null_main = false);
// Every live second window, in creation order.
std::vector<HostWindow*> second_windows();
void register_window(HostWindow* window);
void unregister_window(HostWindow* window);
// The host window that shows this widget, or null.
HostWindow* host_of(QWidget* widget);
// Raises the window, and in front of it the dialog that holds its input, if any.
void bring_to_front(HostWindow* window);

// Filled by the theme when the layer loads: what the platform's theme changing
// under the main window applies again.
using ThemeChangeHook = void (*)();
void set_theme_change_hook(ThemeChangeHook hook);

// Erases an element handle from the shell's tables; vyr_xaml_destroy calls it
// before it frees the handle.
void forget_element(void* handle);

// Pointer-kind tracking for the window of a root canvas, from window start on.
void start_pointer_tracking(QWidget* root);

// Width of the band along each edge that resizes a window without a caption.
inline constexpr int kResizeBorder = 8;
// The edges a point of a window of this size lies on, within the resize band.
Qt::Edges border_edges(QSize size, QPoint at);
void install_border_resize_filter();

// Puts the window on the taskbar or keeps it off, as its chrome says.
void apply_taskbar_presence(HostWindow* window);

// Applies the chrome record to a window before it is shown.
void apply_chrome(HostWindow* window, const VyrXamlChrome* chrome, bool owned);
void apply_placement(HostWindow* window, const VyrXamlChrome* chrome);
// Makes a window no larger than its screen's work area, at any scale, and
// brings it inside when it sticks out; the window manager's frame counts once known.
void fit_to_work_area(HostWindow* window);

// Rounds to the nearest integer within the widget size range; NaN gives 0.
int clamp_round(double value);

// ---------------------------------------------------------------- callback slots

struct Callbacks {
    VyrMainActivateFn main_activate = nullptr;
    VyrVoidFn request_close = nullptr;
    VyrVoidFn appearance = nullptr;
    VyrInsetFn inset = nullptr;
    VyrWindowStateFn window_state = nullptr;
    VyrWindowSizeFn second_size = nullptr;
    VyrTokenFn second_close = nullptr;
    VyrWindowActivateFn second_activate = nullptr;
    VyrContentSizeFn content_size = nullptr;
    VyrMenuFn menu = nullptr;
    VyrPresentFn present = nullptr;
    VyrVoidFn text_scale = nullptr;
    VyrVoidFn reduce_motion = nullptr;
};
Callbacks& callbacks();

// ---------------------------------------------------------------- post queue

// Runs work on the UI thread; from any thread. Work posted before the first main
// window waits for it.
void post_task(std::function<void()> task);
void post_task_delayed(uint32_t delay_ms, std::function<void()> task);
// Start step: makes the main window the post target and sends the pending posts.
void open_post_queue();
// The object posts are delivered to; made with the application.
void create_post_receiver();

// ---------------------------------------------------------------- menus

// Builds the separators and submenus of a menu record text into menu and hands every
// other record to add_item with the menu it belongs in.
void build_menu_tree(class QMenu* menu, std::string_view text,
                     const std::function<void(class QMenu* parent, const MenuRecord& record)>& add_item);
// Where the action items of a menu go: the menu callback, or for one element's
// menus the element's own view menu callback (vyr_xaml_set_view_menu_callback).
using MenuActionSink = std::function<void(uint64_t id)>;
// Builds the items of a menu record text into menu; register_accelerators fills the
// punctuation table (main menu bar only). Without a sink, actions call the menu callback.
void build_menu_items(class QMenu* menu, std::string_view text, bool register_accelerators, MenuActionSink sink = {});
// Replaces the window's menu bar with one built from the text (null text: none).
void build_menubar(HostWindow* window, std::string_view text, bool register_accelerators);
void clear_accelerators();
// Installs the application-wide key filter of the accelerator table.
void install_accelerator_filter();
// The context menu vyr_xaml_set_context_menu gave the widget, or null.
class QMenu* context_menu_of(QWidget* widget);
// A menu label that shows every "&" (none marks an access key).
QString literal_menu_label(std::string_view text);

// ---------------------------------------------------------------- theme

// 0 none, 1 light, 2 dark; read from VYR_THEME by the first window start.
int32_t& theme_override();
// 0 follow the system, 1 light, 2 dark.
int32_t& app_theme();
bool effective_dark_theme();
bool window_is_dark(const HostWindow* window);
// Glyph colour 0xRRGGBB for notification-area icons: white on a dark or unknown
// desktop, black on a light one.
uint32_t notification_glyph_color();
// Applies palette and root background to one window.
void apply_window_theme(HostWindow* window);
void reapply_theme_all();
// The theme table's colour 0xAARRGGBB for a resource key, when it has the key.
std::optional<uint32_t> theme_resource_color(std::string_view key, bool dark);
// Filled by the containers when the layer loads: gives the theme-following
// container looks (card and page backgrounds) the current theme's colours, those
// inside window, or every one for null.
using ContainerThemeHook = void (*)(QWidget* window);
void set_container_theme_hook(ContainerThemeHook hook);
// Sets the application palette from the effective theme.
void apply_app_palette();
// Reads VYR_THEME into the override.
void read_theme_override();
// Starts listening to the desktop's colour-scheme changes (once).
void watch_desktop_theme();
// The accent colours the backend gave (vyr_xaml_set_tint_colors).
struct Tint {
    bool set = false;
    uint32_t colors[7] = {};  // 0xRRGGBB: accent, light 1-3, dark 1-3
};
Tint& tint();
// True once the first window start has read the tint; later tints change nothing.
bool& tint_frozen();

// ---------------------------------------------------------------- desktop settings

// Why the settings portal gave no value.
enum class PortalMiss { no_bus, no_portal, no_key };
// One setting of the freedesktop settings portal (a blocking call of at most half a second).
std::expected<QVariant, PortalMiss> portal_setting(const QString& name_space, const QString& key);
using PortalHandler = std::function<void(const QString& name_space, const QString& key, const QVariant& value)>;
using PortalReread = std::function<void()>;
// Calls `changed` with every change the portal announces, and `reread` whenever
// a portal takes the name (started late or again), both from the loop.
void portal_watch(PortalHandler changed, PortalReread reread);
// Text scale and animations: read once at start, then followed; the log says once what could not be read.
void watch_system_settings();
// Reads both settings again (start does it once).
void read_system_settings();
double system_text_scale();
bool system_animations();

// ---------------------------------------------------------------- single instance

// The last-chance text for arguments forwarded before a callback existed.
void deliver_forwarded(std::string bytes);

// Bounds on second instances handing their arguments over: the time each may
// take, and what all that are still arriving may hold together.
struct HandOverLimits {
    int deadline_ms = 5000;
    qsizetype pending_bytes_most = qsizetype{2} * ((16 << 20) + 8);
};
HandOverLimits exchange_hand_over_limits_for_tests(HandOverLimits next);
// Bytes held by hand-overs still arriving.
qsizetype hand_over_bytes_held();
// Gives the claim up: the socket, the lock, the callback and kept lines go.
void release_instance_for_tests();

// ---------------------------------------------------------------- helpers

// Splits UTF-8 text at U+001F, dropping empty items.
std::vector<std::string> split_unit_separated(const char* text);
// Copies UTF-8 into a fixed field of size bytes, cut at a character boundary,
// NUL-terminated.
void copy_utf8_field(char* field, std::size_t size, std::string_view text);
inline std::string_view text_or_empty(const char* text) { return text ? std::string_view(text) : std::string_view(); }
inline QString qt_text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---------------------------------------------------------------- launcher entry

// Badge, progress, window icon and jump list, kept for the process.
struct LauncherState {
    int32_t badge_kind = 0;  // 0 none, 1 count, other dot
    uint32_t badge_count = 0;
    int32_t progress_state = VYR_APP_PROGRESS_NONE;  // a VyrAppProgress
    double progress_value = 0;
    QIcon app_icon;  // the last icon a window was given; the tray's fallback picture
    std::string jump_app_id;
    std::vector<std::pair<std::string, std::string>> jump_entries;  // title, URL
    QString quicklist;  // the jump list menu's object path while it has tasks on the bus, else empty
};
const LauncherState& launcher_state();
// The properties of the launcher-entry "Update" signal for the state.
QVariantMap launcher_properties(const LauncherState& state);
// Progress in thousandths: clamped to 0..1, rounded half away from zero; NaN gives 0.
int progress_thousandths(double value);
// The usable lines of a jump-list text: title TAB URL, both non-empty.
std::vector<std::pair<std::string, std::string>> read_jump_entries(std::string_view entries);
// Sends the launcher entry's state when a session bus and the main window exist.
void apply_launcher_state();
// Puts the tasks (title, URL) in the jump list menu on the session bus; answers
// the menu's object path, empty without tasks or without a bus (the log says so once).
QString show_jump_list(const std::vector<std::pair<std::string, std::string>>& entries);

// ---------------------------------------------------------------- notification-area icons

struct StatusIcon {
    std::string id;
    uint64_t number = 0;  // never reused
    std::unique_ptr<QSystemTrayIcon> icon;
    QString tooltip;  // at most 127 UTF-16 units
    std::string menu_text;
    uint64_t token = 0;  // 0: a click opens the menu
    std::string glyph;   // hexadecimal code point
    std::string image_path;
    bool template_image = false;
};
// The records in creation order.
std::vector<const StatusIcon*> status_icons();
// A click (context false) or a context-menu request on the icon numbered so.
void status_icon_activated(uint64_t number, bool context);
// Fills menu from menu record text as a tray menu: "A" items choose (0, id), the
// quit role (1, 0); check marks only for a checked field of exactly 1.
void build_status_menu(class QMenu* menu, std::string_view text, void (*choose)(int32_t kind, uint64_t value));

// ---------------------------------------------------------------- toast

inline constexpr const char* kToastName = "VyrFeedbackToast";
inline constexpr int kToastMilliseconds = 3000;

}  // namespace vyr::xaml
