/*
 * Carries one backend report as a value: each event kind is a struct, NativeEventVariant gathers
 * them, and NativeEvent wraps the variant. A producer builds the struct and NativeEvent takes it
 * over; PendingOp pairs it with its target, and a consumer switches on tag() against tag_of and
 * reads the payload with get_if. The number is computed from the position in the variant and
 * stored nowhere else, and the static_asserts pin every position at compile time. Appending a kind
 * therefore also means updating those checks, starting with the count of 65.
 */
#pragma once
// NativeEvent: what the backend reports about input, focus, windows, menus and
// operation results. The alternative's index is the variant number that the
// pending queue, the automation driver and the backend agree on, so the order
// below is part of the interface; reserved numbers keep their place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vyr/core/tree/node_id.hpp"

namespace vyr::core {

// The key that names a native view to the core: the packed NodeId of its node,
// or all ones for the application and its main window.
using NativeViewKey = std::uint64_t;

struct PointerSample {
    std::uint64_t id = 0;
    std::uint8_t phase = 0;
    double x = 0, y = 0, pressure = 0;
    std::uint8_t kind = 0;
    friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

// The phase byte of a key: down, down again as it repeats, or up.
enum KeyPhase : std::uint8_t { kKeyDown = 0, kKeyRepeat = 1, kKeyUp = 2 };

struct KeyEventPayload {
    std::optional<std::string> text;
    std::uint64_t key = 0;
    std::uint8_t phase = kKeyDown;  // a KeyPhase
    // A bit set, so held modifiers add up: Shift with Ctrl is 1 + 2 = 3, Ctrl with primary is 2 +
    // 8 = 10. Test for one modifier with a bitwise and, not with equality.
    std::uint8_t modifiers = 0;     // Shift 1, Ctrl 2, Alt 4, primary 8
    friend bool operator==(const KeyEventPayload&, const KeyEventPayload&) = default;
};

struct ImageInfo {
    double width = 0, height = 0, scale = 1;
    std::uint8_t format = 0;
    bool alpha = false;
    friend bool operator==(const ImageInfo&, const ImageInfo&) = default;
};

namespace ev {
// clang-format off
struct Click { friend bool operator==(const Click&, const Click&) = default; };
struct TextChanged { std::string text; friend bool operator==(const TextChanged&, const TextChanged&) = default; };
// Carries nothing, so two of them are equal. The operator is still needed: std::variant compares
// through the operators of its alternatives, and without this one comparing two NativeEvents would
// not compile.
struct Submit { friend bool operator==(const Submit&, const Submit&) = default; };
struct Toggled { bool on = false; friend bool operator==(const Toggled&, const Toggled&) = default; };
struct ValueChanging { double value = 0; friend bool operator==(const ValueChanging&, const ValueChanging&) = default; };
// Has the shape of ValueChanging but must stay a struct of its own. An alias would put one type
// into the variant twice, and std::get_if rejects a type that occurs more than once.
struct ValueCommitted { double value = 0; friend bool operator==(const ValueCommitted&, const ValueCommitted&) = default; };
// Signed, and -1 until set, which is no row position. Check the sign before using it as an
// unsigned row, where -1 would become 2^64 - 1.
struct SelectionChanged { std::int64_t index = -1; friend bool operator==(const SelectionChanged&, const SelectionChanged&) = default; };
// For a list the index arrives as a flat row, and list_event_translate turns it into an item or
// drops the event. With a single section header at flat row 0 and nothing else above the items,
// flat row 3 is item 2.
struct RowActivated { std::int64_t index = 0; friend bool operator==(const RowActivated&, const RowActivated&) = default; };
struct UndoRedo { std::uint8_t value = 0; friend bool operator==(const UndoRedo&, const UndoRedo&) = default; };
struct EditCommand { std::uint8_t value = 0; friend bool operator==(const EditCommand&, const EditCommand&) = default; };
// The comparison respects order: {1, 2} and {2, 1} are unequal although they name the same
// indices.
struct SelectionSetChanged { std::vector<std::uint64_t> indices; friend bool operator==(const SelectionSetChanged&, const SelectionSetChanged&) = default; };
struct FocusChanged { bool focused = false; friend bool operator==(const FocusChanged&, const FocusChanged&) = default; };
struct Tap { double x = 0, y = 0; friend bool operator==(const Tap&, const Tap&) = default; };
struct LinkClicked { std::string target; friend bool operator==(const LinkClicked&, const LinkClicked&) = default; };
struct TextSelectionChanged { std::uint64_t start = 0, end = 0; friend bool operator==(const TextSelectionChanged&, const TextSelectionChanged&) = default; };
struct LongPress { double x = 0, y = 0; friend bool operator==(const LongPress&, const LongPress&) = default; };
struct DoubleTap { double x = 0, y = 0; friend bool operator==(const DoubleTap&, const DoubleTap&) = default; };
struct Press { double x = 0, y = 0; bool down = false; friend bool operator==(const Press&, const Press&) = default; };
struct PointerFrame { std::vector<PointerSample> samples; friend bool operator==(const PointerFrame&, const PointerFrame&) = default; };
struct Velocity { double vx = 0, vy = 0; std::uint8_t kind = 5; friend bool operator==(const Velocity&, const Velocity&) = default; };
// clang-format on
// The kind byte of the pointing device a person last used.
enum PointerKind : std::uint8_t { kPointerTouch = 0, kPointerMouse = 1, kPointerPen = 2 };
struct PointerKindChanged {
    std::uint8_t kind = kPointerTouch;
    friend bool operator==(const PointerKindChanged&, const PointerKindChanged&) = default;
};
// Holds a number that has no event. It is a template so that each gap gets a distinct type and can
// be checked by its own number. Removing a slot would move the later kinds down by one: without
// Reserved<21>, Pan would become 21 instead of 22.
template <int N>
struct Reserved {
    friend bool operator==(const Reserved&, const Reserved&) = default;
};
// The phase byte of a drag, pinch, rotation, wheel pan or hover (a hover's are
// entered, moved and exited).
enum GesturePhase : std::uint8_t { kPhaseBegan = 0, kPhaseChanged = 1, kPhaseEnded = 2 };
// clang-format off
struct Pan { double x = 0, y = 0, dx = 0, dy = 0; std::uint8_t phase = 0; friend bool operator==(const Pan&, const Pan&) = default; };
struct Pinch { double scale = 1, x = 0, y = 0; std::uint8_t phase = 0; friend bool operator==(const Pinch&, const Pinch&) = default; };
struct Rotate { double angle = 0, x = 0, y = 0; std::uint8_t phase = 0; friend bool operator==(const Rotate&, const Rotate&) = default; };
// The phase starts at 1 (kPhaseChanged), while Pan, Pinch, Rotate and Hover start at 0. A producer
// that reports the beginning or the end of a wheel pan must set it.
struct PanBy { double dx = 0, dy = 0, x = 0, y = 0; std::uint8_t phase = 1; friend bool operator==(const PanBy&, const PanBy&) = default; };
struct Hover { double x = 0, y = 0; std::uint8_t phase = 0; friend bool operator==(const Hover&, const Hover&) = default; };
struct Scrolled { double x = 0, y = 0; friend bool operator==(const Scrolled&, const Scrolled&) = default; };
struct ScrollPhaseChanged { std::uint8_t phase = 0; friend bool operator==(const ScrollPhaseChanged&, const ScrollPhaseChanged&) = default; };
struct ZoomChanged { double zoom = 1; friend bool operator==(const ZoomChanged&, const ZoomChanged&) = default; };
// clang-format on
struct ListRangeChanged {
    std::uint64_t first = 0, end = 0;
    // Tells whether extent counts. The comparison reads extent even when this is false, so leave
    // extent at 0 then, or two reports without an extent can come out unequal.
    bool has_extent = false;
    double extent = 0;
    friend bool operator==(const ListRangeChanged&, const ListRangeChanged&) = default;
};
// clang-format off
struct ListSettled { friend bool operator==(const ListSettled&, const ListSettled&) = default; };
struct Resized { double width = 0, height = 0; friend bool operator==(const Resized&, const Resized&) = default; };
struct BackRequested { std::uint8_t source = 0; friend bool operator==(const BackRequested&, const BackRequested&) = default; };
struct Key { KeyEventPayload payload; friend bool operator==(const Key&, const Key&) = default; };
struct WindowResized { double width = 0, height = 0; friend bool operator==(const WindowResized&, const WindowResized&) = default; };
struct OpenPath { std::string path; friend bool operator==(const OpenPath&, const OpenPath&) = default; };
// clang-format on
// The dialog answer as the native callback reports it; the token names the request.
struct DialogResponse {
    std::int32_t kind = 0;
    std::uint64_t number = 0;
    std::string text;
    std::uint64_t token = 0;
    friend bool operator==(const DialogResponse&, const DialogResponse&) = default;
};
// clang-format off
struct ImageRegistered { std::uint64_t request = 0; std::optional<ImageInfo> info; friend bool operator==(const ImageRegistered&, const ImageRegistered&) = default; };
// The request is the id under which the requester inserted its pending entry before the work
// started. Absent bytes and an empty byte vector are different outcomes, as in the optional that
// ImageMap::Captured delivers.
struct ViewCaptured { std::uint64_t request = 0; std::optional<std::vector<std::uint8_t>> bytes; friend bool operator==(const ViewCaptured&, const ViewCaptured&) = default; };
// clang-format on
struct CanvasImageRendered {
    std::uint64_t request = 0;
    // Together with failure this mirrors the std::expected of ImageMap::Rendered: the image's
    // description on one side, the error text on the other. The struct accepts both at once, so a
    // producer must fill just the side that applies.
    std::optional<ImageInfo> info;
    std::string failure;
    friend bool operator==(const CanvasImageRendered&, const CanvasImageRendered&) = default;
};
// Routed like a captured view, against the second request map.
struct ImageResult {
    std::uint64_t request = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    friend bool operator==(const ImageResult&, const ImageResult&) = default;
};
struct Piece {
    std::string value;
    // Does not own its characters. The view is copied along with the event into the pending queue,
    // so the text must outlive every copy: a string literal does, a temporary std::string does
    // not. Equality goes by the characters, not by their address.
    std::string_view key;  // static text such as "webview:url"
    double code = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};
struct MenuBarItem {
    std::uint64_t id = 0;
    friend bool operator==(const MenuBarItem&, const MenuBarItem&) = default;
};
// What a person did to a toolbar item; the byte ToolbarAction carries.
enum class ToolbarActionKind : std::uint8_t { Text = 0, Submit = 1, Toggle = 2, Select = 3 };
struct ToolbarAction {
    // Selects the member that counts: text for Text and Submit, on for Toggle, index for Select.
    // Leave the others at their defaults, because the comparison includes them. Switching a toggle
    // on is kind 2 with on true, an empty text and index 0.
    std::uint8_t kind = 0;  // a ToolbarActionKind
    std::string text;
    bool on = false;
    std::uint64_t index = 0;
    friend bool operator==(const ToolbarAction&, const ToolbarAction&) = default;
};
// clang-format off
struct ToolbarItem { ToolbarAction action; std::uint64_t item = 0; friend bool operator==(const ToolbarItem&, const ToolbarItem&) = default; };
struct ToolbarTextInput { std::string text; friend bool operator==(const ToolbarTextInput&, const ToolbarTextInput&) = default; };
struct ToolbarTextSubmitted { std::string text; friend bool operator==(const ToolbarTextSubmitted&, const ToolbarTextSubmitted&) = default; };
struct Lifecycle { std::uint8_t phase = 0; friend bool operator==(const Lifecycle&, const Lifecycle&) = default; };
struct CloseRequested { friend bool operator==(const CloseRequested&, const CloseRequested&) = default; };
struct WindowActivated { bool active = false; friend bool operator==(const WindowActivated&, const WindowActivated&) = default; };
struct WindowStateChanged { std::uint8_t state = 0; friend bool operator==(const WindowStateChanged&, const WindowStateChanged&) = default; };
struct PopoverDismissed { friend bool operator==(const PopoverDismissed&, const PopoverDismissed&) = default; };
struct CoverHidden { friend bool operator==(const CoverHidden&, const CoverHidden&) = default; };
struct TreeRowExpanded { std::uint64_t row = 0; bool expanded = false; friend bool operator==(const TreeRowExpanded&, const TreeRowExpanded&) = default; };
struct TreeSelectionChanged { std::vector<std::uint64_t> rows; friend bool operator==(const TreeSelectionChanged&, const TreeSelectionChanged&) = default; };
// clang-format on
}  // namespace ev

using NativeEventVariant = std::variant<
    ev::Click, ev::TextChanged, ev::Submit, ev::Toggled, ev::ValueChanging,                               // 0-4
    ev::ValueCommitted, ev::SelectionChanged, ev::RowActivated, ev::UndoRedo, ev::EditCommand,            // 5-9
    ev::SelectionSetChanged, ev::FocusChanged, ev::Tap, ev::LinkClicked, ev::TextSelectionChanged,        // 10-14
    ev::LongPress, ev::DoubleTap, ev::Press, ev::PointerFrame, ev::Velocity,                              // 15-19
    ev::PointerKindChanged, ev::Reserved<21>, ev::Pan, ev::Pinch, ev::Rotate,                             // 20-24
    ev::PanBy, ev::Hover, ev::Scrolled, ev::ScrollPhaseChanged, ev::ZoomChanged,                          // 25-29
    ev::ListRangeChanged, ev::ListSettled, ev::Resized, ev::BackRequested, ev::Reserved<34>,              // 30-34
    ev::Key, ev::WindowResized, ev::OpenPath, ev::DialogResponse, ev::ImageRegistered,                    // 35-39
    ev::ViewCaptured, ev::CanvasImageRendered, ev::ImageResult, ev::Piece, ev::MenuBarItem,               // 40-44
    ev::ToolbarItem, ev::ToolbarTextInput, ev::Reserved<47>, ev::Reserved<48>, ev::ToolbarTextSubmitted,  // 45-49
    ev::Lifecycle, ev::CloseRequested, ev::WindowActivated, ev::WindowStateChanged, ev::Reserved<54>,     // 50-54
    ev::Reserved<55>, ev::Reserved<56>, ev::Reserved<57>, ev::Reserved<58>, ev::PopoverDismissed,         // 55-59
    ev::CoverHidden, ev::Reserved<61>, ev::TreeRowExpanded, ev::Reserved<63>, ev::TreeSelectionChanged>;  // 60-64

namespace detail {
template <class T, class Variant>
struct alternative_index;
template <class T, class... Ts>
struct alternative_index<T, std::variant<Ts...>> {
    // Found at compile time: same holds one flag per alternative in variant order, and the loop
    // stops at the first true one. For ev::Submit the flags begin false, false, true, so the value
    // is 2.
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        // The loop tests i against the count before it reads same[i], so it never reads past the
        // array. A type outside the variant leaves i at the count, 65 for NativeEventVariant,
        // which the static_assert below rejects.
        std::size_t i = 0;
        while (i < sizeof...(Ts) && !same[i]) ++i;
        return i;
    }();
    static_assert(value < sizeof...(Ts), "not an alternative of NativeEventVariant");
};
}  // namespace detail

// The variant number of an event kind: `switch (e.tag()) { case tag_of<ev::Key>: … }`.
template <class T>
inline constexpr std::uint8_t tag_of =
    static_cast<std::uint8_t>(detail::alternative_index<T, NativeEventVariant>::value);

// The numbers travel between the backend, the pending queue and the automation
// driver: a reordering of the variant must fail here, not at run time.
static_assert(std::variant_size_v<NativeEventVariant> == 65);
// These three lists cover the 54 kinds in use, and the last check covers the 11 reserved ones, 65
// in all. They are needed beside the count, because swapping two alternatives leaves the count
// unchanged.
static_assert(tag_of<ev::Click> == 0 && tag_of<ev::TextChanged> == 1 && tag_of<ev::Submit> == 2 &&
              tag_of<ev::Toggled> == 3 && tag_of<ev::ValueChanging> == 4 && tag_of<ev::ValueCommitted> == 5 &&
              tag_of<ev::SelectionChanged> == 6 && tag_of<ev::RowActivated> == 7 && tag_of<ev::UndoRedo> == 8 &&
              tag_of<ev::EditCommand> == 9 && tag_of<ev::SelectionSetChanged> == 10 && tag_of<ev::FocusChanged> == 11 &&
              tag_of<ev::Tap> == 12 && tag_of<ev::LinkClicked> == 13 && tag_of<ev::TextSelectionChanged> == 14 &&
              tag_of<ev::LongPress> == 15 && tag_of<ev::DoubleTap> == 16 && tag_of<ev::Press> == 17 &&
              tag_of<ev::PointerFrame> == 18 && tag_of<ev::Velocity> == 19 && tag_of<ev::PointerKindChanged> == 20);
static_assert(tag_of<ev::Pan> == 22 && tag_of<ev::Pinch> == 23 && tag_of<ev::Rotate> == 24 && tag_of<ev::PanBy> == 25 &&
              tag_of<ev::Hover> == 26 && tag_of<ev::Scrolled> == 27 && tag_of<ev::ScrollPhaseChanged> == 28 &&
              tag_of<ev::ZoomChanged> == 29 && tag_of<ev::ListRangeChanged> == 30 && tag_of<ev::ListSettled> == 31 &&
              tag_of<ev::Resized> == 32 && tag_of<ev::BackRequested> == 33 && tag_of<ev::Key> == 35 &&
              tag_of<ev::WindowResized> == 36 && tag_of<ev::OpenPath> == 37);
// Numbers 39 to 42 are the image outcomes that image_outcome_deliver accepts, so moving one of
// them would also break that range.
static_assert(tag_of<ev::DialogResponse> == 38 && tag_of<ev::ImageRegistered> == 39 && tag_of<ev::ViewCaptured> == 40 &&
              tag_of<ev::CanvasImageRendered> == 41 && tag_of<ev::ImageResult> == 42 && tag_of<ev::Piece> == 43 &&
              tag_of<ev::MenuBarItem> == 44 && tag_of<ev::ToolbarItem> == 45 && tag_of<ev::ToolbarTextInput> == 46 &&
              tag_of<ev::ToolbarTextSubmitted> == 49 && tag_of<ev::Lifecycle> == 50 &&
              tag_of<ev::CloseRequested> == 51 && tag_of<ev::WindowActivated> == 52 &&
              tag_of<ev::WindowStateChanged> == 53 && tag_of<ev::PopoverDismissed> == 59 &&
              tag_of<ev::CoverHidden> == 60 && tag_of<ev::TreeRowExpanded> == 62 &&
              tag_of<ev::TreeSelectionChanged> == 64);
// Reserved numbers keep their place.
static_assert([]<int... N>(std::integer_sequence<int, N...>) {
    // Each listed N must sit at position N; one mismatch makes the whole fold false. When a
    // reserved slot is given to a real event, take its number out of the list below, since tag_of
    // finds no alternative for it any more and the build fails.
    return ((tag_of<ev::Reserved<N>> == N) && ...);
}(std::integer_sequence<int, 21, 34, 47, 48, 54, 55, 56, 57, 58, 61, 63>{}));

struct NativeEvent {
    NativeEventVariant value;

    // Gives a Click, because std::variant default-constructs its first alternative. There is no
    // empty event; where none is possible, wrap it in std::optional.
    NativeEvent() = default;
    // Not explicit, so an ev struct converts wherever a NativeEvent is expected. The constraint
    // keeps NativeEvent itself out: for a non-const lvalue this template would match better than
    // the copy constructor, and would then try to build the variant from a whole NativeEvent.
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, NativeEvent>) NativeEvent(T&& v) : value(std::forward<T>(v)) {}

    // The variant number (0 to 64).
    std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(value.index()); }

    // Answers null when the event holds another kind. The pointer refers into this event, so it
    // must not be used after the event is destroyed or assigned another kind.
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value);
    }
    friend bool operator==(const NativeEvent&, const NativeEvent&) = default;
};

// One entry of the pending queue: a packed NodeId (or all ones) and the event.
struct PendingOp {
    // Set the event as well as the target: an entry left at its defaults already holds a Click.
    std::uint64_t target = kNoTarget;
    NativeEvent event;
};

}  // namespace vyr::core
