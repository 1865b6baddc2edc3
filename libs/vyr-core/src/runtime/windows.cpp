/*
 * Keeps one record per open window and carries windows through mounting, activation, state changes
 * and closing. Native work goes through the replaceable WindowServices, and native events come
 * back through on_window_event. Each record's signal and effect belong to the window's reactive
 * owner, so disposing that owner ends them. The revision signal is bumped when windows come, go or
 * change activation. When the last non-auxiliary window is destroyed, the application ends unless
 * something keeps it resident.
 */
#include "vyr/core/runtime/windows.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/app.hpp"
#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/remembered_frames.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/runtime/status.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/overload.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"

namespace vyr::core {

namespace {

// Kept per thread, so the functions here see only the windows registered on the calling thread.
struct WindowsState {
    std::vector<WindowRecord> records;
    std::optional<WindowId> mounted;
    // Set while windows_close_all destroys a window; it skips the close hook and keeps
    // window_destroy from ending the application itself.
    bool close_all = false;
    // Makes the WillTerminate phase go out once only.
    bool terminated = false;
    std::optional<vyr::reactive::Signal<std::uint64_t>> revision;
};

thread_local vyr::process::BorrowCell<WindowsState> windows_cell{"the window records"};

// Runs a tree operation now, or after the operation that holds the tree.
template <class F>
void tree_later(F f) {
    if (!tree_installed()) return;
    run_or_defer([f = std::move(f)]() mutable { with_tree(f); });
}

// Commands are sent through tree_later and may take effect after the call returns. Queries need an
// answer at once, so they use try_with_tree and fall back to nothing or an empty list.
WindowServices default_services() {
    WindowServices s;
    s.close_window = [](NodeId w) { tree_later([w](TreeOps& t) { t.tree_close_window(w); }); };
    s.quit = [] { tree_later([](TreeOps& t) { t.tree_quit(); }); };
    s.activate_window = [](NodeId w) { tree_later([w](TreeOps& t) { t.tree_activate_window(w); }); };
    s.set_title = [](NodeId w, std::string title) {
        tree_later([w, title = std::move(title)](TreeOps& t) { t.tree_set_window_title(w, title); });
    };
    s.command = [](NodeId w, const WindowCommand& c) {
        tree_later([w, c](TreeOps& t) { t.tree_window_command(w, c); });
    };
    s.window_frame = [](NodeId w) -> std::optional<Rect> {
        auto r = try_with_tree([w](TreeOps& t) { return t.tree_window_frame(w); });
        // There are two layers of optional here: the outer is empty when the tree could not be
        // used, the inner when the window has no frame. Both end up as nullopt.
        return r ? *r : std::nullopt;
    };
    s.displays = [] {
        auto r = try_with_tree([](TreeOps& t) { return t.tree_displays(); });
        return r ? *r : std::vector<DisplayInfo>{};
    };
    s.toolbar_forget = [](WindowId id) { toolbar_forget_window(window_root(id)); };
    s.stays_resident = [] { return status_keeps_resident(); };
    s.script_target = [] { return std::optional<WindowId>{}; };
    return s;
}

// Returns a copy, so the cell is free again when the caller acts on it. The copy still shares its
// signal, native_state and callbacks with the stored record.
std::optional<WindowRecord> find_record(WindowId id) {
    return windows_cell.with([&](WindowsState& s) -> std::optional<WindowRecord> {
        for (const WindowRecord& r : s.records)
            if (r.id == id) return r;
        return std::nullopt;
    });
}

// Runs f on the stored record itself and reports whether the window was found. The cell is
// borrowed during f, so f should only edit the record and not call functions that open the cell
// again.
template <class F>
bool with_record(WindowId id, F&& f) {
    return windows_cell.with([&](WindowsState& s) {
        for (WindowRecord& r : s.records)
            if (r.id == id) {
                f(r);
                return true;
            }
        return false;
    });
}

void bump_revision() {
    vyr::reactive::Signal<std::uint64_t> revision = windows_revision();
    // Read untracked, so an effect that closes or opens a window does not come to depend on the
    // revision it bumps.
    revision.set(revision.get_untracked() + 1);
}

bool registered(WindowId id) { return find_record(id).has_value(); }

// Saves the place of a window that has a frame key. The position comes from the native window, the
// size from the root node, since window_restore_frame sends the size back as a window command.
void save_frame(const WindowRecord& r) {
    if (!r.frame_key || !r.native) return;
    // If the state signal can no longer be read, the window counts as Normal.
    WindowState state = r.state.try_with([](const WindowState& s) { return s; }).value_or(WindowState::Normal);
    // The bounds in these states are not ones to come back to, so the last saved frame is kept.
    if (state == WindowState::Minimized || state == WindowState::Fullscreen) return;
    NodeId root = window_root(r.id);
    std::optional<Rect> frame = window_services().window_frame(root);
    if (!frame) return;
    auto content = try_with_tree([root](TreeOps& t) { return t.tree_node_frame(root); });
    Rect size = content && *content ? **content : *frame;
    frames_save(*r.frame_key,
                WindowFrame{frame->x, frame->y, size.width, size.height, state == WindowState::Maximized});
}

// Can be reached more than once: the phase is emitted only the first time, but quit is requested
// each time.
void terminate() {
    bool first = windows_cell.with([](WindowsState& s) { return !std::exchange(s.terminated, true); });
    if (first) lifecycle_emit(LifecyclePhase::WillTerminate);
    window_services().quit();
}

// Posted rather than called, so the window is not torn down inside the event or call that asked
// for it.
void post_destroy(WindowId id) {
    vyr::reactive::post_to_main([id] { window_destroy(id); });
}

void on_window_event(WindowId id, const NativeEvent& event) {
    NodeId root = window_root(id);
    std::visit(vyr::process::Overload{
                   [&](const ev::WindowResized& e) {
                       tree_later([root, w = e.width, h = e.height](TreeOps& t) { t.tree_set_root_size(root, w, h); });
                       SizeClass classes = ambient_root_size_update(root, e.width, e.height);
                       ambient_set_size_class(root, classes.width, classes.height);
                   },
                   [&](const ev::CloseRequested&) {
                       auto r = find_record(id);
                       if (!r) return;
                       // If window_close already ran, or all windows are being closed, the hook is
                       // not asked again; otherwise a window could never get past its own hook.
                       bool closing =
                           r->close_requested || windows_cell.with([](WindowsState& s) { return s.close_all; });
                       if (!closing && r->close_hook && *r->close_hook) {
                           // The application decides; it closes with window_close.
                           (*r->close_hook)();
                           return;
                       }
                       post_destroy(id);
                   },
                   [&](const ev::WindowActivated& e) {
                       // Activating a window clears the flag of the others, while deactivating one
                       // touches only its own: if A loses focus to another application, no window
                       // is active.
                       windows_cell.with([&](WindowsState& s) {
                           for (WindowRecord& r : s.records) {
                               if (r.id == id) r.active = e.active;
                               else if (e.active) r.active = false;
                           }
                       });
                       bump_revision();
                   },
                   [&](const ev::WindowStateChanged& e) {
                       auto state = static_cast<WindowState>(e.state);
                       auto r = find_record(id);
                       if (!r) return;
                       *r->native_state = state;
                       // native_state already holds the new value at this point, so the effect set
                       // up in window_record_register sees no difference and does not send the
                       // state back as a command.
                       r->state.set(state);
                   },
                   [](const auto&) {},
               },
               event.value);
}

}  // namespace

// Returns a mutable reference, so a host or test can replace single services; the change applies
// to this thread.
WindowServices& window_services() {
    thread_local WindowServices services = default_services();
    return services;
}

vyr::reactive::Signal<std::uint64_t> windows_revision() {
    auto existing = windows_cell.with([](WindowsState& s) { return s.revision; });
    // A stored signal may have been disposed in the meantime, so it is probed first and replaced
    // if dead. The probe is untracked, so merely fetching the signal does not subscribe the
    // caller.
    if (existing && vyr::reactive::untrack_core([&] { return existing->try_get().has_value(); })) return *existing;
    // Created under the root owner because the signal must outlive the window in whose scope it is
    // first requested.
    auto made = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(),
                                                   [] { return vyr::reactive::signal_new_core_a(std::uint64_t{0}); });
    windows_cell.with([&](WindowsState& s) { s.revision = made; });
    return made;
}

