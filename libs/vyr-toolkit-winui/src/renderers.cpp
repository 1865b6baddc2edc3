// The piece-renderer registry and the six control renderers of the backend:
// disclosure, colour picker, search field, combo box, date and time pickers.

#include "vyr/winui/renderers.hpp"

#include <algorithm>
#include <cmath>

#include "vyr/geometry/text.hpp"
#include "vyr/platform/date.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

// The VYR_REGISTER lines at the end of this file add to this table, and build_renderer_registry
// reads it back through list().
VYR_DEFINE_REGISTRATION_TABLE(PieceRenderers)

RendererRegistry build_renderer_registry(const std::vector<PieceRenderer>& records) {
    // Kinds are copied into string keys. A repeated kind replaces the earlier record and is
    // logged, so the order of records matters.
    RendererRegistry registry;
    for (const auto& record : records) {
        auto [it, inserted] = registry.insert_or_assign(std::string(record.kind), record);
        if (!inserted)
            vyr::process::log_warn("vyr_spec", "duplicate renderer for piece kind {} — later registration wins",
                                   record.kind);
    }
    return registry;
}

RendererRegistry build_renderer_registry() { return build_renderer_registry(PieceRenderers::list().records()); }

// A NUL anywhere rejects the whole text instead of cutting it short. For the five characters a, b,
// NUL, c, d this gives an empty string, whereas CText would keep "abcd".
std::string control_text(std::string_view text) {
    return text.find('\0') == std::string_view::npos ? std::string(text) : std::string();
}

// Counts days from 1970-01-01, which is day 0; earlier dates are negative. A date that does not
// exist, such as 30 February, gives nullopt.
std::optional<std::int64_t> days_since_epoch(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The range test must come before the narrowing casts below: a month of 257 would otherwise
    // wrap to 1 and pass as January.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (!vyr::platform::date_from_ymd(year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)))
        return std::nullopt;
    // Days from civil (proleptic Gregorian).
    std::int64_t y = std::int64_t{year} - (month <= 2 ? 1 : 0);
    // Integer division truncates toward zero, so negative years are shifted to round down. For y =
    // -1 this gives era -1 and yoe 399, keeping yoe within 0 to 399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t m = month;
    // The year is counted from March, which puts the leap day last. 1 March is day 0 and 1 January
    // is day 306; January and February were moved to the previous year above.
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
    // doe 135080; 584388 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

namespace {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
using vyr::core::Size;
namespace ev = vyr::core::ev;

// The stored type must match P exactly, or this panics. The create functions use it, while the
// update functions ignore a patch of another type. The reference points into the std::any and must
// not outlive it.
template <class P>
const P& props_as(const std::any& props, const char* message) {
    const P* p = std::any_cast<P>(&props);
    if (p == nullptr) vyr::panic(message);
    return *p;
}

void* handle(NativeView view) { return native_handle(view); }

Size natural_size(NativeView view) {
    double w = 0, h = 0;
    // Here -1 stands for an unconstrained side, as it does for a missing width in disclosure_size.
    vyr_xaml_piece_measure(handle(view), -1, -1, &w, &h);
    return {w, h};
}

// Each side is raised on its own: 70 by 40 with a minimum of 88 by 32 becomes 88 by 40.
Size at_least(Size s, double w, double h) { return {std::max(s.width, w), std::max(s.height, h)}; }

VyrCivilDate civil(const CivilDate& d) { return VyrCivilDate{d.year, d.month, d.day}; }

// ---- native callbacks of the controls ----

void on_disclosure_toggled(std::uint64_t key, std::int32_t expanded) noexcept {
    // Native code calls these functions, so each body runs inside ffi_guard; an exception leaving
    // a noexcept function would end the program. The key is the one handed over at creation and
    // tells the event queue which view reported.
    vyr::process::ffi_guard([&] { dispatch_native_event(key, ev::Toggled{expanded != 0}); });
}

void on_color_value(std::uint64_t key, double r, double g, double b, double a) noexcept {
    vyr::process::ffi_guard([&] {
        // The four channels travel as one text, separated by spaces in the order red, green, blue,
        // alpha. The numeric field of the event is unused and stays 0.
        std::string value = vyr::geometry::float_text(r) + " " + vyr::geometry::float_text(g) + " " +
                            vyr::geometry::float_text(b) + " " + vyr::geometry::float_text(a);
        dispatch_native_event(key, ev::Piece{std::move(value), "colorpicker:value", 0});
    });
}

// Shared by the search field and the combo box, so both report edits as the same TextChanged
// event.
void on_piece_text(std::uint64_t key, const char* text) noexcept {
    vyr::process::ffi_guard([&] { dispatch_native_event(key, ev::TextChanged{native_text(text)}); });
}

void on_date_value(std::uint64_t key, std::int32_t year, std::int32_t month, std::int32_t day) noexcept {
    vyr::process::ffi_guard([&] {
        // The date is sent as a day count in the numeric field, so 1970-01-02 arrives as 1. An
        // invalid date sends no event at all.
        auto days = days_since_epoch(year, month, day);
        if (!days) return;
        dispatch_native_event(key, ev::Piece{std::string(), "datepicker:value", static_cast<double>(*days)});
    });
}

void on_time_value(std::uint64_t key, std::int64_t value) noexcept {
    vyr::process::ffi_guard([&] {
        // The value passes through unchanged apart from the conversion to double, which is exact
        // for whole numbers up to 2^53.
        dispatch_native_event(key, ev::Piece{std::string(), "timepicker:value", static_cast<double>(value)});
    });
}

// ---- disclosure ----

NativeView disclosure_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<DisclosureProps>(props, "vyr renderer: props are not DisclosureProps");
    std::string title = control_text(p.title);
    void* view = vyr_xaml_disclosure_new(title.c_str(), p.expanded ? 1 : 0, key, &on_disclosure_toggled);
    // The loaded callback gets the same key as the toggle callback, so both kinds of report lead
    // to the same view.
    vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
    return native_view(view);
}
// Title and expansion are separate optional fields; an absent one leaves the control as it is.
void disclosure_update(WinuiBackend&, NativeView view, const std::any& patch) {
    const auto* p = std::any_cast<DisclosurePatch>(&patch);
    if (p == nullptr) return;
    if (p->title) {
        std::string title = control_text(*p->title);
        vyr_xaml_disclosure_set_title(handle(view), title.c_str());
    }
    if (p->expanded) vyr_xaml_disclosure_expand(handle(view), *p->expanded ? 1 : 0);
}
Size disclosure_size(WinuiBackend&, NativeView view, std::optional<double> width) {
    double w = 0, h = 0;
    // The offered width takes part in the native measurement, so the returned height belongs to
    // that width. The other controls measure freely and adjust the result afterwards.
    vyr_xaml_disclosure_measure(handle(view), width.value_or(-1), &w, &h);
    return {w, h};
}

// ---- colour picker ----

NativeView color_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<ColorProps>(props, "vyr renderer: props are not ColorProps");
    std::string label = control_text(p.label);
    return native_view(
        vyr_colorpicker_xaml_new(p.red, p.green, p.blue, p.alpha, p.option, label.c_str(), key, &on_color_value));
}
// A colour patch always carries all four channels, so the colour is replaced as a whole.
void color_update(WinuiBackend&, NativeView view, const std::any& patch) {
    if (const auto* p = std::any_cast<ColorPatch>(&patch))
        vyr_colorpicker_xaml_set_color(handle(view), p->red, p->green, p->blue, p->alpha);
}
// The offered width is ignored: the picker keeps its natural size, but at least 88 by 32.
Size color_size(WinuiBackend&, NativeView view, std::optional<double>) { return at_least(natural_size(view), 88, 32); }

