#pragma once
// Piece renderers: the native side of ready-made views named by a kind text.
// Each library registers its renderers in one link-time table; the backend
// builds one map from kind name to renderer at start.
//
//   VYR_REGISTER(vyr::winui::PieceRenderers, vyr::winui::PieceRenderer{"vyr.piece.x", &create, &update, &size});

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::winui {

class WinuiBackend;

struct PieceRenderer {
    std::string_view kind;
    vyr::core::NativeView (*create)(WinuiBackend& backend, const std::any& props,
                                    vyr::core::NativeViewKey key) = nullptr;
    void (*update)(WinuiBackend& backend, vyr::core::NativeView view, const std::any& patch) = nullptr;
    vyr::core::Size (*size)(WinuiBackend& backend, vyr::core::NativeView view,
                            std::optional<double> proposed_width) = nullptr;
    void (*destroy)(WinuiBackend& backend, vyr::core::NativeView view) = nullptr;  // optional
};

struct PieceRenderers {
    using Record = PieceRenderer;
    static vyr::process::RegistrationList<Record>& list();
};

using RendererRegistry = std::unordered_map<std::string, PieceRenderer>;

// The map of the given records (in order; a later kind replaces an earlier one and warns).
RendererRegistry build_renderer_registry(const std::vector<PieceRenderer>& records);
// The map of every registered renderer.
RendererRegistry build_renderer_registry();

// Props and patches of the six control pieces.
struct CivilDate {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct DisclosureProps {
    std::string title;
    bool expanded = false;
};
struct DisclosurePatch {
    std::optional<std::string> title;
    std::optional<bool> expanded;
};

struct ColorProps {
    std::string label;
    double red = 0, green = 0, blue = 0, alpha = 1;
    std::int32_t option = 0;
};
struct ColorPatch {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct SearchProps {
    std::string text;
    std::string placeholder;
};
struct SearchPatch {
    std::string text;
};

struct ComboProps {
    std::vector<std::string> items;
    std::string text;
    std::string placeholder;
};
struct ComboPatch {
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> items;
};

struct DateProps {
    std::optional<CivilDate> minimum;
    std::optional<CivilDate> maximum;
    CivilDate value;
    bool enabled = true;
    static constexpr std::uint8_t kInlineCalendar = 2;  // any other style is the drop-down picker
    std::uint8_t style = 0;
};
struct DatePatch {
    std::optional<bool> enabled;
    std::optional<CivilDate> date;
};

struct TimeProps {
    bool enabled = true;
    std::int32_t hour = 0, minute = 0, second = 0;
};
struct TimePatch {
    struct Time {
        std::int32_t hour = 0, minute = 0, second = 0;
    };
    std::optional<bool> enabled;
    std::optional<Time> time;
};

inline constexpr std::string_view kDisclosureKind = "vyr.piece.disclosure";
inline constexpr std::string_view kColorpickerKind = "vyr.piece.colorpicker";
inline constexpr std::string_view kSearchfieldKind = "vyr.piece.searchfield";
inline constexpr std::string_view kComboboxKind = "vyr.piece.combobox";
inline constexpr std::string_view kDatepickerKind = "vyr.piece.datepicker";
inline constexpr std::string_view kTimepickerKind = "vyr.piece.timepicker";

// The text for a control: "" when it holds a NUL byte.
std::string control_text(std::string_view text);
// Days from 1970-01-01 to a valid date; none for an invalid one.
std::optional<std::int64_t> days_since_epoch(std::int32_t year, std::int32_t month, std::int32_t day);

}  // namespace vyr::winui
