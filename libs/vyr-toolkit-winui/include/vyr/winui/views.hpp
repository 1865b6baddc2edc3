#pragma once
// The built-in view kinds as the backend draws them: their creation props and
// patches, and the styling, geometry and measurement helpers the factory,
// updater and view operations share.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/geometry/color.hpp"
#include "vyr/spec/theme.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

using vyr::spec::ThemeColor;
using vyr::spec::ThemePalette;

// ---- container styling ----

struct LinearGradient {
    std::array<double, 4> points{0, 0, 1, 1};  // start x, start y, end x, end y
    std::vector<vyr::spec::GradientStop> stops;
};
struct RadialGradient {
    double a = 0.5, b = 0.5, c = 0.5;
    std::vector<vyr::spec::GradientStop> stops;
};
struct ConicGradient {
    double a = 0.5, b = 0.5, c = 0;
    std::vector<vyr::spec::GradientStop> stops;
};
using ContainerBackground = std::variant<ThemeColor, LinearGradient, RadialGradient, ConicGradient>;

struct ContainerStyle {
    enum Surface : std::uint8_t { kCard = 0, kPageBackground = 1, kPlain = 255 };
    std::optional<ThemeColor> shadow_color;
    std::array<double, 2> shadow_offset{0, 0};
    double shadow_blur = 0;
    std::optional<ThemeColor> border_color;
    double border_width = 0;
    double corner_radius = 0;
    std::optional<ContainerBackground> background;
    std::uint8_t corner_mask = VYR_CORNERS_ALL;  // VyrCorner bits
    std::uint8_t surface_kind = kPlain;
    std::uint8_t clip = 0;
    bool surface_installed = false;
};

// ---- labels ----

// Text style kinds 0 to 10 have a size and a default weight of their own; from
// kTextStyleOwnSize on a style takes its own size, and kTextStyleOwnFamily also its family.
inline constexpr std::uint8_t kTextStyleOwnSize = 11;
inline constexpr std::uint8_t kTextStyleOwnFamily = 12;

// Weight indices, in the view model's order.
enum FontWeightIndex : std::uint8_t {
    kWeightUltraLight = 0,
    kWeightThin = 1,
    kWeightLight = 2,
    kWeightRegular = 3,
    kWeightMedium = 4,
    kWeightSemibold = 5,
    kWeightBold = 6,
    kWeightHeavy = 7,
    kWeightBlack = 8
};

struct LabelTextStyle {
    std::uint8_t kind = 6;  // a text style kind, 0..12
    double scale = 1.0;
    double size = 14.0;
    std::optional<std::string> family;
    std::optional<std::uint8_t> weight;  // a FontWeightIndex
    std::uint8_t italic = 0;
    std::uint8_t tabular = 0;
    std::uint8_t small_caps = 0;
    std::uint8_t old_style = 0;
};

struct LabelRun {
    std::size_t start = 0, end = 0;  // byte offsets
    double size_scale = 1.0;
    bool italic = false;
    bool monospace = false;
    bool typography_a = false;
    bool typography_b = false;
    std::optional<std::uint8_t> weight;  // a FontWeightIndex
    std::optional<std::string> link;
    std::optional<ThemeColor> color;
    std::optional<ThemeColor> background;
    bool underline = false;
    bool strikethrough = false;
};

struct LabelLines {
    std::uint32_t max_lines = 0;
    double letter_spacing = 0;
    double line_spacing = 0;
    std::uint8_t ellipsis = 0;  // 0 end (native), 1 start, 2 and above middle
};

struct LabelProps {
    std::string text;
    bool wrap = true;
    LabelTextStyle style;
    // Leading and trailing follow the layout direction.
    enum Alignment : std::uint8_t { kLeading = 0, kCentre = 1, kTrailing = 2, kJustified = 3 };
    std::uint8_t alignment = kLeading;
    bool selectable = false;
    bool secondary = false;
    std::optional<ThemeColor> color;
    std::vector<LabelRun> runs;
    LabelLines lines;
};

// ---- controls ----

// A style code, or a custom tint. The codes with a native style of their own; any other
// code is the standard button.
inline constexpr std::uint8_t kButtonCodeBordered = 4;  // VYR_BUTTON_BORDERED
inline constexpr std::uint8_t kButtonCodeAccent = 5;    // VYR_BUTTON_ACCENT
inline constexpr std::uint8_t kButtonCodeSubtle = 8;    // VYR_BUTTON_SUBTLE
using ButtonStyle = std::variant<std::uint8_t, ThemeColor>;

