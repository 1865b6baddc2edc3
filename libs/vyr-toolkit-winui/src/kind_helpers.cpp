// What the view kinds' files share: the placeholder for a kind nothing draws,
// progress in thousandths, joined text and focus.

#include <algorithm>
#include <cmath>

#include "view_kinds.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeViewKey;

void* placeholder_view(std::string_view kind) {
    vyr::core::spec_placeholder_warning(kind, "xaml");
    return placeholder_label(kind);
}

std::int32_t progress_milli(double value) noexcept {
    if (std::isnan(value)) return 0;
    return rounded_i32(std::clamp(value, 0.0, 1.0) * 1000.0);
}

namespace kinds {

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

void focus(void* view, NativeViewKey key) { vyr_xaml_enable_focus(view, key, &on_focus_changed); }

}  // namespace kinds

}  // namespace vyr::winui