// ---- search field ----

NativeView search_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<SearchProps>(props, "vyr renderer: props are not SearchProps");
    std::string placeholder = control_text(p.placeholder), text = control_text(p.text);
    return native_view(vyr_search_xaml_new(placeholder.c_str(), text.c_str(), key, &on_piece_text));
}
void search_update(WinuiBackend&, NativeView view, const std::any& patch) {
    if (const auto* p = std::any_cast<SearchPatch>(&patch)) {
        std::string text = control_text(p->text);
        vyr_search_xaml_set_text(handle(view), text.c_str());
    }
}
Size search_size(WinuiBackend&, NativeView view, std::optional<double> width) {
    Size natural = natural_size(view);
    // An offered width replaces the natural one, and the minimum still applies afterwards: an
    // offer of 100 ends as 160. The height remains that of the free measurement.
    if (width) natural.width = *width;
    return at_least(natural, 160, 32);
}

// ---- combo box ----

std::string joined(const std::vector<std::string>& items) {
    // The native side takes the items as one text with a newline between neighbours, so "a" and
    // "b" become two lines with no trailing newline. The NUL test in control_text then covers the
    // joined text, not single items.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += items[i];
    }
    return control_text(out);
}

NativeView combo_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<ComboProps>(props, "vyr renderer: props are not ComboProps");
    std::string items = joined(p.items), text = control_text(p.text), placeholder = control_text(p.placeholder);
    return native_view(vyr_combo_xaml_new(items.c_str(), text.c_str(), placeholder.c_str(), key, &on_piece_text));
}
// Text and items can change separately. When a patch holds both, the text is set first and the
// items second.
void combo_update(WinuiBackend&, NativeView view, const std::any& patch) {
    const auto* p = std::any_cast<ComboPatch>(&patch);
    if (p == nullptr) return;
    if (p->text) {
        std::string text = control_text(*p->text);
        vyr_combo_xaml_set_text(handle(view), text.c_str());
    }
    if (p->items) {
        std::string items = joined(*p->items);
        vyr_combo_xaml_set_items(handle(view), items.c_str());
    }
}
Size combo_size(WinuiBackend&, NativeView view, std::optional<double> width) {
    Size natural = natural_size(view);
    if (width) natural.width = *width;
    return at_least(natural, 120, 32);
}

