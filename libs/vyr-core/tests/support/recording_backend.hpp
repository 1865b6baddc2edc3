/*
 * Turns backend operations into text that tests compare: rec formats the arguments of a call and
 * appends them to a shared Log. The Log also holds the answers, which a test sets before the tree
 * asks for them; a view with no entry gets a default. The tree takes the backend while the test
 * keeps its pointer to the same Log, so both see each change at once. Plain queries such as
 * text_scale and system_dark return their answer without leaving a call, and measurements leave
 * one only on request.
 */
#pragma once
// A backend for tests: records every operation with its arguments, hands out
// native views, and answers measurements from values the test sets.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vyr/core/tree/backend.hpp"
#include "vyr/core/tree/list_content.hpp"

namespace vyr::core::testing {

// Arguments are stored as text at the moment of the call, so later changes to the originals do not
// show. A call named insert with arguments 100, 101 and 0 reads "insert(100, 101, 0)".
struct Call {
    std::string name;
    std::vector<std::string> args;
    std::string text() const { return fmt::format("{}({})", name, fmt::join(args, ", ")); }
};

// Uses commas without spaces, so a rectangle stays one argument among the ", " separated ones of
// Call::text.
inline std::string fmt_rect(const Rect& r) { return fmt::format("{},{},{},{}", r.x, r.y, r.width, r.height); }

class RecordingBackend final : public Backend {
public:
    // What is known about one handed-out view. The entry stays after destroy_native_view, which
    // only sets the flag, so a test can still look up a view that is gone.
    struct ViewInfo {
        std::string kind;
        NativeViewKey key = 0;
        bool destroyed = false;
    };

    // Shared so a test can keep reading after the tree took the backend.
    struct Log {
        std::vector<Call> calls;
        std::map<NativeView, ViewInfo> views;
        // Starts well above the fixture's window view, which is 1, so created views never share
        // its number. Views and windows draw from this one counter.
        NativeView next_view = 100;
        std::map<NativeView, Size> sizes;  // answers of measure_view
        // When set, this decides every measurement and sizes is not consulted.
        std::function<Size(NativeView, const LayoutProposal&)> measure;
        // Answers of measure_height_for_width; a view without an entry gets nullopt.
        std::map<NativeView, double> baselines;
        std::vector<std::any> patches;  // every patch given to update_native_view
        double text_scale = 1.0;
        std::uint8_t primary_input_kind = 1;
        bool popover_ok = true;
        // Counts measurements even while record_measures is off.
        std::size_t measure_calls = 0;
        // Off by default, so that measurements do not appear among the calls a test compares.
        bool record_measures = false;
        // Callbacks are only stored; a test runs them itself. Entries are not removed on cancel,
        // because the length of this vector gives the next request its id.
        std::vector<FrameCallback> frame_callbacks;
        std::map<NativeView, NativeHitInfo> hit_infos;
        // What accessibility_info answers per view, and the records set_accessibility was given.
        std::map<NativeView, NativeAccessibilityInfo> a11y_infos;
        // Holds the latest full record per view; the logged call shows only the name.
        std::map<NativeView, AccessibilityRecord> a11y_records;
        // Answers of the window and platform operations.
        bool open_window_ok = true;
        std::optional<Rect> window_frame;
        std::optional<std::pair<double, double>> root_window_size;
        bool system_dark = false;
        bool reduce_motion = false;
        std::uint8_t toolbar_answer = 1;
        PngResult snapshot = std::unexpected(std::string("no window"));
        // The last list content handed to a native list, and the list scroll requests.
        std::map<NativeView, std::shared_ptr<ListNativeCallbacks>> list_contents;
        // Grows by one per list_update_state, in step with list_scroll_flags, so the same index in
        // both describes one request.
        std::vector<std::optional<std::uint64_t>> list_scrolls;
        std::vector<std::uint8_t> list_scroll_flags;  // the alignment of each request
        std::map<NativeView, std::shared_ptr<TreeViewNativeCallbacks>> tree_view_contents;
        // The view set_selectable and make_secure_field rebuild a view as; none keeps it.
        std::optional<NativeView> rebuild_as;

