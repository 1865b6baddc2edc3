#pragma once
// The automation step: 69 kinds, each a plain record with its fields in the
// order the wire's array form uses. A kind's place in StepKind is its op index.
//
// Each record lists its fields once, through fields(s, v), which calls
// v(name, member, ValueKind) in field order; the readers and writers are driven
// by that list, so a field's name, order and kind live in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vyr::script_protocol {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

enum class ScriptDialogMode : std::uint8_t { Native, Scripted };
enum class ShotsPolicy : std::uint8_t { Never, OnFailure, Always };

// How a field is read and written. The kind also fixes presence: plain kinds
// are required, Optional* take null or a missing key as none, and the flags,
// lists, IndexDefaultZero and ShotsChoice take their default when missing
// (null refused).
enum class ValueKind : std::uint8_t {
    Text,
    OptionalText,
    Flag,             // default false
    FlagDefaultTrue,  // default true
    OptionalFlag,
    Number,
    OptionalNumber,
    OptionalU8,
    OptionalU32,
    U64,
    OptionalMemorySize,
    Index,             // word-sized unsigned, named "usize" in messages
    IndexDefaultZero,  // as Index, default 0
    OptionalIndex,
    SignedIndex,
    OptionalSignedIndex,
    Point,
    OptionalPoint,
    TextList,  // default empty
    OptionalTextList,
    PointList,
    OptionalJsonObject,
    JsonValue,
    DialogModeChoice,
    ShotsChoice,  // default on-failure
};

