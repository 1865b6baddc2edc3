// Window and shell operations: secondary windows, window commands, frames,
// displays, snapshots, taskbar progress, sharing, URLs, announcements, toasts,
// cursors and the rebuild of a text field as a password field.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "vyr/platform/assets.hpp"
#include "vyr/platform/share.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/drag_drop.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

namespace fs = std::filesystem;
constexpr std::string_view kLogTarget = "vyr_toolkit_winui";

// live_backends holds raw pointers to the backends. The constructor adds this object and the
// destructor takes it out, so the list does not keep a pointer to a destroyed backend.
WinuiBackend::WinuiBackend(RendererRegistry renderers) : kind_hooks(std::move(renderers)) {
    live_backends().push_back(this);
}

WinuiBackend::~WinuiBackend() { std::erase(live_backends(), this); }

// Creates the native window, applies limits and menu, and records it in windows. The returned root
// handle is what open_window wraps as a NativeView, and that view's handle is the key the other
// window methods look up. A failed creation returns nullopt and records nothing.
std::optional<void*> WinuiBackend::open_secondary_window(std::uint64_t token, const vyr::core::AppDescriptor& spec,
                                                         bool own_menu) {
    VyrXamlChrome chrome = chrome_from_descriptor(spec);
    CText title = to_c_string(spec.window_title);
    void* window = vyr_xaml_window_new2(title.c_str(), pixels_from(spec.default_size.width),
                                        pixels_from(spec.default_size.height), token, own_menu ? 1 : 0, &chrome);
    if (window == nullptr) return std::nullopt;
    // A missing bound is sent as 0 0. With just a minimum of 300 by 200 the call receives 300,
    // 200, 0, 0; with neither bound it is not made.
    if (spec.min_size || spec.max_size) {
        vyr_xaml_window_set_content_limits(
            window, spec.min_size ? spec.min_size->width : 0, spec.min_size ? spec.min_size->height : 0,
            spec.max_size ? spec.max_size->width : 0, spec.max_size ? spec.max_size->height : 0);
    }
    void* root = vyr_xaml_window_handle(window);
    // A window with its own menu does not receive the shared menu bar text, and an empty text sets
    // no menu.
    if (!own_menu && !menu_bar_text.empty()) {
        CText menu = to_c_string(menu_bar_text);
        vyr_xaml_window_set_menu(window, menu.c_str());
    }
    windows.push_back(WindowEntry{window, root, token, own_menu});
    return root;
}

// Translates the WindowSpec into an AppDescriptor so that both ways of opening a window share one
// path. root_key becomes the window's token, the value its close handling is later called with.
std::optional<vyr::core::NativeView> WinuiBackend::open_window(const vyr::core::WindowSpec& spec,
                                                               vyr::core::NativeViewKey root_key, bool own_menu) {
    vyr::core::AppDescriptor d;
    d.window_title = spec.title;
    d.default_size = {spec.width, spec.height};
    if (spec.min_size) d.min_size = vyr::core::WindowSize{spec.min_size->width, spec.min_size->height};
    if (spec.max_size) d.max_size = vyr::core::WindowSize{spec.max_size->width, spec.max_size->height};
    // Explicit mode is set together with the coordinates; without a placement the descriptor keeps
    // its default mode.
    if (spec.placement) {
        d.window_placement.mode = vyr::core::WindowPlacement::Mode::Explicit;
        d.window_placement.x = spec.placement->first;
        d.window_placement.y = spec.placement->second;
    }
    d.title_bar_mode = spec.title_bar_mode;
    d.chrome_flag = spec.chrome_flags;
    std::optional<void*> root = open_secondary_window(root_key, d, own_menu);
    if (!root) return std::nullopt;
    return native_view(*root);
}

