#pragma once
// Plain records shared by the tree, its operations and the backend: geometry,
// text style, node content, the creation properties and patches the tree
// mirrors into a node, accessibility records and animation specs.

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/reactive/keys.hpp"

namespace vyr::core {

// The reactive owner a node was created under.
using OwnerRef = vyr::reactive::OwnerKey;

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An absent dimension is unconstrained.
struct LayoutProposal {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const LayoutProposal&, const LayoutProposal&) = default;
};

// Left to right 0, right to left 1.
enum class LayoutDirection : std::uint8_t { Ltr = 0, Rtl = 1 };

struct Transform {
    double translate_x = 0, translate_y = 0, scale_x = 1, scale_y = 1, rotation = 0;
    friend bool operator==(const Transform&, const Transform&) = default;
};

// Delay and duration in milliseconds, repeat count (0xFFFFFFFF forever),
// reverse flag and the progress curve sampled at equal time steps.
struct AnimationSpec {
    std::uint32_t delay_ms = 0;
    std::uint32_t duration_ms = 0;
    std::uint32_t repeat = 1;
    bool reverse = false;
    std::vector<double> curve;
    friend bool operator==(const AnimationSpec&, const AnimationSpec&) = default;
};

// The text-style record given at creation and changed by tree_set_text_style.
struct TextStyle {
    std::uint64_t word = 0;
    std::uint16_t value = 0;
    std::uint8_t byte_a = 0xFF;  // 0xFF: unchanged
    std::uint8_t byte_b = 0xFF;
    std::uint8_t flags = 0;
    std::uint8_t copied_flag = 0;  // the flag tree_copy_style_flag copies
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A kind-specific style record; the backend gives it meaning.
struct StyleBlock {
    std::any value;
};

struct AccessibilityRecord {
    std::optional<std::string> label;
    std::optional<std::string> hint;
    std::optional<std::string> value;
    std::optional<std::string> name;
    std::optional<std::uint8_t> role;
    std::uint8_t heading_level = 0;
    std::uint8_t traits = 0;
    std::optional<bool> hidden;
    std::optional<bool> selected;
    friend bool operator==(const AccessibilityRecord&, const AccessibilityRecord&) = default;
};

// What the backend reads back from a view's automation peer.
struct NativeAccessibilityInfo {
    bool present = false;            // the native layer read the view's texts
    std::uint8_t role = 0;           // 0 to 12
    std::uint8_t heading_level = 0;  // 1 to 9 for role 5
    std::optional<std::string> name, status, automation_id;
    std::optional<std::string> text;  // what the view shows
    std::optional<bool> toggled, enabled, shown;
    bool has_number = false, has_bounds = false;
    double number = 0;
    Rect bounds;  // in the window root's coordinates
    friend bool operator==(const NativeAccessibilityInfo&, const NativeAccessibilityInfo&) = default;
};

struct NativeHitInfo {
    std::optional<double> scale;
    std::optional<Rect> rect;
    std::optional<std::pair<double, double>> offset;
    std::optional<Rect> second_rect;
};

struct NativeProbe {
    std::optional<double> scale;
    std::optional<Rect> rect;
    std::optional<std::pair<double, double>> offset;
    std::optional<Rect> second_rect;
};

struct AccessibilitySnapshot {
    std::string element_id;
    std::string kind;
    AccessibilityRecord record;
    NativeAccessibilityInfo info;
};

// The node's content record, kept in step with properties and patches.
struct NodeContent {
    std::optional<StyleBlock> style;
    std::string text;
    std::vector<std::string> options;
    std::optional<std::string> tooltip;
    std::uint64_t value = 0;  // f64 bits for values, the index for selections
    std::int64_t selected_index = 0;
    std::uint8_t checked = 0;
    std::uint8_t enabled = 1;
    std::uint8_t focused = 0;
};

struct NodeDescription {
    std::optional<StyleBlock> style;
    std::string text;
    std::vector<std::string> options;
    std::optional<std::string> tooltip;
    std::uint64_t value = 0;
    std::int64_t selected_index = 0;
    std::uint8_t checked = 0;
    std::uint8_t enabled = 0;
    std::uint8_t focused = 0;
    // A password field; its text is left empty.
    bool secure = false;
};

double content_value_f64(std::uint64_t bits) noexcept;
std::uint64_t content_value_bits(double value) noexcept;

// Creation properties the tree reads (any other type leaves the content empty).
namespace props {
// clang-format off
struct StyledText { std::optional<StyleBlock> style; std::string text; };            // labels
struct OptionalIndex { std::optional<std::int64_t> index; };                          // selections
struct TextFlags { std::string text; bool enabled = true; bool checked = false; };    // buttons
struct Flags { bool checked = false; bool enabled = true; };                          // toggles
struct Value { double value = 0; bool enabled = true; };                              // sliders
struct TextFlag { std::string text; bool enabled = true; };                           // text fields
struct OptionalValue { std::optional<double> value; };                                // progress
struct Options { std::vector<std::string> options; std::int64_t selected = -1; bool enabled = true; };  // pickers
struct TrailingText { std::uint64_t a = 0; std::uint64_t b = 0; std::string text; };  // text areas
// clang-format on
}  // namespace props

// Patches, one variant type per kind; the tree mirrors them into the content.
namespace patch {
// clang-format off
struct Text { std::string text; };
struct AttributedText { std::string text; };
struct Enabled { bool enabled = true; };
struct Checked { bool checked = false; };
struct On { bool on = false; };
struct NumberValue { double value = 0; };
struct SelectedIndex { std::int64_t index = -1; };
struct OptionList { std::vector<std::string> options; };
// clang-format on
struct NoValue {};
struct Other {};
struct Style {
    StyleBlock style;
};

using StyledText = std::variant<Text, AttributedText, Style>;
using Button = std::variant<Text, AttributedText, Enabled, Checked>;
using Toggle = std::variant<On, Enabled>;
using Slider = std::variant<NumberValue, Enabled>;
using Picker = std::variant<SelectedIndex, OptionList, Enabled>;
struct TextArea {
    std::string text;
};
using OptionalValue = std::variant<NumberValue, NoValue, Other>;
using TextField = std::variant<Text, Enabled>;
// The selection variant that carries an optional index.
struct Selection {
    std::optional<std::int64_t> index;
};
}  // namespace patch

// A property patch that sets only the enabled state, for the five kinds with a
// native enabled state; none for every other kind.
std::optional<std::any> kind_value_patch(std::string_view kind, bool enabled);
// Whether the patch is one of those five kinds and turns the control on.
bool patch_enables_control(const std::any& patch);

// An event handler: a shared callback that takes the event by reference.
using EventHandler = std::shared_ptr<const std::function<void(const NativeEvent&)>>;
EventHandler make_event_handler(std::function<void(const NativeEvent&)> fn);

// Gesture kinds, one byte each: the byte the tree stores and the backend receives.
enum class GestureKind : std::uint8_t {
    // clang-format off
    Tap = 0, LongPress = 1, DoubleTap = 2, Press = 3, Touches = 4,
    Drag = 5, Hover = 6, Pinch = 7, Rotate = 8, Pan = 9,
    // clang-format on
};
// The drag axis of a view (its pointer mode), one byte: the byte the tree stores
// and the backend receives.
enum class DragAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Free = 2 };
// The gesture whose holder receives the event, if the event belongs to one.
std::optional<GestureKind> gesture_kind_of(const NativeEvent& event) noexcept;

