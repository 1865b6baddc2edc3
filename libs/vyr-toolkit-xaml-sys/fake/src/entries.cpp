// Every entry of vyr_xaml.h, implemented by recording. The plain ones come from
// plain_entries.def; the ones below keep state the way the native layer does
// (posts, destruction, out-pointers, texts handed out, kept images, fields).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fake_state.hpp"
#include "vyr_xaml.h"

namespace vyr::xaml::fake_detail {

// The kind chosen by these small builders decides how Call::text prints an argument and which
// typed reader accepts it: a number wrapped by i_ can be read back with Call::i or Call::u, but
// Call::f panics on it.
inline Arg i_(std::int64_t v) {
    Arg a;
    a.kind = Arg::Kind::Int;
    a.i = v;
    return a;
}
inline Arg u_(std::uint64_t v) {
    Arg a;
    a.kind = Arg::Kind::Uint;
    a.u = v;
    return a;
}
// The caller's token of the entry's callbacks.
inline Arg t_(std::uint64_t v) {
    Arg a = u_(v);
    // The mark is what find_callback looks for when it hands out the token. An id wrapped by plain
    // u_ is passed over there, even though both are stored as Uint.
    a.token = true;
    return a;
}
inline Arg f_(double v) {
    Arg a;
    a.kind = Arg::Kind::Real;
    a.f = v;
    return a;
}
// Null and empty both leave the text empty, so the null flag is what tells them apart: the log
// shows null for one and a pair of quotes for the other.
inline Arg s_(const char* v) {
    Arg a;
    a.kind = Arg::Kind::Text;
    a.null = v == nullptr;
    if (v != nullptr) a.text = v;
    return a;
}
// Use this for values the fake issued as handles. record() looks them up, stores their ordinal and
// reports a fault for an unknown or freed one.
inline Arg h_(const void* v) {
    Arg a;
    a.kind = Arg::Kind::Handle;
    a.ptr = v;
    a.null = v == nullptr;
    return a;
}
// For addresses that are not handles, such as out-pointers and user data. record() does not check
// them against the handle table, and the log prints ptr instead of an address that changes from
// run to run.
inline Arg p_(const void* v) {
    Arg a;
    a.kind = Arg::Kind::Pointer;
    a.ptr = v;
    a.null = v == nullptr;
    return a;
}
// Erases the callback's type so that any signature fits in one Arg, and keeps the type_info beside
// it. find_callback compares that type before the pointer is handed back, because calling a
// function through another type is undefined. A null callback still becomes a Function argument,
// so the call still counts as a registration.
template <class R, class... A>
Arg fn_(R (*f)(A...)) {
    Arg a;
    a.kind = Arg::Kind::Function;
    a.fn = reinterpret_cast<void (*)()>(f);
    a.fn_type = &typeid(R(*)(A...));
    a.null = f == nullptr;
    return a;
}
// Copies the animation by value. The copied struct keeps its sample_count while its samples
// pointer is cleared, so take the samples from reals.
inline Arg a_(const VyrAnim* anim) {
    Arg a;
    a.kind = Arg::Kind::Anim;
    a.null = anim == nullptr;
    if (anim != nullptr) {
        a.anim = *anim;
        a.anim.samples = nullptr;  // valid only for the call: the copy is in reals
        if (anim->samples != nullptr && anim->sample_count > 0) {
            a.reals.assign(anim->samples, anim->samples + anim->sample_count);
        }
    }
    return a;
}
inline Arg d_(VyrCivilDate date) {
    Arg a;
    a.kind = Arg::Kind::Date;
    a.date = date;
    return a;
}
// Shared by the array builders below. A null array sets the flag and logs as null; a non-null
// array with a zero or negative count logs as []. The elements are copied, and widened where the
// field's type is wider, so the caller's buffer need not outlive the call.
template <class T, class V>
Arg array_(Arg::Kind kind, const T* values, std::int64_t count, std::vector<V> Arg::*field) {
    Arg a;
    a.kind = kind;
    a.null = values == nullptr;
    if (values != nullptr && count > 0) (a.*field).assign(values, values + count);
    return a;
}
inline Arg reals_(const double* v, std::int64_t n) { return array_(Arg::Kind::Reals, v, n, &Arg::reals); }
inline Arg ints_(const int32_t* v, std::int64_t n) { return array_(Arg::Kind::Ints, v, n, &Arg::ints); }
inline Arg uints_(const uint64_t* v, std::int64_t n) { return array_(Arg::Kind::Uints, v, n, &Arg::uints); }
// Colors share the Uint array kind, each 32-bit value widened to 64 bits, so tests read them with
// Call::uints.
inline Arg colors_(const uint32_t* v, std::int64_t n) { return array_(Arg::Kind::Uints, v, n, &Arg::uints); }
inline Arg bytes_(const uint8_t* v, std::int64_t n) { return array_(Arg::Kind::Bytes, v, n, &Arg::bytes); }
// The chrome as eight numbers: the six flags, then x and y.
inline Arg chrome_(const VyrXamlChrome* c) {
    Arg a;
    a.kind = Arg::Kind::Reals;
    a.null = c == nullptr;
    if (c != nullptr) {
        // clang-format off
        a.reals = {double(c->title_bar_mode), double(c->backdrop), double(c->backdrop_kind), double(c->flag),
                   double(c->resizable),      double(c->placement), c->x, c->y};
        // clang-format on
    }
    return a;
}

inline Fake::Result none() { return {}; }
// The number is a default: record() prefers a value set through Fake::answer for the same entry
// name.
inline Fake::Result value(double v) { return {Fake::Result::Kind::Value, v, nullptr}; }
// The kind labels the new handle in fault messages and is what handles_of_kind searches for.
// Whether a handle is made at all is up to record(), which gives null if answer_null was set for
// the entry.
inline Fake::Result handle(const char* kind) { return {Fake::Result::Kind::Handle, 0.0, kind}; }

// Converts the recorded result to the entry's C return type at compile time: nothing for void, the
// issued handle for pointers, and otherwise the double cast to R, so an answer of 2.9 comes back
// from an int32_t entry as 2.
template <class R>
R finish(const Call& call) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return static_cast<R>(call.result_handle());
    } else {
        return static_cast<R>(call.result.f);
    }
}