        // An empty name returns every call in order; otherwise the name must match exactly.
        std::vector<std::string> texts(std::string_view name = {}) const {
            std::vector<std::string> out;
            for (const Call& c : calls)
                if (name.empty() || c.name == name) out.push_back(c.text());
            return out;
        }
        // Adds each comparison as 0 or 1. The match is exact, so counting "update" does not
        // include "list_update_state".
        std::size_t count(std::string_view name) const {
            std::size_t n = 0;
            for (const Call& c : calls) n += c.name == name;
            return n;
        }
        // Starts a new stretch of recording without touching the rest. Views, configured answers,
        // list records and frame callbacks stay, so view numbers and frame request ids go on
        // rising after a clear.
        void clear() {
            calls.clear();
            patches.clear();
            measure_calls = 0;
        }
    };

    explicit RecordingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    // Numbers follow creation order: 100 for the first view, 101 for the next. The key goes into
    // the view's entry but not into the logged text, and the initial properties are ignored.
    NativeView create_native_view(std::string_view kind, const std::any&, NativeViewKey key) override {
        NativeView v = log_->next_view++;
        log_->views[v] = ViewInfo{std::string(kind), key, false};
        rec("create", std::string(kind), v);
        return v;
    }
    // The map shares ownership of the content, so a test can call its callbacks for as long as the
    // entry is not replaced and the Log lives.
    void list_set_content(NativeView view, std::shared_ptr<ListNativeCallbacks> content) override {
        rec("list_set_content", view);
        log_->list_contents[view] = std::move(content);
    }
    void tree_view_set_content(NativeView view, std::shared_ptr<TreeViewNativeCallbacks> content) override {
        rec("tree_view_set_content", view);
        log_->tree_view_contents[view] = std::move(content);
    }
    bool list_update_state(NativeView view, const ListScrollRequest& request) override {
        rec("list_update_state", view);
        log_->list_scrolls.push_back(request.row);
        log_->list_scroll_flags.push_back(request.alignment);
        return true;
    }
    // The patch is kept as a whole because the text cannot show it. Patches and "update" calls are
    // added together and cleared together, so the n-th of one belongs to the n-th of the other.
    void update_native_view(NativeView view, std::string_view kind, const std::any& patch,
                            const std::optional<AnimationSpec>& animation) override {
        log_->patches.push_back(patch);
        rec("update", view, std::string(kind), animation ? "anim" : "none");
    }
    // The subscript creates an entry when the view has none, so destroying an unknown number
    // leaves one with an empty kind.
    void destroy_native_view(NativeView view) override {
        log_->views[view].destroyed = true;
        rec("destroy", view);
    }
    void call_kind_hook(std::string_view kind, NativeView view) override { rec("kind_hook", std::string(kind), view); }
    void insert_child(NativeView parent, NativeView child, std::size_t index) override {
        rec("insert", parent, child, index);
    }
    void remove_child(NativeView parent, NativeView child) override { rec("remove", parent, child); }

