// Tests of the recording fake itself, where a fault in it would mislead the
// tests that rely on it. This file also compiles vyr_xaml.h as C++.

#include "vyr/xaml/fake.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vyr/process/panic.hpp"
#include "vyr_xaml.h"
#include "tests/support/process_testing.hpp"

// Nine doubles (72), the flag (4) and the two texts (160 + 128) make 364 bytes; alignment to 8
// pads the record to 368.
static_assert(sizeof(VyrMonitorRecord) == 368);
static_assert(sizeof(WinuiListVisibleRow) == 40);
// Five 32-bit fields take 20 bytes, padding brings the samples pointer to offset 24, and a 64-bit
// pointer ends the struct at 32.
static_assert(sizeof(VyrAnim) == 32);

namespace {

using vyr::xaml::AccessibilityAnswer;
using vyr::xaml::Call;
using vyr::xaml::fake;
using vyr::xaml::FakeScope;

// Callbacks of the tests write what they saw here.
struct Seen {
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
};
// Global because the callbacks are plain C function pointers and cannot capture a test's locals.
// It outlives each test, so the fixture empties it in SetUp.
Seen seen;

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { seen.events.clear(); }
    // GoogleTest builds a new fixture for each test, so each gets its own scope. Tests count on
    // that: they expect their first handle to be number 1 and the fault list to start empty.
    FakeScope scope;
};

