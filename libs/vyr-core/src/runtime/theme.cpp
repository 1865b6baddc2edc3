/*
 * Answers questions about dark mode, palette, text direction, reduced motion and tint, mostly from
 * a cache held per thread. The dark flag and the palette live in signals created on first read and
 * filled from the native tree; theme_refresh asks the tree again and sets them, which is how
 * readers learn of a change. Tree queries are followed by pump_and_flush, so work they queued does
 * not linger.
 */
#include "vyr/core/runtime/theme.hpp"

#include <cstdlib>
#include <mutex>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/geometry/text.hpp"
#include "vyr/l10n/catalog.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::core {

namespace {

// An empty optional means the signal has not been requested yet.
struct ThemeState {
    std::optional<vyr::reactive::Signal<bool>> dark;
    std::optional<vyr::reactive::Signal<vyr::spec::ThemePalette>> palette;
    // True only while create_under_own_root runs; it detects a nested creation.
    bool creating = false;
    std::uint8_t rtl = 2;  // 2: not yet known
    std::uint8_t system_reduce_motion = 0;
};

thread_local ThemeState state;

// False also while a tree operation is in progress, when a nested query has to be avoided.
bool tree_reachable() { return tree_installed() && !tree_is_held(); }

// Pumps what the system query queued and runs the deferred tasks.
void pump_and_flush() {
    with_tree([](TreeOps& t) { t.tree_noop_b(); });
    flush_deferred();
}

bool tree_system_dark() {
    return in_tree([](TreeOps& t) { return t.tree_system_dark(); });
}

// Asks the tree for each slot, or keeps the current palette when the tree is out of reach. Either
// way the result is installed for the rest of the program.
vyr::spec::ThemePalette compute_palette() {
    vyr::spec::ThemePalette palette;
    if (tree_reachable()) {
        palette.dark = tree_system_dark() ? 1 : 0;
        for (std::size_t slot = 0; slot < vyr::spec::kPaletteSlots; ++slot) {
            // The slot index travels as one byte, so kPaletteSlots must not exceed 256.
            ColorRgba c = in_tree([&](TreeOps& t) { return t.tree_theme_color(static_cast<std::uint8_t>(slot)); });
            palette.colors[slot] = vyr::geometry::Rgba{c[0], c[1], c[2], c[3]};
        }
        pump_and_flush();
    } else {
        palette = vyr::spec::theme_current();
    }
    vyr::spec::theme_install(palette);
    return palette;
}

// Signals that no view's disposal may take with it.
template <class T>
vyr::reactive::Signal<T> create_under_own_root(T value) {
    if (state.creating) vyr::panic("reentrant init");
    state.creating = true;
    // Clears the flag on every way out, exceptions included; a flag left set would make each later
    // creation panic.
    struct Done {
        ~Done() { state.creating = false; }
    } done;
    auto owner = vyr::reactive::reactive_create_root_owner();
    return vyr::reactive::reactive_with_owner(owner,
                                              [&] { return vyr::reactive::signal_new_core_a(std::move(value)); });
}

vyr::reactive::Signal<bool> dark_signal() {
    if (!state.dark) {
        if (!tree_installed()) vyr::panic("vyr: no tree installed on this thread");
        bool dark = tree_system_dark();
        pump_and_flush();
        auto signal = create_under_own_root(dark);
        state.dark = signal;
    }
    return *state.dark;
}

vyr::reactive::Signal<vyr::spec::ThemePalette> palette_signal() {
    if (!state.palette) {
        // Checked before compute_palette, so a nested request stops before it queries the tree or
        // installs a palette.
        if (state.creating) vyr::panic("reentrant init");
        auto palette = compute_palette();
        auto signal = create_under_own_root(palette);
        state.palette = signal;
    }
    return *state.palette;
}

// The environment is read once per process, and only the exact value "1" counts; "true" does not.
bool test_motion() {
    static const bool flag = [] {
        const char* fast = std::getenv("VYR_TEST_FAST");
        if (fast && std::string_view(fast) == "1") return true;
        const char* reduce = std::getenv("VYR_REDUCE_MOTION");
        return reduce && std::string_view(reduce) == "1";
    }();
    return flag;
}

}  // namespace

bool system_dark_mode() { return dark_signal().get(); }

vyr::spec::ThemePalette theme_palette() { return palette_signal().get(); }

// Does nothing when the tree is out of reach, leaving the old values in place.
void theme_refresh() {
    if (!tree_reachable()) return;
    bool dark = tree_system_dark();
    pump_and_flush();
    if (state.dark) state.dark->set(dark);
    else state.dark = create_under_own_root(dark);
    auto palette = compute_palette();
    // A palette signal that was not read yet is not created here; palette_signal computes it on
    // demand.
    if (state.palette) state.palette->set(palette);
}

bool language_is_rtl(std::string_view tag) { return vyr::l10n::language_is_rtl(tag); }

// Once known, the answer is cached, so a later change of VYR_LOCALE has no effect, and
// rtl_flag_set overrides it.
bool rtl_layout() {
    if (state.rtl != 2) return state.rtl == 1;
    const char* locale = std::getenv("VYR_LOCALE");
    bool rtl = locale && vyr::process::utf8_valid(locale) && language_is_rtl(locale);
    state.rtl = rtl ? 1 : 0;
    return rtl;
}

void rtl_flag_set(bool rtl) { state.rtl = rtl ? 1 : 0; }

bool reduce_motion() { return test_motion() || state.system_reduce_motion != 0; }

void reduce_motion_refresh() {
    (void)test_motion();
    if (!tree_reachable()) return;
    bool reduce = in_tree([](TreeOps& t) { return t.tree_reduce_motion(); });
    pump_and_flush();
    state.system_reduce_motion = reduce ? 1 : 0;
}

// Not cached: the variable is read and parsed on each call.
std::optional<vyr::geometry::LightDark> app_tint() {
    const char* tint = std::getenv("VYR_APP_TINT");
    if (!tint || !vyr::process::utf8_valid(tint)) return std::nullopt;
    return vyr::geometry::color_parse_light_dark(tint);
}

// Resets this thread's cache only; the flag inside test_motion stays as first read.
void theme_reset_for_tests() { state = ThemeState{}; }

}  // namespace vyr::core