    // Answers in a fixed order: the measure function if set, then the entry in sizes, then a
    // default Size. Counting comes first, so it holds whichever answer is used.
    Size measure_view(NativeView view, std::string_view, const LayoutProposal& proposal) override {
        ++log_->measure_calls;
        if (log_->record_measures) rec("measure", view);
        if (log_->measure) return log_->measure(view, proposal);
        auto it = log_->sizes.find(view);
        return it == log_->sizes.end() ? Size{} : it->second;
    }
    // Appears in the log as "baseline", which is the name to pass to texts or count.
    std::optional<double> measure_height_for_width(NativeView view, std::string_view, double height) override {
        rec("baseline", view, height);
        auto it = log_->baselines.find(view);
        if (it == log_->baselines.end()) return std::nullopt;
        return it->second;
    }
    void set_frame(NativeView view, const Rect& frame, const std::optional<AnimationSpec>& animation) override {
        rec("frame", view, fmt_rect(frame), animation ? "anim" : "none");
    }
    void set_size(NativeView view, double width, double height) override { rec("size", view, width, height); }
    void set_scroll_extent(NativeView view, double width, double height) override {
        rec("extent", view, width, height);
    }
    void scroll_to(NativeView view, const Rect& rect, bool animated) override {
        rec("scroll_to", view, fmt_rect(rect), animated);
    }
    void set_layout_direction(NativeView view, std::string_view, LayoutDirection direction) override {
        rec("direction", view, direction == LayoutDirection::Rtl ? "rtl" : "ltr");
    }
    // Unlike the other animated setters, this one logs the duration too: 200 ms gives "anim200",
    // no animation gives "none".
    void set_opacity(NativeView view, double opacity, const std::optional<AnimationSpec>& animation) override {
        rec("opacity", view, opacity, animation ? fmt::format("anim{}", animation->duration_ms) : "none");
    }
    // Only the two translations and the presence of an animation reach the log.
    void set_transform(NativeView view, const Transform& t, const std::optional<AnimationSpec>& animation) override {
        rec("transform", view, t.translate_x, t.translate_y, animation ? "anim" : "none");
    }
    FrameRequestHandle request_frame(NativeView view, FrameCallback callback) override {
        log_->frame_callbacks.push_back(std::move(callback));
        rec("request_frame", view);
        // Taken after the push, so ids start at 1 and request n has its callback at index n - 1.
        std::uint64_t id = log_->frame_callbacks.size();
        // The cancel action holds its own pointer to the Log, so it can record even after the
        // backend is gone. It only logs "cancel_frame"; the stored callback remains and can still
        // be run by a test.
        return FrameRequestHandle{id, [log = log_, id] {
                                      log->calls.push_back(Call{"cancel_frame", {std::to_string(id)}});
                                  }};
    }
    // Logs the number of commands rather than the commands, and 0 for a null pointer.
    void paint_canvas(NativeView view, const std::shared_ptr<const PaintCommands>& commands, double width,
                      double height) override {
        rec("paint", view, commands ? commands->size() : 0, width, height);
    }
    double text_scale() override { return log_->text_scale; }
    void set_focusable(NativeView view, NativeViewKey key, bool focusable) override {
        rec("focusable", view, key, focusable);
    }
    void trap_focus(NativeView view, NativeViewKey key, bool trap) override { rec("trap_focus", view, key, trap); }
    void set_inert(NativeView view, NativeViewKey key, bool inert) override { rec("inert", view, key, inert); }
    void add_gesture(NativeView view, NativeViewKey key, std::uint8_t kind) override {
        rec("gesture", view, key, static_cast<int>(kind));
    }
    std::uint8_t primary_input_kind() override { return log_->primary_input_kind; }
    // The attempt is logged whether or not popover_ok lets it succeed.
    bool show_popover(NativeView anchor, NativeView content, double width, double height,
                      NativeViewKey content_key) override {
        rec("show_popover", anchor, content, width, height, content_key);
        return log_->popover_ok;
    }
    void dismiss_popover(NativeView content) override { rec("dismiss_popover", content); }
    void set_tooltip(NativeView view, std::string_view text) override { rec("tooltip", view, std::string(text)); }
    NativeAccessibilityInfo accessibility_info(NativeView view) override {
        rec("a11y_info", view);
        auto it = log_->a11y_infos.find(view);
        return it == log_->a11y_infos.end() ? NativeAccessibilityInfo{} : it->second;
    }
    NativeHitInfo native_hit_info(NativeView view) override {
        rec("hit_info", view);
        auto it = log_->hit_infos.find(view);
        return it == log_->hit_infos.end() ? NativeHitInfo{} : it->second;
    }