// The whole body of a plain entry: log the call, let record() settle the result, and return it as
// R.
template <class R>
R enter(const char* name, const Fake::Result& result, std::vector<Arg> args) {
    return finish<R>(fake().record(name, std::move(args), result));
}

// A 1 x 1 transparent PNG: what the fake writes for a snapshot or keeps for a rendering.
constexpr std::uint8_t kTinyPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                     0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                     0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                                     0x9c, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7a, 0x5e, 0xab, 0x3f,
                                     0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Copies the text with its terminator into malloc memory, so "abc" takes four bytes. The caller
// owns the block and must release it with the matching free; a failed allocation gives null.
inline char* heap_text(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Fills the out-pointers in list order from the values set for this entry and handle, with 0 where
// none were set. A null pointer is skipped but still uses up its position: with values 10 and 20
// and outs {null, &h}, h receives 20. The name must equal the one tests pass to set_out.
inline void write_outs(const char* name, const void* key, std::initializer_list<double*> outs) {
    std::vector<double> values = fake().out_values(name, key, outs.size());
    std::size_t k = 0;
    for (double* out : outs) {
        if (out != nullptr) *out = values[k];
        ++k;
    }
}

inline Fake::State& st() { return fake().state(); }

}  // namespace vyr::xaml::fake_detail

using namespace vyr::xaml;
using namespace vyr::xaml::fake_detail;

