// What the step handlers share, below both them and the executor: reply forms,
// quoting, element lookups, event delivery and the small name tables.

#include <algorithm>
#include <map>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;
using vyr::core::NodeId;
using vyr::core::TreeOps;

// ---- reply forms -------------------------------------------------------------

ScriptResponse reply_ok() {
    ScriptResponse r;
    r.ok = true;
    return r;
}
// Starts from reply_ok, so a reply that carries data is also marked as a success.
ScriptResponse reply_data(nlohmann::json data) {
    ScriptResponse r = reply_ok();
    r.data = std::move(data);
    return r;
}
ScriptResponse reply_fail(std::string text, bool retryable) {
    ScriptResponse r;
    r.error = std::move(text);
    r.retryable = retryable;
    return r;
}

std::string qtext(std::string_view text) { return sp::quote_text(text); }
// The separator is written before each entry but the first, so one text gets no comma and an empty
// list gives "[]".
std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += qtext(texts[i]);
    }
    return out + "]";
}

// ---- element services --------------------------------------------------------

namespace {
// Marked retryable because the element may be mounted by the time of a later attempt.
ScriptResponse no_element(std::string_view id) { return reply_fail("no element " + qtext(id), true); }
}  // namespace

// The result holds either the node or a ready failure reply, which callers hand back unchanged.
// The node is only known to exist at the moment of the lookup, so code that enters the tree again
// must cope with its absence.
Lookup<NodeId> resolve_script_element(std::string_view id) {
    std::optional<NodeId> node = vyr::core::with_tree([&](TreeOps& t) { return t.tree_find_by_element_id(id); });
    if (!node) return {std::nullopt, no_element(id)};
    return {node, {}};
}

// The drain comes after the delivery so that effects set off by the event's handlers have run
// before the step goes on to build its reply.
void deliver_and_drain(std::uint64_t target, vyr::core::NativeEvent event) {
    vyr::core::tree_event_deliver(target, std::move(event));
    vyr::reactive::reactive_drain();
}

// The result is inverted compared with a Lookup: nullopt means the event was delivered, a value is
// the failure to return. Without a matching element nothing is delivered or drained.
std::optional<ScriptResponse> script_element_lookup(std::string_view id, vyr::core::NativeEvent event) {
    auto node = resolve_script_element(id);
    if (!node) return node.failure;
    deliver_and_drain(vyr::core::node_id_pack(*node.value), std::move(event));
    return std::nullopt;
}

// Finding the node and describing it are two separate entries into the tree. A node that resolves
// but has no description is reported as vanished, and retryable, instead of being dereferenced.
Lookup<vyr::core::NodeDescription> describe_script_element(std::string_view id) {
    auto node = resolve_script_element(id);
    if (!node) return {std::nullopt, node.failure};
    auto description = vyr::core::with_tree([&](TreeOps& t) { return t.tree_describe_node(*node.value); });
    if (!description) return {std::nullopt, reply_fail("element vanished", true)};
    return {std::move(description), {}};
}

// Nullopt means the element can be used. The sizes are tested as !(x > 0), so zero, negative and
// NaN all count as no visible frame.
std::optional<ScriptResponse> require_visible_frame(std::string_view id) {
    auto node = resolve_script_element(id);
    if (!node) return node.failure;
    auto frame = vyr::core::with_tree([&](TreeOps& t) { return t.tree_node_frame(*node.value); });
    if (!frame || !(frame->width > 0) || !(frame->height > 0))
        return reply_fail(qtext(id) + " has no visible frame", true);
    return std::nullopt;
}

// A given point is passed through untouched. Otherwise the middle is taken from the size alone,
// without adding the frame's x and y, so it is relative to the element: a frame of 80 by 20 gives
// (40, 10). A node without a frame gives (0, 0).
std::pair<double, double> default_point(NodeId node, std::optional<sp::Point> point) {
    if (point) return {point->x, point->y};
    auto frame = vyr::core::with_tree([&](TreeOps& t) { return t.tree_node_frame(node); });
    if (!frame) return {0.0, 0.0};
    return {frame->width * 0.5, frame->height * 0.5};
}

bool text_list_contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Draining first lets pending effects change the lists before the tree is asked whether they have
// settled. Nullopt means settled; a value is a retryable failure.
std::optional<ScriptResponse> settle_check() {
    vyr::reactive::reactive_drain();
    bool settled = vyr::core::with_tree([](TreeOps& t) { return t.tree_lists_settled(); });
    if (!settled) return reply_fail("ui transitions still settling", true);
    return std::nullopt;
}

// ---- helpers -------------------------------------------------------------------

std::uint8_t modifier_bits(const std::vector<std::string>& names) {
    // Names are combined with OR, so order and repeats don't matter: "Shift" and "cmd" give 1 | 2
    // = 3, and adding "ctrl" still gives 3. Unknown names are skipped without an error.
    std::uint8_t bits = 0;
    for (const std::string& name : names) {
        std::string lower = name;
        // Only ASCII letters are folded, which keeps the result independent of the process locale.
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower == "shift") bits |= 1;
        else if (lower == "cmd" || lower == "ctrl" || lower == "meta" || lower == "primary") bits |= 2;
        else if (lower == "alt" || lower == "option") bits |= 4;
    }
    return bits;
}