// Adds a record and makes the new window the active one. The owner must be the one that dies with
// the window, since window_destroy disposes it.
void window_record_register(WindowId id, std::optional<std::string> key, bool auxiliary, vyr::reactive::OwnerKey owner,
                            bool native) {
    windows_cell.with([](WindowsState& s) {
        for (WindowRecord& r : s.records) r.active = false;
    });
    WindowRecord record;
    record.key = std::move(key);
    record.native = native;
    record.id = id;
    record.owner = owner;
    record.close_callbacks = std::make_shared<std::vector<std::function<void()>>>();
    record.native_state = std::make_shared<WindowState>(WindowState::Normal);
    record.auxiliary = auxiliary;
    record.active = true;
    // Running under the window's owner ties the signal and the effect to it.
    vyr::reactive::reactive_with_owner(owner, [&] {
        record.state = vyr::reactive::signal_new_core_a(WindowState::Normal);
        auto handled = std::make_shared<std::optional<WindowState>>();
        // Carries state set by the program to the native window. After window_set_state with
        // Maximized, value differs from the cell, so a command goes out; when the native side
        // later reports Maximized, value equals handled and the effect stops. The first run finds
        // Normal on both sides and sends nothing.
        vyr::reactive::reactive_create_effect(
            [state = record.state, cell = record.native_state, handled, root = window_root(id), native] {
                WindowState value = state.get();
                if (*handled == value) return;
                // Sending the command must not add dependencies: the effect should rerun for state
                // alone.
                vyr::reactive::untrack_core([&] {
                    if (value != *cell && native)
                        window_services().command(
                            root, WindowCommand{WindowCommand::kShowState, value, std::nullopt, std::nullopt});
                });
                *handled = value;
            },
            0);
    });
    windows_cell.with([&](WindowsState& s) { s.records.push_back(std::move(record)); });
    bump_revision();
}