// Each row of the included list becomes one C function that records itself. #NAME makes the log
// name equal the symbol name, and the trailing arguments become the braced list of Arg values, so
// they must be listed in parameter order for the indices used by tests to hold.
#define VYR_FAKE_ENTRY(RET, NAME, RESULT, PARAMS, ...) \
    extern "C" RET NAME PARAMS { return enter<RET>(#NAME, RESULT, {__VA_ARGS__}); }
#include "plain_entries.def"
#undef VYR_FAKE_ENTRY

// ---- message loop and posts ----

extern "C" void vyr_xaml_run(void* window) {
    // Stands in for the message loop but does not block. It drains the posts queued so far, runs
    // the body given to on_run, then drains what the body posted, and returns. Delayed posts are
    // left to Fake::advance.
    fake().record("vyr_xaml_run", {h_(window)}, none());
    fake().run_posts();
    std::function<void()> body;
    {
        std::lock_guard lock(st().mu);
        // The body is taken out under the lock and run after it is released, so other threads can
        // still use the fake meanwhile. Resetting the member makes the body run once: a second
        // vyr_xaml_run without a new on_run just drains posts.
        body = std::move(st().run_body);
        st().run_body = nullptr;
    }
    if (body) {
        body();
        fake().run_posts();
    }
}

extern "C" void vyr_xaml_quit(void) {
    fake().record("vyr_xaml_quit", {}, none());
    std::lock_guard lock(st().mu);
    // Just raises the flag that quit_requested() reads; neither vyr_xaml_run nor run_posts stops
    // because of it.
    st().quit = true;
}

extern "C" void vyr_xaml_post(VyrPostFn fn, void* data) {
    // The function is logged as a Pointer, not a Function, because record() keeps any call with a
    // Function argument as a registration, and a post is a one-time job that belongs in the queue.
    fake().record("vyr_xaml_post", {p_(reinterpret_cast<const void*>(fn)), p_(data)}, none());
    if (fn == nullptr) {
        // The bad call stays in the log and is reported as a fault, but it is not queued, so it
        // does not count in pending_posts().
        fake().add_fault("vyr_xaml_post: null function");
        return;
    }
    std::lock_guard lock(st().mu);
    st().posts.push_back({fn, data});
}

extern "C" void vyr_xaml_post_delayed(uint32_t delay_ms, VyrPostFn fn, void* data) {
    fake().record("vyr_xaml_post_delayed", {u_(delay_ms), p_(reinterpret_cast<const void*>(fn)), p_(data)}, none());
    if (fn == nullptr) {
        fake().add_fault("vyr_xaml_post_delayed: null function");
        return;
    }
    std::lock_guard lock(st().mu);
    // The due time is on the fake's own clock, which moves through advance(). With the clock at
    // 100, a delay of 50 is due at 150. The sequence number keeps posts with equal due times in
    // the order they were made.
    st().delayed.push_back({fn, data, st().now_ms + delay_ms, st().delayed_seq++});
}

// ---- windows ----

extern "C" void vyr_xaml_set_content_size_callback(void* window, VyrContentSizeFn callback) {
    fake().record("vyr_xaml_set_content_size_callback", {h_(window), fn_(callback)}, none());
    // The registration is already kept by record() at this point, so without a live main window
    // the callback simply waits for fire_content_size.
    if (callback == nullptr || fake().handles_of_kind("main_window").empty()) return;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    {
        // Both numbers are read under one lock so they belong together, and the lock is released
        // before the callback runs.
        std::lock_guard lock(st().mu);
        width = st().content_width;
        height = st().content_height;
    }
    // The native layer relays the main window out at once, so the callback hears the current size.
    callback(width, height);
}

extern "C" void vyr_xaml_window_get_size(void* window, double* width, double* height) {
    fake().record("vyr_xaml_window_get_size", {h_(window), p_(width), p_(height)}, none());
    write_outs("vyr_xaml_window_get_size", window, {width, height});
}

// Succeeds with 1 by default. out must have room for four doubles; on a null argument or an answer
// of 0 it is left untouched.
extern "C" int32_t vyr_xaml_window_metrics(void* window, double* out) {
    Call call = fake().record("vyr_xaml_window_metrics", {h_(window), p_(out)}, value(1));
    if (window == nullptr || out == nullptr || call.result.f == 0) return 0;
    write_outs("vyr_xaml_window_metrics", window, {&out[0], &out[1], &out[2], &out[3]});
    return static_cast<int32_t>(call.result.f);
}

// Drops the callbacks kept for the window and marks the handle dead. Freeing the same window twice
// leaves two faults, one from record() for using a dead handle and one from mark_dead().
extern "C" void vyr_xaml_window_free(void* window) {
    fake().record("vyr_xaml_window_free", {h_(window)}, none());
    fake().drop_registrations(window);
    fake().mark_dead(window, "vyr_xaml_window_free");
}

// Returns the total number of monitors, not the number copied, so a caller can pass null to learn
// the size first. With three monitors and a capacity of 2, two records are filled and 3 is
// returned.
extern "C" int32_t vyr_xaml_monitors(VyrMonitorRecord* records, int32_t capacity) {
    fake().record("vyr_xaml_monitors", {p_(records), i_(capacity)}, none());
    std::lock_guard lock(st().mu);
    const auto& monitors = st().monitors;
    if (records != nullptr) {
        // Comparing as signed 64-bit numbers makes a negative capacity copy nothing instead of
        // turning into a huge unsigned limit.
        for (std::size_t k = 0; k < monitors.size() && static_cast<std::int64_t>(k) < capacity; ++k) {
            records[k] = monitors[k];
        }
    }
    return static_cast<int32_t>(monitors.size());
}

// ---- theme ----

extern "C" int32_t vyr_xaml_element_is_dark(void* element) {
    fake().record("vyr_xaml_element_is_dark", {h_(element)}, none());
    // An answer set for this entry wins over the application theme's answer, and with neither the
    // element counts as light. Answers are stored by entry name, so one answer covers all
    // elements.
    if (auto own = fake().answered("vyr_xaml_element_is_dark")) return static_cast<int32_t>(*own);
    return static_cast<int32_t>(fake().answered("vyr_xaml_is_dark_theme").value_or(0));
}

extern "C" int32_t vyr_xaml_theme_resource(const char* key, int32_t dark, uint32_t* out) {
    fake().record("vyr_xaml_theme_resource", {s_(key), i_(dark), p_(out)}, none());
    if (key == nullptr || out == nullptr) return 0;
    std::lock_guard lock(st().mu);
    // Any non-zero dark selects the dark variant. Light and dark are separate keys, so a color set
    // for one is not found for the other, and then out stays untouched.
    auto it = st().theme_colors.find({std::string(key), dark != 0});
    if (it == st().theme_colors.end()) return 0;
    *out = it->second;
    return 1;
}

// ---- capture ----

namespace {

// Both snapshot entries share this. A null window gives 1, a non-zero answer set by the test is
// returned before any file is touched, and 4 means the path was null or the file could not be
// opened or fully written.
int32_t snapshot(const char* name, void* window, const char* path) {
    Call call = fake().record(name, {h_(window), s_(path)}, value(0));
    if (window == nullptr) return 1;
    auto code = static_cast<int32_t>(call.result.f);
    if (code != 0) return code;
    std::FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr) return 4;
    bool written = std::fwrite(kTinyPng, 1, sizeof kTinyPng, file) == sizeof kTinyPng;
    // fclose stands first in the condition so that the file is closed even after a short write; a
    // failing close also counts, since buffered bytes may be flushed there.
    written = std::fclose(file) == 0 && written;
    return written ? 0 : 4;
}

}  // namespace

// A capture answers the tiny PNG, or nothing when the answer is set to 0.
extern "C" uint8_t* vyr_xaml_capture_element(void* element, int32_t max_width, int32_t max_height, int32_t* length) {
    Call call =
        fake().record("vyr_xaml_capture_element", {h_(element), i_(max_width), i_(max_height), p_(length)}, value(1));
    // Cleared before the early returns, so a caller that gets null also sees a length of 0.
    if (length != nullptr) *length = 0;
    if (element == nullptr || call.result.f == 0) return nullptr;
    // The caller owns this malloc block, as it does the one from vyr_xaml_export_canvas.
    auto* buffer = static_cast<uint8_t*>(std::malloc(sizeof kTinyPng));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, kTinyPng, sizeof kTinyPng);
    if (length != nullptr) *length = static_cast<int32_t>(sizeof kTinyPng);
    return buffer;
}