std::optional<std::uint8_t> pointer_kind_from_name(std::string_view name) {
    if (name == "touch") return 0;
    if (name == "mouse") return 1;
    if (name == "stylus") return 2;
    return std::nullopt;
}

// The position in the table is the code, so "expanded" gives 2. Matching is exact and lower case.
// The order must stay in step with width_class_display and with the limit in
// height_class_from_name.
std::optional<std::uint8_t> width_class_from_name(std::string_view name) {
    static constexpr std::string_view names[] = {"compact", "medium", "expanded", "large", "extra-large"};
    for (std::uint8_t i = 0; i < 5; ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}
// Heights reuse the first three width names: "medium" gives 1, while "large" resolves to 3 and is
// refused.
std::optional<std::uint8_t> height_class_from_name(std::string_view name) {
    auto c = width_class_from_name(name);
    if (c && *c <= 2) return c;
    return std::nullopt;
}
std::string_view width_class_display(std::uint8_t c) {
    static constexpr std::string_view names[] = {"Compact", "Medium", "Expanded", "Large", "ExtraLarge"};
    return c < 5 ? names[c] : "Unknown";
}

// Indexed by role code, so reordering the table would bind commands to the wrong roles. Codes from
// 15 up give an empty view.
std::string_view role_command_name(std::uint8_t role) {
    static constexpr std::string_view names[] = {
        "vyr_cut",      "vyr_copy",   "vyr_paste",      "vyr_select_all", "vyr_undo",
        "vyr_redo",     "vyr_delete", "vyr_about",      "vyr_quit",       "vyr_preferences",
        "vyr_minimize", "vyr_close",  "vyr_fullscreen", "vyr_new_window", "vyr_check_for_updates"};
    return role < 15 ? names[role] : std::string_view{};
}

namespace {
// Depth-first walk that appends matches in menu order. The titles vector serves as a stack of the
// submenus around the current item, so each push needs its pop before the next sibling is visited.
void menu_walk(const std::vector<vyr::core::MenuItem>& items, const MenuQuery& q, std::vector<std::string>& titles,
               std::vector<MenuMatch>& out) {
    for (const vyr::core::MenuItem& item : items) {
        if (auto* sub = std::get_if<vyr::core::MenuSubmenu>(&item.value)) {
            titles.push_back(sub->title);
            menu_walk(sub->items, q, titles, out);
            titles.pop_back();
            continue;
        }
        auto* action = std::get_if<vyr::core::MenuAction>(&item.value);
        if (!action) continue;
        // An item id, when given, decides alone. Otherwise a label or a command is enough; an
        // empty label matches nothing, and items without a role are never compared by command.
        bool hit = q.item_id ? action->element_id == q.item_id
                             : (!q.label.empty() && action->label == q.label) ||
                                   (q.command && action->role != vyr::core::kMenuRoleNone &&
                                    role_command_name(action->role) == *q.command);
        if (!hit) continue;
        if (!q.path.empty()) {
            if (titles.size() < q.path.size()) continue;
            // The path is matched against the innermost titles, so leading menus may be left out.
            // With titles File, Export and a path of just Export, the offset is 1 and only the
            // second title is compared. Either string of a path pair may match.
            std::size_t offset = titles.size() - q.path.size();
            bool path_ok = true;
            for (std::size_t i = 0; i < q.path.size(); ++i) {
                const std::string& t = titles[offset + i];
                if (t != q.path[i].first && t != q.path[i].second) path_ok = false;
            }
            if (!path_ok) continue;
        }
        // Disabled items are returned too, with their flag, and the titles are copied because the
        // walk goes on changing them.
        out.push_back(MenuMatch{action->action, action->enabled, titles});
    }
}
}  // namespace

std::vector<MenuMatch> find_menu_item_by_command(const std::vector<vyr::core::MenuItem>& model,
                                                 const MenuQuery& query) {
    std::vector<MenuMatch> out;
    std::vector<std::string> titles;
    menu_walk(model, query, titles, out);
    return out;
}

std::string translate_key(const std::string& key, const std::optional<nlohmann::json>& args) {
    vyr::l10n_ui::LocalizedText text = vyr::l10n_ui::l10n_text_new(key);
    if (args && args->is_object()) {
        // Holds pointers into args, which outlives the loop, so no value is copied. Arguments that
        // aren't a JSON object are ignored and the key is resolved without them.
        std::map<std::string, const nlohmann::json*> sorted;
        for (auto it = args->begin(); it != args->end(); ++it) sorted[it.key()] = &it.value();
        for (auto& [name, value] : sorted) {
            // Numbers are handed over as double and strings without JSON quotes. Everything else
            // goes in as its JSON text, so a boolean becomes "true" or "false".
            if (value->is_number()) text.arg(name, value->get<double>());
            else if (value->is_string()) text.arg(name, value->get<std::string>());
            else text.arg(name, value->dump());
        }
    }
    return vyr::l10n_ui::l10n_text_resolve(text);
}

}  // namespace vyr::script
