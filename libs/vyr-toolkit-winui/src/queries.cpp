// System queries (text scale, motion, input kind, theme, fonts, text
// measurement) and the table of framework capabilities this backend supports.

#include "vyr/winui/queries.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vyr/core/runtime/capabilities.hpp"
#include "vyr/platform/fonts.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

// NaN, infinity, zero and negative answers all become 1.0, so callers can multiply or divide by
// the scale.
double WinuiBackend::system_text_scale() {
    double scale = vyr_xaml_system_text_scale();
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

bool WinuiBackend::reduce_motion() { return vyr_xaml_reduce_motion() != 0; }

std::uint8_t WinuiBackend::primary_input_kind() { return pointer_kind_of(vyr_xaml_primary_pointer()); }

bool WinuiBackend::system_dark() { return vyr_xaml_is_dark_theme() != 0; }

// The unnamed flag is ignored; the slot is resolved against the theme the native layer reports at
// the time of the call.
vyr::core::ColorRgba WinuiBackend::theme_color(std::uint8_t slot, bool) {
    // The native layer knows which theme shows now.
    bool dark = vyr_xaml_is_dark_theme() != 0;
    auto c = theme_slot_color(slot, dark);
    return {c.r, c.g, c.b, c.a};
}

void WinuiBackend::set_color_scheme(std::uint8_t scheme) {
    // The numbering differs on the two sides: 0 becomes 1, 1 becomes 2, and any other scheme
    // becomes 0.
    vyr_xaml_set_app_theme(scheme == 0 ? 1u : scheme == 1 ? 2u : 0u);
    apply_theme_palette();
}

std::vector<std::string> WinuiBackend::font_families() {
    std::vector<std::string> names;
    // The loop keeps the returned vector alive until it ends, so the names can be moved out of it.
    for (auto& family : font_family_records()) names.push_back(std::move(family.name));
    return names;
}

std::vector<vyr::platform::FontFamily> WinuiBackend::font_family_records() {
    char* text = vyr_xaml_font_families();
    if (text == nullptr) return {};
    // The caller owns the native buffer, so the text is copied before the buffer is freed. Parsing
    // then works on the copy.
    std::string read = native_text(text);
    std::free(text);
    return vyr::platform::font_record_parse(read);
}

// Answers from the table first. On a miss, a locally found font file gives a source URI; failing
// that, the requested name stands for itself. Either result is stored, so a name without a local
// file is not searched for again while its entry remains.
std::string resolve_font_family(const std::string& requested) {
    {
        // The inner block ends this borrow before the font search and before the table is borrowed
        // again for writing.
        auto table = toolkit_state().font_families.borrow();
        if (auto it = table->find(requested); it != table->end()) return it->second;
    }
    std::string source = requested;
    if (auto path = vyr::platform::fonts_find_local(requested)) {
        if (auto made = font_source_uri(path->string(), requested)) source = *made;
    }
    (*toolkit_state().font_families.borrow())[requested] = source;
    return source;
}

std::optional<WinuiBackend::TextMetrics> WinuiBackend::measure_text_metrics(std::string_view text, const Font& font) {
    // A font without a family is measured with an empty family name. A named one goes through the
    // same table as other lookups, so the file search is not repeated for each measurement.
    std::string family = font.family ? resolve_font_family(*font.family) : std::string();
    CText c_text = to_c_string(text), c_family = to_c_string(family);
    VyrTextMetrics out{};
    // Zero means success here; on any other result the metrics in out are discarded.
    if (vyr_xaml_measure_text(c_text.c_str(), font.size, vyr::platform::font_weight_value(font.weight),
                              font.italic ? 1 : 0, c_family.c_str(), &out) != 0) {
        return std::nullopt;
    }
    // The values are matched by position: the ink box first, then the layout size, baseline and
    // cap height. A change to the field order of TextMetrics must be repeated here.
    return TextMetrics{out.ink_x, out.ink_y,  out.ink_width, out.ink_height,
                       out.width, out.height, out.baseline,  out.cap_height};
}

// Reports the layout size, not the ink box, and passes a failed measurement on as nullopt.
std::optional<vyr::core::Size> WinuiBackend::measure_text(std::string_view text, const vyr::core::FontParams& font) {
    std::optional<TextMetrics> metrics = measure_text_metrics(text, font);
    if (!metrics) return std::nullopt;
    return vyr::core::Size{metrics->layout_width, metrics->layout_height};
}

std::vector<std::uint8_t> WinuiBackend::empty_report() { return {0}; }

void WinuiBackend::call_kind_hook(std::string_view kind, vyr::core::NativeView view) {
    // With no hooks registered, this return avoids building the string key for the lookup.
    if (kind_hooks.empty()) return;
    auto it = kind_hooks.find(std::string(kind));
    // Only the destroy hook is run from here. A kind may be registered without one, so the
    // function is tested before the call.
    if (it != kind_hooks.end() && it->second.destroy) it->second.destroy(*this, view);
}

std::uint8_t WinuiBackend::capability_support(std::uint8_t code) { return winui_capability_support(code); }

std::string_view capability_name(std::uint8_t cap) { return vyr::core::cap_name(cap); }

// Level 0 is the answer for a capability that no rule below names. The tests run in order, and the
// first match decides.
std::uint8_t framework_capability_level(std::uint8_t cap) {
    using enum vyr::core::Cap;
    // clang-format off
    static constexpr vyr::core::Cap level_one[] = {Stepper,      PullRefresh, Pager,  NavReorder,   BaselineAlignment,
                                                   Cover,        TextSelectable, Cursor, ListSections, ScrollSnap};
    static constexpr vyr::core::Cap unsupported[] = {
        PullRefreshGesture, DragFilePromises, DragExternalMove, UndoBridge,      EditBridge,        ListEditing,
        ListItem,           TreeMove,         Lottie,           NativeSymbols,   NavTabsAdaptive,   NavRepresent,
        NavContentList,     CoverSheet,       StatusBarHidden,  AppBadgeText,    Split,             ImageProperties,
        CanvasPdf,          WindowTabbing,    DockMenu,         TransparentWindow, DockVisibility,  ShareActions,
        ScrollKeyboardDismiss, PagerProgress};
    // clang-format on
    if (cap >= vyr::core::cap_code(NavDrawer)) return 2;
    // This level depends on the running system, so it cannot sit in the constant lists. Calls
    // through winui_capability_support never get this far for WindowMaterial, because its
    // exception entry answers first.
    if (cap == vyr::core::cap_code(WindowMaterial)) return vyr_xaml_modern_windows() != 0 ? 0 : 2;
    const auto named = static_cast<vyr::core::Cap>(cap);
    if (std::ranges::find(level_one, named) != std::end(level_one)) return 1;
    if (std::ranges::find(unsupported, named) != std::end(unsupported)) return 2;
    return 0;
}

std::span<const CapabilityException> capability_exceptions() {
    // What this platform lacks of the framework's table, each for the reason the
    // README gives; a capability leaves the list in the change that builds it.
    static constexpr CapabilityException list[] = {
        // Rows offer their actions in the row's context menu.
        {vyr::core::cap_code(vyr::core::Cap::ListSwipeActions), 2},
        // The text area does no spell checking.
        {vyr::core::cap_code(vyr::core::Cap::TextSpellCheck), 2},
        // No hiding from screen capture.
        {vyr::core::cap_code(vyr::core::Cap::ContentProtection), 2},
        // No extended-caption window chrome.
        {vyr::core::cap_code(vyr::core::Cap::OverlayTitleBar), 2},
        // No system backdrops.
        {vyr::core::cap_code(vyr::core::Cap::WindowMaterial), 2},
    };
    // The returned span points at the static array, which is why it stays valid after the return.
    return list;
}

// Exceptions are searched before the framework's table, so an entry there overrides it:
// WindowMaterial is 2 here even where framework_capability_level would answer 0.
std::uint8_t winui_capability_support(std::uint8_t cap) {
    for (const CapabilityException& e : capability_exceptions())
        if (e.cap == cap) return e.level;
    return framework_capability_level(cap);
}

}  // namespace vyr::winui