TEST_F(FakeTest, RecordsArgumentsAtTheirParameterPositions) {
    void* window = vyr_xaml_window_new("Vyr", 800, 600, 320, 200, nullptr);
    void* container = vyr_xaml_container_new();
    vyr_xaml_window_place(window, 1, 10.5, 20.0, 0, 0.0, 0.0);
    vyr_xaml_set_accessibility(container, "Name", nullptr, "", 5, 2, 0);
    const uint32_t colors[] = {0xFF0000FFu, 0x80FFFFFFu};
    const double offsets[] = {0.0, 1.0};
    const double points[] = {0, 0, 1, 1};
    vyr_xaml_container_set_linear_gradient(container, points, offsets, colors, 2);

    EXPECT_EQ(fake().names(),
              (std::vector<std::string>{"vyr_xaml_window_new", "vyr_xaml_container_new", "vyr_xaml_window_place",
                                        "vyr_xaml_set_accessibility", "vyr_xaml_container_set_linear_gradient"}));
    Call place = fake().last("vyr_xaml_window_place");
    // Positions count from 0 in the order of the C parameters, with the handle itself at 0.
    EXPECT_EQ(place.h(0), window);
    EXPECT_EQ(place.i(1), 1);
    EXPECT_DOUBLE_EQ(place.f(2), 10.5);
    // The text form shows a handle by its ordinal (#1) instead of its address, so the expected
    // string is the same on every run.
    EXPECT_EQ(place.text(), "vyr_xaml_window_place(#1, 1, 10.5, 20, 0, 0, 0)");

    Call a11y = fake().last("vyr_xaml_set_accessibility", container);
    EXPECT_EQ(a11y.s(1), "Name");
    // Null and empty text are kept apart in the record: position 2 was null and position 3 was "".
    // Reading the null one as text still gives "", as the interface reads it.
    EXPECT_TRUE(a11y.is_null(2));
    EXPECT_FALSE(a11y.is_null(3));
    EXPECT_EQ(a11y.s(2), "");
    EXPECT_EQ(a11y.u(4), 5u);

    Call gradient = fake().last("vyr_xaml_container_set_linear_gradient");
    // The points are always four coordinates, whatever the count; the count of 2 sets the length
    // of the offsets and colours only.
    EXPECT_EQ(gradient.reals(1), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(gradient.reals(2), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(gradient.uints(3), (std::vector<uint64_t>{0xFF0000FFu, 0x80FFFFFFu}));
    EXPECT_EQ(gradient.i(4), 2);

    // A wrong kind is a loud failure, not a silent zero.
    EXPECT_THROW(place.s(2), vyr::Panic);
    // The call has seven arguments, positions 0 to 6, so 9 is out of range and panics as well.
    EXPECT_THROW(place.f(9), vyr::Panic);
    EXPECT_TRUE(fake().faults().empty());
}

TEST_F(FakeTest, AnimationIsCopiedBecauseItIsValidOnlyForTheCall) {
    void* element = vyr_xaml_container_new();
    std::vector<double> samples = {0.0, 0.25, 1.0};
    VyrAnim anim{10, 200, 1, 1, 3, samples.data()};
    vyr_xaml_set_opacity(element, 0.5, &anim);
    vyr_xaml_set_opacity(element, 1.0, nullptr);
    // Overwrites the caller's array after the calls. A fake that kept only the pointer would now
    // show 9.0 three times instead of the samples that were passed.
    samples.assign(3, 9.0);

    std::vector<Call> calls = fake().calls("vyr_xaml_set_opacity");
    ASSERT_EQ(calls.size(), 2u);
    const vyr::xaml::Arg& recorded = calls[0].anim(2);
    EXPECT_EQ(recorded.anim.delay_ms, 10);
    EXPECT_EQ(recorded.anim.duration_ms, 200);
    EXPECT_EQ(recorded.anim.repeat, 1u);
    // The recorded struct drops the pointer, which would dangle once the caller's array is gone;
    // the copied samples are in reals.
    EXPECT_EQ(recorded.anim.samples, nullptr);
    EXPECT_EQ(recorded.reals, (std::vector<double>{0.0, 0.25, 1.0}));
    EXPECT_TRUE(calls[1].is_null(2));
}

TEST_F(FakeTest, HandlesAreDistinctAndMisuseIsReported) {
    void* a = vyr_xaml_container_new();
    void* b = vyr_xaml_label_new("x", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(fake().handle_kind(b), "label");
    // Ordinals start at 1 and follow the order of creation, so the container is 1 and the label
    // after it 2.
    EXPECT_EQ(fake().ordinal(a), 1u);

    vyr_xaml_destroy(a);
    EXPECT_FALSE(fake().is_live(a));
    EXPECT_TRUE(fake().faults().empty());

    vyr_xaml_set_visible(a, 1);  // used after destruction
    vyr_xaml_destroy(a);         // destroyed twice
    // The address of a local is a valid pointer that the fake never handed out, which must be told
    // apart from a handle that was freed.
    int not_a_handle = 0;
    vyr_xaml_set_visible(&not_a_handle, 1);
    std::vector<std::string> faults = fake().faults();
    // Index 0 comes from set_visible, 1 and 2 from the second destroy (a use, then a free), and 3
    // from the address that is no handle.
    ASSERT_EQ(faults.size(), 4u);  // the second destroy both uses and frees a dead handle
    EXPECT_NE(faults[0].find("vyr_xaml_set_visible: handle #1 (container) used after it was freed"), std::string::npos);
    EXPECT_NE(faults[2].find("freed twice"), std::string::npos);
    EXPECT_NE(faults[3].find("unknown handle"), std::string::npos);
    EXPECT_EQ(fake().live_handles(), (std::vector<void*>{b}));
}

TEST_F(FakeTest, AnswersOverrideDefaultsAndConstructorsCanFail) {
    // Without a set answer the fake lets a program start normally: the instance is claimed and the
    // text scale is 1.
    EXPECT_EQ(vyr_xaml_claim_instance("app"), 1);
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.0);
    fake().answer("vyr_xaml_claim_instance", 0);
    fake().answer("vyr_xaml_system_text_scale", 1.5);
    EXPECT_EQ(vyr_xaml_claim_instance("app"), 0);
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.5);

    // A constructor told to answer null also registers no handle, so a simulated start failure
    // leaves nothing behind for a test to destroy.
    fake().answer_null("vyr_xaml_window_new");
    EXPECT_EQ(vyr_xaml_window_new("t", 1, 1, 0, 0, nullptr), nullptr);
    EXPECT_TRUE(fake().live_handles().empty());
}

TEST_F(FakeTest, GlobalCallbackSlotsAreReplacedAndCleared) {
    static auto first = [](uint64_t id) { seen.add("first " + std::to_string(id)); };
    static auto second = [](uint64_t id) { seen.add("second " + std::to_string(id)); };
    EXPECT_FALSE(fake().fire_menu(1));
    // The plus turns the lambda into the plain function pointer the C interface takes; this works
    // only while the lambda captures nothing.
    vyr_xaml_set_menu_callback(+first);
    vyr_xaml_set_menu_callback(+second);
    EXPECT_TRUE(fake().fire_menu(7));
    fake().clear_calls();  // the log goes, the slot stays
    EXPECT_TRUE(fake().fire_menu(8));
    vyr_xaml_set_menu_callback(nullptr);
    EXPECT_FALSE(fake().fire_menu(9));
    // The first callback is absent because the second replaced it before anything fired, and 9 is
    // absent because the slot was null by then.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"second 7", "second 8"}));
}

TEST_F(FakeTest, ControlCallbacksGetTheirTokenAndDieWithTheHandle) {
    static auto toggled = [](uint64_t token, int32_t state) {
        seen.add(std::to_string(token) + ":" + std::to_string(state));
    };
    void* toggle = vyr_xaml_toggle_new(0, 42, +toggled);
    void* other = vyr_xaml_toggle_new(1, 43, +toggled);
    // The test passes no token: the fake adds the 42 given at creation, and the last argument
    // arrives as the state, which gives "42:1".
    EXPECT_TRUE(fake().fire_control<VyrStateFn>(toggle, 0, 1));
    EXPECT_TRUE(fake().fire_control<VyrStateFn>(other, 0, 0));
    // Firing with another callback type than the one registered is refused.
    EXPECT_THROW(fake().fire_control<VyrTextFn>(toggle, 0, "x"), vyr::Panic);

    vyr_xaml_destroy(toggle);
    // Destroying the control drops its callbacks, so firing answers false and adds no event. The
    // other toggle's callback is a separate registration with its own token.
    EXPECT_FALSE(fake().fire_control<VyrStateFn>(toggle, 0, 1));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"42:1", "43:0"}));
}

