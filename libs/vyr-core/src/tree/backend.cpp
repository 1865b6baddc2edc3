// Neutral bodies of the backend operations that a backend has not taken over yet.

#include "vyr/core/tree/backend.hpp"

#include "vyr/core/tree/not_built.hpp"

namespace vyr::core {

namespace {
// Reports the operation's name through hook_missing, then hands back a neutral result. Without a
// second argument that is T(), so an optional comes back empty and a vector has no elements.
template <class T>
T missing(std::string_view name, T value = T()) {
    hook_missing(name);
    return value;
}
// T cannot be deduced from the name alone, so calls without an explicit type argument choose this
// overload.
void missing(std::string_view name) { hook_missing(name); }
}  // namespace

// An empty optional tells the caller that no native view exists, so there is no handle to pass to
// the other window operations.
std::optional<NativeView> Backend::open_window(const WindowSpec&, NativeViewKey, bool) {
    return missing<std::optional<NativeView>>("backend open_window");
}
void Backend::close_window(NativeView) { missing("backend close_window"); }
void Backend::activate_window(NativeView) { missing("backend activate_window"); }
void Backend::set_window_title(NativeView, std::string_view) { missing("backend set_window_title"); }
void Backend::set_visible(NativeView, bool) { missing("backend set_visible"); }
std::optional<Rect> Backend::window_frame(NativeView) { return missing<std::optional<Rect>>("backend window_frame"); }
void Backend::window_command(NativeView, const WindowCommand&) { missing("backend window_command"); }
// Empty and not zero by zero, so that an unknown size cannot be taken for a real one.
std::optional<std::pair<double, double>> Backend::root_window_size() {
    return missing<std::optional<std::pair<double, double>>>("backend root_window_size");
}
void Backend::set_menu_bar(const MenuModel&) { missing("backend set_menu_bar"); }
std::uint8_t Backend::set_toolbar_items(NativeView, const ToolbarChanges&) {
    return missing<std::uint8_t>("backend set_toolbar_items", 0);
}
void Backend::toolbar_command(NativeView, const ToolbarUpdate&) { missing("backend toolbar_command"); }
bool Backend::toggle_nav_pane(NativeView) { return missing<bool>("backend toggle_nav_pane", false); }
// The result holds the error text "no window", so callers take their failure path and do not get
// an empty image.
PngResult Backend::snapshot_window_png() {
    return missing<PngResult>("backend snapshot_window_png", std::unexpected(std::string("no window")));
}
PngResult Backend::snapshot_window_png_for(NativeView) {
    return missing<PngResult>("backend snapshot_window_png_for", std::unexpected(std::string("no window")));
}
// Control returns to the caller and the process keeps running.
void Backend::quit() { missing("backend quit"); }
void Backend::set_keep_shell(bool) { missing("backend set_keep_shell"); }

bool Backend::system_dark() { return missing<bool>("backend system_dark", false); }
void Backend::set_color_scheme(std::uint8_t) { missing("backend set_color_scheme"); }
// Black with alpha 1 for every color index and either flag value, so the result does not depend on
// the arguments.
ColorRgba Backend::theme_color(std::uint8_t, bool) {
    return missing<ColorRgba>("backend theme_color", ColorRgba{0, 0, 0, 1});
}
bool Backend::reduce_motion() { return missing<bool>("backend reduce_motion", false); }
// The same answer, 2, for every capability. It is passed explicitly because the default T() would
// give 0.
std::uint8_t Backend::capability_support(std::uint8_t) {
    return missing<std::uint8_t>("backend capability_support", 2);
}
// The braces make a vector of one byte with the value 0, not an empty vector, so a reader can take
// the first byte.
std::vector<std::uint8_t> Backend::empty_report() {
    return missing<std::vector<std::uint8_t>>("backend empty_report", std::vector<std::uint8_t>{0});
}
std::vector<DisplayInfo> Backend::displays() { return missing<std::vector<DisplayInfo>>("backend displays"); }
std::vector<std::string> Backend::font_families() { return missing<std::vector<std::string>>("backend font_families"); }
// An empty optional keeps text that was not measured apart from text whose size is zero.
std::optional<Size> Backend::measure_text(std::string_view, const FontParams&) {
    return missing<std::optional<Size>>("backend measure_text");
}
void Backend::open_url(std::string_view) { missing("backend open_url"); }
bool Backend::share(const SharePayload&) { return missing<bool>("backend share", false); }
void Backend::set_tray_icon(const TrayIcons&) { missing("backend set_tray_icon"); }
void Backend::set_taskbar_badge(const TaskbarBadge&) { missing("backend set_taskbar_badge"); }
void Backend::set_taskbar_progress(std::uint8_t, double) { missing("backend set_taskbar_progress"); }
void Backend::update_jump_list(const JumpListEntries&) { missing("backend update_jump_list"); }
// The request is reported by name and then dropped. Nothing here produces an answer for the id, so
// a caller must not count on one arriving.
void Backend::present_dialog(std::uint64_t, const PresentationRequest&) { missing("backend present_dialog"); }
void Backend::dismiss_dialog(std::uint64_t) { missing("backend dismiss_dialog"); }

void Backend::set_manipulation_axes(NativeView, NativeViewKey, std::uint8_t) {
    missing("backend set_manipulation_axes");
}
void Backend::set_hit_slop(NativeView, NativeViewKey, const HitSlop&) { missing("backend set_hit_slop"); }
// The body keeps no reference to the source, so it lives on only if the caller holds another
// shared pointer to it. The drop target below is treated alike.
void Backend::set_drag_source(NativeView, std::shared_ptr<const DragSource>) { missing("backend set_drag_source"); }
void Backend::set_drop_target(NativeView, std::shared_ptr<const DropTarget>) { missing("backend set_drop_target"); }
void Backend::set_context_menu(NativeView, NativeViewKey, const ContextMenuItems&) {
    missing("backend set_context_menu");
}
// The handler is taken by value and destroyed on return without being called.
void Backend::register_view_callback(NativeView, NativeViewKey, MenuActionHandler) {
    missing("backend register_view_callback");
}
void Backend::show_toast(NativeView, std::string_view) { missing("backend show_toast"); }
void Backend::announce(std::string_view, std::uint8_t) { missing("backend announce"); }
void Backend::set_accessibility(NativeView, const AccessibilityRecord&) { missing("backend set_accessibility"); }
void Backend::set_cursor(NativeView, std::uint8_t) { missing("backend set_cursor"); }
void Backend::set_window_drag_region(NativeView, bool) { missing("backend set_window_drag_region"); }
// False says the view was not changed, and the second member is the view passed in. A caller that
// carries on with the returned handle therefore still has the right one, which a default
// NativeView would not give.
std::pair<bool, NativeView> Backend::set_selectable(NativeView view, bool) {
    return missing<std::pair<bool, NativeView>>("backend set_selectable", {false, view});
}
// Same contract as set_selectable: no secure field is made and the original view comes back.
std::pair<bool, NativeView> Backend::make_secure_field(NativeView view, const SecureFieldOptions&) {
    return missing<std::pair<bool, NativeView>>("backend make_secure_field", {false, view});
}

// The callbacks are released here if the caller holds no other reference, and none of them is
// called, so no rows are requested.
void Backend::list_set_content(NativeView, std::shared_ptr<ListNativeCallbacks>) {
    missing("backend list_set_content");
}
bool Backend::list_update_state(NativeView, const ListScrollRequest&) {
    return missing<bool>("backend list_update_state", false);
}
void Backend::tree_view_set_content(NativeView, std::shared_ptr<TreeViewNativeCallbacks>) {
    missing("backend tree_view_set_content");
}
// True, unlike the other bool defaults: with no native list at work there is nothing to wait for,
// and a caller that polls until lists settle would never finish on false.
bool Backend::lists_settled() { return missing<bool>("backend lists_settled", true); }

// The bytes are taken by value and freed on return. Nothing is stored under the id, so image_info
// below still gives an empty optional for it.
void Backend::register_image(std::uint64_t, std::vector<std::uint8_t>) { missing("backend register_image"); }
void Backend::unregister_image(std::uint64_t) { missing("backend unregister_image"); }
std::optional<ImageInfo> Backend::image_info(std::uint64_t) {
    return missing<std::optional<ImageInfo>>("backend image_info");
}
// No image is stored or delivered for the id. The same holds for image_bytes and
// render_canvas_image.
void Backend::capture_view(std::uint64_t, NativeView, std::optional<Size>) { missing("backend capture_view"); }
void Backend::image_bytes(std::uint64_t, std::uint64_t, const ImageBytesOptions&) { missing("backend image_bytes"); }
void Backend::render_canvas_image(std::uint64_t, std::shared_ptr<const PaintCommands>, Size, double) {
    missing("backend render_canvas_image");
}

}  // namespace vyr::core
