// List and tree row steps: reorder, delete and swipe list rows, expand tree
// rows and move them under another parent, through the lists' and tree views'
// own services, as a user's gesture would, with the services' refusal texts.

#include <expected>

#include "steps.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree_view.hpp"

namespace vyr::script::steps {

ScriptResponse run(const k::Reorder& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    auto moved = vyr::core::list_reorder_row(*node.value, s.from, s.to);
    if (!moved)
        return reply_fail(fmt::format("reorder {} {}->{}: {}", qtext(s.id), s.from, s.to, moved.error()), false);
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

namespace {

// A tree row by the key text the application gave it.
std::optional<std::uint64_t> tree_row(const vyr::core::TreeViewSpec& spec, const std::string& row) {
    return spec.resolve_row ? spec.resolve_row(row) : std::nullopt;
}

struct TreeTarget {
    vyr::core::NodeId node;
    std::shared_ptr<const vyr::core::TreeViewSpec> spec;
    std::uint64_t row = 0;
};

// The tree view at id and its row, or the step's failure: a missing element or
// row is waited for, a node without a tree view is final.
std::expected<TreeTarget, ScriptResponse> tree_target(std::string_view op, const std::string& id,
                                                      const std::string& row) {
    auto node = resolve_script_element(id);
    if (!node) return std::unexpected(node.failure);
    std::shared_ptr<const vyr::core::TreeViewSpec> spec = vyr::core::tree_move_request(*node.value);
    if (!spec) return std::unexpected(reply_fail(fmt::format("{} {}: no tree at this node", op, qtext(id)), false));
    std::optional<std::uint64_t> key = tree_row(*spec, row);
    if (!key) return std::unexpected(reply_fail(fmt::format("{} {}: no row {}", op, qtext(id), qtext(row)), true));
    return TreeTarget{*node.value, std::move(spec), *key};
}

}  // namespace

ScriptResponse run(const k::Expand& s) {
    auto target = tree_target(k::Expand::op, s.id, s.row);
    if (!target) return target.error();
    if (auto failure = script_element_lookup(
            s.id, vyr::core::NativeEvent{vyr::core::ev::TreeRowExpanded{target->row, s.expanded}}))
        return *failure;
    return reply_ok();
}

ScriptResponse run(const k::TreeMove& s) {
    auto target = tree_target(k::TreeMove::op, s.id, s.row);
    if (!target) return target.error();
    std::optional<std::uint64_t> parent;
    if (s.parent) {
        parent = tree_row(*target->spec, *s.parent);
        if (!parent)
            return reply_fail(fmt::format("tree_move {}: no parent row {}", qtext(s.id), qtext(*s.parent)), true);
    }
    auto moved = vyr::core::tree_move_checked(target->node, target->row, parent, s.index);
    if (!moved) return reply_fail(fmt::format("tree_move {} {}: {}", qtext(s.id), qtext(s.row), moved.error()), false);
    return reply_ok();
}

}  // namespace vyr::script::steps