TEST_F(FakeTest, GesturesAreFoundByElementAndKind) {
    static auto gesture = [](uint64_t token, int32_t phase, double a, double, double, double) {
        seen.add(std::to_string(token) + "/" + std::to_string(phase) + "/" + std::to_string(static_cast<int>(a)));
    };
    void* element = vyr_xaml_container_new();
    vyr_xaml_enable_gesture(element, 5, 0, +gesture);  // tap
    vyr_xaml_enable_gesture(element, 6, 1, +gesture);  // pan
    // Kind 1 was enabled with token 6, so phase 2 and a first value of 30 arrive as "6/2/30". Kind
    // 4 was not enabled on this element, so firing it below answers false.
    EXPECT_TRUE(fake().fire_gesture(element, 1, 2, 30));
    EXPECT_TRUE(fake().fire_gesture(element, 0, 0));
    EXPECT_FALSE(fake().fire_gesture(element, 4, 0));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"6/2/30", "5/0/0"}));
}

TEST_F(FakeTest, PostsRunInOrderIncludingThoseTheyQueue) {
    static auto post = [](void* data) {
        auto* n = static_cast<int*>(data);
        seen.add("post " + std::to_string(*n));
        if (*n == 1) {
            // Static because the post that reads it runs after this callback has returned; a local
            // would be gone by then.
            static int three = 3;
            vyr_xaml_post(
                +[](void* d) { seen.add("post " + std::to_string(*static_cast<int*>(d))); }, &three);
        }
    };
    int one = 1;
    int two = 2;
    vyr_xaml_post(+post, &one);
    std::thread other([&] { vyr_xaml_post(+post, &two); });
    // Joining before the queue runs makes the order certain: 1 was queued first, then 2 from the
    // other thread.
    other.join();
    EXPECT_EQ(fake().pending_posts(), 2u);
    // Two posts were pending, and the first queues one more while it runs. That one goes to the
    // end and still runs in the same call, so the count is 3 and the order 1, 2, 3.
    EXPECT_EQ(fake().run_posts(), 3u);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"post 1", "post 2", "post 3"}));
    EXPECT_EQ(fake().pending_posts(), 0u);
}

