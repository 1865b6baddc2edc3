// Colours, the theme palette and theme hooks, container styles, label fonts,
// runs and ellipsizing, button styles and image tints.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "vyr/geometry/color.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/log.hpp"
#include "vyr/spec/helpers.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::winui {

using vyr::geometry::Rgba;

// ---- colours ----

std::uint32_t packed_color(const ThemeColor& color, const ThemePalette& palette) {
    // The theme colour is resolved against the given palette first and packed second, so one
    // ThemeColor can give different values for light and dark. Theme hooks must come through this
    // overload with the palette they were handed, since the view's own mode may differ from the
    // current theme.
    return vyr::spec::color_pack_argb(vyr::spec::theme_resolve_color(color, palette));
}

std::uint32_t packed_color(const ThemeColor& color) { return packed_color(color, vyr::spec::theme_current()); }

// No colour becomes 0, whose alpha byte is zero, so a caller that must tell "unset" from
// "transparent" has to look at the optional itself.
std::uint32_t packed_optional_color(const std::optional<ThemeColor>& color) {
    return color ? packed_color(*color) : 0u;
}

namespace {

// One palette slot: up to two resource names tried in order, with nullptr ending the list early,
// then fixed light and dark colours for when no name resolves.
struct SlotRow {
    const char* keys[2];
    // Scales the alpha of a resource that was found. The fallback colours carry their own alpha
    // and ignore this factor.
    double alpha_factor;
    std::uint32_t light_rgb;
    double light_alpha;
    std::uint32_t dark_rgb;
    double dark_alpha;
};

// The row position is the slot number, so rows must not be reordered. Rows 3 and 10 name the same
// resource and differ only in their fallbacks, 0xFFFFFF against 0xF2F2F7 in light mode. In row 12
// an opaque resource ends at alpha 0.35, while the light fallback uses 0.25.
constexpr SlotRow kSlotRows[16] = {
    {{"AccentFillColorDefaultBrush", nullptr}, 1.0, 0x0A66FF, 1.0, 0x3F83FF, 1.0},
    {{"TextFillColorPrimaryBrush", nullptr}, 1.0, 0x1D1D1F, 1.0, 0xF5F5F7, 1.0},
    {{"TextFillColorSecondaryBrush", nullptr}, 1.0, 0x6E6E73, 1.0, 0x98989D, 1.0},
    {{"SolidBackgroundFillColorBaseBrush", nullptr}, 1.0, 0xFFFFFF, 1.0, 0x1E1E20, 1.0},
    {{"CardBackgroundFillColorDefaultBrush", nullptr}, 1.0, 0xF3F2F7, 1.0, 0x2C2C2E, 1.0},
    {{"TextFillColorTertiaryBrush", nullptr}, 1.0, 0x3C3C43, 0.3, 0xEBEBF5, 0.3},
    {{"TextControlPlaceholderForeground", "TextFillColorSecondaryBrush"}, 1.0, 0x3C3C43, 0.3, 0xEBEBF5, 0.3},
    {{"HyperlinkForeground", "AccentTextFillColorPrimaryBrush"}, 1.0, 0x0066CC, 1.0, 0x4DA3FF, 1.0},
    {{"DividerStrokeColorDefaultBrush", nullptr}, 1.0, 0x3C3C43, 0.29, 0x545458, 0.6},
    {{"ControlFillColorDefaultBrush", nullptr}, 1.0, 0x787880, 0.2, 0x787880, 0.36},
    {{"SolidBackgroundFillColorBaseBrush", nullptr}, 1.0, 0xF2F2F7, 1.0, 0x161618, 1.0},
    {{"SolidBackgroundFillColorTertiaryBrush", nullptr}, 1.0, 0xFFFFFF, 1.0, 0x3A3A3C, 1.0},
    {{"TextControlSelectionHighlightColor", "AccentFillColorDefaultBrush"}, 0.35, 0x0A66FF, 0.25, 0x3F83FF, 0.35},
    {{"SystemFillColorCriticalBrush", nullptr}, 1.0, 0xFF3B30, 1.0, 0xFF453A, 1.0},
    {{"SystemFillColorSuccessBrush", nullptr}, 1.0, 0x34C759, 1.0, 0x30D158, 1.0},
    {{"SystemFillColorCautionBrush", nullptr}, 1.0, 0xFF9500, 1.0, 0xFF9F0A, 1.0},
};

// Splits 0xRRGGBB into fractions of 255: 0x0A66FF gives 10/255, 102/255 and 1.0. Alpha is passed
// through as given.
Rgba from_rgb(std::uint32_t rgb, double alpha) {
    return Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

}  // namespace

Rgba theme_slot_color(std::uint8_t slot, bool dark) {
    // A slot past the table falls back to row 0, the accent colour, instead of reading out of
    // bounds.
    const SlotRow& row = kSlotRows[slot < 16 ? slot : 0];
    for (const char* key : row.keys) {
        if (key == nullptr) break;
        std::uint32_t argb = 0;
        // A non-zero result means the key was found and argb filled in; the first hit wins. With a
        // factor of 0.35, a resource alpha of 0x80 comes out as 128/255 * 0.35, about 0.18.
        if (vyr_xaml_theme_resource(key, dark ? 1 : 0, &argb) != 0) {
            return Rgba{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0 * row.alpha_factor};
        }
    }
    return dark ? from_rgb(row.dark_rgb, row.dark_alpha) : from_rgb(row.light_rgb, row.light_alpha);
}

ThemePalette theme_palette(bool dark) {
    ThemePalette palette;
    // Each slot is looked up afresh, so the palette is a snapshot of the resources at this moment
    // and has to be rebuilt after a theme change.
    for (std::uint8_t slot = 0; slot < 16; ++slot) palette.colors[slot] = theme_slot_color(slot, dark);
    palette.dark = dark ? 1 : 0;
    return palette;
}

// ---- theme hooks ----

void set_theme_hook(void* view, std::uint8_t role, ThemeHook hook) {
    // At most one hook exists per view and role, and a null hook removes the entry. The roles used
    // below are 0 for container style, 1 for label colour, 2 for label runs, 3 for button style
    // and 4 for image tint; reusing a number on the same view would replace the other hook.
    ThemeHook dropped;
    {
        auto hooks = toolkit_state().theme_hooks.borrow();
        auto it = std::find_if(hooks->begin(), hooks->end(),
                               [&](const ThemeHookEntry& e) { return e.view == view && e.role == role; });
        if (it != hooks->end()) {
            dropped = std::move(it->hook);
            // Replacing in place keeps the entry's position, and apply_theme_palette runs the
            // hooks in list order.
            if (hook) it->hook = std::move(hook);
            else hooks->erase(it);
        } else if (hook) {
            hooks->push_back(ThemeHookEntry{view, role, std::move(hook)});
        }
    }
    // The replaced hook is released outside the borrow: its captures may reach the tables.
}

bool has_theme_hook(void* view, std::uint8_t role) {
    auto hooks = toolkit_state().theme_hooks.borrow();
    return std::any_of(hooks->begin(), hooks->end(),
                       [&](const ThemeHookEntry& e) { return e.view == view && e.role == role; });
}

namespace {
// The function sits behind a shared pointer to const, so copying the hook table copies pointers
// and not the captured styles, texts or runs.
ThemeHook make_hook(std::function<void(void*, const ThemePalette&)> fn) {
    return std::make_shared<const std::function<void(void*, const ThemePalette&)>>(std::move(fn));
}
}  // namespace

void apply_theme_palette() {
    // The table is copied and the borrow ends with this statement, so a hook may add or remove
    // hooks while the loop runs. The copy also keeps each function alive; a hook removed during
    // the pass still runs once from it.
    std::vector<ThemeHookEntry> snapshot = *toolkit_state().theme_hooks.borrow();
    if (snapshot.empty()) return;
    // Both palettes are built once up front, because views in one window tree can differ in mode
    // and each entry picks its own below.
    ThemePalette light = theme_palette(false);
    ThemePalette dark = theme_palette(true);
    for (const auto& entry : snapshot) {
        bool is_dark = vyr_xaml_element_is_dark(entry.view) != 0;
        (*entry.hook)(entry.view, is_dark ? dark : light);
    }
}

// ---- containers ----

namespace {

bool uses_theme(const std::optional<ThemeColor>& c) { return c && c->uses_theme(); }

// The returned pointer points into bg and lives no longer than it. A solid colour yields nullptr,
// so callers must rule that case out before dereferencing, as both uses below do.
const std::vector<vyr::spec::GradientStop>* gradient_stops(const ContainerBackground& bg) {
    if (auto* l = std::get_if<LinearGradient>(&bg)) return &l->stops;
    if (auto* r = std::get_if<RadialGradient>(&bg)) return &r->stops;
    if (auto* c = std::get_if<ConicGradient>(&bg)) return &c->stops;
    return nullptr;
}

bool background_uses_theme(const std::optional<ContainerBackground>& bg) {
    if (!bg) return false;
    if (auto* c = std::get_if<ThemeColor>(&*bg)) return c->uses_theme();
    // The solid case has already returned, so the stops pointer is valid here. One themed stop is
    // enough to make the whole gradient depend on the theme.
    for (const auto& stop : *gradient_stops(*bg))
        if (stop.color.uses_theme()) return true;
    return false;
}

// Decides whether a container needs a theme hook at all. Any new themed field in the style has to
// be added here, or it would keep its old colour after a theme change.
bool style_uses_theme(const ContainerStyle& s) {
    return background_uses_theme(s.background) || uses_theme(s.border_color) || uses_theme(s.shadow_color);
}

// Pushes a style to the native view with colours resolved from the palette. With initial set, the
// calls that clear an absent background, border or shadow are skipped, as a new view has none to
// clear; later calls must clear explicitly, or the previous look would stay.
void apply_container_style(void* view, const ContainerStyle& style, const ThemePalette& palette, bool initial) {
    // Without an installed surface only a solid background is applied; gradients, border and
    // shadow depend on the surface. create_container_style and set_container_background install
    // one when the style calls for it.
    if (!style.surface_installed) {
        if (style.background)
            if (auto* c = std::get_if<ThemeColor>(&*style.background))
                vyr_xaml_container_set_background(view, packed_color(*c, palette));
        return;
    }
    if (!style.background) {
        if (!initial) vyr_xaml_container_set_background(view, 0);
    } else if (auto* c = std::get_if<ThemeColor>(&*style.background)) {
        vyr_xaml_container_set_background(view, packed_color(*c, palette));
    } else {
        const auto& stops = *gradient_stops(*style.background);
        std::vector<double> offsets;
        std::vector<std::uint32_t> colors;
        for (const auto& stop : stops) {
            // NaN needs its own test because std::clamp would hand it back unchanged. So -0.2
            // becomes 0, 1.5 becomes 1 and NaN becomes 0.
            offsets.push_back(std::isnan(stop.offset) ? 0.0 : std::clamp(stop.offset, 0.0, 1.0));
            colors.push_back(packed_color(stop.color, palette));
        }
        // offsets and colors run in parallel with one entry per stop, and this count covers both.
        // It is capped because the native call takes a signed 32-bit number.
        auto count = static_cast<std::int32_t>(std::min<std::size_t>(stops.size(), 0x7FFFFFFF));
        if (auto* l = std::get_if<LinearGradient>(&*style.background)) {
            vyr_xaml_container_set_linear_gradient(view, l->points.data(), offsets.data(), colors.data(), count);
        } else if (auto* r = std::get_if<RadialGradient>(&*style.background)) {
            vyr_xaml_container_set_radial_gradient(view, r->a, r->b, r->c, offsets.data(), colors.data(), count);
        } else if (auto* g = std::get_if<ConicGradient>(&*style.background)) {
            vyr_xaml_container_set_conic_gradient(view, g->a, g->b, g->c, offsets.data(), colors.data(), count);
        }
    }
    if (style.border_color) {
        vyr_xaml_container_set_border(view, packed_color(*style.border_color, palette), style.border_width);
    } else if (!initial) {
        vyr_xaml_container_set_border(view, 0, 0.0);
    }
    Rgba shadow = style.shadow_color ? vyr::spec::theme_resolve_color(*style.shadow_color, palette) : Rgba{0, 0, 0, 0};
    // A shadow colour that resolves to zero alpha counts as no shadow, which can depend on the
    // palette when the colour is themed.
    if (style.shadow_color && shadow.a > 0) {
        vyr_xaml_container_set_shadow(view, vyr::spec::color_pack_argb(shadow), style.shadow_blur,
                                      style.shadow_offset[0], style.shadow_offset[1]);
    } else if (!initial) {
        vyr_xaml_container_set_shadow(view, 0, 0, 0, 0);
    }
}

// Paints the container now and brings its role 0 hook in line with the style. Any path that
// changes a style must refresh this hook too, since the hook holds its own copy and would
// otherwise paint the old style at the next theme change.
void restyle_container(void* view, const ContainerStyle& style, bool initial) {
    apply_container_style(view, style, vyr::spec::theme_current(), initial);
    if (style_uses_theme(style)) {
        set_theme_hook(view, 0, make_hook([style, initial](void* v, const ThemePalette& p) {
                           apply_container_style(v, style, p, initial);
                       }));
    } else {
        set_theme_hook(view, 0, nullptr);
    }
}

// Returns a copy, so the borrow is over before the caller makes native calls or stores a new
// value. A view with no entry gets a default style.
ContainerStyle stored_style(void* view) {
    auto styles = toolkit_state().container_styles.borrow();
    if (auto it = styles->find(view); it != styles->end()) return it->second;
    return ContainerStyle{};
}

void store_style(void* view, const ContainerStyle& style) {
    (*toolkit_state().container_styles.borrow())[view] = style;
}

void install_surface(void* view, const ContainerStyle& s) {
    vyr_xaml_container_set_surface(view, s.corner_radius, s.corner_mask, s.clip);
}

}  // namespace

void create_container_style(void* view, const ContainerStyle& given) {
    ContainerStyle style = given;
    // The flag given by the caller is ignored; it records whether this code has installed a
    // surface on this view, and only the plain case below can set it here.
    style.surface_installed = false;
    switch (style.surface_kind) {
        case ContainerStyle::kCard: vyr_xaml_container_set_card(view, style.corner_radius); break;
        case ContainerStyle::kPageBackground:
            vyr_xaml_default_background(view);
            if (style.corner_radius > 0) vyr_xaml_container_set_corner(view, style.corner_radius);
            break;
        case ContainerStyle::kPlain: {
            // A plain container gets the surface only if something needs it: a border, a gradient,
            // a shadow or corners rounded on some sides only. A radius of 8 on all corners takes
            // the simple corner call, while the same radius with a partial mask takes the surface.
            bool gradient = style.background && !std::holds_alternative<ThemeColor>(*style.background);
            bool needs = style.border_color || gradient || style.shadow_color ||
                         (style.corner_radius > 0 && style.corner_mask != VYR_CORNERS_ALL);
            if (needs) {
                install_surface(view, style);
                style.surface_installed = true;
            } else if (style.corner_radius > 0) {
                vyr_xaml_container_set_corner(view, style.corner_radius);
            }
            break;
        }
        default:
            if (style.corner_radius > 0) vyr_xaml_container_set_corner(view, style.corner_radius);
            break;
    }
    // Stored with the flag settled, so that a later background change knows whether a surface is
    // already there.
    store_style(view, style);
    restyle_container(view, style, true);
}

void update_container_style(void* view, const ContainerStyle& given) {
    ContainerStyle stored = stored_style(view);
    // Cards, page backgrounds and other kinds keep the look they were created with; only plain
    // containers can be restyled here.
    if (stored.surface_kind != ContainerStyle::kPlain) return;
    ContainerStyle style = given;
    style.surface_kind = ContainerStyle::kPlain;
    // An update may bring in a border, gradient or shadow the view did not start with, so the
    // surface is installed in every case, before the restyle that relies on it. The repeated call
    // also carries the new radius, mask and clip.
    style.surface_installed = true;
    install_surface(view, style);
    store_style(view, style);
    restyle_container(view, style, false);
}

void set_container_background(void* view, const std::optional<ContainerBackground>& background,
                              const std::optional<vyr::core::AnimationSpec>& animation) {
    // Starts from the stored style so that border, shadow and corners survive; only the background
    // is replaced.
    ContainerStyle style = stored_style(view);
    style.background = background;
    // Solid colours and removal go through the animated call, while gradients are set at once in
    // the other branch. Removal passes 0 and no animation.
    if (!background || std::holds_alternative<ThemeColor>(*background)) {
        auto anim = background ? anim_spec_to_c(animation) : nullptr;
        std::uint32_t argb = background ? packed_color(std::get<ThemeColor>(*background)) : 0u;
        vyr_xaml_container_animate_background(view, argb, anim ? anim->get() : nullptr);
        if (style_uses_theme(style)) {
            // The hook is registered directly and restyle_container is not used, because that
            // would also set the background immediately alongside the animated change just
            // started.
            set_theme_hook(view, 0, make_hook([style](void* v, const ThemePalette& p) {
                               apply_container_style(v, style, p, false);
                           }));
        } else {
            set_theme_hook(view, 0, nullptr);
        }
    } else {
        // apply_container_style ignores gradients on a view without a surface, so the first
        // gradient has to install one before the restyle.
        if (!style.surface_installed) {
            install_surface(view, style);
            style.surface_installed = true;
        }
        restyle_container(view, style, false);
    }
    // Stored last, so the entry includes a surface flag that may have been set just above.
    store_style(view, style);
}

// ---- label fonts ----

LabelFont text_style_font(std::uint8_t kind, double own_size) {
    // Both tables are indexed by kind and must stay in step. Kind 0 gives size 28 at weight 600,
    // kind 2 gives 18 at 400. Kinds from kTextStyleOwnSize on take the caller's size at weight
    // 400.
    static constexpr double sizes[kTextStyleOwnSize] = {28, 20, 18, 16, 14, 12, 14, 13, 12, 12, 11};
    static constexpr std::int32_t weights[kTextStyleOwnSize] = {600, 600, 400, 600, 600, 400, 400, 400, 400, 400, 400};
    if (kind < kTextStyleOwnSize) return LabelFont{sizes[kind], weights[kind], 0, 0};
    return LabelFont{own_size, 400, 0, 0};
}

LabelFont label_font_for_style(const LabelTextStyle& style) {
    // CSS weights: thin is 100, ultra light 200.
    static constexpr std::int32_t css[kWeightBlack + 1] = {200, 100, 300, 400, 500, 600, 700, 800, 900};
    LabelFont font = text_style_font(style.kind, style.size);
    // Replaces the weight of the text style only when one is given and within the table; a code
    // past kWeightBlack leaves the style's weight as it is.
    if (style.weight && *style.weight <= kWeightBlack) font.weight = css[*style.weight];
    font.size *= style.scale;
    // Written as a negated comparison so that NaN is caught as well. A size of 12 scaled by 0.05
    // would be 0.6 and is raised to 1; 14 scaled by 1.5 stays 21.
    if (!(font.size >= 1.0)) font.size = 1.0;
    font.italic = style.italic;
    font.tabular = style.tabular;
    return font;
}

// ---- label colour and runs ----

void set_label_color(void* label, const std::optional<ThemeColor>& color) {
    vyr_xaml_label_set_color(label, packed_optional_color(color));
    // Only a colour that refers to the theme needs repainting later. For a fixed or absent colour
    // any earlier hook is removed, or the next theme change would bring the old colour back.
    if (color && color->uses_theme()) {
        ThemeColor c = *color;
        set_theme_hook(label, 1, make_hook([c](void* v, const ThemePalette& p) {
                           vyr_xaml_label_set_color(v, packed_color(c, p));
                       }));
    } else {
        set_theme_hook(label, 1, nullptr);
    }
}

namespace {

// A byte offset is a character boundary when rounding it down leaves it where it is. Slicing
// elsewhere would cut a multi-byte character in two.
bool on_boundary(const std::string& text, std::size_t at) { return vyr::process::utf8_floor(text, at) == at; }

void add_label_run(void* label, const std::string& piece, const LabelRun* run, const ThemePalette& palette) {
    CText text = to_c_string(piece);
    // A null run marks text between styled runs: no flags, no colours and a scale of 1000, which
    // stands for 1.0.
    if (run == nullptr) {
        vyr_xaml_label_runs_add(label, text.c_str(), 0, 0, 0, 1000, "");
        return;
    }
    // The bits are independent and add up: an italic, semibold run with a colour gives 1 + 2 + 16
    // = 19. Weights below semibold set no bit. Bits 16 and 32 tell whether fg and bg were given at
    // all, which a packed value of 0 could not show.
    std::int32_t flags = 0;
    if (run->weight && *run->weight >= kWeightSemibold) flags |= 1;
    if (run->italic) flags |= 2;
    if (run->monospace) flags |= 4;
    if (run->strikethrough) flags |= 8;
    if (run->color) flags |= 16;
    if (run->background) flags |= 32;
    if (run->underline) flags |= 64;
    if (run->typography_a) flags |= 128;
    if (run->typography_b) flags |= 256;
    std::uint32_t fg = run->color ? packed_color(*run->color, palette) : 0u;
    std::uint32_t bg = run->background ? packed_color(*run->background, palette) : 0u;
    CText link = to_c_string(run->link.value_or(""));
    // The scale travels as whole thousandths, so 1.25 is sent as 1250.
    vyr_xaml_label_runs_add(label, text.c_str(), flags, fg, bg, rounded_i32(run->size_scale * 1000.0), link.c_str());
}

void apply_label_runs(void* label, std::optional<std::uint64_t> token, const std::string& text,
                      const std::vector<LabelRun>& runs, const ThemePalette& palette) {
    {
        // Kept in step with every change of runs, because label_full_text reads this set to tell
        // plain labels from rich ones. The borrow ends before the native calls.
        auto rich = toolkit_state().rich_text_labels.borrow();
        if (runs.empty()) rich->erase(label);
        else rich->insert(label);
    }
    if (runs.empty()) {
        CText c = to_c_string(text);
        vyr_xaml_label_set_text(label, c.c_str());
        return;
    }
    vyr_xaml_label_runs_clear(label, token.value_or(0));
    std::size_t cursor = 0;
    for (const auto& run : runs) {
        // Runs are byte ranges expected in ascending order without overlap. One that breaks this,
        // ends past the text or splits a character is skipped without moving the cursor, so its
        // text still appears, unstyled. In "hello world" with runs 0..5 and 3..8, the second is
        // dropped and " world" follows as plain text.
        if (run.start < cursor || run.start > run.end || run.end > text.size() || !on_boundary(text, run.start) ||
            !on_boundary(text, run.end))
            continue;
        // Fills the gap before the run. With the cursor at 0 and a run at 6..11 of "hello world",
        // "hello " is added first without style.
        if (run.start > cursor) add_label_run(label, text.substr(cursor, run.start - cursor), nullptr, palette);
        add_label_run(label, text.substr(run.start, run.end - run.start), &run, palette);
        cursor = run.end;
    }
    if (cursor < text.size()) add_label_run(label, text.substr(cursor), nullptr, palette);
}

}  // namespace

void set_label_runs(void* label, std::optional<std::uint64_t> token, const std::string& text,
                    const std::vector<LabelRun>& runs) {
    bool themed = std::any_of(runs.begin(), runs.end(),
                              [](const LabelRun& r) { return uses_theme(r.color) || uses_theme(r.background); });
    if (themed) {
        // The hook keeps copies of the text and runs, as a theme change rebuilds the label's whole
        // run list and not just its colours.
        set_theme_hook(label, 2, make_hook([token, text, runs](void* v, const ThemePalette& p) {
                           apply_label_runs(v, token, text, runs, p);
                       }));
    } else {
        set_theme_hook(label, 2, nullptr);
    }
    apply_label_runs(label, token, text, runs, vyr::spec::theme_current());
}

// ---- ellipsizing ----

std::pair<std::string, bool> label_full_text(void* label) {
    {
        // An ellipsized label may be showing a shortened text, so the stored full text has to be
        // used instead of what the native label returns. Such labels are reported as plain because
        // set_label_lines makes entries for plain labels only.
        auto entries = toolkit_state().label_ellipsis.borrow();
        if (auto it = entries->find(label); it != entries->end()) return {it->second.full, true};
    }
    char* raw = vyr_xaml_label_text(label);
    std::string text = native_text(raw);
    // The native call hands over a C string that this side must free, after its content has been
    // read into text.
    std::free(raw);
    bool plain = !toolkit_state().rich_text_labels.borrow()->contains(label);
    return {std::move(text), plain};
}

namespace {

std::u32string scalars(const std::string& text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = vyr::process::utf8_char_at(text, i);
        // An undecodable byte becomes U+FFFD and advances by one, so the loop always moves on.
        // Working in code points means a later cut cannot land inside a character.
        out.push_back(c ? c->code_point : U'\uFFFD');
        i += c ? c->length : 1;
    }
    return out;
}

// Builds the shortened text that keeps k characters around an ellipsis. For "abcdef" and k = 3,
// End gives "abc…", Start gives "…def" and other modes give "ab…f". k must not exceed the length,
// or n - k would wrap around.
std::string candidate(const std::u32string& chars, std::size_t k, std::uint8_t mode) {
    std::string out;
    auto put = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) vyr::process::utf8_append(out, chars[i]);
    };
    const std::size_t n = chars.size();
    using vyr::spec::EllipsisMode;
    if (mode == static_cast<std::uint8_t>(EllipsisMode::End)) {
        put(0, k);
        out += "\u2026";
    } else if (mode == static_cast<std::uint8_t>(EllipsisMode::Start)) {
        out += "\u2026";
        put(n - k, n);
    } else {
        // For an odd k the extra character goes to the head.
        std::size_t tail = k / 2;
        put(0, k - tail);
        out += "\u2026";
        put(n - tail, n);
    }
    return out;
}

