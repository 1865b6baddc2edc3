// Web evaluation and context-menu steps.

#include "steps.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/script/services.hpp"

namespace vyr::script::steps {

// Works across several attempts. The first starts the evaluation and files its cell under the id
// and script, later ones find that cell and wait, and the attempt that finds it finished judges
// the result. Until then the reply is a retryable failure.
ScriptResponse run(const k::WebEval& s, std::uint32_t request_number) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    std::string prefix = "web_eval " + qtext(s.id) + ": ";
    // Once an evaluation of this request has finished, what the page answered
    // stands while the next one runs: a budget ending now reports that answer.
    auto awaiting = [&] {
        if (auto kept = web_eval_judgment(request_number, s.id, s.script)) return *std::move(kept);
        return reply_fail(prefix + "awaiting the engine", true);
    };
    // Stores the failure under this request as well as returning it. Because it is retryable, the
    // next attempt starts a fresh evaluation, and this answer is what gets reported while that one
    // is pending.
    auto judged = [&](std::string message) {
        ScriptResponse failure = reply_fail(prefix + std::move(message), true);
        web_eval_judgment_keep(request_number, s.id, s.script, failure);
        return failure;
    };

    std::shared_ptr<WebEvalCell> cell = pending_web_eval_find(s.id, s.script);
    if (!cell) {
        // Shared between the evaluator, which fills it in later, and the pending table, through
        // which the following attempts find it.
        cell = std::make_shared<WebEvalCell>();
        // The cell is registered only after a successful start, so a node without an evaluator
        // leaves no pending entry behind.
        if (!web_eval_start(*node.value, s.script, cell))
            return reply_fail(prefix + "not a web view (or no webview piece registered an evaluator)", false);
        // An evaluator may answer at once; the result is judged on the next attempt all the same.
        pending_web_eval_start(s.id, s.script, cell);
        return awaiting();
    }
    if (cell->state == WebEvalCell::State::Pending) {
        // When the attempt counter reports true the evaluation is abandoned by dropping its entry.
        // This attempt still replies as waiting, and the next one finds no cell and starts over.
        if (pending_web_eval_count_attempt(s.id, s.script)) pending_web_eval_remove(s.id, s.script);
        return awaiting();
    }
    // Removed before the result is judged, so a finished evaluation is used once. If it stayed,
    // every retry would judge the same stale answer.
    pending_web_eval_remove(s.id, s.script);
    if (cell->state == WebEvalCell::State::Failed) return judged(cell->text);

    std::string result = cell->text;
    // Parsing without exceptions. A JSON string loses its quotes, so an answer of "ok" compares as
    // plain ok. Numbers, objects and text that is not JSON keep their raw form, so 42 is compared
    // as the text 42.
    nlohmann::json parsed = nlohmann::json::parse(result, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_string()) result = parsed.get<std::string>();
    // With both contains and text given, both must hold. With neither, an evaluation that finished
    // without failing is enough.
    if (s.contains && result.find(*s.contains) == std::string::npos)
        return judged("result " + qtext(result) + " does not contain " + qtext(*s.contains));
    if (s.text && result != *s.text) return judged("result " + qtext(result) + ", expected " + qtext(*s.text));
    return reply_ok();
}

ScriptResponse run(const k::ContextMenu& s) {
    // Only the optional form settles first, because there absence counts as success and must not
    // be judged on a tree that is still changing.
    if (s.if_present) {
        if (auto failure = settle_check()) return *failure;
        if (!vyr::core::with_tree([&](vyr::core::TreeOps& t) { return t.tree_find_by_element_id(s.id); }))
            return reply_ok();
    }
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    std::string prefix = "context_menu " + qtext(s.id) + ": ";
    auto& provider = script_services().context_menu_model;
    if (!provider) {
        service_missing("context_menu_model");
        return reply_fail(prefix + "context menus are not readable in this build yet", false);
    }
    std::optional<NodeMenu> menu = provider(*node.value);
    if (!menu) return reply_fail(prefix + "the element has no menu", true);
    if (!s.item_id && !s.item && !s.key) return reply_fail("context_menu: needs `item_id:`, `item:` or `key:`", false);

    MenuQuery query;
    // An id makes the label unnecessary. Otherwise a literal item wins over a translated key, and
    // the check above guarantees that the key exists when it is read here.
    if (!s.item_id) query.label = s.item ? *s.item : translate_key(*s.key);
    query.command = s.key;
    query.item_id = s.item_id;
    // Each path segment is passed both as written and translated, so the query carries either form
    // of a submenu's name.
    if (s.path)
        for (const std::string& segment : *s.path) query.path.emplace_back(segment, translate_key(segment));

    std::vector<MenuMatch> matches = find_menu_item_by_command(menu->items, query);
    std::string wanted = s.item_id ? "id " + qtext(*s.item_id) : qtext(query.label);
    if (matches.empty()) return reply_fail(prefix + "no item " + wanted, true);
    // Several matches are not settled by picking the first: the step could run the wrong command.
    // A retry would not help either, so the script has to narrow the path.
    if (matches.size() > 1) return reply_fail(prefix + wanted + " is ambiguous; add a path", false);
    const MenuMatch& match = matches.front();
    // An action of 0 leaves nothing to deliver as an event, so this fails for good. A disabled
    // item, in contrast, may be enabled by a later attempt.
    if (match.action == 0) return reply_fail(prefix + wanted + " runs a native command (no vyr action)", false);
    if (!match.enabled) return reply_fail(prefix + wanted + " is disabled", true);
    // Chosen as on the native menu: an item of the node's own menu, which the
    // pump hands to the node's handler or, without one, to the application's actions.
    deliver_and_drain(vyr::core::node_id_pack(menu->owner), vyr::core::ev::MenuBarItem{match.action});
    return reply_ok();
}

}  // namespace vyr::script::steps