TEST_F(FakeTest, DelayedPostsRunWhenDueInDueOrder) {
    static auto post = [](void* data) { seen.add(static_cast<const char*>(data)); };
    // Writable arrays, because the data parameter is a void* and a string literal is const.
    static char late[] = "late";
    static char early[] = "early";
    static char also_early[] = "also early";
    vyr_xaml_post_delayed(100, +post, late);
    vyr_xaml_post_delayed(50, +post, early);
    vyr_xaml_post_delayed(50, +post, also_early);
    // The fake's clock moves only through advance: at 49 nothing is due, at 50 both early posts
    // run in the order they were queued, and at 100 the late one runs although it was queued
    // first.
    EXPECT_EQ(fake().advance(49), 0u);
    EXPECT_EQ(fake().advance(1), 2u);
    EXPECT_EQ(fake().pending_delayed(), 1u);
    EXPECT_EQ(fake().advance(50), 1u);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"early", "also early", "late"}));
}

TEST_F(FakeTest, RunDrivesTheLoopBodyAndQuitIsRecorded) {
    static auto post = [](void*) { seen.add("posted"); };
    vyr_xaml_post(+post, nullptr);
    fake().on_run([] {
        seen.add("inside the loop");
        vyr_xaml_quit();
    });
    // Running first empties the post queue and then calls the body given to on_run, so "posted"
    // comes before "inside the loop". The call returns by itself, so no real message loop is
    // needed.
    vyr_xaml_run(nullptr);
    EXPECT_TRUE(fake().quit_requested());
    EXPECT_EQ(seen.events, (std::vector<std::string>{"posted", "inside the loop"}));
}

// Buffers handed out are malloc'ed: freeing them with free() is what callers do.
TEST_F(FakeTest, HandedOutBuffersAreRealAllocations) {
    // The literal is split after each separator because a hex escape takes in every hex digit that
    // follows: "\x1f400" would be read as one escape, not as U+001F and "400".
    fake().set_font_families(
        "Sans\x1f"
        "Regular\x1f"
        "400\x1f"
        "0");
    char* fonts = vyr_xaml_font_families();
    ASSERT_NE(fonts, nullptr);
    EXPECT_STREQ(fonts,
                 "Sans\x1f"
                 "Regular\x1f"
                 "400\x1f"
                 "0");
    std::free(fonts);

    void* label = vyr_xaml_label_new("one", 1);
    // Clearing the runs also drops the text given at creation, so "one" is missing from the
    // result, and the added runs are joined with nothing between them.
    vyr_xaml_label_runs_clear(label, 9);
    vyr_xaml_label_runs_add(label, "two", 0, 0, 0, 1000, nullptr);
    vyr_xaml_label_runs_add(label, "three", 1, 0, 0, 1000, "https://example.org/");
    char* text = vyr_xaml_label_text(label);
    EXPECT_STREQ(text, "twothree");
    std::free(text);
    // Even a null label yields an allocated empty string, so callers can free the result without a
    // special case.
    char* none = vyr_xaml_label_text(nullptr);
    EXPECT_STREQ(none, "");
    std::free(none);

    // Starts at -1 so that the 0 checked below can only come from the entry writing it.
    int32_t length = -1;
    EXPECT_EQ(vyr_xaml_export_canvas(77, 0, 0, &length), nullptr);
    EXPECT_EQ(length, 0);
    // Nothing is kept under 77 until this call, which stores an image even with no paint commands;
    // the same export then succeeds.
    EXPECT_EQ(vyr_xaml_canvas_image(77, nullptr, 0, nullptr, 10, 10, 1.0), 0);
    uint8_t* png = vyr_xaml_export_canvas(77, 0, 0, &length);
    ASSERT_NE(png, nullptr);
    ASSERT_GT(length, 8);
    EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0);
    std::free(png);

    VyrAccessibilityFacts facts;
    // Filled with a junk pattern first, so any checked field the entry left unwritten would fail
    // its expectation instead of passing by chance.
    std::memset(&facts, 0x55, sizeof facts);
    vyr_xaml_query_texts(label, &facts);
    EXPECT_EQ(facts.filled, 0);
    EXPECT_EQ(facts.name, nullptr);
    EXPECT_EQ(facts.toggled, -1);
    EXPECT_EQ(facts.enabled, -1);
    EXPECT_EQ(facts.shown, -1);
    AccessibilityAnswer answer;
    answer.role = 1;
    answer.name = "OK";
    answer.enabled = 1;
    fake().set_accessibility(label, answer);
    vyr_xaml_query_texts(label, &facts);
    EXPECT_EQ(facts.filled, 1);
    EXPECT_STREQ(facts.name, "OK");
    // The answer set no status, so the text comes back as null rather than as an empty string.
    EXPECT_EQ(facts.status, nullptr);
    EXPECT_EQ(facts.enabled, 1);
    std::free(facts.name);
}