extern "C" int32_t vyr_xaml_snapshot_window(void* window, const char* path) {
    return snapshot("vyr_xaml_snapshot_window", window, path);
}

extern "C" int32_t vyr_xaml_snapshot_second_window(void* window, const char* path) {
    return snapshot("vyr_xaml_snapshot_second_window", window, path);
}

// Returns 0 on success and 1 for a null argument, the reverse of vyr_xaml_window_metrics. out must
// hold two doubles.
extern "C" int32_t vyr_xaml_snapshot_offset(void* window, double* out) {
    fake().record("vyr_xaml_snapshot_offset", {h_(window), p_(out)}, none());
    if (window == nullptr || out == nullptr) return 1;
    write_outs("vyr_xaml_snapshot_offset", window, {&out[0], &out[1]});
    return 0;
}

// ---- popovers ----

extern "C" int32_t vyr_xaml_popover(void* anchor, void* content, double width, double height, uint64_t token,
                                    VyrTokenFn callback) {
    // record() keeps the callback as a registration in any case, which is why a popover answered
    // with 0 has to be removed again below. The content's position, argument 1, is also what
    // vyr_xaml_close_popover and fire_popover_dismissed search by.
    Call call = fake().record("vyr_xaml_popover",
                              {h_(anchor), h_(content), f_(width), f_(height), t_(token), fn_(callback)}, value(1));
    if (call.result.f == 0) {
        // Not shown: nothing will dismiss it.
        fake().drop_registration("vyr_xaml_popover", [&](const Call& c) { return c.args.at(1).ptr == content; });
        return 0;
    }
    return static_cast<int32_t>(call.result.f);
}

extern "C" void vyr_xaml_close_popover(void* content) {
    fake().record("vyr_xaml_close_popover", {h_(content)}, none());
    // Closing does not fire the dismissal callback. It removes the registration, so a later
    // fire_popover_dismissed for this content returns false.
    fake().drop_registration("vyr_xaml_popover", [&](const Call& c) { return c.args.at(1).ptr == content; });
}

// ---- system ----

extern "C" char* vyr_xaml_font_families(void) {
    fake().record("vyr_xaml_font_families", {}, none());
    std::lock_guard lock(st().mu);
    return heap_text(st().font_families);
}

