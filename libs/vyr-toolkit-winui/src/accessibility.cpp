// A view's accessibility record pushed to its native element, and what the
// native element's automation peer reports back.

#include <algorithm>
#include <cstdlib>

#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;

void WinuiBackend::set_accessibility(NativeView native, const vyr::core::AccessibilityRecord& record) {
    void* view = native_handle(native);
    if (record.name) {
        CText id = to_c_string(*record.name);
        vyr_xaml_set_automation_id(view, id.c_str());
    }
    std::uint8_t role = record.role.value_or(0);
    if (role > VYR_ROLE_TAB_LIST) role = VYR_ROLE_NONE;
    std::int32_t level = role == VYR_ROLE_HEADING ? record.heading_level : 0;
    CText label = to_c_string(record.label.value_or("")), hint = to_c_string(record.hint.value_or("")),
          value = to_c_string(record.value.value_or(""));
    vyr_xaml_set_accessibility(view, label.c_str(), hint.c_str(), value.c_str(), role, level,
                               record.hidden.value_or(false) ? 1 : 0);
}

namespace {

// Copies a native text out and releases it; null is no text.
std::optional<std::string> take_text(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string copy = native_text(text);
    std::free(text);
    return copy;
}

std::optional<bool> tri_state(std::int32_t value) {
    if (value < 0) return std::nullopt;
    return value != 0;
}

}  // namespace

vyr::core::NativeAccessibilityInfo WinuiBackend::accessibility_info(NativeView native) {
    void* view = native_handle(native);
    VyrAccessibilityFacts facts{};
    facts.toggled = facts.enabled = facts.shown = -1;
    vyr_xaml_query_texts(view, &facts);

    vyr::core::NativeAccessibilityInfo info;
    info.present = facts.filled != 0;
    if (info.present && facts.role > VYR_ROLE_NONE && facts.role <= VYR_ROLE_TAB_LIST) {
        info.role = static_cast<std::uint8_t>(facts.role);
        if (info.role == VYR_ROLE_HEADING)
            info.heading_level = static_cast<std::uint8_t>(std::clamp(facts.heading_level, 1, 9));
    }
    info.name = take_text(facts.name);
    info.status = take_text(facts.status);
    info.automation_id = take_text(facts.automation_id);
    info.text = take_text(facts.value_text);
    // A shortened label says its whole text.
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        if (auto it = entries->find(view); it != entries->end()) info.text = it->second.full;
    }
    info.toggled = tri_state(facts.toggled);
    info.enabled = tri_state(facts.enabled);
    info.shown = tri_state(facts.shown);
    info.has_number = facts.has_number != 0;
    info.number = facts.number;
    info.has_bounds = facts.has_bounds != 0;
    info.bounds = {facts.x, facts.y, facts.width, facts.height};
    return info;
}

}  // namespace vyr::winui
