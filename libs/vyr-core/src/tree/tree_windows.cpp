// Windows, platform queries, presentation, menu bar and toolbar through the
// tree: each resolves its window or node and calls the backend operation of
// the same purpose.

#include <algorithm>
#include <cctype>

#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/shortcuts.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

ToolbarUpdate toolbar_update_clone(const ToolbarUpdate& update) { return ToolbarUpdate{update.value}; }

namespace {
constexpr std::string_view kLogTarget = "vyr_core::tree";
constexpr std::string_view kWindowGone = "window is gone";
}  // namespace

bool url_scheme_launchable(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// The common gate for window operations: a dead id and a node without a native view both give
// nullopt, and the void callers then do nothing. It accepts a node of any kind, not just a root.
std::optional<NativeView> Tree::window_view(NodeId window) const {
    const Node* n = lookup(window);
    if (!n || !n->native_view) return std::nullopt;
    return n->native_view;
}

// ---------------------------------------------------------------------------
// Windows and roots

std::expected<NodeId, std::string> Tree::tree_open_window(const WindowSpec& spec) {
    Node node;
    node.kind = intern_kind("vyr.container");
    node.behaviour = root_layout_behaviour();
    node.owner = vyr::reactive::reactive_root_owner();
    // The node goes into the arena first because the backend needs its packed id to open the
    // window. If opening fails the node is taken out again, so a failed call leaves neither a node
    // nor a root behind.
    NodeId id = arena_insert(std::move(node));
    std::optional<NativeView> view = backend_->open_window(spec, node_id_pack(id), spec.own_menu);
    if (!view) {
        arena_remove(id);
        return std::unexpected(std::string("the native window could not be created"));
    }
    // The local node was moved into the arena, so the view has to be stored through live(id).
    live(id).native_view = *view;
    // The root is listed only once its window exists. Order matters in roots_: tree_check_window
    // and tree_snapshot treat the front entry specially.
    roots_.push_back(RootEntry{id, std::nullopt, spec.width, spec.height});
    layout_needed_ = true;
    return id;
}

// This only asks the backend to close. The node and its entry in roots_ are not touched here.
void Tree::tree_close_window(NodeId window) {
    if (auto v = window_view(window)) backend_->close_window(*v);
}
void Tree::tree_quit() { backend_->quit(); }
void Tree::tree_activate_window(NodeId window) {
    if (auto v = window_view(window)) backend_->activate_window(*v);
}
void Tree::tree_set_window_title(NodeId window, std::string title) {
    if (auto v = window_view(window)) backend_->set_window_title(*v, title);
}
void Tree::tree_window_command(NodeId window, const WindowCommand& command) {
    if (auto v = window_view(window)) backend_->window_command(*v, command);
}
std::optional<Rect> Tree::tree_window_frame(NodeId window) {
    auto v = window_view(window);
    if (!v) return std::nullopt;
    return backend_->window_frame(*v);
}
void Tree::tree_ensure_shell_window(bool flag) { backend_->set_keep_shell(flag); }

void Tree::tree_set_visible(NodeId node, bool visible) {
    for_each_nearest_view(node, [&](NativeView view) { backend_->set_visible(view, visible); });
}

// A null id passes without a lookup, and the first root passes even when it has no native view of
// its own. Any other id needs a live node with a view, or the caller gets the "window is gone"
// text.
std::expected<void, std::string> Tree::tree_check_window(NodeId window) {
    if (window.is_null()) return {};
    if (!roots_.empty() && roots_.front().id == window) return {};
    if (window_view(window)) return {};
    return std::unexpected(std::string(kWindowGone));
}

// The pair is the size of the root window. It is asked for only when at least one root exists.
std::optional<std::pair<double, double>> Tree::tree_main_window_handles() {
    if (roots_.empty()) return std::nullopt;
    return backend_->root_window_size();
}

// ---------------------------------------------------------------------------
// Platform queries and services

bool Tree::tree_system_dark() { return backend_->system_dark(); }
// The dark setting is read from the backend on each call, so the same slot can give another colour
// after the system's appearance changes.
ColorRgba Tree::tree_theme_color(std::uint8_t slot) { return backend_->theme_color(slot, backend_->system_dark()); }
bool Tree::tree_reduce_motion() { return backend_->reduce_motion(); }
void Tree::tree_set_color_scheme(std::uint8_t scheme) { backend_->set_color_scheme(scheme); }
std::vector<std::string> Tree::tree_font_families() { return backend_->font_families(); }
std::optional<Size> Tree::tree_measure_text(std::string_view text, const FontParams& font) {
    return backend_->measure_text(text, font);
}
bool Tree::tree_lists_settled() { return backend_->lists_settled(); }
void Tree::tree_set_tray_icon(const TrayIcons& icons) { backend_->set_tray_icon(icons); }
std::vector<DisplayInfo> Tree::tree_displays() { return backend_->displays(); }
void Tree::tree_update_jump_list(const JumpListEntries& entries) { backend_->update_jump_list(entries); }
std::uint8_t Tree::tree_capability(std::uint8_t code) { return backend_->capability_support(code); }
std::uint8_t Tree::tree_capability_fixed() { return backend_->capability_support(33); }

void Tree::tree_set_taskbar_badge(const TaskbarBadge& badge) {
    // A text badge has no form on this platform.
    if (std::holds_alternative<std::string>(badge.value)) return;
    backend_->set_taskbar_badge(badge);
}
// The value counts only from state 2 upwards. State 1 with 0.5 reaches the backend as 0.0, while
// state 2 with 0.5 keeps it.
void Tree::tree_set_taskbar_progress(std::uint8_t state, double value) {
    backend_->set_taskbar_progress(state, state >= 2 ? value : 0.0);
}

void Tree::tree_present(const PresentationRequest& request) { backend_->present_dialog(request.id, request); }
void Tree::tree_dialog_respond(const DialogAnswer& answer) { backend_->dismiss_dialog(answer.id); }

void Tree::tree_open_url(std::string url) {
    // Page content can ask for any address; only web and mail links leave the program.
    // Only the scheme is logged: the rest of an address may carry private data.
    std::string_view scheme = std::string_view(url).substr(0, std::min<std::size_t>(url.find(':'), 32));
    // The scheme is a view into url's own storage, so url must not be changed or moved from before
    // the log line is written.
    if (!url_scheme_launchable(url)) {
        vyr::process::log_warn(kLogTarget, "refused to open a URL whose scheme is not http, https or mailto ({})",
                               scheme);
        return;
    }
    vyr::process::log_debug(kLogTarget, "tree_open_url: a {} link", scheme);
    backend_->open_url(url);
}

// The window id is not used: whichever window is named, the result is the backend's plain window
// snapshot.
std::expected<std::vector<std::uint8_t>, std::string> Tree::tree_snapshot_window(NodeId) {
    return backend_->snapshot_window_png();
}
// The first root is tested before its view is looked up and takes the same path as
// tree_snapshot_window. Other windows are captured through their own view, and a missing one gives
// an error instead of an empty image. The options have no effect here.
std::expected<std::vector<std::uint8_t>, std::string> Tree::tree_snapshot(NodeId window, const SnapshotOptions&) {
    if (!roots_.empty() && roots_.front().id == window) return backend_->snapshot_window_png();
    if (auto v = window_view(window)) return backend_->snapshot_window_png_for(*v);
    return std::unexpected(std::string(kWindowGone));
}

// The payload is const, so a copy carries the source view. Any source the caller filled in is
// replaced, by nothing if the node is gone or has no view, and the share still goes ahead.
void Tree::tree_share(NodeId node, const SharePayload& payload) {
    SharePayload request = payload;
    const Node* n = lookup(node);
    request.source = n != nullptr ? n->native_view : std::nullopt;
    backend_->share(request);
}

// False can mean that the node has no native view or that the backend itself answered false; the
// caller can't tell which.
bool Tree::tree_toggle_nav_pane(NodeId node) {
    const Node* n = lookup(node);
    if (!n || !n->native_view) return false;
    return backend_->toggle_nav_pane(*n->native_view);
}

// Records add up over calls. A field missing from the record keeps its earlier value, so a caller
// can set the label now and the hint later. A text can be replaced, even by an empty one, but
// leaving it out doesn't clear it, and traits are only ever added.
void Tree::tree_set_accessibility(NodeId node, const AccessibilityRecord& record) {
    Node* n = lookup(node);
    if (!n) return;
    auto merge = [](std::optional<std::string>& to, const std::optional<std::string>& from) {
        if (from) to = from;
    };
    merge(n->accessibility.label, record.label);
    merge(n->accessibility.hint, record.hint);
    merge(n->accessibility.value, record.value);
    merge(n->accessibility.name, record.name);
    // The heading level belongs to the role and is replaced together with it, so a new role never
    // keeps the old role's level. A level sent without a role is ignored.
    if (record.role) {
        n->accessibility.role = record.role;
        n->accessibility.heading_level = record.heading_level;
    }
    n->accessibility.traits |= record.traits;
    if (record.hidden) n->accessibility.hidden = record.hidden;
    if (record.selected) n->accessibility.selected = record.selected;
    // A canvas draws its text itself: what it says is what it shows.
    if (n->kind == "vyr.canvas") {
        // The merged record is read here, not the new one, and the value wins over the label. If
        // an earlier call set the value "3" and this one brings only the label "Score", the canvas
        // text stays "3".
        if (n->accessibility.value) n->content.text = *n->accessibility.value;
        else if (n->accessibility.label) n->content.text = *n->accessibility.label;
    }
    // The backend receives the complete merged record, including what earlier calls set. Without a
    // native view the record is just kept on the node.
    if (n->native_view) backend_->set_accessibility(*n->native_view, n->accessibility);
}

// ---------------------------------------------------------------------------
// Menu bar and toolbar

void Tree::tree_set_menu_bar(NodeId, std::shared_ptr<const MenuModel> menu) {
    // A null menu leaves the present menu bar as it is; it does not clear it.
    if (!menu) return;
    // The ids of the menu items enter element_registry_ before the backend sees the menu.
    menu_element_ids_collect(menu->items, element_registry_);
    backend_->set_menu_bar(*menu);
}

// Returns 0 when the window is gone or items is null, and otherwise what the backend answers.
std::uint8_t Tree::tree_set_toolbar_items(NodeId window, std::shared_ptr<const ToolbarChanges> items) {
    auto v = window_view(window);
    if (!v || !items) return 0;
    // Only insertions bring in an item with an id to register. This runs before the backend
    // applies the changes, so the ids are already known by then.
    for (const auto& change : items->changes)
        if (const auto* insert = std::get_if<toolbar::Insert>(&change)) tree_register_element_family(insert->item.id);
    return backend_->set_toolbar_items(*v, *items);
}

// True says that the window was found and the command handed over, not that the toolbar acted on
// it.
bool Tree::tree_toolbar_command(NodeId window, const ToolbarUpdate& update) {
    auto v = window_view(window);
    if (!v) return false;
    backend_->toolbar_command(*v, toolbar_update_clone(update));
    return true;
}

}  // namespace vyr::core