double measured(void* label, const std::string& text) {
    CText c = to_c_string(text);
    return vyr_xaml_measure_ellipsis(label, c.c_str());
}

}  // namespace

std::string ellipsize_text(const std::string& text, std::uint8_t mode, double width, void* label) {
    return ellipsize_text(text, mode, width, [label](const std::string& t) { return measured(label, t); });
}

std::string ellipsize_text(const std::string& text, std::uint8_t mode, double width,
                           const std::function<double(const std::string&)>& measure) {
    // This local name hides the helper of the same name and ignores its label argument, so the
    // widths below come from the caller's function.
    auto measured = [&](void*, const std::string& t) { return measure(t); };
    void* label = nullptr;
    // With a NaN width each fit test is false, so the search below ends at k = 0 and returns the
    // bare ellipsis.
    if (width >= measured(label, text)) return text;
    std::u32string chars = scalars(text);
    // Guards the subtraction below, which would wrap around for an empty text.
    if (chars.empty()) return text;
    // The full text is known not to fit, so at least one character is dropped and the longest
    // candidate keeps size - 1.
    std::size_t lo = 0, hi = chars.size() - 1;
    while (lo < hi) {
        // Searches for the largest k that fits, taking width to grow with k. Rounding up is needed
        // for progress: with lo = 3 and hi = 4, rounding down would pick 3 again forever. With 10
        // characters and 6 fitting, mid goes 5, 7, 6 and lo ends at 6.
        std::size_t mid = (lo + hi + 1) / 2;
        if (width >= measured(label, candidate(chars, mid, mode))) lo = mid;
        else hi = mid - 1;
    }
    // k = 0 is never measured, so a label too narrow for even the ellipsis still gets it.
    return candidate(chars, lo, mode);
}