// Applies one command to the window found under key; an unknown key is ignored. The visitor picks
// its branch at compile time by the type of the command held, so an alternative without a branch
// here does nothing.
void WinuiBackend::run_window_command(void* key, const WindowCommand& command) {
    void* window = find_window(key);
    if (window == nullptr) return;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, WindowCommand::ShowState>) {
                // State values above VYR_WINDOW_STATE_FULL_SCREEN are dropped before they reach
                // the native call.
                if (c.state <= VYR_WINDOW_STATE_FULL_SCREEN) vyr_xaml_window_set_immersive(window, c.state);
            } else if constexpr (std::is_same_v<C, WindowCommand::HiddenFromCapture>) {
                vyr_xaml_window_set_hidden_from_capture(window, c.flag ? 1 : 0);
            } else if constexpr (std::is_same_v<C, WindowCommand::Frame>) {
                // Position and size are independent. The 1 or 0 before each pair says whether it
                // was given, and the zeros are fillers: a size of 800 by 600 alone is sent as 0,
                // 0, 0, 1, 800, 600.
                auto pos = c.position.value_or(std::array<double, 2>{0, 0});
                auto size = c.size.value_or(std::array<double, 2>{0, 0});
                vyr_xaml_window_place(window, c.position ? 1 : 0, pos[0], pos[1], c.size ? 1 : 0, size[0], size[1]);
            } else if constexpr (std::is_same_v<C, WindowCommand::Limits>) {
                // Unlike Frame there is no presence flag: a missing limit is sent as zeros, the
                // same form open_secondary_window uses.
                auto min = c.minimum.value_or(std::array<double, 2>{0, 0});
                auto max = c.maximum.value_or(std::array<double, 2>{0, 0});
                vyr_xaml_window_set_content_limits(window, min[0], min[1], max[0], max[1]);
            } else if constexpr (std::is_same_v<C, WindowCommand::Flag>) {
                using F = WindowCommand::Flag;
                // The flag is passed on without inversion, so for kTaskbar a true value switches
                // on VYR_WINDOW_HIDDEN_FROM_TASKBAR.
                std::int32_t flag = c.flag ? 1 : 0;
                auto set = [&](std::int32_t which) { vyr_xaml_window_set_controls(window, which, flag); };
                switch (c.tag) {
                    case F::kTopmost: set(VYR_WINDOW_TOPMOST); break;
                    case F::kTaskbar: set(VYR_WINDOW_HIDDEN_FROM_TASKBAR); break;
                    case F::kResizable: set(VYR_WINDOW_RESIZABLE); break;
                    case F::kMinimizeBox: set(VYR_WINDOW_MINIMIZE_BOX); break;
                    case F::kMaximizeBox: set(VYR_WINDOW_MAXIMIZE_BOX); break;
                    case F::kClosable: set(VYR_WINDOW_CLOSABLE); break;
                    case F::kShown: set(VYR_WINDOW_SHOWN); break;
                    case F::kFlash: vyr_xaml_window_flash(window, flag); break;
                    default: break;  // kNoEffect
                }
            } else if constexpr (std::is_same_v<C, WindowCommand::Theme>) {
                // Following the application is any value but light (0) and dark (1) natively.
                std::uint32_t theme = c.choice == WindowCommand::Theme::kFollowApplication ? 0xFFFFFFFFu : c.choice;
                vyr_xaml_window_set_theme(window, theme);
                apply_theme_palette();
            }
        },
        command.value);
}

// Maps the core command onto this backend's own command type. Show state and frame are translated;
// other kinds have no effect here. Position and size are copied separately, so a command with one
// of them leaves the other unset.
void WinuiBackend::window_command(vyr::core::NativeView root_view, const vyr::core::WindowCommand& command) {
    void* key = native_handle(root_view);
    if (command.kind == vyr::core::WindowCommand::kShowState) {
        run_window_command(key, {WindowCommand::ShowState{static_cast<std::uint8_t>(command.state)}});
    } else if (command.kind == vyr::core::WindowCommand::kFrame) {
        WindowCommand::Frame frame;
        if (command.position) frame.position = std::array<double, 2>{command.position->first, command.position->second};
        if (command.size) frame.size = std::array<double, 2>{command.size->width, command.size->height};
        run_window_command(key, {frame});
    }
}