    // Windows, platform and presentation.
    std::optional<NativeView> open_window(const WindowSpec&, NativeViewKey root_key, bool own_menu) override {
        rec("open_window", root_key, own_menu);
        if (!log_->open_window_ok) return std::nullopt;
        NativeView v = log_->next_view++;
        log_->views[v] = ViewInfo{"window", root_key, false};
        return v;
    }
    // Leaves the entry in views as it is: only destroy_native_view sets the destroyed flag.
    void close_window(NativeView v) override { rec("close_window", v); }
    void activate_window(NativeView v) override { rec("activate_window", v); }
    void set_window_title(NativeView v, std::string_view title) override {
        rec("set_window_title", v, std::string(title));
    }
    void set_visible(NativeView v, bool visible) override { rec("set_visible", v, visible); }
    std::optional<Rect> window_frame(NativeView v) override {
        rec("window_frame", v);
        return log_->window_frame;
    }
    void window_command(NativeView v, const WindowCommand&) override { rec("window_command", v); }
    std::optional<std::pair<double, double>> root_window_size() override { return log_->root_window_size; }
    void set_menu_bar(const MenuModel&) override { rec("set_menu_bar"); }
    std::uint8_t set_toolbar_items(NativeView v, const ToolbarChanges&) override {
        rec("set_toolbar_items", v);
        return log_->toolbar_answer;
    }
    void toolbar_command(NativeView v, const ToolbarUpdate&) override { rec("toolbar_command", v); }
    // The comma operator records the call first and then yields the answer; the snapshot functions
    // below do the same.
    bool toggle_nav_pane(NativeView v) override { return rec("toggle_nav_pane", v), true; }
    PngResult snapshot_window_png() override { return rec("snapshot_main"), log_->snapshot; }
    PngResult snapshot_window_png_for(NativeView v) override { return rec("snapshot_for", v), log_->snapshot; }
    // Only the byte count is logged; the bytes themselves are dropped when the call returns.
    void register_image(std::uint64_t key, std::vector<std::uint8_t> bytes) override {
        rec("register_image", key, bytes.size());
    }
    void unregister_image(std::uint64_t key) override { rec("unregister_image", key); }
    // Registered images are not remembered, so the answer is nullopt even for a key given to
    // register_image.
    std::optional<ImageInfo> image_info(std::uint64_t key) override {
        rec("image_info", key);
        return std::nullopt;
    }
    void capture_view(std::uint64_t request, NativeView v, std::optional<Size>) override {
        rec("capture_view", request, v);
    }
    // A missing size is logged as -1 for both width and height. No result is delivered for the
    // request here, and the same holds for capture_view.
    void image_bytes(std::uint64_t request, std::uint64_t key, const ImageBytesOptions& options) override {
        rec("image_bytes", request, key, options.size ? options.size->width : -1.0,
            options.size ? options.size->height : -1.0);
    }
    void render_canvas_image(std::uint64_t key, std::shared_ptr<const PaintCommands>, Size size,
                             double scale) override {
        rec("render_canvas_image", key, size.width, size.height, scale);
    }
    void quit() override { rec("quit"); }
    // A bool is formatted as a word, so the status tests look for "keep_shell(true)".
    void set_keep_shell(bool keep) override { rec("keep_shell", keep); }
    bool system_dark() override { return log_->system_dark; }
    void set_color_scheme(std::uint8_t scheme) override { rec("color_scheme", int(scheme)); }
    // The slot does not affect the colour. The first component is 0 for dark and 1 for light,
    // which lets a test tell which variant was asked for.
    ColorRgba theme_color(std::uint8_t slot, bool dark) override {
        rec("theme_color", int(slot), dark);
        return ColorRgba{dark ? 0.0 : 1.0, 0, 0, 1};
    }
    bool reduce_motion() override { return log_->reduce_motion; }
    // A fixed pattern that yields all three answers: codes up to 104 alternate by parity, so 3
    // gives 1 and 104 gives 0, while 105 and above give 2.
    std::uint8_t capability_support(std::uint8_t code) override { return code > 104 ? 2 : code % 2; }
    void open_url(std::string_view url) override { rec("open_url", std::string(url)); }
    void set_taskbar_badge(const TaskbarBadge&) override { rec("badge"); }
    void set_taskbar_progress(std::uint8_t state, double fraction) override { rec("progress", int(state), fraction); }
    void present_dialog(std::uint64_t token, const PresentationRequest&) override { rec("present_dialog", token); }
    void dismiss_dialog(std::uint64_t token) override { rec("dismiss_dialog", token); }
    // A record without a name is logged as "-". The whole record is stored as well, replacing the
    // view's previous one.
    void set_accessibility(NativeView v, const AccessibilityRecord& r) override {
        rec("accessibility", v, r.name.value_or("-"));
        log_->a11y_records[v] = r;
    }