// ---- element tree ----

extern "C" void vyr_xaml_destroy(void* element) {
    fake().record("vyr_xaml_destroy", {h_(element)}, none());
    if (element == nullptr) return;
    fake().drop_registrations(element);
    fake().mark_dead(element, "vyr_xaml_destroy");
    std::lock_guard lock(st().mu);
    st().label_texts.erase(element);
    st().label_wraps.erase(element);
    st().secure_fields.erase(element);
}

// ---- frames ----

extern "C" void vyr_xaml_request_frame(uint64_t token, VyrFrameFn callback) {
    // The Function argument makes record() keep this as a registration, and fire_frame uses it up.
    // The token must stay argument 0, since both cancelling and firing compare it there.
    fake().record("vyr_xaml_request_frame", {t_(token), fn_(callback)}, none());
}

extern "C" void vyr_xaml_cancel_frame(uint64_t token) {
    fake().record("vyr_xaml_cancel_frame", {u_(token)}, none());
    fake().drop_registration("vyr_xaml_request_frame", [&](const Call& c) { return c.args.at(0).u == token; });
}

// ---- queries ----

extern "C" int32_t vyr_xaml_query_element(void* element, VyrElementFacts* out) {
    fake().record("vyr_xaml_query_element", {h_(element), p_(out)}, none());
    if (out == nullptr) return 0;
    std::lock_guard lock(st().mu);
    auto it = st().element_facts.find(element);
    if (it == st().element_facts.end()) return 0;
    *out = it->second.first;
    return it->second.second;
}

extern "C" void vyr_xaml_query_texts(void* element, VyrAccessibilityFacts* out) {
    fake().record("vyr_xaml_query_texts", {h_(element), p_(out)}, none());
    if (out == nullptr) return;
    *out = VyrAccessibilityFacts{};
    // These three start at -1 because 0 is a possible real answer for them. Without an answer for
    // the element, filled stays 0 and the caller sees these defaults.
    out->toggled = -1;
    out->enabled = -1;
    out->shown = -1;
    std::lock_guard lock(st().mu);
    auto it = st().accessibility.find(element);
    if (it == st().accessibility.end()) return;
    const AccessibilityAnswer& a = it->second;
    // An unset text becomes null, a set but empty one becomes an allocated empty string. The four
    // results are separate heap blocks that the caller owns.
    auto text = [](const std::optional<std::string>& t) -> char* { return t ? heap_text(*t) : nullptr; };
    out->filled = 1;
    out->role = a.role;
    out->heading_level = a.heading_level;
    out->name = text(a.name);
    out->status = text(a.status);
    out->automation_id = text(a.automation_id);
    out->value_text = text(a.value_text);
    out->has_number = a.has_number;
    out->number = a.number;
    out->toggled = a.toggled;
    out->enabled = a.enabled;
    out->shown = a.shown;
    out->has_bounds = a.has_bounds;
    out->x = a.x;
    out->y = a.y;
    out->width = a.width;
    out->height = a.height;
}

// ---- scroll views ----

extern "C" void* vyr_xaml_scroll_new(void** content, int32_t horizontal) {
    Call call = fake().record("vyr_xaml_scroll_new", {p_(content), i_(horizontal)}, handle("scroll"));
    // The content handle is issued after the view's own, so a first scroll view is #1 and its
    // content #2. If the test asked for a null view, no content handle is made either.
    if (content != nullptr) *content = call.result_handle() != nullptr ? fake().issue("scroll_content") : nullptr;
    return call.result_handle();
}

extern "C" void vyr_xaml_actual_size(void* element, double* width, double* height) {
    fake().record("vyr_xaml_actual_size", {h_(element), p_(width), p_(height)}, none());
    write_outs("vyr_xaml_actual_size", element, {width, height});
}

// ---- images and canvases ----

extern "C" int32_t vyr_xaml_image_keep(uint64_t id, const uint8_t* bytes, int32_t length) {
    fake().record("vyr_xaml_image_keep", {u_(id), bytes_(bytes, length), i_(length)}, none());
    if (bytes == nullptr || length < 1) return 0;
    std::lock_guard lock(st().mu);
    // Keeping an id again replaces its earlier bytes. The copy lets the caller free its buffer
    // after the call.
    st().kept_images[id].assign(bytes, bytes + length);
    return 1;
}

extern "C" void vyr_xaml_image_release(uint64_t id) {
    fake().record("vyr_xaml_image_release", {u_(id)}, none());
    std::lock_guard lock(st().mu);
    st().kept_images.erase(id);
}