// Sets up the main window. The record comes before the event handler, so an event finds its
// window, and the saved frame comes last because restoring it needs both the record and the
// processed tree operations.
void window_mount(WindowId id, vyr::reactive::OwnerKey owner) {
    windows_install_hooks();
    window_record_register(id, std::nullopt, false, owner, true);
    NodeId root = window_root(id);
    EventHandler handler = make_event_handler([id](const NativeEvent& e) { on_window_event(id, e); });
    with_tree([&](TreeOps& t) { t.tree_add_event_handlers(root, handler); });
    pump_pending_ops();
    flush_deferred();
    windows_cell.with([&](WindowsState& s) { s.mounted = id; });
    const auto& descriptor = stored_descriptor();
    if (descriptor && descriptor->frame_key) window_restore_frame(id, *descriptor->frame_key);
}

// Closes without asking the close hook, which makes it the call a hook uses to go through with
// closing. Records that are not native are left alone.
void window_close(WindowId id) {
    bump_revision();
    bool ask = false;
    with_record(id, [&](WindowRecord& r) {
        // close_requested works as a latch: a second call sends no second native close.
        if (!r.native || r.close_requested) return;
        r.close_requested = true;
        ask = true;
    });
    if (!ask) return;
    window_services().close_window(window_root(id));
    // The native side may not report the close back (the main window's does
    // not), so the record is torn down here; a later report finds it gone.
    post_destroy(id);
}

// Tears a window down. Taking the record out first makes a repeated call, such as a posted one
// after a direct one, return at once. Ending the application is decided last, after the window's
// callbacks have run.
void window_destroy(WindowId id) {
    std::optional<WindowRecord> removed = windows_cell.with([&](WindowsState& s) -> std::optional<WindowRecord> {
        auto it = std::find_if(s.records.begin(), s.records.end(), [&](const WindowRecord& r) { return r.id == id; });
        if (it == s.records.end()) return std::nullopt;
        WindowRecord r = std::move(*it);
        s.records.erase(it);
        return r;
    });
    if (!removed) return;
    bump_revision();
    // Must come before the owner is disposed and the root removed, as it reads the state signal
    // and the root's frame.
    save_frame(*removed);

    NodeId root = window_root(id);
    frames_cancel_window(id);
    window_services().toolbar_forget(id);
    vyr::reactive::reactive_dispose_owner(removed->owner);
    ambient_safe_area_query(root);

    if (tree_installed()) {
        // Children are detached one by one before the root is removed, then layout is run so the
        // tree no longer reflects the window.
        with_tree([&](TreeOps& t) {
            if (!t.tree_contains(root)) return;
            while (auto child = t.tree_first_child(root)) t.tree_detach(*child);
            t.tree_remove_root(root);
            t.tree_request_layout();
            t.tree_run_layout();
        });
    }

    // The record is already gone here, so a callback that looks up this window finds nothing.
    for (const auto& callback : *removed->close_callbacks)
        if (callback) callback();

    // Closing an auxiliary window never ends the application.
    if (removed->auxiliary) return;
    auto [others, close_all, remaining] = windows_cell.with([](WindowsState& s) {
        bool any = std::any_of(s.records.begin(), s.records.end(), [](const WindowRecord& r) { return !r.auxiliary; });
        std::vector<WindowId> ids;
        for (const WindowRecord& r : s.records) ids.push_back(r.id);
        return std::tuple{any, s.close_all, ids};
    });
    if (others || close_all) return;
    if (window_services().stays_resident()) return;
    // Only auxiliary windows can be left here, so each nested call returns at the check above and
    // terminate runs once.
    for (WindowId other : remaining) window_destroy(other);
    terminate();
}