TEST_F(FakeTest, KeptImagesFollowKeepAndRelease) {
    const uint8_t first[] = {1, 2, 3};
    EXPECT_EQ(vyr_xaml_image_keep(5, first, 3), 1);
    EXPECT_EQ(vyr_xaml_image_keep(5, first, 0), 0);  // refused: the old bytes stay
    EXPECT_EQ(fake().kept_image(5), (std::vector<uint8_t>{1, 2, 3}));
    vyr_xaml_image_release(5);
    // After the release the lookup gives no value at all, not an empty list of bytes.
    EXPECT_FALSE(fake().kept_image(5).has_value());
}

TEST_F(FakeTest, DragPayloadGoesBackToTheFreeCallbackOnce) {
    struct Drag {
        static uint8_t* payload(void*, double x, double, uint64_t* length) {
            // A negative x plays a spot with nothing to drag. It returns before the event is
            // added, so a refused drag leaves no trace in the list.
            if (x < 0) return nullptr;
            auto* buffer = static_cast<uint8_t*>(std::malloc(4));
            std::memcpy(buffer, "VYRD", 4);
            *length = 4;
            seen.add("payload");
            return buffer;
        }
        static void release(uint8_t* buffer, uint64_t length) {
            seen.add("free " + std::to_string(length));
            std::free(buffer);
        }
    };
    void* element = vyr_xaml_container_new();
    vyr_xaml_drag_source(element, &Drag::payload, &Drag::release);
    // The blob is the fake's own copy: the callback's buffer has already gone to release by the
    // time the bytes are compared.
    auto blob = fake().drag_payload(element, 1, 2);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(std::string(blob->begin(), blob->end()), "VYRD");
    EXPECT_FALSE(fake().drag_payload(element, -1, 0).has_value());
    // The refused drag had no buffer, so release was not called for it; one payload is matched by
    // exactly one free.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"payload", "free 4"}));
}

TEST_F(FakeTest, DropCallbacksGetTheElementAndTheBlob) {
    struct Drop {
        static int32_t over(void* element, double, double, const char* types, int32_t inside) {
            seen.add(std::string("over ") + types + (inside ? " inside" : ""));
            return element != nullptr;
        }
        static int32_t drop(void*, double, double, const uint8_t* data, uint64_t length, int32_t) {
            // The bytes have no terminating NUL, so the string is built from the pointer and the
            // length.
            seen.add("drop " + std::string(reinterpret_cast<const char*>(data), length));
            return 0;
        }
        static void leave(void*) { seen.add("leave"); }
    };
    void* element = vyr_xaml_container_new();
    vyr_xaml_drop_target(element, &Drop::over, &Drop::drop, &Drop::leave);
    EXPECT_EQ(fake().drop_over(element, 0, 0, "text/plain\n", true), true);
    const uint8_t bytes[] = {'h', 'i'};
    EXPECT_EQ(fake().drop(element, 0, 0, bytes, false), false);
    EXPECT_TRUE(fake().drop_leave(element));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"over text/plain\n inside", "drop hi", "leave"}));
}