namespace steps {

struct IdCatalog {
    static constexpr std::string_view op = "id_catalog";
    static constexpr std::string_view variant = "IdCatalog";
    bool operator==(const IdCatalog&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct IdMounted {
    static constexpr std::string_view op = "id_mounted";
    static constexpr std::string_view variant = "IdMounted";
    bool operator==(const IdMounted&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct WaitFor {
    std::string id;
    std::optional<double> timeout_secs;

    static constexpr std::string_view op = "wait_for";
    static constexpr std::string_view variant = "WaitFor";
    bool operator==(const WaitFor&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("timeout_secs", s.timeout_secs, ValueKind::OptionalNumber);
    }
};

struct WaitIdle {
    static constexpr std::string_view op = "wait_idle";
    static constexpr std::string_view variant = "WaitIdle";
    bool operator==(const WaitIdle&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct MemoryUsage {
    std::optional<std::uint64_t> fail_if_above;

    static constexpr std::string_view op = "memory_usage";
    static constexpr std::string_view variant = "MemoryUsage";
    bool operator==(const MemoryUsage&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("fail_if_above", s.fail_if_above, ValueKind::OptionalMemorySize);
    }
};

struct MemoryWatch {
    std::uint64_t interval_ms = 0;

    static constexpr std::string_view op = "memory_watch";
    static constexpr std::string_view variant = "MemoryWatch";
    bool operator==(const MemoryWatch&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("interval_ms", s.interval_ms, ValueKind::U64);
    }
};

struct ScrollTo {
    std::string id;
    std::optional<std::string> edge;
    std::optional<double> x;
    std::optional<double> y;

    static constexpr std::string_view op = "scroll_to";
    static constexpr std::string_view variant = "ScrollTo";
    bool operator==(const ScrollTo&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("edge", s.edge, ValueKind::OptionalText);
        v("x", s.x, ValueKind::OptionalNumber);
        v("y", s.y, ValueKind::OptionalNumber);
    }
};

struct Tap {
    std::string id;
    bool if_present = false;
    std::optional<std::uint32_t> repeat;
    std::optional<Point> at;
    std::vector<std::string> modifiers;

    static constexpr std::string_view op = "tap";
    static constexpr std::string_view variant = "Tap";
    bool operator==(const Tap&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("if_present", s.if_present, ValueKind::Flag);
        v("repeat", s.repeat, ValueKind::OptionalU32);
        v("at", s.at, ValueKind::OptionalPoint);
        v("modifiers", s.modifiers, ValueKind::TextList);
    }
};

struct Key {
    std::string key;
    std::optional<std::string> id;
    std::vector<std::string> modifiers;
    std::optional<std::string> phase;

    static constexpr std::string_view op = "key";
    static constexpr std::string_view variant = "Key";
    bool operator==(const Key&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("key", s.key, ValueKind::Text);
        v("id", s.id, ValueKind::OptionalText);
        v("modifiers", s.modifiers, ValueKind::TextList);
        v("phase", s.phase, ValueKind::OptionalText);
    }
};

struct Press {
    std::string id;
    std::optional<Point> at;
    bool release = false;

    static constexpr std::string_view op = "press";
    static constexpr std::string_view variant = "Press";
    bool operator==(const Press&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("at", s.at, ValueKind::OptionalPoint);
        v("release", s.release, ValueKind::Flag);
    }
};

struct LongPress {
    std::string id;
    std::optional<Point> at;

    static constexpr std::string_view op = "long_press";
    static constexpr std::string_view variant = "LongPress";
    bool operator==(const LongPress&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("at", s.at, ValueKind::OptionalPoint);
    }
};

struct DoubleTap {
    std::string id;
    std::optional<Point> at;

    static constexpr std::string_view op = "double_tap";
    static constexpr std::string_view variant = "DoubleTap";
    bool operator==(const DoubleTap&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("at", s.at, ValueKind::OptionalPoint);
    }
};

struct Touches {
    std::string id;
    std::vector<Point> points;
    std::optional<std::string> phase;

    static constexpr std::string_view op = "touches";
    static constexpr std::string_view variant = "Touches";
    bool operator==(const Touches&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("points", s.points, ValueKind::PointList);
        v("phase", s.phase, ValueKind::OptionalText);
    }
};

struct Pointer {
    std::string kind;

    static constexpr std::string_view op = "pointer";
    static constexpr std::string_view variant = "Pointer";
    bool operator==(const Pointer&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("kind", s.kind, ValueKind::Text);
    }
};

struct Drop {
    std::string id;
    std::vector<std::string> files;
    std::optional<std::string> text;
    std::optional<Point> at;
    std::optional<std::string> phase;

    static constexpr std::string_view op = "drop";
    static constexpr std::string_view variant = "Drop";
    bool operator==(const Drop&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("files", s.files, ValueKind::TextList);
        v("text", s.text, ValueKind::OptionalText);
        v("at", s.at, ValueKind::OptionalPoint);
        v("phase", s.phase, ValueKind::OptionalText);
    }
};

struct Drag {
    std::string id;
    Point from;
    Point to;
    std::optional<std::uint32_t> steps;
    std::vector<std::string> modifiers;
    std::optional<Point> velocity;

    static constexpr std::string_view op = "drag";
    static constexpr std::string_view variant = "Drag";
    bool operator==(const Drag&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("from", s.from, ValueKind::Point);
        v("to", s.to, ValueKind::Point);
        v("steps", s.steps, ValueKind::OptionalU32);
        v("modifiers", s.modifiers, ValueKind::TextList);
        v("velocity", s.velocity, ValueKind::OptionalPoint);
    }
};

struct Hover {
    std::string id;
    std::optional<Point> at;
    bool leave = false;

    static constexpr std::string_view op = "hover";
    static constexpr std::string_view variant = "Hover";
    bool operator==(const Hover&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("at", s.at, ValueKind::OptionalPoint);
        v("leave", s.leave, ValueKind::Flag);
    }
};

struct Pan {
    std::string id;
    Point by;
    std::optional<std::uint32_t> steps;

    static constexpr std::string_view op = "pan";
    static constexpr std::string_view variant = "Pan";
    bool operator==(const Pan&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("by", s.by, ValueKind::Point);
        v("steps", s.steps, ValueKind::OptionalU32);
    }
};

struct Pinch {
    std::string id;
    double scale = 0.0;
    std::optional<std::uint32_t> steps;

    static constexpr std::string_view op = "pinch";
    static constexpr std::string_view variant = "Pinch";
    bool operator==(const Pinch&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("scale", s.scale, ValueKind::Number);
        v("steps", s.steps, ValueKind::OptionalU32);
    }
};

struct Rotate {
    std::string id;
    double rotation = 0.0;
    std::optional<std::uint32_t> steps;

    static constexpr std::string_view op = "rotate";
    static constexpr std::string_view variant = "Rotate";
    bool operator==(const Rotate&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("rotation", s.rotation, ValueKind::Number);
        v("steps", s.steps, ValueKind::OptionalU32);
    }
};

struct Submit {
    std::string id;

    static constexpr std::string_view op = "submit";
    static constexpr std::string_view variant = "Submit";
    bool operator==(const Submit&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
    }
};

struct Input {
    std::string id;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<nlohmann::json> args;

    static constexpr std::string_view op = "input";
    static constexpr std::string_view variant = "Input";
    bool operator==(const Input&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("text", s.text, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
        v("args", s.args, ValueKind::OptionalJsonObject);
    }
};

struct SetValue {
    std::string id;
    double value = 0.0;

    static constexpr std::string_view op = "set_value";
    static constexpr std::string_view variant = "SetValue";
    bool operator==(const SetValue&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("value", s.value, ValueKind::Number);
    }
};

struct Toggle {
    std::string id;
    std::optional<bool> value;

    static constexpr std::string_view op = "toggle";
    static constexpr std::string_view variant = "Toggle";
    bool operator==(const Toggle&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("value", s.value, ValueKind::OptionalFlag);
    }
};

struct Activate {
    std::string id;
    std::uint64_t index = 0;

    static constexpr std::string_view op = "activate";
    static constexpr std::string_view variant = "Activate";
    bool operator==(const Activate&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("index", s.index, ValueKind::Index);
    }
};

struct Select {
    std::string id;
    std::int64_t index = 0;
    bool if_present = false;

    static constexpr std::string_view op = "select";
    static constexpr std::string_view variant = "Select";
    bool operator==(const Select&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("index", s.index, ValueKind::SignedIndex);
        v("if_present", s.if_present, ValueKind::Flag);
    }
};

struct Reorder {
    std::string id;
    std::uint64_t from = 0;
    std::uint64_t to = 0;

    static constexpr std::string_view op = "reorder";
    static constexpr std::string_view variant = "Reorder";
    bool operator==(const Reorder&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("from", s.from, ValueKind::Index);
        v("to", s.to, ValueKind::Index);
    }
};

struct Undo {
    static constexpr std::string_view op = "undo";
    static constexpr std::string_view variant = "Undo";
    bool operator==(const Undo&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct Redo {
    static constexpr std::string_view op = "redo";
    static constexpr std::string_view variant = "Redo";
    bool operator==(const Redo&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct Expand {
    std::string id;
    std::string row;
    bool expanded = true;

    static constexpr std::string_view op = "expand";
    static constexpr std::string_view variant = "Expand";
    bool operator==(const Expand&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("row", s.row, ValueKind::Text);
        v("expanded", s.expanded, ValueKind::FlagDefaultTrue);
    }
};

struct TreeMove {
    std::string id;
    std::string row;
    std::optional<std::string> parent;
    std::optional<std::uint64_t> index;

    static constexpr std::string_view op = "tree_move";
    static constexpr std::string_view variant = "TreeMove";
    bool operator==(const TreeMove&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("row", s.row, ValueKind::Text);
        v("parent", s.parent, ValueKind::OptionalText);
        v("index", s.index, ValueKind::OptionalIndex);
    }
};

struct DeleteRow {
    std::string id;
    std::uint64_t row = 0;

    static constexpr std::string_view op = "delete_row";
    static constexpr std::string_view variant = "DeleteRow";
    bool operator==(const DeleteRow&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("row", s.row, ValueKind::Index);
    }
};

struct SwipeRow {
    std::string id;
    std::uint64_t row = 0;
    std::optional<std::string> edge;
    std::uint64_t action = 0;
    std::optional<std::string> label;
    std::optional<std::string> key;

    static constexpr std::string_view op = "swipe_row";
    static constexpr std::string_view variant = "SwipeRow";
    bool operator==(const SwipeRow&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("row", s.row, ValueKind::Index);
        v("edge", s.edge, ValueKind::OptionalText);
        v("action", s.action, ValueKind::IndexDefaultZero);
        v("label", s.label, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
    }
};

struct WebEval {
    std::string id;
    std::string script;
    std::optional<std::string> contains;
    std::optional<std::string> text;
    std::optional<double> timeout_secs;

    static constexpr std::string_view op = "web_eval";
    static constexpr std::string_view variant = "WebEval";
    bool operator==(const WebEval&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("script", s.script, ValueKind::Text);
        v("contains", s.contains, ValueKind::OptionalText);
        v("text", s.text, ValueKind::OptionalText);
        v("timeout_secs", s.timeout_secs, ValueKind::OptionalNumber);
    }
};

struct ContextMenu {
    std::string id;
    bool if_present = false;
    std::optional<std::string> item_id;
    std::optional<std::string> item;
    std::optional<std::string> key;
    std::optional<std::vector<std::string>> path;

    static constexpr std::string_view op = "context_menu";
    static constexpr std::string_view variant = "ContextMenu";
    bool operator==(const ContextMenu&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("if_present", s.if_present, ValueKind::Flag);
        v("item_id", s.item_id, ValueKind::OptionalText);
        v("item", s.item, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
        v("path", s.path, ValueKind::OptionalTextList);
    }
};

struct Menu {
    std::optional<std::string> id;
    std::optional<std::string> item;
    std::optional<std::string> key;
    std::optional<std::vector<std::string>> path;

    static constexpr std::string_view op = "menu";
    static constexpr std::string_view variant = "Menu";
    bool operator==(const Menu&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::OptionalText);
        v("item", s.item, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
        v("path", s.path, ValueKind::OptionalTextList);
    }
};

struct Toolbar {
    std::string item;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<nlohmann::json> args;
    std::optional<bool> on;
    std::optional<std::uint64_t> index;
    bool submit = false;

    static constexpr std::string_view op = "toolbar";
    static constexpr std::string_view variant = "Toolbar";
    bool operator==(const Toolbar&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("item", s.item, ValueKind::Text);
        v("text", s.text, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
        v("args", s.args, ValueKind::OptionalJsonObject);
        v("on", s.on, ValueKind::OptionalFlag);
        v("index", s.index, ValueKind::OptionalIndex);
        v("submit", s.submit, ValueKind::Flag);
    }
};

struct AssertVisible {
    std::string id;

    static constexpr std::string_view op = "assert_visible";
    static constexpr std::string_view variant = "AssertVisible";
    bool operator==(const AssertVisible&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
    }
};

struct AssertMissing {
    std::string id;

    static constexpr std::string_view op = "assert_missing";
    static constexpr std::string_view variant = "AssertMissing";
    bool operator==(const AssertMissing&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
    }
};

struct AssertHidden {
    std::string id;

    static constexpr std::string_view op = "assert_hidden";
    static constexpr std::string_view variant = "AssertHidden";
    bool operator==(const AssertHidden&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
    }
};

struct AssertText {
    std::string id;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<nlohmann::json> args;
    std::optional<double> timeout_secs;

    static constexpr std::string_view op = "assert_text";
    static constexpr std::string_view variant = "AssertText";
    bool operator==(const AssertText&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("text", s.text, ValueKind::OptionalText);
        v("key", s.key, ValueKind::OptionalText);
        v("args", s.args, ValueKind::OptionalJsonObject);
        v("timeout_secs", s.timeout_secs, ValueKind::OptionalNumber);
    }
};

struct AssertValue {
    std::string id;
    nlohmann::json value;

    static constexpr std::string_view op = "assert_value";
    static constexpr std::string_view variant = "AssertValue";
    bool operator==(const AssertValue&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("value", s.value, ValueKind::JsonValue);
    }
};

struct AssertFrame {
    std::string id;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<std::string> relative_to;
    std::optional<double> tolerance;

    static constexpr std::string_view op = "assert_frame";
    static constexpr std::string_view variant = "AssertFrame";
    bool operator==(const AssertFrame&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("width", s.width, ValueKind::OptionalNumber);
        v("height", s.height, ValueKind::OptionalNumber);
        v("x", s.x, ValueKind::OptionalNumber);
        v("y", s.y, ValueKind::OptionalNumber);
        v("relative_to", s.relative_to, ValueKind::OptionalText);
        v("tolerance", s.tolerance, ValueKind::OptionalNumber);
    }
};

struct AssertDisplayed {
    std::string id;
    std::optional<double> opacity;
    std::optional<double> tx;
    std::optional<double> ty;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::string> background;
    std::optional<double> tolerance;

    static constexpr std::string_view op = "assert_displayed";
    static constexpr std::string_view variant = "AssertDisplayed";
    bool operator==(const AssertDisplayed&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("opacity", s.opacity, ValueKind::OptionalNumber);
        v("tx", s.tx, ValueKind::OptionalNumber);
        v("ty", s.ty, ValueKind::OptionalNumber);
        v("width", s.width, ValueKind::OptionalNumber);
        v("height", s.height, ValueKind::OptionalNumber);
        v("background", s.background, ValueKind::OptionalText);
        v("tolerance", s.tolerance, ValueKind::OptionalNumber);
    }
};

struct SamplePixel {
    std::string id;
    double x = 0.0;
    double y = 0.0;
    std::string color;
    std::optional<std::uint8_t> tolerance;

    static constexpr std::string_view op = "sample_pixel";
    static constexpr std::string_view variant = "SamplePixel";
    bool operator==(const SamplePixel&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("x", s.x, ValueKind::Number);
        v("y", s.y, ValueKind::Number);
        v("color", s.color, ValueKind::Text);
        v("tolerance", s.tolerance, ValueKind::OptionalU8);
    }
};

struct AssertOpenedUrl {
    std::string url;

    static constexpr std::string_view op = "assert_opened_url";
    static constexpr std::string_view variant = "AssertOpenedUrl";
    bool operator==(const AssertOpenedUrl&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("url", s.url, ValueKind::Text);
    }
};

struct AssertAnnounced {
    std::string text;

    static constexpr std::string_view op = "assert_announced";
    static constexpr std::string_view variant = "AssertAnnounced";
    bool operator==(const AssertAnnounced&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("text", s.text, ValueKind::Text);
    }
};

struct AssertNative {
    std::string id;
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> checked;
    std::optional<bool> enabled;
    std::optional<bool> visible;

    static constexpr std::string_view op = "assert_native";
    static constexpr std::string_view variant = "AssertNative";
    bool operator==(const AssertNative&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("text", s.text, ValueKind::OptionalText);
        v("number", s.number, ValueKind::OptionalNumber);
        v("checked", s.checked, ValueKind::OptionalFlag);
        v("enabled", s.enabled, ValueKind::OptionalFlag);
        v("visible", s.visible, ValueKind::OptionalFlag);
    }
};

struct AssertNoPlaceholders {
    std::vector<std::string> allow;

    static constexpr std::string_view op = "assert_no_placeholders";
    static constexpr std::string_view variant = "AssertNoPlaceholders";
    bool operator==(const AssertNoPlaceholders&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("allow", s.allow, ValueKind::TextList);
    }
};

struct CloseWindow {
    std::optional<std::string> window;

    static constexpr std::string_view op = "close_window";
    static constexpr std::string_view variant = "CloseWindow";
    bool operator==(const CloseWindow&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("window", s.window, ValueKind::OptionalText);
    }
};

struct Screenshot {
    std::string name;
    std::optional<double> timeout_secs;
    std::optional<std::string> window;
    bool in_process = true;

    static constexpr std::string_view op = "screenshot";
    static constexpr std::string_view variant = "Screenshot";
    bool operator==(const Screenshot&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("name", s.name, ValueKind::Text);
        v("timeout_secs", s.timeout_secs, ValueKind::OptionalNumber);
        v("window", s.window, ValueKind::OptionalText);
        v("in_process", s.in_process, ValueKind::FlagDefaultTrue);
    }
};

struct Pause {
    double secs = 0.0;

    static constexpr std::string_view op = "pause";
    static constexpr std::string_view variant = "Pause";
    bool operator==(const Pause&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("secs", s.secs, ValueKind::Number);
    }
};

struct DeepLink {
    std::string url;

    static constexpr std::string_view op = "deep_link";
    static constexpr std::string_view variant = "DeepLink";
    bool operator==(const DeepLink&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("url", s.url, ValueKind::Text);
    }
};

struct OpenUrl {
    std::string url;

    static constexpr std::string_view op = "open_url";
    static constexpr std::string_view variant = "OpenUrl";
    bool operator==(const OpenUrl&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("url", s.url, ValueKind::Text);
    }
};

struct Navigate {
    std::string route;

    static constexpr std::string_view op = "navigate";
    static constexpr std::string_view variant = "Navigate";
    bool operator==(const Navigate&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("route", s.route, ValueKind::Text);
    }
};

struct NavBack {
    bool native = false;

    static constexpr std::string_view op = "nav_back";
    static constexpr std::string_view variant = "NavBack";
    bool operator==(const NavBack&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("native", s.native, ValueKind::Flag);
    }
};

struct AssertRoute {
    std::string route;

    static constexpr std::string_view op = "assert_route";
    static constexpr std::string_view variant = "AssertRoute";
    bool operator==(const AssertRoute&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("route", s.route, ValueKind::Text);
    }
};

struct DialogMode {
    ScriptDialogMode mode = ScriptDialogMode::Native;

    static constexpr std::string_view op = "dialog_mode";
    static constexpr std::string_view variant = "DialogMode";
    bool operator==(const DialogMode&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("mode", s.mode, ValueKind::DialogModeChoice);
    }
};

struct AssertNotPresented {
    static constexpr std::string_view op = "assert_not_presented";
    static constexpr std::string_view variant = "AssertNotPresented";
    bool operator==(const AssertNotPresented&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct AssertPresented {
    std::optional<std::string> title;

    static constexpr std::string_view op = "assert_presented";
    static constexpr std::string_view variant = "AssertPresented";
    bool operator==(const AssertPresented&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("title", s.title, ValueKind::OptionalText);
    }
};

struct Respond {
    std::optional<std::int64_t> button;
    std::optional<std::string> text;
    std::optional<std::string> path;
    bool dismiss = false;

    static constexpr std::string_view op = "respond";
    static constexpr std::string_view variant = "Respond";
    bool operator==(const Respond&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("button", s.button, ValueKind::OptionalSignedIndex);
        v("text", s.text, ValueKind::OptionalText);
        v("path", s.path, ValueKind::OptionalText);
        v("dismiss", s.dismiss, ValueKind::Flag);
    }
};

struct A11yAudit {
    std::optional<std::string> id;

    static constexpr std::string_view op = "a11y_audit";
    static constexpr std::string_view variant = "A11yAudit";
    bool operator==(const A11yAudit&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::OptionalText);
    }
};

struct Tests {
    static constexpr std::string_view op = "tests";
    static constexpr std::string_view variant = "Tests";
    bool operator==(const Tests&) const = default;
    template <class S, class V>
    static void fields(S&, V&&) {}
};

struct RunTests {
    std::vector<std::string> filter;
    ShotsPolicy shots = ShotsPolicy::OnFailure;
    std::optional<double> timeout_secs;
    std::optional<double> case_timeout_secs;

    static constexpr std::string_view op = "run_tests";
    static constexpr std::string_view variant = "RunTests";
    bool operator==(const RunTests&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("filter", s.filter, ValueKind::TextList);
        v("shots", s.shots, ValueKind::ShotsChoice);
        v("timeout_secs", s.timeout_secs, ValueKind::OptionalNumber);
        v("case_timeout_secs", s.case_timeout_secs, ValueKind::OptionalNumber);
    }
};

struct Focus {
    std::string id;
    std::optional<bool> focused;

    static constexpr std::string_view op = "focus";
    static constexpr std::string_view variant = "Focus";
    bool operator==(const Focus&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("focused", s.focused, ValueKind::OptionalFlag);
    }
};

struct AssertFocused {
    std::string id;
    std::optional<bool> focused;

    static constexpr std::string_view op = "assert_focused";
    static constexpr std::string_view variant = "AssertFocused";
    bool operator==(const AssertFocused&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("id", s.id, ValueKind::Text);
        v("focused", s.focused, ValueKind::OptionalFlag);
    }
};

struct ExpectExit {
    std::optional<double> within;

    static constexpr std::string_view op = "expect_exit";
    static constexpr std::string_view variant = "ExpectExit";
    bool operator==(const ExpectExit&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("within", s.within, ValueKind::OptionalNumber);
    }
};

struct SizeClass {
    std::string width;
    std::optional<std::string> height;

    static constexpr std::string_view op = "size_class";
    static constexpr std::string_view variant = "SizeClass";
    bool operator==(const SizeClass&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("width", s.width, ValueKind::Text);
        v("height", s.height, ValueKind::OptionalText);
    }
};

struct Resize {
    std::optional<double> width;
    std::optional<double> height;
    bool restore = false;

    static constexpr std::string_view op = "resize";
    static constexpr std::string_view variant = "Resize";
    bool operator==(const Resize&) const = default;
    template <class S, class V>
    static void fields(S& s, V&& v) {
        v("width", s.width, ValueKind::OptionalNumber);
        v("height", s.height, ValueKind::OptionalNumber);
        v("restore", s.restore, ValueKind::Flag);
    }
};

}  // namespace steps

using StepKind = std::variant<
    steps::IdCatalog,
    steps::IdMounted,
    steps::WaitFor,
    steps::WaitIdle,
    steps::MemoryUsage,
    steps::MemoryWatch,
    steps::ScrollTo,
    steps::Tap,
    steps::Key,
    steps::Press,
    steps::LongPress,
    steps::DoubleTap,
    steps::Touches,
    steps::Pointer,
    steps::Drop,
    steps::Drag,
    steps::Hover,
    steps::Pan,
    steps::Pinch,
    steps::Rotate,
    steps::Submit,
    steps::Input,
    steps::SetValue,
    steps::Toggle,
    steps::Activate,
    steps::Select,
    steps::Reorder,
    steps::Undo,
    steps::Redo,
    steps::Expand,
    steps::TreeMove,
    steps::DeleteRow,
    steps::SwipeRow,
    steps::WebEval,
    steps::ContextMenu,
    steps::Menu,
    steps::Toolbar,
    steps::AssertVisible,
    steps::AssertMissing,
    steps::AssertHidden,
    steps::AssertText,
    steps::AssertValue,
    steps::AssertFrame,
    steps::AssertDisplayed,
    steps::SamplePixel,
    steps::AssertOpenedUrl,
    steps::AssertAnnounced,
    steps::AssertNative,
    steps::AssertNoPlaceholders,
    steps::CloseWindow,
    steps::Screenshot,
    steps::Pause,
    steps::DeepLink,
    steps::OpenUrl,
    steps::Navigate,
    steps::NavBack,
    steps::AssertRoute,
    steps::DialogMode,
    steps::AssertNotPresented,
    steps::AssertPresented,
    steps::Respond,
    steps::A11yAudit,
    steps::Tests,
    steps::RunTests,
    steps::Focus,
    steps::AssertFocused,
    steps::ExpectExit,
    steps::SizeClass,
    steps::Resize>;

inline constexpr std::size_t kStepKindCount = 69;
static_assert(std::variant_size_v<StepKind> == kStepKindCount);

// The op names in op-index order.
inline constexpr std::array<std::string_view, kStepKindCount> kStepOpNames = {
    "id_catalog",
    "id_mounted",
    "wait_for",
    "wait_idle",
    "memory_usage",
    "memory_watch",
    "scroll_to",
    "tap",
    "key",
    "press",
    "long_press",
    "double_tap",
    "touches",
    "pointer",
    "drop",
    "drag",
    "hover",
    "pan",
    "pinch",
    "rotate",
    "submit",
    "input",
    "set_value",
    "toggle",
    "activate",
    "select",
    "reorder",
    "undo",
    "redo",
    "expand",
    "tree_move",
    "delete_row",
    "swipe_row",
    "web_eval",
    "context_menu",
    "menu",
    "toolbar",
    "assert_visible",
    "assert_missing",
    "assert_hidden",
    "assert_text",
    "assert_value",
    "assert_frame",
    "assert_displayed",
    "sample_pixel",
    "assert_opened_url",
    "assert_announced",
    "assert_native",
    "assert_no_placeholders",
    "close_window",
    "screenshot",
    "pause",
    "deep_link",
    "open_url",
    "navigate",
    "nav_back",
    "assert_route",
    "dialog_mode",
    "assert_not_presented",
    "assert_presented",
    "respond",
    "a11y_audit",
    "tests",
    "run_tests",
    "focus",
    "assert_focused",
    "expect_exit",
    "size_class",
    "resize"};

struct Step {
    StepKind kind;

    Step() = default;
    template <class K>
        requires(!std::is_same_v<std::remove_cvref_t<K>, Step> && std::is_constructible_v<StepKind, K>)
    Step(K&& k) : kind(std::forward<K>(k)) {}  // NOLINT: implicit on purpose, a kind is a step

    std::size_t op_index() const noexcept { return kind.index(); }
    bool operator==(const Step&) const = default;
};

// The op name of the step's kind; from a constant table, never fails.
std::string_view step_op_name(const Step& step) noexcept;

// The variant word ("WaitFor" for wait_for) of an op index below kStepKindCount.
std::string_view step_variant_name(std::size_t op_index) noexcept;

// The op index of an op name, matched exactly.
std::optional<std::size_t> step_op_index(std::string_view op) noexcept;

// "never", "on-failure" or "always".
std::string_view shots_policy_name(ShotsPolicy policy) noexcept;
// "native" or "scripted".
std::string_view dialog_mode_name(ScriptDialogMode mode) noexcept;

// The step as a JSON object: "op" and every field under its name, members in
// name order, absent optional fields as null, non-finite numbers as null.
// Three fields are left out: screenshot's timeout_secs when none, and select's
// if_present and nav_back's native when false.
nlohmann::json serialize_step(const Step& step);

}  // namespace vyr::script_protocol