void WinuiBackend::close_window_by_key(void* key) {
    const WindowEntry* entry = find_entry(key);
    if (entry == nullptr) return;
    // As a close message would: the window's own close handling decides, on a later turn.
    std::uint64_t token = entry->token;
    // The lambda keeps a copy of the token, not the entry pointer, because the entry may no longer
    // exist when the posted task runs.
    winui_post_to_ui([token] { on_secondary_window_close(token); });
}

void WinuiBackend::close_window(vyr::core::NativeView root_view) { close_window_by_key(native_handle(root_view)); }

void WinuiBackend::activate_window(vyr::core::NativeView root_view) {
    if (void* window = find_window(native_handle(root_view))) vyr_xaml_window_raise(window);
}

void WinuiBackend::set_window_title(vyr::core::NativeView root_view, std::string_view title) {
    void* window = find_window(native_handle(root_view));
    if (window == nullptr) return;
    // The converted text is held in a local so that the pointer from c_str() stays valid during
    // the native call.
    CText text = to_c_string(title);
    vyr_xaml_window_set_title(window, text.c_str());
}

// For vyr_xaml_window_metrics zero means failure, the reverse of the snapshot calls in this file,
// where zero is success. An unknown window also gives nullopt.
std::optional<vyr::core::Rect> WinuiBackend::window_frame(vyr::core::NativeView root_view) {
    void* window = find_window(native_handle(root_view));
    if (window == nullptr) return std::nullopt;
    double out[4] = {0, 0, 0, 0};
    if (vyr_xaml_window_metrics(window, out) == 0) return std::nullopt;
    return vyr::core::Rect{out[0], out[1], out[2], out[3]};
}

namespace {

// Reads a fixed-size native field that may be full and therefore lack a terminator. strnlen stops
// at the capacity, and the temporary string supplies the terminator that c_str() needs: four
// characters in a four-byte field give n = 4.
std::string fixed_text(const char* bytes, std::size_t capacity) {
    std::size_t n = strnlen(bytes, capacity);
    return native_text(std::string(bytes, n).c_str());
}

}  // namespace

// Asks twice: the first call, with no buffer, gives the count, and the second fills the records. A
// count below 1 gives an empty list.
std::vector<DisplayRecord> WinuiBackend::display_records() {
    std::int32_t n = vyr_xaml_monitors(nullptr, 0);
    if (n < 1) return {};
    std::vector<VyrMonitorRecord> records(static_cast<std::size_t>(n));
    for (auto& r : records) {
        r = VyrMonitorRecord{};
        // A scale of 1.0 is set beforehand, so a record whose scale the native call leaves
        // unwritten does not report 0.
        r.scale = 1.0;
    }
    std::int32_t m = vyr_xaml_monitors(records.data(), n);
    // The display count can change between the two calls. With room for 2, an answer of 3 is cut
    // to 2, an answer of 1 uses one record, and a negative answer uses none.
    std::size_t count = std::min<std::size_t>(records.size(), m < 0 ? 0 : static_cast<std::size_t>(m));
    std::vector<DisplayRecord> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& r = records[i];
        // The device id and name go through fixed_text because they are fixed-size buffers; of the
        // primary field just the lowest bit counts.
        out.push_back(DisplayRecord{fixed_text(r.device_id, sizeof r.device_id), fixed_text(r.name, sizeof r.name),
                                    WindowFrame{r.x, r.y, r.width, r.height},
                                    WindowFrame{r.work_x, r.work_y, r.work_width, r.work_height}, r.scale,
                                    (r.primary & 1) != 0});
    }
    return out;
}

// A private file with a random name, created exclusively: nobody can plant a
// link under it or read the picture while it exists.
std::expected<fs::path, std::string> snapshot_temp_file() {
    fs::path dir = vyr::platform::spec_temp_dir();
    // A new random name is tried when the previous one is taken, up to eight times. Any other
    // error ends the loop at once with the system's message, since another name would not help
    // with a missing directory or denied access.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path path = dir / fmt::format("vyr-xaml-snap-{}-{}.png", ::getpid(), vyr::process::random_hex());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            // The descriptor is already closed and the file is empty; the native snapshot call
            // gets the path and writes to it. From here the caller owns the file, and
            // read_snapshot_file deletes it.
            return path;
        }
        if (errno != EEXIST) return std::unexpected(std::string(std::strerror(errno)));
    }
    return std::unexpected(std::string("could not create a snapshot file"));
}