TEST_F(FakeTest, SecureFieldRebuildHandsOutANewFieldAndDestroysTheOld) {
    static auto text = [](uint64_t token, const char* t) { seen.add(std::to_string(token) + " " + t); };
    static auto focus = [](uint64_t token, int32_t state) {
        seen.add(std::to_string(token) + " focus " + std::to_string(state));
    };
    void* field = vyr_xaml_text_field_new("", "", 3, +text);
    EXPECT_EQ(vyr_xaml_field_set_secure(field, 0, 3, +text, +focus), nullptr);  // already plain
    void* secure = vyr_xaml_field_set_secure(field, 1, 3, +text, +focus);
    ASSERT_NE(secure, nullptr);
    // A rebuild frees the old handle itself, so a caller has to replace its stored pointer with
    // the returned one and must not destroy the old one.
    EXPECT_FALSE(fake().is_live(field));
    EXPECT_EQ(vyr_xaml_field_is_secure(secure), 1);
    EXPECT_TRUE(fake().fire_control<VyrTextFn>(secure, 0, "pw"));
    // The text callback moved to the new field with token 3; the old handle stays silent, and
    // firing at it is not counted as a fault.
    EXPECT_FALSE(fake().fire_control<VyrTextFn>(field, 0, "old"));
    EXPECT_TRUE(fake().faults().empty());
    EXPECT_EQ(seen.events, (std::vector<std::string>{"3 pw"}));
}

TEST_F(FakeTest, OutValuesComeFromTheHandleThenTheDefault) {
    void* a = vyr_xaml_container_new();
    void* b = vyr_xaml_container_new();
    fake().set_out("vyr_xaml_actual_size", {10, 20});
    // Values set for one handle replace the entry's default as a whole. With only 30 given, the
    // height reads 0 and does not fall back to the default's 20.
    fake().set_out("vyr_xaml_actual_size", b, {30});
    double w = -1;
    double h = -1;
    vyr_xaml_actual_size(a, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(10.0, 20.0));
    vyr_xaml_actual_size(b, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(30.0, 0.0));
    vyr_xaml_actual_size(b, nullptr, nullptr);  // null outs are not written

    void* scroll_content = nullptr;
    // One call makes two handles: the scroll view is returned and its content canvas comes through
    // the out parameter, each with its own kind.
    void* scroll = vyr_xaml_scroll_new(&scroll_content, 0);
    EXPECT_EQ(fake().handle_kind(scroll), "scroll");
    EXPECT_EQ(fake().handle_kind(scroll_content), "scroll_content");
}

TEST_F(FakeTest, FramesFireOnceAndCancelSilences) {
    static auto frame = [](uint64_t token, double seconds) {
        seen.add(std::to_string(token) + "@" + std::to_string(static_cast<int>(seconds)));
    };
    vyr_xaml_request_frame(1, +frame);
    vyr_xaml_request_frame(2, +frame);
    vyr_xaml_cancel_frame(2);
    // Requests are keyed by token and removed when they fire, so a second frame for 1 answers
    // false until it is requested again.
    EXPECT_TRUE(fake().fire_frame(1, 5));
    EXPECT_FALSE(fake().fire_frame(1, 6));
    EXPECT_FALSE(fake().fire_frame(2, 5));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"1@5"}));
}