void reellipsize_label(void* label, double width) {
    LabelEllipsis entry;
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        auto it = entries->find(label);
        if (it == entries->end()) return;
        // The width is remembered so that later changes of text or line settings can cut again
        // without a new layout pass. The entry is then copied, and the borrow ends before
        // measuring and the native update.
        it->second.width = width;
        entry = it->second;
    }
    std::string shown = ellipsize_text(entry.full, entry.mode, width, label);
    CText c_shown = to_c_string(shown), c_full = to_c_string(entry.full);
    vyr_xaml_label_set_text_ellipsized(label, c_shown.c_str(), c_full.c_str());
}

void set_label_lines(void* label, bool wrap, const LabelLines& lines, const std::string& full, bool plain) {
    auto max_lines = static_cast<std::int32_t>(std::min<std::uint32_t>(lines.max_lines, 0x7FFFFFFF));
    vyr_xaml_label_set_lines(label, wrap ? 1 : 0, max_lines, lines.letter_spacing, lines.line_spacing);
    // Ellipsizing here applies to plain text on a single line, meaning no wrapping or a limit of
    // one line, with a non-zero mode.
    bool wants = plain && (!wrap || lines.max_lines == 1) && lines.ellipsis != 0;
    if (wants) {
        double width = 0;
        {
            auto entries = toolkit_state().label_ellipsis.borrow();
            auto& entry = (*entries)[label];
            entry.full = full;
            entry.mode = lines.ellipsis;
            // A width from an earlier pass survives the update and allows cutting right away.
            // Without a positive width the text is left until reellipsize_label is called with
            // one.
            width = entry.width;
        }
        if (width > 0) reellipsize_label(label, width);
        return;
    }
    bool existed = false;
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        existed = entries->erase(label) > 0;
    }
    // The label may still show a shortened text, so the full one is put back. Labels that had no
    // entry are left alone, which keeps rich text from being overwritten.
    if (existed) {
        CText c = to_c_string(full);
        vyr_xaml_label_set_text_ellipsized(label, c.c_str(), c.c_str());
    }
}

