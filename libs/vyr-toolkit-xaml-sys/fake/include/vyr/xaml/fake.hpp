#pragma once
// The recording fake of the native C interface (vyr_xaml.h), for tests of the
// layers above it. Every entry is recorded with its arguments, in order;
// constructors hand out distinct handles; queries answer what a test set;
// every callback a caller registers is kept, and a test fires it by name.
//
//   auto& fake = vyr::xaml::fake();
//   fake.reset();
//   run_the_backend_step();
//   ASSERT_EQ(fake.count("vyr_xaml_set_app_menu"), 1u);
//   EXPECT_EQ(fake.last("vyr_xaml_set_app_menu").s(1), "A\t7\t-1\t...");
//   fake.fire_menu(7);
//   EXPECT_TRUE(fake.faults().empty());
//
// Handles stay allocated until reset(), so a handle used after vyr_xaml_destroy
// is reported as a fault instead of touching freed memory. Texts and buffers the
// interface hands out (vyr_xaml_font_families, vyr_xaml_label_text,
// vyr_xaml_export_canvas, the texts of vyr_xaml_query_texts) are malloc'ed, so the
// caller's free() is real and leaks or double frees show under a sanitizer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "vyr_xaml.h"

namespace vyr::xaml {

// One recorded argument (or a call's result).
struct Arg {
    enum class Kind { None, Int, Uint, Real, Text, Handle, Pointer, Function, Anim, Date, Reals, Ints, Uints, Bytes };

    Kind kind = Kind::None;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double f = 0.0;
    std::string text;
    bool null = false;          // a null text, handle, pointer, function or array
    const void* ptr = nullptr;  // handles and opaque pointers
    void (*fn)() = nullptr;     // a callback, type-erased
    const std::type_info* fn_type = nullptr;
    bool token = false;              // the caller's token of the entry's callbacks
    std::vector<double> reals;       // Anim samples, Reals
    std::vector<std::int64_t> ints;  // Ints
    std::vector<std::uint64_t> uints;
    std::vector<std::uint8_t> bytes;
    VyrAnim anim{};  // scalar fields only; samples in reals
    VyrCivilDate date{};
};

struct Call {
    std::string name;
    std::vector<Arg> args;
    Arg result;

    // Typed access to argument n; a wrong kind or a missing argument panics with the call's text.
    std::int64_t i(std::size_t n) const;
    std::uint64_t u(std::size_t n) const;
    double f(std::size_t n) const;
    std::string s(std::size_t n) const;  // a null text reads as ""
    bool is_null(std::size_t n) const;
    void* h(std::size_t n) const;  // a handle or opaque pointer
    const std::vector<double>& reals(std::size_t n) const;
    const std::vector<std::int64_t>& ints(std::size_t n) const;
    const std::vector<std::uint64_t>& uints(std::size_t n) const;
    const std::vector<std::uint8_t>& bytes(std::size_t n) const;
    const Arg& anim(std::size_t n) const;  // .anim for the fields, .reals for the samples; null when no animation
    VyrCivilDate date(std::size_t n) const;
    void* handle() const;  // the handle this call was made for (first handle argument), or null
    void* result_handle() const;

    // "vyr_xaml_set_visible(#3, 1)": handles as #ordinal, texts quoted, callbacks as fn.
    std::string text() const;
};

// Structured answers of the record-filling queries.
struct AccessibilityAnswer {
    std::int32_t role = 0;
    std::int32_t heading_level = 0;
    std::optional<std::string> name, status, automation_id, value_text;
    std::int32_t has_number = 0;
    double number = 0.0;
    std::int32_t toggled = -1, enabled = -1, shown = -1;
    std::int32_t has_bounds = 0;
    double x = 0, y = 0, width = 0, height = 0;
};

class Fake {
public:
    // Forgets calls, handles, callbacks, posts, answers and faults.
    void reset();
    // Forgets the recorded calls only; handles, callbacks and answers stay.
    void clear_calls();

    // ---- the call log ----
    std::vector<Call> calls() const;
    std::vector<Call> calls(std::string_view name) const;
    std::size_t count(std::string_view name) const;
    // The latest call of name; panics when there is none.
    Call last(std::string_view name) const;
    // The latest call of name made for handle (its first handle argument).
    Call last(std::string_view name, const void* handle) const;
    // The names of all calls, in order: handy to check an order of calls.
    std::vector<std::string> names() const;

    // Misuse seen by the fake: handles used after destruction, unknown handles,
    // double destruction. Empty for a well-behaved caller.
    std::vector<std::string> faults() const;

    // ---- handles ----
    bool is_handle(const void* handle) const;  // issued by the fake
    bool is_live(const void* handle) const;    // issued and not destroyed or freed
    std::string handle_kind(const void* handle) const;
    std::uint64_t ordinal(const void* handle) const;  // 1 for the first handle issued
    std::vector<void*> live_handles() const;
    std::vector<void*> handles_of_kind(std::string_view kind) const;  // live ones, in issue order