TEST_F(FakeTest, PopoverDismissalIsKeyedByContentAndCloseSilencesIt) {
    static auto dismissed = [](uint64_t token) { seen.add("dismissed " + std::to_string(token)); };
    void* anchor = vyr_xaml_container_new();
    void* first = vyr_xaml_container_new();
    void* second = vyr_xaml_container_new();
    EXPECT_EQ(vyr_xaml_popover(anchor, first, 200, 100, 11, +dismissed), 1);
    // Both popovers share the anchor, so only the content can tell them apart; closing the second
    // must leave the first one's callback registered.
    EXPECT_EQ(vyr_xaml_popover(anchor, second, 200, 100, 12, +dismissed), 1);
    vyr_xaml_close_popover(second);
    EXPECT_FALSE(fake().fire_popover_dismissed(second));
    EXPECT_TRUE(fake().fire_popover_dismissed(first));
    EXPECT_FALSE(fake().fire_popover_dismissed(first));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"dismissed 11"}));
}

TEST_F(FakeTest, ContentSizeCallbackHearsTheSizeAtOnceOnlyWithAMainWindow) {
    static auto size = [](uint32_t w, uint32_t h) { seen.add(std::to_string(w) + "x" + std::to_string(h)); };
    // There is no main window yet, so nothing is reported here; a report would show up as an extra
    // first event in the list below.
    vyr_xaml_set_content_size_callback(nullptr, +size);
    void* window = vyr_xaml_window_new("t", 1, 1, 0, 0, nullptr);
    fake().set_content_size(640, 480);
    // The size was set before this registration, so the callback hears 640x480 during the call,
    // ahead of the 100x50 fired later.
    vyr_xaml_set_content_size_callback(window, +size);
    EXPECT_TRUE(fake().fire_content_size(100, 50));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"640x480", "100x50"}));
}

TEST_F(FakeTest, SnapshotWritesAPngOrReportsTheFailure) {
    void* window = vyr_xaml_window_new("t", 1, 1, 0, 0, nullptr);
    vyr::process::testing::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::string path = (dir / "shot.png").string();
    EXPECT_EQ(vyr_xaml_snapshot_window(window, path.c_str()), 0);
    std::ifstream file(path, std::ios::binary);
    std::string head(8, '\0');
    file.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(vyr_xaml_snapshot_window(nullptr, path.c_str()), 1);
    // The directory "missing" is never created, so the file cannot be written and a code of its
    // own comes back, distinct from the 1 for a null window.
    EXPECT_EQ(vyr_xaml_snapshot_window(window, (dir / "missing" / "shot.png").string().c_str()), 4);
    // A set answer wins over the real outcome: the path is writable, as the first snapshot showed,
    // yet the entry now reports 9.
    fake().answer("vyr_xaml_snapshot_window", 9);
    EXPECT_EQ(vyr_xaml_snapshot_window(window, path.c_str()), 9);
}

TEST_F(FakeTest, ListCallbacksGetTheListHandleFirst) {
    struct List {
        static void reconcile(void* list) { seen.add("reconcile " + std::to_string(fake().ordinal(list))); }
        static void invoked(void*, int32_t row, int32_t code) {
            seen.add("row " + std::to_string(row) + " " + std::to_string(code));
        }
        // Accepts targets up to row 3 and refuses later ones with -1, so the move to 5 below shows
        // the callback's own answer coming back.
        static int32_t target(void*, int32_t, int32_t to) { return to > 3 ? -1 : to; }
    };
    void* list = vyr_winui_list_new(44.0, 1, 1, 1, &List::reconcile, &List::invoked, nullptr, nullptr, &List::target,
                                    nullptr, nullptr);
    EXPECT_TRUE(fake().list_request_reconcile(list));
    EXPECT_TRUE(fake().list_row_invoked(list, 2, 32));
    EXPECT_EQ(fake().list_move_target(list, 0, 5), -1);
    EXPECT_FALSE(fake().list_user_scrolled(list));  // registered as null
    vyr_winui_list_free(list);
    // Freeing the list drops its callbacks, so a late request answers false and "reconcile 1"
    // appears only once.
    EXPECT_FALSE(fake().list_request_reconcile(list));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"reconcile 1", "row 2 32"}));
}

}  // namespace