void refresh_label_text(void* label, const std::string& text) {
    // The new text has to reach two places: the selectable text stored under the label's key and
    // the full text of the ellipsis entry. Only existing entries are changed, and the key is
    // copied so the two tables are borrowed one after the other.
    std::optional<NativeViewKey> token;
    {
        auto keys = toolkit_state().label_keys.borrow();
        if (auto it = keys->find(label); it != keys->end()) token = it->second;
    }
    if (token) {
        auto texts = toolkit_state().selectable_label_texts.borrow();
        if (auto it = texts->find(*token); it != texts->end()) it->second = text;
    }
    double width = 0;
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        auto it = entries->find(label);
        if (it == entries->end()) return;
        it->second.full = text;
        width = it->second.width;
    }
    if (width > 0) reellipsize_label(label, width);
}

void* placeholder_label(std::string_view kind) {
    // The kind is shown between angle brackets, so "map" reads ⟨map⟩. It is copied into a string
    // first, as a string_view need not end in a zero byte.
    CText text = to_c_string("\u27E8" + std::string(kind) + "\u27E9");
    return vyr_xaml_label_new(text.c_str(), 1);
}

// ---- buttons and images ----

namespace {

void apply_button_style(void* button, std::uint32_t kind, const std::optional<ThemeColor>& tint,
                        const ThemePalette& palette) {
    Rgba resolved = tint ? vyr::spec::theme_resolve_color(*tint, palette) : Rgba{0, 0, 0, 0};
    Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // Picks whichever of black and white contrasts more with the resolved tint, with ties going to
    // black; a white tint gets black text. As it depends on the palette, it is worked out again on
    // each theme change.
    bool use_black =
        vyr::geometry::color_contrast_ratio(resolved, black) >= vyr::geometry::color_contrast_ratio(resolved, white);
    std::uint32_t text = use_black ? 0xFF000000u : 0xFFFFFFFFu;
    vyr_xaml_button_set_style(button, kind, vyr::spec::color_pack_argb(resolved), text);
}

}  // namespace