extern "C" void* vyr_xaml_image_with_name(const char* name, int32_t mode, uint32_t color, int32_t kind) {
    // Decided before recording, because record() issues the handle as part of logging. An image
    // that cannot be made returns null and leaves no stray live handle behind.
    bool none_made = name == nullptr || *name == '\0' || kind == 0;
    Call call = fake().record("vyr_xaml_image_with_name", {s_(name), i_(mode), u_(color), i_(kind)},
                              none_made ? none() : handle("image"));
    return call.result_handle();
}

extern "C" int32_t vyr_xaml_canvas_image(uint64_t id, const double* values, int32_t count, const char* strings,
                                         int32_t width, int32_t height, double scale) {
    Call call = fake().record("vyr_xaml_canvas_image",
                              {u_(id), reals_(values, count), i_(count), s_(strings), i_(width), i_(height), f_(scale)},
                              value(0));
    auto code = static_cast<int32_t>(call.result.f);
    // A non-zero code set by the test leaves an earlier picture under this id as it was. On
    // success the tiny PNG replaces it, so a following vyr_xaml_export_canvas has bytes to return.
    if (code == 0) {
        std::lock_guard lock(st().mu);
        st().kept_images[id].assign(std::begin(kTinyPng), std::end(kTinyPng));
    }
    return code;
}

// Returns a copy of the kept bytes under this id. The size limits are logged but do not scale
// anything, and an unknown id or empty bytes give null with a length of 0.
extern "C" uint8_t* vyr_xaml_export_canvas(uint64_t id, int32_t max_width, int32_t max_height, int32_t* length) {
    fake().record("vyr_xaml_export_canvas", {u_(id), i_(max_width), i_(max_height), p_(length)}, none());
    if (length != nullptr) *length = 0;
    std::lock_guard lock(st().mu);
    auto it = st().kept_images.find(id);
    if (it == st().kept_images.end() || it->second.empty()) return nullptr;
    auto* buffer = static_cast<uint8_t*>(std::malloc(it->second.size()));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, it->second.data(), it->second.size());
    if (length != nullptr) *length = static_cast<int32_t>(it->second.size());
    return buffer;
}

// ---- native list ----

extern "C" void vyr_winui_list_free(void* list) {
    fake().record("vyr_winui_list_free", {h_(list)}, none());
    // The handle itself stays live here, so destroying the list afterwards is not a double free.
    fake().drop_registrations(list);  // no callback runs afterwards
}

// Like vyr_xaml_monitors, this returns the full row count whatever the capacity, and fills as many
// records as fit.
extern "C" int32_t vyr_winui_list_fetch_visible(void* list, WinuiListVisibleRow* rows, int32_t capacity) {
    fake().record("vyr_winui_list_fetch_visible", {h_(list), p_(rows), i_(capacity)}, none());
    std::lock_guard lock(st().mu);
    auto it = st().visible_rows.find(list);
    if (it == st().visible_rows.end()) return 0;
    if (rows != nullptr) {
        for (std::size_t k = 0; k < it->second.size() && static_cast<std::int64_t>(k) < capacity; ++k) {
            rows[k] = it->second[k];
        }
    }
    return static_cast<int32_t>(it->second.size());
}

// The row comes from the entry's answer, the key from set_pinned_key and the width from set_out.
// With an answer of 3 and a pinned key of 42, it returns 3 and writes 42. The answer is not used
// up, so a test must set a negative one to end a loop over unmeasured rows.
extern "C" int32_t vyr_winui_list_next_unmeasured(void* list, uint64_t* key, double* width) {
    Call call = fake().record("vyr_winui_list_next_unmeasured", {h_(list), p_(key), p_(width)}, value(-1));
    auto row = static_cast<int32_t>(call.result.f);
    if (row < 0) return -1;
    {
        std::lock_guard lock(st().mu);
        auto it = st().pinned_keys.find(list);
        if (key != nullptr) *key = it != st().pinned_keys.end() ? it->second : 0;
    }
    write_outs("vyr_winui_list_next_unmeasured", list, {width});
    return row;
}

extern "C" void vyr_winui_list_scroll_metrics(void* list, double* extent, double* offset, double* viewport) {
    fake().record("vyr_winui_list_scroll_metrics", {h_(list), p_(extent), p_(offset), p_(viewport)}, none());
    write_outs("vyr_winui_list_scroll_metrics", list, {extent, offset, viewport});
}

// ---- labels: the fake keeps each label's text ----