    // ---- answers ----
    // The value an entry returns from now on (integers, 32-bit booleans, status codes, floats).
    void answer(std::string_view name, double value);
    // Handle-returning entries answer null from now on (a failing constructor).
    void answer_null(std::string_view name);
    // Values written through an entry's double out-pointers, in argument order.
    void set_out(std::string_view name, std::vector<double> values);
    void set_out(std::string_view name, const void* handle, std::vector<double> values);
    void set_monitors(std::vector<VyrMonitorRecord> monitors);
    void set_theme_color(std::string_view key, bool dark, std::uint32_t argb);
    void set_font_families(std::string text);
    void set_element_facts(const void* handle, const VyrElementFacts& facts, std::int32_t bits);
    void set_accessibility(const void* handle, AccessibilityAnswer answer);
    void set_text_metrics(const VyrTextMetrics& metrics);
    void set_visible_rows(const void* list, std::vector<WinuiListVisibleRow> rows);
    void set_pinned_key(const void* list, std::uint64_t key);
    // The main window's content size reported when the content-size callback is set (default 800 x 600).
    void set_content_size(std::uint32_t width, std::uint32_t height);

    // State the fake keeps the way the native layer does.
    std::optional<std::vector<std::uint8_t>> kept_image(std::uint64_t id) const;
    std::string label_text(const void* label) const;
    bool field_secure(const void* field) const;

    // ---- posts and the loop ----
    // Runs queued posts in order, including posts they queue, until none is left
    // (at most `limit`); answers how many ran.
    std::size_t run_posts(std::size_t limit = 100000);
    std::size_t pending_posts() const;
    std::size_t pending_delayed() const;
    // Moves the fake clock on and runs the delayed posts that are due, in due order.
    std::size_t advance(std::uint32_t milliseconds);
    std::uint64_t now_ms() const;
    bool quit_requested() const;
    // What vyr_xaml_run does inside the loop, after running the queued posts.
    void on_run(std::function<void()> body);

    // ---- callbacks ----
    // The latest call of entry that registered callbacks for handle (null: a global setter),
    // or null when none is kept.
    std::optional<Call> registration(std::string_view entry, const void* handle = nullptr) const;
    bool has_callback(std::string_view entry, const void* handle = nullptr, std::size_t nth = 0) const;

    // Calls the nth callback of the registration with exactly these arguments.
    template <class Fn, class... A>
    bool call(std::string_view entry, const void* handle, std::size_t nth, A&&... args) {
        Fn fn = callback<Fn>(entry, handle, nth);
        if (fn == nullptr) return false;
        fn(std::forward<A>(args)...);
        return true;
    }
    // Calls the nth callback of the registration with the registration's token first.
    template <class Fn, class... A>
    bool fire(std::string_view entry, const void* handle, std::size_t nth, A&&... args) {
        std::uint64_t token = 0;
        Fn fn = callback<Fn>(entry, handle, nth, &token);
        if (fn == nullptr) return false;
        fn(token, std::forward<A>(args)...);
        return true;
    }
    // The callback itself (checked against Fn), or null; token receives the registration's token.
    template <class Fn>
    Fn callback(std::string_view entry, const void* handle, std::size_t nth, std::uint64_t* token = nullptr) const {
        void (*erased)() = find_callback(entry, handle, nth, typeid(Fn), token);
        return reinterpret_cast<Fn>(erased);
    }

    // Global callbacks.
    bool fire_menu(std::uint64_t id);
    bool fire_toolbar(std::uint64_t action, std::uint64_t kind, std::uint64_t value, const char* text = "");
    bool fire_present(std::uint64_t token, std::int32_t kind, std::uint64_t index = 0, const char* text = "");
    bool fire_status_icon(std::int32_t kind, std::uint64_t value);
    bool fire_forward(std::string_view nul_separated_arguments);
    bool fire_main_activate(std::int32_t state);
    bool fire_request_close();
    bool fire_appearance();
    bool fire_inset(std::uint64_t token, double inset);
    bool fire_window_state(std::uint64_t token, std::uint32_t state);
    bool fire_window_size(std::uint64_t token, std::uint32_t width, std::uint32_t height);
    bool fire_window_close(std::uint64_t token);
    bool fire_window_activate(std::uint64_t token, std::int32_t active);
    bool fire_content_size(std::uint32_t width, std::uint32_t height);
    bool fire_text_scale();
    bool fire_reduce_motion();
    bool fire_pointer_kind(std::int32_t kind);
    bool fire_trace(std::uint64_t token, const char* text);
    std::optional<std::int32_t> fire_escape(std::uint64_t token, const char* key, std::int32_t modifiers);
    bool fire_label_link(std::uint64_t token, const char* url);