// What scroll_reveal scrolls to.
struct ScrollTarget {
    struct Top {};
    struct Bottom {};
    struct Leading {};
    struct Trailing {};
    // clang-format off
    struct Offset { double x = 0, y = 0; };
    struct Element { std::string id; };
    // clang-format on
    std::variant<Top, Bottom, Leading, Trailing, Offset, Element> value;
};

struct ScrollMetrics {
    double viewport_width = 0, viewport_height = 0, content_width = 0, content_height = 0;
    friend bool operator==(const ScrollMetrics&, const ScrollMetrics&) = default;
};

// The layout context's platform metrics: five values its behaviours receive as
// they stand.
struct LayoutMetrics {
    double values[5] = {6, 16, 6, 16, 44};
};

// The platform's default metrics the tree answers, in device-independent pixels
// and the platform's order; nothing in the framework reads them. Entries from
// kListRow on are a list item row's insets (top, leading, bottom, trailing) and
// its minimum height: those list cells are laid out with.
struct PlatformMetrics {
    static constexpr std::size_t kCount = 24, kListRow = 13;
    std::array<double, kCount> values{};
    friend bool operator==(const PlatformMetrics&, const PlatformMetrics&) = default;
};

// The optional boxed native handle returned by tree_native_view.
using NativeView = std::uint64_t;  // opaque backend handle; 0 is never a view

// The inert handle of a frame request that was never registered. A backend
// that can take its native request back hands the withdrawal with it.
struct FrameRequestHandle {
    std::uint64_t value = 0;
    std::move_only_function<void()> withdraw;
    bool registered() const noexcept { return value != 0; }
};
using FrameCallback = std::move_only_function<void(double)>;

}  // namespace vyr::core