void windows_close_all() {
    // Walks a copy of the ids, since each round removes a record; an id already destroyed by a
    // callback is simply skipped.
    for (WindowId id : window_ids()) {
        // Set around each single destroy, so the last window does not trigger terminate itself;
        // the call after the loop does it, even when a service keeps the application resident.
        windows_cell.with([](WindowsState& s) { s.close_all = true; });
        window_destroy(id);
        windows_cell.with([](WindowsState& s) { s.close_all = false; });
    }
    terminate();
}

void window_activate(WindowId id) {
    bool ok = windows_cell.with([&](WindowsState& s) {
        auto it = std::find_if(s.records.begin(), s.records.end(), [&](const WindowRecord& r) { return r.id == id; });
        // A window that is not native or is already closing cannot be activated, and the flags of
        // the others stay untouched.
        if (it == s.records.end() || !it->native || it->close_requested) return false;
        for (WindowRecord& r : s.records) r.active = r.id == id;
        return true;
    });
    if (!ok) return;
    bump_revision();
    window_services().activate_window(window_root(id));
}

void window_set_title(WindowId id, std::string title) {
    auto r = find_record(id);
    if (!r || !r->native) return;
    window_services().set_title(window_root(id), std::move(title));
}

// Only sets the signal; the window's effect turns a real change into a native command.
void window_set_state(WindowId id, WindowState state) {
    auto r = find_record(id);
    if (!r) return;
    r->state.set(state);
}

// Binds the window to a frame key and puts it back where that key was last saved. The size is
// restored in any case, the position only if enough of the window would be visible.
void window_restore_frame(WindowId id, std::string key) {
    // The key is stored even when nothing was saved yet, so that save_frame can write the first
    // entry.
    if (!with_record(id, [&](WindowRecord& r) { r.frame_key = key; })) return;
    std::optional<WindowFrame> frame = frames_lookup(key);
    if (!frame) return;
    NodeId root = window_root(id);
    std::vector<Rect> areas;
    for (const DisplayInfo& d : window_services().displays()) areas.push_back(d.work_area);
    // Without display information, the root's own area at the origin stands in for the screen.
    if (areas.empty()) {
        auto size = try_with_tree([root](TreeOps& t) { return t.tree_node_frame(root); });
        Rect r{0, 0, 0, 0};
        if (size && *size) r = Rect{0, 0, (*size)->width, (*size)->height};
        areas.push_back(r);
    }
    // Length shared by two intervals, negative when they lie apart: an area from 0 to 1920 and a
    // frame from 1880 to 2680 share 40.
    auto overlap = [](double a0, double a1, double f0, double f1) {
        // A NaN edge of the area gives way to the frame's own edge.
        double lo = std::max(std::isnan(a0) ? f0 : a0, f0);
        double hi = std::min(std::isnan(a1) ? f1 : a1, f1);
        return hi - lo;
    };
    bool usable = std::any_of(areas.begin(), areas.end(), [&](const Rect& a) {
        double w = overlap(a.x, a.x + a.width, frame->x, frame->x + frame->width);
        double h = overlap(a.y, a.y + a.height, frame->y, frame->y + frame->height);
        // At least 64 by 32 must lie on one single display. A frame starting at 1880 on a display
        // 1920 wide shows only 40, so it gets no position.
        return w >= 64 && h >= 32;
    });
    auto r = find_record(id);
    if (r && r->native) {
        WindowCommand command{WindowCommand::kFrame, WindowState::Normal, std::nullopt,
                              Size{frame->width, frame->height}};
        if (usable) command.position = std::pair{frame->x, frame->y};
        window_services().command(root, command);
    }
    // Comes after the frame command, so the normal size is set before the window is maximized.
    if (frame->maximized) window_set_state(id, WindowState::Maximized);
}

