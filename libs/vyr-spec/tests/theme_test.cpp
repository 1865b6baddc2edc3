/*
 * Checks the palette lookup, colour resolution, packing and gradient text of theme.hpp. Most tests
 * are pure: they fetch a built-in palette with 0 (light) or 1 (dark) and compare results with
 * literals. The tests of the current palette also depend on two pieces of state, the palette
 * installed on a thread and the process-wide variable VYR_THEME, so they run in new threads that
 * start with nothing installed. The last test runs as a death test because its thread is meant to
 * bring the process down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "vyr/process/panic.hpp"
#include "vyr/spec/theme.hpp"

namespace {

using namespace vyr::spec;

// Splits 0xRRGGBB into channels from 0 to 1: 0x1e1e20 gives 30/255, 30/255 and 32/255.
Rgba hex(std::uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

// Clearing the variable beforehand keeps a value inherited from the shell out of the test;
// clearing it afterwards keeps the "dark" that environment_story leaves behind out of later tests.
class ThemeEnv : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("VYR_THEME"); }
    void TearDown() override { unsetenv("VYR_THEME"); }
};

TEST(ThemePalette, BuiltInSlotsInOrder) {
    struct Row {
        PaletteSlot slot;
        Rgba light;
        Rgba dark;
    };
    const Row rows[] = {
        {PaletteSlot::accent, hex(0x0a66ff), hex(0x3f83ff)},
        {PaletteSlot::text_primary, hex(0x1d1d1f), hex(0xf5f5f7)},
        {PaletteSlot::text_secondary, hex(0x6e6e73), hex(0x98989d)},
        {PaletteSlot::background, hex(0xffffff), hex(0x1e1e20)},
        {PaletteSlot::card_background, hex(0xf3f2f7), hex(0x2c2c2e)},
        {PaletteSlot::text_tertiary, hex(0x3c3c43, 0.3), hex(0xebebf5, 0.3)},
        {PaletteSlot::placeholder, hex(0x3c3c43, 0.3), hex(0xebebf5, 0.3)},
        {PaletteSlot::link, hex(0x0066cc), hex(0x4da3ff)},
        {PaletteSlot::divider, hex(0x3c3c43, 0.29), hex(0x545458, 0.6)},
        {PaletteSlot::control_fill, hex(0x787880, 0.2), hex(0x787880, 0.36)},
        {PaletteSlot::grouped_background, hex(0xf2f2f7), hex(0x161618)},
        {PaletteSlot::tertiary_background, hex(0xffffff), hex(0x3a3a3c)},
        {PaletteSlot::selection, hex(0x0a66ff, 0.25), hex(0x3f83ff, 0.35)},
        {PaletteSlot::critical, hex(0xff3b30), hex(0xff453a)},
        {PaletteSlot::success, hex(0x34c759), hex(0x30d158)},
        {PaletteSlot::caution, hex(0xff9500), hex(0xff9f0a)},
    };
    // This has to be an ASSERT: the loop below indexes rows up to kPaletteSlots and would read
    // past the end of a shorter table.
    ASSERT_EQ(std::size(rows), kPaletteSlots);
    const ThemePalette light = theme_builtin_palette(0);
    const ThemePalette dark = theme_builtin_palette(1);
    EXPECT_EQ(light.dark, 0);
    EXPECT_EQ(dark.dark, 1);
    for (std::size_t i = 0; i < kPaletteSlots; ++i) {
        // A slot's enum value doubles as its index into colors, so reordering the enum without the
        // palettes fails here.
        EXPECT_EQ(static_cast<std::size_t>(rows[i].slot), i);
        EXPECT_EQ(light.colors[i], rows[i].light) << "light slot " << i;
        EXPECT_EQ(dark.colors[i], rows[i].dark) << "dark slot " << i;
    }
}

// Runs on a fresh thread: nothing is installed there whatever ran before.
void environment_story() {
    struct Case {
        const char* value;  // nullptr: unset
        std::uint8_t dark;
    };
    // Only the exact text "dark" selects the dark palette. Other case, surrounding spaces, an
    // empty value and a byte that is not UTF-8 all give light.
    const Case cases[] = {{nullptr, 0}, {"dark", 1}, {"Dark", 0},  {"dark ", 0},
                          {" dark", 0}, {"", 0},     {"light", 0}, {"\xff", 0}};
    for (const auto& c : cases) {
        if (c.value) {
            setenv("VYR_THEME", c.value, 1);
        } else {
            unsetenv("VYR_THEME");
        }
        // Read again on every call: the latest value counts.
        EXPECT_EQ(theme_current(), theme_builtin_palette(c.dark)) << (c.value ? c.value : "(unset)");
    }

    // Slot 0 is changed so that the palette equals neither built-in one. VYR_THEME is set to
    // "dark" after the install, which shows that an installed palette wins over the variable.
    ThemePalette custom = theme_builtin_palette(0);
    custom.colors[0] = Rgba{0.1, 0.2, 0.3, 1};
    theme_install(custom);
    setenv("VYR_THEME", "dark", 1);
    EXPECT_EQ(theme_current(), custom);

    // The palette belongs to the thread that installed it.
    ThemePalette other_thread;
    // The new thread has no palette of its own and VYR_THEME is still "dark", hence the dark
    // result. join() returns before other_thread is read, so the write through the reference
    // cannot race with the comparison.
    std::thread([&] { other_thread = theme_current(); }).join();
    EXPECT_EQ(other_thread, theme_builtin_palette(1));

    theme_install(theme_builtin_palette(1));
    EXPECT_EQ(theme_current(), theme_builtin_palette(1));
    EXPECT_EQ(theme_resolve_color_current(ThemeColor::slot(PaletteSlot::background)), hex(0x1e1e20));
}

// The thread is joined inside the test body, so TearDown does not change the environment while the
// story still reads it.
TEST_F(ThemeEnv, EnvironmentPicksThePaletteUntilOneIsInstalled) { std::thread(environment_story).join(); }

TEST(ThemeResolve, LiteralsPairsAndSlots) {
    const ThemePalette light = theme_builtin_palette(0);
    const ThemePalette dark = theme_builtin_palette(1);
    // Channels outside 0 to 1 come back unchanged: resolving does not clamp, packing does.
    const Rgba odd{1.5, -0.5, 0.25, 0.5};
    EXPECT_EQ(theme_resolve_color(ThemeColor::literal(odd), dark), odd);

    const auto pair = ThemeColor::pair(hex(0x111111), hex(0xeeeeee));
    EXPECT_EQ(theme_resolve_color(pair, light), hex(0x111111));
    EXPECT_EQ(theme_resolve_color(pair, dark), hex(0xeeeeee));

    const auto selection = ThemeColor::slot(PaletteSlot::selection);
    EXPECT_EQ(theme_resolve_color(selection, light), hex(0x0a66ff, 0.25));
    EXPECT_EQ(theme_resolve_color(selection, dark), hex(0x3f83ff, 0.35));
    // The override replaces the slot's alpha, it does not multiply it.
    EXPECT_EQ(theme_resolve_color(ThemeColor::slot(PaletteSlot::selection, 1.0), light), hex(0x0a66ff));
    // The dark divider has alpha 0.6. Replacing it gives 0.5, where multiplying would give 0.3.
    EXPECT_EQ(theme_resolve_color(ThemeColor::slot(PaletteSlot::divider, 0.5), dark), hex(0x545458, 0.5));

    EXPECT_EQ(ThemeColor::literal(odd).tag(), 0);
    EXPECT_EQ(pair.tag(), 1);
    EXPECT_EQ(selection.tag(), 2);
}

TEST(ThemeResolve, SlotOutsideThePaletteStops) {
    // The sixteen slots are numbered 0 to 15, so 16 is the first value past the end.
    const auto bogus = ThemeColor::slot(static_cast<PaletteSlot>(16));
    EXPECT_THROW(theme_resolve_color(bogus, theme_builtin_palette(0)), vyr::Panic);
}

TEST(ColorPack, ChannelsClampAndTruncate) {
    // The result is ordered alpha, red, green, blue. 0.5 * 255 = 127.5 is cut to 0x7F, 1.2 clamps
    // to 0xFF and -0.1 to 0x00.
    EXPECT_EQ(color_pack_argb(Rgba{0.5, 1.2, -0.1, 1.0}), 0xFF7FFF00u);
    EXPECT_EQ(color_pack_argb(Rgba{1, 1, 1, 1}), 0xFFFFFFFFu);
    EXPECT_EQ(color_pack_argb(Rgba{0, 0, 0, 0}), 0u);
    // NaN packs as 0, and 0.999 * 255 = 254.7 becomes 0xFE, where rounding would give 0xFF.
    EXPECT_EQ(color_pack_argb(Rgba{std::nan(""), 0.999, 1.0 / 255.0, 0.5}), 0x7F00FE01u);
}

TEST(GradientStops, TextForm) {
    const ThemePalette light = theme_builtin_palette(0);
    EXPECT_EQ(gradient_stop_text({0.5, ThemeColor::literal(Rgba{1, 0, 0, 1})}, light), "0.5,ffff0000");
    EXPECT_EQ(gradient_stop_text({1.0, ThemeColor::literal(Rgba{1, 1, 1, 0.5})}, light), "1,7fffffff");
    const GradientStop stops[] = {{0.0, ThemeColor::literal(Rgba{0, 0, 0, 1})},
                                  {1.0, ThemeColor::literal(Rgba{1, 1, 1, 1})}};
    EXPECT_EQ(gradient_stops_text(stops, light), "0,ff000000 1,ffffffff");
    // Stops keep the order given, 0.25 before 0.1, and are not sorted by offset. The alpha
    // override of 2.0 is clamped to ff when packed.
    const GradientStop themed[] = {{0.25, ThemeColor::slot(PaletteSlot::accent)},
                                   {0.1, ThemeColor::slot(PaletteSlot::accent, 2.0)}};
    EXPECT_EQ(gradient_stops_text(themed, theme_builtin_palette(1)), "0.25,ff3f83ff 0.1,ff3f83ff");
    EXPECT_EQ(gradient_stops_text({}, light), "");
}

// A thread_local built before the palette's is destroyed after it; using the
// palette from its destructor stops the program.
struct LateUser {
    ~LateUser() { theme_current(); }
};

TEST(ThemePaletteDeathTest, UseAfterTheThreadsStorageIsGoneStops) {
    EXPECT_DEATH(
        {
            std::thread([] {
                thread_local LateUser late;
                (void)&late;
                // Creates this thread's palette storage after late. Thread-locals are destroyed in
                // reverse order, so the palette goes first and ~LateUser then finds it gone.
                theme_current();
            }).join();
        },
        "theme palette was used after its thread's storage was destroyed");
}

}  // namespace