extern "C" void* vyr_xaml_label_new(const char* text, int32_t wrap) {
    Call call = fake().record("vyr_xaml_label_new", {s_(text), i_(wrap)}, handle("label"));
    // If the test asked for a null label there is nothing to store the text under.
    if (call.result_handle() != nullptr) {
        std::lock_guard lock(st().mu);
        st().label_texts[call.result_handle()] = text != nullptr ? text : "";
        st().label_wraps[call.result_handle()] = wrap != 0;
    }
    return call.result_handle();
}

extern "C" void vyr_xaml_label_runs_clear(void* label, uint64_t link_token) {
    fake().record("vyr_xaml_label_runs_clear", {h_(label), u_(link_token)}, none());
    std::lock_guard lock(st().mu);
    // The contains test matters: indexing the map with an unknown handle would create an entry for
    // it.
    if (st().label_texts.contains(label)) st().label_texts[label].clear();
}

extern "C" void vyr_xaml_label_runs_add(void* label, const char* text, int32_t flags, uint32_t color,
                                        uint32_t background, int32_t size_milli, const char* url) {
    fake().record("vyr_xaml_label_runs_add",
                  {h_(label), s_(text), i_(flags), u_(color), u_(background), i_(size_milli), s_(url)}, none());
    std::lock_guard lock(st().mu);
    // Runs build up the text in order, so adding "ab" and then "c" reads as "abc". Flags, colors
    // and the link are just logged.
    if (st().label_texts.contains(label) && text != nullptr) st().label_texts[label] += text;
}

extern "C" void vyr_xaml_label_set_text(void* label, const char* text) {
    fake().record("vyr_xaml_label_set_text", {h_(label), s_(text)}, none());
    std::lock_guard lock(st().mu);
    if (st().label_texts.contains(label)) st().label_texts[label] = text != nullptr ? text : "";
}

extern "C" void vyr_xaml_label_set_text_ellipsized(void* label, const char* shown, const char* full) {
    fake().record("vyr_xaml_label_set_text_ellipsized", {h_(label), s_(shown), s_(full)}, none());
    std::lock_guard lock(st().mu);
    // Keeps the shortened text, since that is what the label displays; the full one can be read
    // from the log.
    if (st().label_texts.contains(label)) st().label_texts[label] = shown != nullptr ? shown : "";
}

extern "C" char* vyr_xaml_label_text(void* label) {
    fake().record("vyr_xaml_label_text", {h_(label)}, none());
    std::lock_guard lock(st().mu);
    auto it = st().label_texts.find(label);
    // An unknown label gives an allocated empty string, not null, so the caller frees the result
    // either way.
    return heap_text(it != st().label_texts.end() ? it->second : std::string());
}

extern "C" int32_t vyr_xaml_label_wraps(void* label) {
    fake().record("vyr_xaml_label_wraps", {h_(label)}, none());
    std::lock_guard lock(st().mu);
    auto it = st().label_wraps.find(label);
    // A label the fake has no record of counts as wrapping; 0 needs an entry stored with wrap set
    // to 0.
    return it == st().label_wraps.end() || it->second ? 1 : 0;
}

// ---- measurement ----

extern "C" void vyr_xaml_piece_measure(void* element, double available_width, double available_height,
                                       double* out_width, double* out_height) {
    fake().record("vyr_xaml_piece_measure",
                  {h_(element), f_(available_width), f_(available_height), p_(out_width), p_(out_height)}, none());
    write_outs("vyr_xaml_piece_measure", element, {out_width, out_height});
}

extern "C" void vyr_xaml_disclosure_measure(void* disclosure, double width, double* out_width, double* out_height) {
    fake().record("vyr_xaml_disclosure_measure", {h_(disclosure), f_(width), p_(out_width), p_(out_height)}, none());
    write_outs("vyr_xaml_disclosure_measure", disclosure, {out_width, out_height});
}

extern "C" int32_t vyr_xaml_measure_text(const char* text, double size, int32_t weight, int32_t italic,
                                         const char* family, VyrTextMetrics* out) {
    Call call = fake().record("vyr_xaml_measure_text",
                              {s_(text), f_(size), i_(weight), i_(italic), s_(family), p_(out)}, value(0));
    // Written as a negated condition so that NaN is refused together with infinity, zero and
    // negative sizes. The call is already in the log by then.
    if (!(std::isfinite(size) && size > 0) || out == nullptr) return 1;
    auto code = static_cast<int32_t>(call.result.f);
    if (code == 0) {
        std::lock_guard lock(st().mu);
        *out = st().text_metrics;
    }
    return code;
}

// ---- fields: the fake keeps which fields are secure ----