// One hook per window: a new one replaces the old, whereas window_on_closed adds to a list. For an
// unknown window both do nothing.
void window_on_close_request(WindowId id, std::function<void()> hook) {
    auto shared = std::make_shared<const std::function<void()>>(std::move(hook));
    with_record(id, [&](WindowRecord& r) { r.close_hook = shared; });
}

void window_on_closed(WindowId id, std::function<void()> callback) {
    with_record(id, [&](WindowRecord& r) { r.close_callbacks->push_back(std::move(callback)); });
}

void windows_save_frames() {
    // Works on a copy because save_frame calls services and the tree, which must not happen while
    // the records are borrowed.
    auto records = windows_cell.with([](WindowsState& s) { return s.records; });
    for (const WindowRecord& r : records) save_frame(r);
}

// Tries in order the script target, the window whose tree is being worked on, the focused window
// and the last mounted one. The first two must have a record, so a stale root falls through to the
// next choice.
std::optional<WindowId> current_window_id() {
    if (auto target = window_services().script_target(); target && registered(*target)) return target;
    if (auto root = try_with_tree_root(); root && registered(window_id_of(*root))) return window_id_of(*root);
    if (auto focused = focused_window_id()) return focused;
    return mounted_window_id();
}

std::optional<WindowId> focused_window_id() {
    return windows_cell.with([](WindowsState& s) -> std::optional<WindowId> {
        for (const WindowRecord& r : s.records)
            if (r.active && !r.close_requested) return r.id;
        return std::nullopt;
    });
}

std::optional<WindowId> mounted_window_id() {
    auto mounted = windows_cell.with([](WindowsState& s) { return s.mounted; });
    // The stored id is not cleared when the window is destroyed, so it is checked against the
    // records here.
    if (mounted && registered(*mounted)) return mounted;
    return std::nullopt;
}

// Differs from current_window_id in three ways: focus comes before the tree's root, that root need
// not have a record, and there is no fallback to the mounted window.
std::optional<WindowId> window_current_query() {
    if (auto focused = focused_window_id()) return focused;
    if (auto root = try_with_tree_root()) return window_id_of(*root);
    return std::nullopt;
}

std::optional<WindowId> window_id_by_key(std::string_view key) {
    return windows_cell.with([&](WindowsState& s) -> std::optional<WindowId> {
        // Windows being closed are passed over, so a key can be used for a new window before the
        // old one is gone.
        for (const WindowRecord& r : s.records)
            if (r.key && *r.key == key && !r.close_requested) return r.id;
        return std::nullopt;
    });
}

std::optional<WindowId> window_id_by_key_any(std::string_view key) { return window_id_by_key(key); }

std::optional<WindowRecord> window_record(WindowId id) { return find_record(id); }

// Lists windows in the order they were registered, including auxiliary and closing ones.
std::vector<WindowId> window_ids() {
    return windows_cell.with([](WindowsState& s) {
        std::vector<WindowId> ids;
        for (const WindowRecord& r : s.records) ids.push_back(r.id);
        return ids;
    });
}

// Fills only ports that are still empty, so it may run on each mount without replacing a hook set
// elsewhere.
void windows_install_hooks() {
    auto& ports = runtime_ports();
    if (!ports.windows_save_frames) ports.windows_save_frames = [] { windows_save_frames(); };
    // A request from outside (a second start) comes to the window the person was
    // in, else to the last one mounted.
    if (!ports.window_bring_forward)
        ports.window_bring_forward = [] {
            std::optional<WindowId> id = focused_window_id();
            if (!id) id = mounted_window_id();
            if (id) window_activate(*id);
        };
}

// Drops the records without disposing their owners or running close callbacks, and undoes any
// replaced services.
void windows_reset_for_tests() {
    windows_cell.with([](WindowsState& s) { s = WindowsState{}; });
    window_services() = default_services();
}

}  // namespace vyr::core