// Turns the native return code and the file into picture bytes or an error text. It takes over the
// file: the path is removed on success and on each failure, so it cannot be read a second time.
std::expected<std::vector<std::uint8_t>, std::string> read_snapshot_file(std::int32_t rc,
                                                                         const std::filesystem::path& path) {
    std::expected<std::vector<std::uint8_t>, std::string> result;
    if (rc != 0) {
        result = std::unexpected(fmt::format("snapshot failed (rc={})", rc));
    } else {
        // A window's picture as PNG: a side of 16384 pixels at most, compressed.
        constexpr std::uint64_t kSnapshotLimit = 1u << 30;
        auto read = vyr::process::read_regular_file(path, {.limit = kSnapshotLimit, .follow_links = false});
        // A success code over a file without a PNG in it is no snapshot.
        static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The size is tested before memcmp, which would otherwise read past a short file. The
        // empty file left by snapshot_temp_file, if nothing was written to it, has size 0 and ends
        // up as "no image written".
        if (!read) result = std::unexpected(std::string("could not read the snapshot"));
        else if (read->bytes.size() < 8 || std::memcmp(read->bytes.data(), signature, 8) != 0)
            result = std::unexpected(std::string("snapshot failed (no image written)"));
        else result = std::vector<std::uint8_t>(read->bytes.begin(), read->bytes.end());
    }
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed removal cannot
    // replace the result already obtained.
    fs::remove(path, ignored);
    return result;
}

namespace {

// Shared by both snapshot entry points, which take a window and a path and return 0 on success.
// The entry runs while the argument is evaluated, so the picture is written before
// read_snapshot_file opens it.
std::expected<std::vector<std::uint8_t>, std::string> snapshot_with(std::int32_t (*entry)(void*, const char*),
                                                                    void* window) {
    auto path = snapshot_temp_file();
    if (!path) return std::unexpected(path.error());
    return read_snapshot_file(entry(window, path->c_str()), *path);
}

}  // namespace

vyr::core::PngResult WinuiBackend::snapshot_window_png() {
    if (main_window == nullptr) return std::unexpected(std::string("no window"));
    return snapshot_with(&vyr_xaml_snapshot_window, main_window);
}

vyr::core::PngResult WinuiBackend::snapshot_window_png_for(vyr::core::NativeView root_view) {
    return snapshot_window_png_of(native_handle(root_view));
}

// A key that matches no entry falls back to the main window, so a caller can receive the main
// window's picture for an unknown root. "no window" is reported when there is no main window
// either.
std::expected<std::vector<std::uint8_t>, std::string> WinuiBackend::snapshot_window_png_of(void* key) {
    if (const WindowEntry* entry = find_entry(key))
        return snapshot_with(&vyr_xaml_snapshot_second_window, entry->window);
    return snapshot_window_png();
}

void WinuiBackend::set_taskbar_progress(std::uint8_t state, double fraction) {
    vyr_xaml_set_app_progress(state, state >= VYR_APP_PROGRESS_NORMAL ? fraction : 0.0);
}

bool WinuiBackend::share_texts(std::string_view first, std::string_view second) {
    return vyr::platform::show_share_ui(first, second);
}

bool WinuiBackend::share(const vyr::core::SharePayload& request) { return share_texts(request.link, request.title); }

namespace {

bool launchable_url(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    // Lowers ASCII letters by hand, so the comparison does not depend on the current locale.
    for (char c : url.substr(0, colon)) scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.starts_with("//") && rest.size() > 2;
    return scheme == "mailto" && !rest.empty();
}

}  // namespace