extern "C" void* vyr_xaml_field_set_secure(void* field, int32_t secure, uint64_t token, VyrTextFn text,
                                           VyrFocusFn focus) {
    bool rebuild = false;
    {
        std::lock_guard lock(st().mu);
        // True when a live field would change its mode. It has to be known before record(), which
        // issues the new handle. is_live takes st().mu again while it is held here, so the mutex
        // must allow the same thread to lock it twice.
        rebuild = fake().is_live(field) && (secure != 0) != st().secure_fields.contains(field);
    }
    Call call = fake().record("vyr_xaml_field_set_secure", {h_(field), i_(secure), t_(token), fn_(text), fn_(focus)},
                              rebuild ? handle("text_field") : none());
    void* rebuilt = call.result_handle();
    // Null means no change was needed, or the test asked for null; the old field then stays in use
    // with its mode unchanged.
    if (rebuilt == nullptr) return nullptr;
    {
        std::lock_guard lock(st().mu);
        st().secure_fields.erase(field);
        if (secure != 0) st().secure_fields.insert(rebuilt);
        // The replaced field is destroyed by the layer: its callbacks go with it.
        std::erase_if(st().registrations, [&](const Call& c) {
            // The call just recorded also has the old field as its first handle, so it is spared
            // by its result. Without that test the rebuilt field would lose its new callbacks at
            // once.
            return c.result_handle() != rebuilt && (c.handle() == field || c.result_handle() == field);
        });
    }
    // Comes after record(), which would otherwise report the old field as used after it was freed.
    // For example, plain field #4 made secure returns #5, and #4 is dead from here on.
    fake().mark_dead(field, "vyr_xaml_field_set_secure");
    return rebuilt;
}

extern "C" int32_t vyr_xaml_field_is_secure(void* field) {
    fake().record("vyr_xaml_field_is_secure", {h_(field)}, none());
    std::lock_guard lock(st().mu);
    return st().secure_fields.contains(field) ? 1 : 0;
}

// ---- navigation, tree, inspector ----

extern "C" void* vyr_xaml_nav_new(uint64_t token, VyrIndexFn selection, VyrPartSizeFn content_size, VyrTokenFn back,
                                  void** content, int32_t minimal, int32_t right_to_left, int32_t tabbed,
                                  int32_t show_add_button, const char* add_button_label, VyrTabCommandFn tab_command) {
    // There is no Handle argument here, since content is an address to write to, so Call::handle()
    // falls back to the result and tests find these callbacks by the new view's handle. Among the
    // Function arguments, selection is 0, content_size 1, back 2 and tab_command 3.
    Call call =
        fake().record("vyr_xaml_nav_new",
                      {t_(token), fn_(selection), fn_(content_size), fn_(back), p_(content), i_(minimal),
                       i_(right_to_left), i_(tabbed), i_(show_add_button), s_(add_button_label), fn_(tab_command)},
                      handle("navigation"));
    if (content != nullptr) *content = call.result_handle() != nullptr ? fake().issue("nav_content") : nullptr;
    return call.result_handle();
}

extern "C" int32_t vyr_xaml_tree_place_row(void* tree, uint64_t id, double* width) {
    Call call = fake().record("vyr_xaml_tree_place_row", {h_(tree), u_(id), p_(width)}, value(1));
    auto shown = static_cast<int32_t>(call.result.f);
    // width is written just for a row that is shown; an answer of 0 leaves it alone.
    if (shown != 0) write_outs("vyr_xaml_tree_place_row", tree, {width});
    return shown;
}

extern "C" void vyr_xaml_tree_free(void* tree) {
    fake().record("vyr_xaml_tree_free", {h_(tree)}, none());
    fake().drop_registrations(tree);
}

extern "C" void* vyr_xaml_inspector_new(uint64_t token, double pane_width, int32_t open, int32_t pane_left,
                                        VyrPartSizeFn size, void** content, void** pane) {
    Call call = fake().record("vyr_xaml_inspector_new",
                              {t_(token), f_(pane_width), i_(open), i_(pane_left), fn_(size), p_(content), p_(pane)},
                              handle("inspector"));
    bool made = call.result_handle() != nullptr;
    // Content is issued before pane, so with both requested a first inspector is #1, its content
    // #2 and its pane #3.
    if (content != nullptr) *content = made ? fake().issue("inspector_content") : nullptr;
    if (pane != nullptr) *pane = made ? fake().issue("inspector_pane") : nullptr;
    return call.result_handle();
}

// ---- web view host ----

extern "C" void vyr_webview_xaml_free(void* view) {
    fake().record("vyr_webview_xaml_free", {h_(view)}, none());
    // This also ends constructor_registration for the view, from which the navigation and menu
    // helpers take their token.
    fake().drop_registrations(view);
}