// A button's icon: a symbolic icon number or a named icon.
using ButtonIcon = vyr::core::MenuIcon;
struct ButtonProps {
    std::string title;
    bool plain = false;
    ButtonStyle style = std::uint8_t{0};
    std::optional<ButtonIcon> icon;
    bool icon_only = false;
    bool enabled = true;
    bool prominent = false;
};
struct ToggleProps {
    bool on = false;
    bool checkbox = false;
    bool enabled = true;
};
struct SliderProps {
    double value = 0, minimum = 0, maximum = 1;
    std::optional<double> step;
    bool enabled = true;
};
struct TextFieldProps {
    std::string text;
    std::string placeholder;
    bool enabled = true;
    bool submit = false;
    static constexpr std::uint8_t kAlignmentUnset = 3;
    std::uint8_t alignment = kAlignmentUnset;  // else a LabelProps::Alignment
};
struct TextAreaProps {
    std::uint8_t style_kind = 6;  // a text style kind, as LabelTextStyle::kind
    double size = 14;
    std::string placeholder;
    std::string text;
    bool editable = true, selectable = true, spellcheck = false;
    std::uint32_t min_lines = 0, max_lines = 0;
};
struct PickerProps {
    std::vector<std::string> items;
    std::int32_t selected = -1;
    std::int32_t style = 0;
    bool enabled = true;
};
struct DividerProps {
    std::uint8_t orientation = 0;
};
struct ScrollProps {
    bool zoom = false;
    double min_zoom = 1, max_zoom = 1;
    std::uint8_t indicator_mode = VYR_SNAP_NONE;  // a VyrScrollSnap
    double indicator_value = 0;                   // the snap interval
    std::int32_t axes = 0;
    bool hide_bars = false;
    bool report_offsets = false;
    bool report_phases = false;
};

struct ImageSource {
    // clang-format off
    struct Named { std::string name; };
    struct Bytes { std::vector<std::uint8_t> data; };
    struct Record { std::uint64_t id = 0; };
    // clang-format on
    std::variant<Named, Bytes, Record> value;
};
struct ImageProps {
    ImageSource source;
    std::uint8_t rendering = 0;
    bool template_image = false;
    std::optional<ThemeColor> tint;
};
struct ProgressProps {
    std::optional<double> value;  // none: indeterminate
    bool ring_large = false;
    bool ring_active = true;
};
// A navigation view's style: a stack of pages, tabs, or a menu of pages in a pane at the
// top, in a column of icons, or as the window's width allows.
enum NavStyle : std::uint8_t { kNavStack = 0, kNavTabs = 1, kNavTop = 2, kNavCompact = 3, kNavByWidth = 4 };
struct NavProps {
    std::uint8_t style = kNavStack;  // a NavStyle
    std::optional<std::string> title;
    std::uint8_t title_flag = 0;
    std::string tab_text;
};
struct NavMenuItem {
    std::string title;
    std::string automation;
    std::optional<std::string> icon;
    std::optional<ThemeColor> icon_tint;
    std::optional<std::string> trailing_icon;
    std::optional<ThemeColor> trailing_tint;
    std::optional<std::string> section;
};
struct NavMenuProps {
    std::vector<NavMenuItem> items;
    std::optional<std::int32_t> selected;
};
struct CoverProps {
    bool dismiss_a = false, dismiss_b = false;
    bool sheet = false;
};
struct InspectorProps {
    double width = 280;
    bool open = false, pane_left = false;
};
struct InspectorPaneProps {
    std::uint8_t mode = VYR_INSPECTOR_CONTENT;  // a VyrInspectorPart
};
struct ListProps {
    std::optional<double> row_height;  // none: rows are measured
    bool selectable = false, activatable = false, reorderable = false;
    bool multiple = false;
    std::optional<std::string> delete_label;
};
struct TreeProps {
    std::optional<double> row_height;
    std::optional<double> indentation;
    bool selectable = false, multiple = false;
};

// ---- patches of the built-in kinds ----

namespace patches {
// clang-format off
struct Title { std::string text; };
struct Enabled { bool enabled = true; };
struct Flag { bool flag = false; };
struct Value { double value = 0; };
struct Text { std::string text; };

struct TabBarVisible { bool visible = true; };
struct SelectedPage { std::size_t index = 0; };
struct PageOrder { std::vector<std::size_t> order; };
// clang-format on
using Nav = std::variant<TabBarVisible, Title, SelectedPage, PageOrder>;

// clang-format off
struct LabelColor { std::optional<ThemeColor> color; };
struct LabelStyle { LabelTextStyle style; };
struct LabelRuns { std::string text; std::vector<LabelRun> runs; };
// clang-format on
using Label = std::variant<Text, LabelColor, LabelStyle, LabelRuns, LabelLines>;

struct ImageTint {
    std::optional<ThemeColor> tint;
};
using Image = std::variant<ImageSource, ImageTint>;

struct CoverShow {
    std::optional<ThemeColor> background;
};
struct CoverKeep {};
struct CoverHide {};
using Cover = std::variant<CoverShow, CoverKeep, CoverHide>;

// clang-format off
struct ButtonContent { std::string title; std::optional<ButtonIcon> icon; bool icon_only = false; };
struct Prominent { bool prominent = false; };
// clang-format on
using Button = std::variant<Title, ButtonContent, Enabled, Prominent, ButtonStyle>;

struct On {
    bool on = false;
};
using Toggle = std::variant<Enabled, On>;
using Slider = std::variant<Enabled, Value>;
struct Scroll {
    double value = 0;
    bool flag = false;
};

// clang-format off
struct PickerIndex { std::uint32_t index = 0; };
struct PickerItems { std::vector<std::string> items; };
// clang-format on
using Picker = std::variant<PickerIndex, Enabled, PickerItems>;

struct Ring {
    bool active = false;
};
using Progress = std::variant<Value, Ring>;

struct NavMenuSelection {
    std::optional<std::int32_t> index;
};
using NavMenu = std::variant<NavMenuProps, NavMenuSelection>;

struct Background {
    std::optional<ContainerBackground> background;
};
using Container = std::variant<ContainerStyle, Background>;

struct InspectorPane {
    bool open = false;
};

// clang-format off
struct Editable { bool flag = false; };
struct Selectable { bool flag = false; };
struct SpellCheck { bool flag = false; };
// clang-format on
using TextArea = std::variant<Text, Editable, Selectable, SpellCheck>;

// clang-format off
struct FieldText { std::string text; bool skip = false; };
struct Placeholder { std::string text; };
struct Selection { std::uint64_t start = 0, length = 0; };
// clang-format on
struct Other {};
using TextField = std::variant<FieldText, Placeholder, Enabled, Selection, Other>;
}  // namespace patches