    // Input and view modifiers.
    void show_toast(NativeView v, std::string_view text) override { rec("toast", v, std::string(text)); }
    void announce(std::string_view text, std::uint8_t priority) override {
        rec("announce", std::string(text), int(priority));
    }
    void set_cursor(NativeView v, std::uint8_t cursor) override { rec("cursor", v, int(cursor)); }
    void set_window_drag_region(NativeView v, bool flag) override { rec("drag_region", v, flag); }
    // The insets are joined into one argument, as fmt_rect does for rectangles.
    void set_hit_slop(NativeView v, NativeViewKey key, const HitSlop& insets) override {
        rec("hit_slop", v, key, fmt::format("{}", fmt::join(insets, ",")));
    }
    void set_manipulation_axes(NativeView v, NativeViewKey key, std::uint8_t mode) override {
        rec("manipulation", v, key, int(mode));
    }
    void set_context_menu(NativeView v, NativeViewKey key, const ContextMenuItems&) override {
        rec("context_menu", v, key);
    }
    void register_view_callback(NativeView v, NativeViewKey key, MenuActionHandler) override {
        rec("view_callback", v, key);
    }
    void set_drag_source(NativeView v, std::shared_ptr<const DragSource>) override { rec("drag_source", v); }
    // An absent source is logged as -1. The answer is false for every request.
    bool share(const SharePayload& request) override {
        rec("share", request.link, request.source ? static_cast<std::int64_t>(*request.source) : -1);
        return false;
    }
    void set_drop_target(NativeView v, std::shared_ptr<const DropTarget>) override { rec("drop_target", v); }
    // The pair says whether the view was rebuilt and which view to use from now on.
    std::pair<bool, NativeView> set_selectable(NativeView v, bool flag) override {
        rec("selectable", v, flag);
        return rebuilt(v);
    }
    std::pair<bool, NativeView> make_secure_field(NativeView v, const SecureFieldOptions& options) override {
        rec("secure", v, options.secure);
        return rebuilt(v);
    }

private:
    // With rebuild_as unset, view 100 gives {false, 100}; with rebuild_as at 500 it gives {true,
    // 500}. The new number gets a copy of the old entry, and the old entry stays without being
    // marked destroyed. rebuild_as is not consumed, so later calls answer with the same number.
    std::pair<bool, NativeView> rebuilt(NativeView v) {
        if (!log_->rebuild_as) return {false, v};
        log_->views[*log_->rebuild_as] = log_->views[v];
        return {true, *log_->rebuild_as};
    }
    // Formats each argument into its own string, in the order given. With no arguments the list is
    // empty, so "quit" reads "quit()".
    template <class... A>
    void rec(std::string name, const A&... args) {
        log_->calls.push_back(Call{std::move(name), {fmt::format("{}", args)...}});
    }
    // Shared with the test and with the cancel actions of frame requests.
    std::shared_ptr<Log> log_;
};

}  // namespace vyr::core::testing