// ---- date and time ----

NativeView date_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<DateProps>(props, "vyr renderer: props are not DateProps");
    // Stands in for an absent bound, since the native call takes dates by value. The 0 or 1 passed
    // before each bound says whether it counts.
    VyrCivilDate none{1970, 1, 1};
    const std::int32_t inline_calendar = p.style == DateProps::kInlineCalendar ? 1 : 0;
    void* view = vyr_datetime_xaml_date_new(inline_calendar, civil(p.value), p.minimum ? 1 : 0,
                                            p.minimum ? civil(*p.minimum) : none, p.maximum ? 1 : 0,
                                            p.maximum ? civil(*p.maximum) : none, key, &on_date_value);
    // The native constructor takes no enabled state, so it is set before the view is handed on.
    vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
    return native_view(view);
}
void date_update(WinuiBackend&, NativeView view, const std::any& patch) {
    const auto* p = std::any_cast<DatePatch>(&patch);
    if (p == nullptr) return;
    if (p->enabled) vyr_xaml_set_enabled(handle(view), *p->enabled ? 1 : 0);
    if (p->date) vyr_datetime_xaml_date_set(handle(view), civil(*p->date));
}
// Serves both the date and the time picker. The offered width has no effect.
Size picker_size(WinuiBackend&, NativeView view, std::optional<double>) {
    return at_least(natural_size(view), 120, 32);
}

std::int64_t seconds_of(std::int32_t h, std::int32_t m, std::int32_t s) {
    // Hours and minutes are widened before multiplying, so large inputs do not overflow 32 bits.
    // 01:02:03 gives 3600 + 120 + 3 = 3723.
    return std::int64_t{h} * 3600 + std::int64_t{m} * 60 + s;
}

NativeView time_create(WinuiBackend&, const std::any& props, NativeViewKey key) {
    const auto& p = props_as<TimeProps>(props, "vyr renderer: props are not TimeProps");
    void* view = vyr_datetime_xaml_time_new(seconds_of(p.hour, p.minute, p.second), key, &on_time_value);
    vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
    return native_view(view);
}
// A new time replaces hour, minute and second together, converted just as in time_create; the
// enabled state can change without it.
void time_update(WinuiBackend&, NativeView view, const std::any& patch) {
    const auto* p = std::any_cast<TimePatch>(&patch);
    if (p == nullptr) return;
    if (p->enabled) vyr_xaml_set_enabled(handle(view), *p->enabled ? 1 : 0);
    if (p->time) vyr_datetime_xaml_time_set(handle(view), seconds_of(p->time->hour, p->time->minute, p->time->second));
}

}  // namespace

}  // namespace vyr::winui

// Each entry ties a kind to its create, update and size functions. They sit in an unnamed
// namespace, so their registration has to stay in this file. A kind used twice would leave only
// the later entry in the registry.
VYR_REGISTER(vyr::winui::PieceRenderers,
             vyr::winui::PieceRenderer{vyr::winui::kDisclosureKind, &vyr::winui::disclosure_create,
                                       &vyr::winui::disclosure_update, &vyr::winui::disclosure_size})
VYR_REGISTER(vyr::winui::PieceRenderers,
             vyr::winui::PieceRenderer{vyr::winui::kColorpickerKind, &vyr::winui::color_create,
                                       &vyr::winui::color_update, &vyr::winui::color_size})
VYR_REGISTER(vyr::winui::PieceRenderers,
             vyr::winui::PieceRenderer{vyr::winui::kSearchfieldKind, &vyr::winui::search_create,
                                       &vyr::winui::search_update, &vyr::winui::search_size})
VYR_REGISTER(vyr::winui::PieceRenderers, vyr::winui::PieceRenderer{vyr::winui::kComboboxKind, &vyr::winui::combo_create,
                                                                   &vyr::winui::combo_update, &vyr::winui::combo_size})
VYR_REGISTER(vyr::winui::PieceRenderers,
             vyr::winui::PieceRenderer{vyr::winui::kDatepickerKind, &vyr::winui::date_create, &vyr::winui::date_update,
                                       &vyr::winui::picker_size})
VYR_REGISTER(vyr::winui::PieceRenderers,
             vyr::winui::PieceRenderer{vyr::winui::kTimepickerKind, &vyr::winui::time_create, &vyr::winui::time_update,
                                       &vyr::winui::picker_size})