// ---- colours and the theme palette ----

// 0xAARRGGBB of a colour resolved against the palette; truncating, 0.5 gives 0x7F.
std::uint32_t packed_color(const ThemeColor& color, const ThemePalette& palette);
std::uint32_t packed_color(const ThemeColor& color);
std::uint32_t packed_optional_color(const std::optional<ThemeColor>& color);

vyr::geometry::Rgba theme_slot_color(std::uint8_t slot, bool dark);
ThemePalette theme_palette(bool dark);
// Re-runs every theme hook with the palette of its view's window.
void apply_theme_palette();

// Roles: 0 container, 1 label colour, 2 label runs, 3 button style, 4 image tint.
using ThemeHook = std::shared_ptr<const std::function<void(void* view, const ThemePalette& palette)>>;
void set_theme_hook(void* view, std::uint8_t role, ThemeHook hook);
bool has_theme_hook(void* view, std::uint8_t role);

void create_container_style(void* view, const ContainerStyle& style);
void update_container_style(void* view, const ContainerStyle& style);
void set_container_background(void* view, const std::optional<ContainerBackground>& background,
                              const std::optional<vyr::core::AnimationSpec>& animation);

// ---- labels ----

struct LabelFont {
    double size = 14;
    std::int32_t weight = 400;
    std::int32_t italic = 0;
    std::int32_t tabular = 0;
};
// A text style kind's base size and default weight: below kTextStyleOwnSize its own, else own_size at regular.
LabelFont text_style_font(std::uint8_t kind, double own_size);
LabelFont label_font_for_style(const LabelTextStyle& style);
void set_label_color(void* label, const std::optional<ThemeColor>& color);
void set_label_runs(void* label, std::optional<std::uint64_t> link_token, const std::string& text,
                    const std::vector<LabelRun>& runs);
void set_label_lines(void* label, bool wrap, const LabelLines& lines, const std::string& full, bool plain);
void refresh_label_text(void* label, const std::string& text);
void reellipsize_label(void* label, double width);
// The shown text for a width, measured with the label's font.
std::string ellipsize_text(const std::string& text, std::uint8_t mode, double width, void* label);
// The same with the width of a text given by measure.
std::string ellipsize_text(const std::string& text, std::uint8_t mode, double width,
                           const std::function<double(const std::string&)>& measure);
std::pair<std::string, bool> label_full_text(void* label);
void* placeholder_label(std::string_view kind);
void set_button_style(void* button, const ButtonStyle& style);
void track_image_tint(void* image, const std::optional<ThemeColor>& tint);

// A "file://" URL of a font file with "#family"; none for an empty path.
std::optional<std::string> font_source_uri(const std::string& path, const std::string& family);

// ---- geometry ----

// Owns the samples a VyrAnim points at.
struct NativeAnim {
    VyrAnim anim{};
    std::vector<double> samples;
    NativeAnim() = default;
    NativeAnim(const NativeAnim&) = delete;
    NativeAnim& operator=(const NativeAnim&) = delete;
    const VyrAnim* get() const { return &anim; }
};
std::unique_ptr<NativeAnim> anim_spec_to_c(const std::optional<vyr::core::AnimationSpec>& spec);

// Rounded halves away from zero, saturated to i32; NaN gives 0.
std::int32_t rounded_i32(double value) noexcept;
// The native gesture kind of a framework gesture kind.
std::int32_t native_gesture_kind(std::uint8_t kind, bool canvas) noexcept;
// The framework's pointer kind of a native VyrPointerKind: touch and pen as they are, any other a mouse.
std::uint8_t pointer_kind_of(std::int32_t native) noexcept;

// Progress values in thousandths: clamped to 0..1, rounded; NaN gives 0.
std::int32_t progress_milli(double value) noexcept;

// Forgets every per-view table of the thread (a new run starts clean).
void views_reset();

}  // namespace vyr::winui