    // Element callbacks (the token of the registering call goes first).
    bool fire_loaded(const void* element);
    bool fire_cover_escape(const void* element);
    // The user dismissed the popover showing content: the callback runs and the popover is gone.
    bool fire_popover_dismissed(const void* content);
    // Runs the frame callback requested under token once.
    bool fire_frame(std::uint64_t token, double seconds);
    bool fire_gesture(const void* element, std::int32_t kind, std::int32_t phase, double a = 0, double b = 0,
                      double c = 0, double d = 0);
    bool fire_scroll(const void* scroll, std::int32_t kind, double a, double b = 0);
    // Key and focus of vyr_xaml_set_focusable / vyr_xaml_canvas_new / vyr_xaml_enable_focus.
    bool fire_key(const void* element, const char* key, const char* text, std::int32_t modifiers);
    bool fire_focus(const void* element, std::int32_t state);
    std::optional<std::int32_t> ask_enabled(const void* element);
    std::optional<std::int32_t> ask_full_keyboard(const void* element);

    // Drag and drop as the native layer drives it. drag_payload asks the payload
    // callback, copies the blob and hands the buffer back to the free callback.
    std::optional<std::vector<std::uint8_t>> drag_payload(const void* element, double x, double y);
    std::optional<bool> drop_over(const void* element, double x, double y, const char* types, bool inside);
    std::optional<bool> drop(const void* element, double x, double y, std::span<const std::uint8_t> blob, bool inside);
    bool drop_leave(const void* element);

    // Callbacks given to a control's constructor, by their position among its callbacks;
    // the token goes first: fire_control<VyrStateFn>(toggle, 0, 1).
    template <class Fn, class... A>
    bool fire_control(const void* control, std::size_t nth, A&&... args) {
        std::optional<Call> reg = constructor_registration(control);
        if (!reg) return false;
        return fire<Fn>(reg->name, control, nth, std::forward<A>(args)...);
    }
    // Callbacks of a native list (the list handle goes first).
    bool list_request_reconcile(const void* list);
    bool list_row_invoked(const void* list, std::int32_t row, std::int32_t code);
    bool list_row_actions(const void* list, std::uint64_t cell_key, std::int32_t row);
    bool list_action_invoked(const void* list, std::int32_t row, std::uint64_t row_key, std::int32_t side,
                             std::int32_t index);
    std::optional<std::int32_t> list_move_target(const void* list, std::int32_t from, std::int32_t to);
    bool list_row_moved(const void* list, std::int32_t from, std::int32_t to);
    bool list_user_scrolled(const void* list);
    bool tree_rows_changed(const void* tree);

    // Web view host callbacks, per view (the view token goes first) and global.
    bool webview_url(const void* view, const char* url);
    bool webview_link(const void* view, const char* url);
    bool webview_navigation_request(const void* view, const char* url, bool background);
    bool webview_context_menu(const void* view, const char* id, const char* url, const char* page_url);
    std::optional<std::uint8_t> webview_request_filter(std::uint64_t content_key, const char* uri, std::int32_t context,
                                                       bool main_document, const char* method);
    bool webview_message(std::uint64_t token, const char* message, const char* source);
    bool webview_eval_result(std::uint64_t token, std::uint64_t request, const char* reply);
    bool webview_state(std::uint64_t token, const char* state);
    bool webview_files(std::uint64_t token, std::uint64_t request, const char* accept, bool multiple);

    // ---- used by the generated entries ----
    struct Result {
        enum class Kind { None, Value, Handle } kind = Kind::None;
        double value = 0.0;
        const char* handle_kind = nullptr;
    };
    Call record(std::string_view name, std::vector<Arg> args, const Result& result);
    void* issue(std::string_view kind);
    void mark_dead(const void* handle, std::string_view entry);
    void drop_registrations(const void* handle);
    void drop_registration(std::string_view entry, const std::function<bool(const Call&)>& match);
    void add_fault(std::string text);
    std::optional<double> answered(std::string_view name) const;
    bool answers_null(std::string_view name) const;
    std::vector<double> out_values(std::string_view name, const void* handle, std::size_t count) const;

    struct State;
    State& state() const;

private:
    void (*find_callback(std::string_view entry, const void* handle, std::size_t nth, const std::type_info& type,
                         std::uint64_t* token) const)();
    std::optional<Call> constructor_registration(const void* handle) const;
};

// The process-wide fake behind every entry.
Fake& fake();

// Resets the fake when made and again when it goes out of scope.
class FakeScope {
public:
    FakeScope() { fake().reset(); }
    ~FakeScope() { fake().reset(); }
    FakeScope(const FakeScope&) = delete;
    FakeScope& operator=(const FakeScope&) = delete;
};

}  // namespace vyr::xaml
