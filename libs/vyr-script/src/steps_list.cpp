// List row steps: reorder, delete and swipe rows through the list's own
// services, as a user's gesture would, with the services' refusal texts.

#include "steps.hpp"
#include "vyr/core/list.hpp"

namespace vyr::script::steps {

ScriptResponse run(const k::Reorder& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    auto moved = vyr::core::list_reorder_row(*node.value, s.from, s.to);
    if (!moved) return reply_fail(fmt::format("reorder {} {}->{}: {}", qtext(s.id), s.from, s.to, moved.error()), false);
    return reply_ok();
}

ScriptResponse run(const k::DeleteRow& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    auto deleted = vyr::core::list_delete_row(*node.value, s.row);
    if (!deleted) return reply_fail(fmt::format("delete_row {} {}: {}", qtext(s.id), s.row, deleted.error()), false);
    return reply_ok();
}

ScriptResponse run(const k::SwipeRow& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    std::uint8_t edge = 1;  // trailing
    if (s.edge && *s.edge == "leading") edge = 0;
    else if (s.edge && *s.edge != "trailing")
        return reply_fail(fmt::format("swipe_row {}: edge {} (leading|trailing)", qtext(s.id), qtext(*s.edge)), false);
    std::optional<std::string> expected = s.label;
    if (!expected && s.key) expected = translate_key(*s.key);
    auto pressed = vyr::core::list_swipe_action(*node.value, s.row, edge, s.action, expected);
    if (!pressed) return reply_fail(fmt::format("swipe_row {} {}: {}", qtext(s.id), s.row, pressed.error()), false);
    return reply_ok();
}

}  // namespace vyr::script::steps
