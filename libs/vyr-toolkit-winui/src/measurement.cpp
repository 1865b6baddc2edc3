// Intrinsic measurement of the native controls.

#include <algorithm>
#include <cmath>

#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
namespace ev = vyr::core::ev;

namespace {

vyr::core::Size desired(void* view, double width = -1, double height = -1) {
    double w = 0, h = 0;
    vyr_xaml_piece_measure(view, width, height, &w, &h);
    return {w, h};
}

}  // namespace

vyr::core::Size text_area_measure(void* view, const vyr::core::LayoutProposal& proposal) {
    double width = proposal.width ? std::max(*proposal.width, 160.0) : 300.0;
    std::optional<TextAreaMetrics> metrics;
    {
        auto table = toolkit_state().text_area_metrics.borrow();
        if (auto it = table->find(view); it != table->end()) metrics = it->second;
    }
    double minimum = metrics ? metrics->min_lines * metrics->line_height + 12.0 : 32.0;
    double maximum = metrics && metrics->max_lines != 0 ? metrics->max_lines * metrics->line_height + 12.0
                                                        : std::numeric_limits<double>::max();
    double h = desired(view, width, -1).height;
    return {width, std::min(maximum, std::max(h, minimum))};
}

vyr::core::Size picker_measure(void* view) {
    auto d = desired(view);
    return {std::max(d.width, 120.0), std::max(d.height, 32.0)};
}

vyr::core::Size WinuiBackend::measure_view(NativeView native, std::string_view kind,
                                           const vyr::core::LayoutProposal& proposal) {
    void* view = native_handle(native);
    const auto& pw = proposal.width;
    const auto& ph = proposal.height;
    if (kind == "vyr.list") return {pw.value_or(0.0), ph.value_or(0.0)};
    if (kind == "vyr.label") {
        auto d = desired(view);
        if (pw && d.width > *pw) return {std::ceil(*pw), std::ceil(desired(view, *pw, -1).height)};
        return {std::ceil(d.width), std::ceil(d.height)};
    }
    if (kind == "vyr.button") {
        auto d = desired(view);
        return {std::ceil(d.width), std::ceil(d.height)};
    }
    if (kind == "vyr.slider") return {pw.value_or(180.0), std::max(desired(view).height, 24.0)};
    if (kind == "vyr.picker") return picker_measure(view);
    if (kind == "vyr.divider") return {pw.value_or(0.0), 1.0};
    if (kind == "vyr.progress") {
        auto d = desired(view);
        if (vyr_xaml_progress_kind(view) == VYR_PROGRESS_RING) {
            double side = std::isnan(d.height) ? d.width : std::max(d.width, d.height);
            side = std::max(side, 20.0);
            return {side, side};
        }
        return {pw.value_or(std::max(d.width, 20.0)), std::max(d.height, 6.0)};
    }
    if (kind == "vyr.nav_menu") {
        if (toolkit_state().nav_menu_navs.borrow()->contains(view)) return {0.0, 0.0};
        std::pair<std::size_t, std::size_t> counts{0, 0};
        {
            auto lists = toolkit_state().navlists.borrow();
            if (auto it = lists->find(view); it != lists->end()) counts = it->second;
        }
        double height = static_cast<double>(counts.second) * 32.0 + static_cast<double>(counts.first) * 40.0 + 8.0;
        return {pw.value_or(220.0), ph.value_or(height)};
    }
    if (kind == "vyr.text_area") return text_area_measure(view, proposal);
    if (kind == "vyr.text_field") return {pw.value_or(180.0), std::max(desired(view).height, 28.0)};
    if (!kind_hooks.empty()) {
        if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.size)
            return it->second.size(*this, native, pw);
    }
    auto d = desired(view);
    return {std::ceil(pw.value_or(d.width)), std::ceil(ph.value_or(d.height))};
}

std::optional<double> WinuiBackend::measure_height_for_width(NativeView view, std::string_view kind, double height) {
    auto parsed = vyr::core::piece_kind_from_name(kind);
    using vyr::core::PieceKind;
    bool has_baseline = !parsed || *parsed == PieceKind::Label || *parsed == PieceKind::Button ||
                        *parsed == PieceKind::TextField || *parsed == PieceKind::TextArea ||
                        *parsed == PieceKind::Picker || *parsed == PieceKind::Tree || *parsed == PieceKind::ListItem;
    // No element has no baseline; the native layer answers -1 for "none", and a
    // non-finite offset cannot be aligned to.
    if (!has_baseline || view == 0) return std::nullopt;
    double x = vyr_xaml_baseline(native_handle(view), height);
    if (std::isfinite(x) && x >= 0) return x;
    return std::nullopt;
}

vyr::core::NativeHitInfo WinuiBackend::native_hit_info(NativeView view) {
    VyrElementFacts facts{};
    std::int32_t bits = vyr_xaml_query_element(native_handle(view), &facts);
    vyr::core::NativeHitInfo info;
    if (bits & 1) info.scale = facts.opacity;
    if (bits & 2) info.offset = std::pair<double, double>{facts.translate_x, facts.translate_y};
    if (bits & 4) info.rect = vyr::core::Rect{facts.x, facts.y, facts.width, facts.height};
    if (bits & 8) info.second_rect = vyr::core::Rect{facts.red, facts.green, facts.blue, facts.alpha};
    return info;
}

}  // namespace vyr::winui