// True means the link was handed to the native layer, not that a program opened it. A refused link
// is logged and returns false without a native call.
bool WinuiBackend::launch_url(std::string_view url) {
    // The system launcher runs whatever handles a scheme; only web and mail links go there.
    if (!launchable_url(url)) {
        vyr::process::log_warn(kLogTarget,
                               "vyr-toolkit-winui: not opening {}: only http, https and mailto links are opened", url);
        return false;
    }
    CText text = to_c_string(url);
    vyr_xaml_open_url(text.c_str());
    return true;
}

void WinuiBackend::open_url(std::string_view url) { (void)launch_url(url); }

void WinuiBackend::announce(std::string_view text, std::uint8_t priority) {
    CText c = to_c_string(text);
    vyr_xaml_announce(c.c_str(), priority);
}

// The toast text is also announced, with priority 0, so showing a toast needs no separate call to
// announce.
void WinuiBackend::show_toast(vyr::core::NativeView view, std::string_view text) {
    CText c = to_c_string(text);
    vyr_xaml_toast(native_handle(view), c.c_str());
    vyr_xaml_announce(c.c_str(), 0);
}

// Maps a cursor, given as a number or a name, to the native code. Numbers index the table, so kind
// 8 gives 11; a number from 25 up or a name not listed gives 0.
std::int32_t cursor_code(const Cursor& cursor) {
    static constexpr std::int32_t codes[25] = {0, 12, 2, 2, 4, 10, 12, 12, 11, 3, 13, 14, 1,
                                               1, 1,  4, 1, 1, 17, 9,  8,  7,  6, 8,  9};
    if (auto* kind = std::get_if<std::uint8_t>(&cursor)) return *kind < 25 ? codes[*kind] : 0;
    // Reached when the variant holds no number. std::get throws if it holds no string either, so a
    // third alternative in Cursor would need its own branch before this line.
    const auto& name = std::get<std::string>(cursor);
    if (name == "pin") return 15;
    if (name == "person") return 16;
    if (name == "uparrow") return 5;
    if (name == "appstarting") return 13;
    return 0;
}

void WinuiBackend::set_cursor_kind(void* view, const Cursor& cursor) { vyr_xaml_set_cursor(view, cursor_code(cursor)); }

void WinuiBackend::set_cursor(vyr::core::NativeView view, std::uint8_t cursor) {
    set_cursor_kind(native_handle(view), Cursor{cursor});
}

std::optional<std::pair<double, double>> WinuiBackend::root_window_size() {
    if (main_window == nullptr) return std::nullopt;
    // Unwritten outputs stay NaN, so a success code that wrote nothing gives no size.
    double out[2] = {std::nan(""), std::nan("")};
    // Zero is success here. Both numbers must also be finite before they are returned as a size.
    if (vyr_xaml_snapshot_offset(main_window, out) != 0 || !std::isfinite(out[0]) || !std::isfinite(out[1]))
        return std::nullopt;
    return std::pair<double, double>{out[0], out[1]};
}

void WinuiBackend::quit() { vyr_xaml_quit(); }

void WinuiBackend::set_keep_shell(bool keep) { vyr_xaml_set_keep_shell(keep ? 1 : 0); }

// A reduced form of display_records for the core interface: bounds, work area, scale and name are
// kept, while the device id and the primary mark are dropped.
std::vector<vyr::core::DisplayInfo> WinuiBackend::displays() {
    std::vector<vyr::core::DisplayInfo> out;
    for (auto& d : display_records()) {
        out.push_back(vyr::core::DisplayInfo{{d.bounds.x, d.bounds.y, d.bounds.width, d.bounds.height},
                                             {d.work_area.x, d.work_area.y, d.work_area.width, d.work_area.height},
                                             d.scale,
                                             d.name});
    }
    return out;
}

// The flag tells whether the field was replaced. When it is true the caller must go on with the
// returned view, because the old handle no longer stands for a live control; when false the view
// passed in is returned.
std::pair<bool, vyr::core::NativeView> WinuiBackend::make_secure_field(vyr::core::NativeView view,
                                                                       const vyr::core::SecureFieldOptions& options) {
    std::optional<void*> rebuilt = rebuild_secure_field(native_handle(view), options);
    if (!rebuilt) return {false, view};
    return {true, native_view(*rebuilt)};
}