void set_button_style(void* button, const ButtonStyle& style) {
    std::uint32_t kind = VYR_BUTTON_STANDARD;
    std::optional<ThemeColor> tint;
    if (auto* code = std::get_if<std::uint8_t>(&style)) {
        switch (*code) {
            case kButtonCodeBordered: kind = VYR_BUTTON_BORDERED; break;
            case kButtonCodeAccent: kind = VYR_BUTTON_ACCENT; break;
            case kButtonCodeSubtle: kind = VYR_BUTTON_SUBTLE; break;
            default: break;
        }
    } else {
        // A style that is not a code holds a colour, which makes the button tinted. Unknown codes
        // keep the standard kind set above.
        kind = VYR_BUTTON_TINTED;
        tint = std::get<ThemeColor>(style);
    }
    apply_button_style(button, kind, tint, vyr::spec::theme_current());
    if (tint && tint->uses_theme()) {
        set_theme_hook(button, 3, make_hook([kind, tint](void* v, const ThemePalette& p) {
                           apply_button_style(v, kind, tint, p);
                       }));
    } else {
        // Dropping the hook matters when a tinted button becomes an untinted one; the old hook
        // would otherwise restore the tint at the next theme change.
        set_theme_hook(button, 3, nullptr);
    }
}

void track_image_tint(void* image, const std::optional<ThemeColor>& tint) {
    // Only registers the repaint for later theme changes; the image is not coloured here, so the
    // caller has to set the first colour itself.
    if (tint && tint->uses_theme()) {
        ThemeColor c = *tint;
        set_theme_hook(image, 4, make_hook([c](void* v, const ThemePalette& p) {
                           vyr_xaml_image_set_color(v, packed_color(c, p));
                       }));
    } else {
        set_theme_hook(image, 4, nullptr);
    }
}

// ---- fonts ----

std::optional<std::string> font_source_uri(const std::string& path, const std::string& family) {
    // Only paths that begin with a slash are accepted; an empty or relative one gives no URI.
    if (path.empty() || path.front() != '/') return std::nullopt;
    // The file is read where it lies: the native layer loads it from this URL.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        // Bytes outside this set are percent-encoded one at a time: a space becomes %20 and the
        // two UTF-8 bytes of é become %C3%A9. Slashes stay, as they separate the path. c is
        // unsigned so that c >> 4 stays within 0 to 15 for high bytes.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url + "#" + family;
}

}  // namespace vyr::winui
