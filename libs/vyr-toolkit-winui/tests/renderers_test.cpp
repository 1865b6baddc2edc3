/*
 * Runs the piece renderers through WinuiBackend against a fake native layer, in both directions.
 * Props and patches go in, and the tests read the native calls they cause; native callbacks are
 * then fired by hand, and the tests read the events that reach the sink under the view's key.
 * Where the registry itself is under test, small stand-alone renderers are registered in place of
 * the real controls.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/winui/backend.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;
namespace ev = vyr::core::ev;

class RendererTest : public ::testing::Test {
protected:
    // Declared first so that it is built before the backend and destroyed after it; the backend
    // must not outlive the fake it calls.
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
    test::SinkRecorder sink;

    // The key is what an event carries back to name its view. Tests that look at events pass their
    // own; the default serves the rest.
    vyr::core::NativeView create(std::string_view kind, const std::any& props, std::uint64_t key = 5) {
        return backend.create_native_view(kind, props, key);
    }
};

TEST_F(RendererTest, RegistryHoldsTheSixControls) {
    for (auto kind :
         {kDisclosureKind, kColorpickerKind, kSearchfieldKind, kComboboxKind, kDatepickerKind, kTimepickerKind})
        EXPECT_EQ(backend.kind_hooks.count(std::string(kind)), 1u) << kind;
}

namespace {
// Two functions with different addresses, so a test can tell which registration was kept. The
// tests here compare or register them but never create a view through them.
vyr::core::NativeView made_a(WinuiBackend&, const std::any&, vyr::core::NativeViewKey) { return 1; }
vyr::core::NativeView made_b(WinuiBackend&, const std::any&, vyr::core::NativeViewKey) { return 2; }
}  // namespace

TEST_F(RendererTest, LaterDuplicateWinsWithOneWarning) {
    vyr::process::LogCapture logs;
    auto registry =
        build_renderer_registry({PieceRenderer{"vyr.piece.x", &made_a}, PieceRenderer{"vyr.piece.y", &made_a},
                                 PieceRenderer{"vyr.piece.x", &made_b}});
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry.at("vyr.piece.x").create, &made_b);
    // Comparing the full list proves both the wording and that the duplicate was reported once.
    EXPECT_EQ(logs.messages("vyr_spec"),
              std::vector<std::string>{"duplicate renderer for piece kind vyr.piece.x \u2014 later registration wins"});
}

TEST_F(RendererTest, UnknownKindGetsAPlaceholderWarnedOncePerKind) {
    vyr::process::LogCapture logs;
    auto a = create("vyr.piece.nothing-draws-this", std::any{}, 8);
    // Same kind, second view: it must get a handle of its own but add no second warning. The next
    // call uses a new kind, which is warned about separately.
    auto b = create("vyr.piece.nothing-draws-this", std::any{}, 9);
    create("vyr.piece.nor-this", std::any{}, 10);
    EXPECT_NE(a, b);
    EXPECT_EQ(fake().label_text(native_handle(a)), "\u27E8vyr.piece.nothing-draws-this\u27E9");
    EXPECT_EQ(fake().last("vyr_xaml_label_new").i(1), 1);
    EXPECT_EQ(logs.count_containing("no renderer for piece kind \"vyr.piece.nothing-draws-this\" on xaml"), 1u);
    EXPECT_EQ(logs.count_containing("no renderer for piece kind \"vyr.piece.nor-this\" on xaml"), 1u);
    // The placeholder still reports loading, so the layout sees it.
    EXPECT_EQ(fake().last("vyr_xaml_on_control_loaded").u(1), 10u);
}

TEST_F(RendererTest, WrongPropsStopWithTheKindsMessage) {
    struct Case {
        std::string_view kind;
        std::string message;
    } cases[] = {
        {kDisclosureKind, "vyr renderer: props are not DisclosureProps"},
        {kColorpickerKind, "vyr renderer: props are not ColorProps"},
        {kSearchfieldKind, "vyr renderer: props are not SearchProps"},
        {kComboboxKind, "vyr renderer: props are not ComboProps"},
        {kDatepickerKind, "vyr renderer: props are not DateProps"},
        {kTimepickerKind, "vyr renderer: props are not TimeProps"},
    };
    for (const auto& c : cases) {
        try {
            // Props travel as std::any, so a wrong type shows up only at run time. An int matches
            // none of the renderers, and each must panic with its own message; the line after this
            // one is reached only if nothing was thrown.
            create(c.kind, std::any{42});
            ADD_FAILURE() << c.kind;
        } catch (const vyr::Panic& p) {
            EXPECT_EQ(p.message(), c.message);
        }
    }
}

TEST_F(RendererTest, DisclosureTitleWithNulIsEmptyAndTogglesReport) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after the NUL; a plain literal would end at "Deta". The
    // title is then dropped whole, not cut at the NUL.
    auto view = create(kDisclosureKind, DisclosureProps{"Deta\0ils"s, true}, 12);
    auto made = fake().last("vyr_xaml_disclosure_new");
    EXPECT_EQ(made.s(0), "");
    EXPECT_EQ(made.i(1), 1);
    EXPECT_EQ(fake().last("vyr_xaml_on_control_loaded").h(0), native_handle(view));
    // The native state 0 comes back as Toggled{false} under key 12, the key given at creation.
    fake().fire_control<VyrStateFn>(native_handle(view), 0, 0);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], (std::pair<NativeViewKey, NativeEvent>{12, ev::Toggled{false}}));
    // Both fields of the patch are set, so each leads to its own native call.
    backend.update_native_view(view, kDisclosureKind, DisclosurePatch{std::string("More"), false}, std::nullopt);
    EXPECT_EQ(fake().last("vyr_xaml_disclosure_set_title").s(1), "More");
    EXPECT_EQ(fake().last("vyr_xaml_disclosure_expand").i(1), 0);
    // Forgets the calls made so far, so that the empty list below speaks for the mismatched patch
    // alone.
    fake().clear_calls();
    backend.update_native_view(view, kDisclosureKind, std::any{SearchPatch{"x"}},
                               std::nullopt);  // other patch: nothing
    EXPECT_TRUE(fake().names().empty());
}

TEST_F(RendererTest, SizesRespectTheirMinimums) {
    auto search = create(kSearchfieldKind, SearchProps{"", "Find"});
    fake().set_out("vyr_xaml_piece_measure", native_handle(search), {200, 20});
    // An offered width replaces the measured 200 but is raised to the minimum of 160: 100 gives
    // 160, no offer gives 200, and 300 gives 300. The measured height of 20 is raised to 32 each
    // time.
    EXPECT_EQ(backend.measure_view(search, kSearchfieldKind, {100, std::nullopt}), (vyr::core::Size{160, 32}));
    EXPECT_EQ(backend.measure_view(search, kSearchfieldKind, {}), (vyr::core::Size{200, 32}));
    EXPECT_EQ(backend.measure_view(search, kSearchfieldKind, {300, std::nullopt}), (vyr::core::Size{300, 32}));
    auto color = create(kColorpickerKind, ColorProps{});
    fake().set_out("vyr_xaml_piece_measure", native_handle(color), {10, 40});
    // The colour control does not stretch: with 500 offered and 10 measured it takes its minimum
    // width of 88. The height of 40 is kept as measured.
    EXPECT_EQ(backend.measure_view(color, kColorpickerKind, {500, std::nullopt}), (vyr::core::Size{88, 40}));
    auto combo = create(kComboboxKind, ComboProps{{"a", "b"}, "a", ""});
    // The choices cross to the native side as one string, with a line break between them.
    EXPECT_EQ(fake().last("vyr_combo_xaml_new").s(0), "a\nb");
    EXPECT_EQ(backend.measure_view(combo, kComboboxKind, {}), (vyr::core::Size{120, 32}));
}

TEST_F(RendererTest, DatePickerReportsDaysSinceTheEpoch) {
    // Only style 2 asks for the inline calendar.
    for (const auto& [style, inline_calendar] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 0}}) {
        create(kDatepickerKind, DateProps{std::nullopt, std::nullopt, {2024, 2, 29}, true, std::uint8_t(style)});
        EXPECT_EQ(fake().last("vyr_datetime_xaml_date_new").i(0), inline_calendar) << "style " << style;
    }
    auto view = create(kDatepickerKind, DateProps{std::nullopt, CivilDate{2030, 12, 31}, {2024, 2, 29}, false, 0}, 14);
    auto made = fake().last("vyr_datetime_xaml_date_new");
    EXPECT_EQ(made.i(0), 0);
    EXPECT_EQ(made.date(1).day, 29);
    // Each optional date crosses with a flag after it or before it in the call: the absent first
    // one gives 0 here, and the present second one gives 1 at argument 4.
    EXPECT_EQ(made.i(2), 0);
    EXPECT_EQ(made.i(4), 1);
    EXPECT_EQ(fake().last("vyr_xaml_set_enabled").i(1), 0);
    // Days are counted from 1970-01-01 as 0, so the day before is -1. For 2024-02-29, 54 years of
    // 365 days plus 13 leap days make 19723, and 59 more days make 19782. Dates that do not exist,
    // such as 2023-02-29 or month 13, send no event and are not moved to a near one.
    struct Case {
        int y, m, d;
        std::optional<double> code;
    } cases[] = {{1970, 1, 1, 0},
                 {1969, 12, 31, -1},
                 {2023, 2, 29, std::nullopt},
                 {2024, 2, 29, 19782},
                 {2000, 13, 1, std::nullopt}};
    for (const auto& c : cases) {
        // Cleared each round, so the count below belongs to this date only.
        sink.events.clear();
        fake().fire_control<VyrDateFn>(native_handle(view), 0, c.y, c.m, c.d);
        if (!c.code) {
            EXPECT_TRUE(sink.events.empty()) << c.y << "-" << c.m << "-" << c.d;
            continue;
        }
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].second, (NativeEvent{ev::Piece{"", "datepicker:value", *c.code}}));
    }
}

TEST_F(RendererTest, ColourAndTimeValuesBecomePieceEvents) {
    auto color = create(kColorpickerKind, ColorProps{"Tint", 0.5, 0.25, 1, 1, 1}, 20);
    EXPECT_EQ(fake().last("vyr_colorpicker_xaml_new").s(5), "Tint");
    // The four channels become one text with spaces between them, in short form: 1.0 is written as
    // "1". The event's number stays 0.
    fake().fire_control<VyrColorFn>(native_handle(color), 0, 0.1, 0.5, 1.0, 0.75);
    auto time = create(kTimepickerKind, TimeProps{true, 13, 5, 9}, 21);
    // The time goes over as seconds since midnight: 13:05:09 is 46800 + 300 + 9 = 47109. The event
    // brings seconds back as its number, with an empty text.
    EXPECT_EQ(fake().last("vyr_datetime_xaml_time_new").i(0), 13 * 3600 + 5 * 60 + 9);
    fake().fire_control<VyrTimeFn>(native_handle(time), 0, std::int64_t{600});
    auto search = create(kSearchfieldKind, SearchProps{"q", ""}, 22);
    // A null text from the native side must become an empty string in the event.
    fake().fire_control<VyrTextFn>(native_handle(search), 0, static_cast<const char*>(nullptr));
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {
        {20, ev::Piece{"0.1 0.5 1 0.75", "colorpicker:value", 0}},
        {21, ev::Piece{"", "timepicker:value", 600}},
        {22, ev::TextChanged{""}},
    };
    EXPECT_EQ(sink.events, expected);
}

TEST_F(RendererTest, RemovalHookOnlyForRenderersWithOne) {
    static int destroyed = 0;
    // The static is initialised only once per process, so it is set back here for runs that repeat
    // the test.
    destroyed = 0;
    WinuiBackend with_hook(build_renderer_registry({PieceRenderer{
        "vyr.piece.z", &made_a, nullptr, nullptr, [](WinuiBackend&, vyr::core::NativeView) { ++destroyed; }}}));
    with_hook.call_kind_hook("vyr.piece.z", 1);
    // An unregistered kind and a renderer without a removal hook must both be passed over quietly,
    // so only the first call counts.
    with_hook.call_kind_hook("vyr.piece.unknown", 1);
    backend.call_kind_hook(kDisclosureKind, 1);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace vyr::winui