// Switches a text field between plain and secure. If the native layer builds a new control, the
// tables keyed by the old handle are moved to the new one. Nullopt means no new handle: either the
// view has no callback token and nothing was done, or the existing control stays in use with its
// input type updated.
std::optional<void*> WinuiBackend::rebuild_secure_field(void* view, const SecureFieldRequest& options) {
    std::optional<NativeViewKey> token;
    {
        auto tokens = toolkit_state().callback_tokens.borrow();
        if (auto it = tokens->find(view); it != tokens->end()) token = it->second;
    }
    if (!token) return std::nullopt;
    // The text and focus callbacks go in with the rebuild itself, under the field's existing
    // token, so a new control reports to the same view as before.
    void* rebuilt =
        vyr_xaml_field_set_secure(view, options.secure ? 1 : 0, *token, &on_text_changed, &on_focus_changed);
    void* current = rebuilt != nullptr ? rebuilt : view;
    // The control is asked for its real state instead of relying on the rebuild's result. A field
    // still not secure is logged, and the method carries on with it.
    if (options.secure && vyr_xaml_field_is_secure(current) == 0) {
        vyr::process::log_warn(kLogTarget,
                               "vyr-toolkit-winui: a secure text field could not be rebuilt as a PasswordBox; its "
                               "characters are showing");
    }
    // The keyboard of each content kind, 0 to 11.
    static constexpr std::int32_t input_kinds[12] = {VYR_INPUT_DEFAULT, VYR_INPUT_NAME,    VYR_INPUT_EMAIL,
                                                     VYR_INPUT_URL,     VYR_INPUT_PHONE,   VYR_INPUT_NUMBER,
                                                     VYR_INPUT_NUMBER,  VYR_INPUT_DEFAULT, VYR_INPUT_DEFAULT,
                                                     VYR_INPUT_DEFAULT, VYR_INPUT_NUMBER,  VYR_INPUT_DEFAULT};
    static constexpr std::int32_t no_suggestions[12] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0};
    // Both tables are indexed by this value, so they must keep the same length and order. Kind 2
    // gives VYR_INPUT_EMAIL with the suggestion flag at 1; kind 12 or above is treated as 0, the
    // default keyboard.
    std::uint8_t kind = options.content_kind < 12 ? options.content_kind : 0;
    vyr_xaml_field_set_type(current, options.read_only ? 1 : 0, input_kinds[kind], no_suggestions[kind]);
    // Past this point there is a new handle. Without one the old table entries are still right and
    // stay as they are.
    if (rebuilt == nullptr) return std::nullopt;
    std::vector<std::int32_t> gestures;
    {
        auto& state = toolkit_state();
        auto tokens = state.callback_tokens.borrow();
        // Erasing comes before inserting, so the entry survives even if the new control has the
        // same address as the old one. The token was copied out earlier and is not affected by the
        // erase.
        tokens->erase(view);
        (*tokens)[rebuilt] = *token;
    }
    {
        auto table = toolkit_state().gestures.borrow();
        if (auto it = table->find(view); it != table->end()) {
            // The list is moved out first because erasing the entry destroys it. It is then stored
            // under the new handle, as an empty list if the old field had no gestures.
            gestures = std::move(it->second);
            table->erase(it);
        }
        (*table)[rebuilt] = gestures;
    }
    // The recorded gestures are enabled again one by one, since they had been enabled on the old
    // control. This works on the local list, after the borrow of the gesture table has ended.
    for (auto gesture : gestures) vyr_xaml_enable_gesture(rebuilt, *token, gesture, &on_gesture);
    drag_drop_move(view, rebuilt);
    vyr_xaml_on_control_loaded(rebuilt, *token, &on_control_loaded);
    // The native layer has freed the old field with its rebuild; only our tables knew it.
    return rebuilt;
}

}  // namespace vyr::winui
