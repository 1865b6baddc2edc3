// Keyboard, text and value steps.

#include "steps.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/webview/webview.hpp"

#include <memory>

namespace vyr::script::steps {

namespace ev = vyr::core::ev;

namespace {
// Names are matched exactly, including case: "Enter" is a named key, "enter" is not. run for Key
// uses this to keep such names from being typed as text.
bool is_named_key(std::string_view key) {
    static constexpr std::string_view names[] = {"Tab",       "End",       "Home",      "Enter",     "Escape",
                                                 "Delete",    "PageUp",    "Insert",    "ArrowUp",   "PageDown",
                                                 "ArrowLeft", "ArrowDown", "Backspace", "ArrowRight"};
    for (auto n : names)
        if (n == key) return true;
    // Accepts F1 to F12. "F12" is read as 1, then 12, and passes; "F13" is above the range, "F01"
    // fails on its leading zero, and a plain "F" is too short to enter this branch.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + (c - '0');
        }
        return number >= 1 && number <= 12 && key[1] != '0';
    }
    return false;
}

bool single_character(std::string_view text) {
    // The text is one character when the first one spans all its bytes: "é" in its two-byte form
    // passes, while "ab" fails because its first character covers one byte of two.
    auto first = vyr::process::utf8_char_at(text, 0);
    return first && first->length == text.size();
}
}  // namespace

ScriptResponse run(const k::Key& s) {
    // Steps read from JSON are valid UTF-8; one built in the process may not be,
    // and its characters cannot be told apart.
    if (!vyr::process::utf8_valid(s.key)) return reply_fail("key: the key text is not valid UTF-8", false);
    vyr::core::NodeId target;
    // A named element wins over the focus. Both a missing focus and a missing element end the step
    // before anything is delivered.
    if (s.id) {
        auto node = resolve_script_element(*s.id);
        if (!node) return node.failure;
        target = *node.value;
    } else {
        auto focused = vyr::core::focused_node();
        if (!focused) return reply_fail("nothing has focus \u2014 name an `id`, or `focus:` a piece first", true);
        target = *focused;
    }
    std::uint8_t phase = 0;
    if (s.phase) {
        if (*s.phase == "down") phase = 0;
        else if (*s.phase == "repeat") phase = 1;
        else if (*s.phase == "up") phase = 2;
        else return reply_fail("unknown key phase " + qtext(*s.phase) + " (down, repeat or up)", false);
    }
    std::uint8_t bits = modifier_bits(s.modifiers);
    // Control is looked for separately, ignoring ASCII case, because it has two effects: it sets
    // the bit of value 8, and it keeps the key from being treated as text below.
    bool control = false;
    for (const std::string& m : s.modifiers) {
        std::string lower = m;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower == "control") control = true;
    }
    if (control) bits |= 8;
    std::uint64_t packed = vyr::core::node_id_pack(target);
    // The key counts as text only if the bits of value 2 and 4 are clear, control is absent, the
    // target passes the registry check and the name is not a named key. Otherwise the payload
    // carries a key code alone.
    bool text_form = (bits & 6) == 0 && !control && vyr::core::spec_registry_check(packed) && !is_named_key(s.key);

    vyr::core::KeyEventPayload payload;
    if (text_form) {
        payload.text = s.key;
        // A longer text such as "ab" names no single key, so the code comes from its first
        // character while the payload text keeps the whole string.
        payload.key = single_character(s.key) ? vyr::core::key_code_from_name(s.key)
                                              : vyr::core::key_code_of_first_character(s.key);
    } else {
        payload.key = vyr::core::key_code_from_name(s.key);
    }
    // A key going up carries no text.
    if (phase == 2) payload.text.reset();
    payload.phase = phase;
    payload.modifiers = bits;
    // A piece that takes a person's keys itself (a web view's page) gets the key
    // through its native view, where that person's key would have gone.
    std::optional<std::string> kind = vyr::core::with_tree_node_kind(target);
    // The two routes exclude each other: a piece with its own key input returns from this block,
    // so the key is not also delivered as an event. A target without a kind, or a kind without
    // such an input, goes on to the event.
    if (auto input = kind ? vyr::core::piece_key_input_of(*kind) : std::nullopt; input && input->key) {
        input->key(target, s.key, payload);
        vyr::reactive::reactive_drain();
        return reply_ok();
    }
    deliver_and_drain(packed, ev::Key{std::move(payload)});
    return reply_ok();
}

ScriptResponse run(const k::Submit& s) {
    if (auto failure = script_element_lookup(s.id, ev::Submit{})) return *failure;
    return reply_ok();
}

namespace {

// The one long text being put into a page, kept between the step's attempts.
struct Insertion {
    std::string id;
    std::string script;
    // The request that started the insertion. It tells a result belonging to this request from one
    // left behind by an earlier request.
    std::uint32_t request_number = 0;
    // Ownership is shared with web_eval_start, so dropping the slot does not destroy a cell that
    // the evaluation still holds.
    std::shared_ptr<WebEvalCell> cell;
};
// There is one slot per thread, handed out by reference so that insert_into_page can fill and
// empty it. Attempts of one step find each other's insertion only when they run on the same
// thread.
std::unique_ptr<Insertion>& insertion_in_flight() {
    thread_local std::unique_ptr<Insertion> slot;
    return slot;
}

// One insertion into the page's focused field: what a paste does, and what the
// page's undo takes back in one step. Answers once the page holds the text.
std::string insertion_script(std::string_view text) {
    // Line ends become a single "\n": "a\r\nb\rc" turns into "a\nb\nc". The extra ++i skips the
    // "\n" of a pair, which would otherwise count as a second line break.
    std::string normalized;
    normalized.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalized.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalized.push_back(text[i]);
        }
    }
    // The text goes in as a JSON string literal, so quotes, backslashes and line breaks cannot end
    // the argument early. The replace handler substitutes invalid UTF-8 where dump would otherwise
    // throw. The words returned by the script are the ones insert_into_page compares with.
    return "(function(t){var e=document.activeElement;"
           "if(!e||!(e.isContentEditable||e.tagName==='TEXTAREA'||e.tagName==='INPUT'))return 'no field';"
           "return document.execCommand('insertText',false,t)?'inserted':'refused';})(" +
           nlohmann::json(normalized).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

// Works across attempts: the first starts the evaluation and normally answers with a retryable
// failure, and later ones find the same cell through the slot until it is no longer pending.
ScriptResponse insert_into_page(const k::Input& s, vyr::core::NodeId node, const std::string& text,
                                std::uint32_t request_number) {
    const std::string prefix = "input " + qtext(s.id) + ": ";
    // The script is rebuilt on each attempt because it is also the key that recognises the
    // insertion already under way.
    std::string script = insertion_script(text);
    std::unique_ptr<Insertion>& slot = insertion_in_flight();
    // Another step's insertion, or a finished one of an earlier request, is not this one's answer.
    if (slot && (slot->id != s.id || slot->script != script ||
                 (slot->request_number != request_number && slot->cell->state != WebEvalCell::State::Pending)))
        slot.reset();
    std::shared_ptr<WebEvalCell> cell = slot ? slot->cell : nullptr;
    if (!cell) {
        cell = std::make_shared<WebEvalCell>();
        // The slot is filled only after a successful start, so a refusal leaves nothing for a
        // later attempt to wait on.
        if (!web_eval_start(node, script, cell)) return reply_fail(prefix + "the web view takes no text", false);
        slot = std::make_unique<Insertion>(Insertion{s.id, std::move(script), request_number, cell});
    }
    if (cell->state == WebEvalCell::State::Pending) return reply_fail(prefix + "awaiting the page", true);
    // The slot is emptied before the result is judged, whatever the result is, so the same text
    // can be inserted again later. The local cell pointer keeps the result alive for the lines
    // below.
    slot.reset();
    if (cell->state == WebEvalCell::State::Failed) return reply_fail(prefix + cell->text, false);
    // The result may arrive as a JSON string or as bare text. Parsing without exceptions turns
    // bare text into a discarded value, and the raw text is used in its place.
    const nlohmann::json answer = nlohmann::json::parse(cell->text, nullptr, false);
    const std::string said = answer.is_string() ? answer.get<std::string>() : cell->text;
    if (said == "inserted") return reply_ok();
    if (said == "no field") return reply_fail(prefix + "the page has no focused field that takes text", false);
    return reply_fail(prefix + "the page did not take the text (" + said + ")", false);
}

}  // namespace

ScriptResponse run(const k::Input& s, std::uint32_t request_number) {
    // A key wins over text, and a step with neither enters an empty string.
    std::string text = s.key ? translate_key(*s.key, s.args) : s.text.value_or(std::string());
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    // A long text typed key by key keeps a page busy for as long as a person
    // would take: it goes in as one insertion, answered once it is there.
    if (text.size() > kInputKeyTypingMax) {
        std::optional<std::string> kind = vyr::core::with_tree_node_kind(*node.value);
        if (kind && *kind == vyr::webview::kWebViewKind) return insert_into_page(s, *node.value, text, request_number);
    }
    if (!vyr::core::synthesize_text_input(*node.value, std::move(text)))
        return reply_fail(fmt::format("input: {} takes no text", qtext(s.id)), false);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

ScriptResponse run(const k::SetValue& s) {
    // The change comes before the commit, as when a person drags a control and lets go. The
    // element is looked up by id for each event, so a failure of the first keeps the commit from
    // being sent.
    if (auto failure = script_element_lookup(s.id, ev::ValueChanging{s.value})) return *failure;
    if (auto failure = script_element_lookup(s.id, ev::ValueCommitted{s.value})) return *failure;
    return reply_ok();
}

ScriptResponse run(const k::Toggle& s) {
    bool state;
    if (s.value) {
        state = *s.value;
    } else {
        auto description = describe_script_element(s.id);
        if (!description) return description.failure;
        // Without a value the step flips the element: a checked state of 0 sends true, and
        // anything else sends false.
        state = description.value->checked == 0;
    }
    if (auto failure = script_element_lookup(s.id, ev::Toggled{state})) return *failure;
    return reply_ok();
}

ScriptResponse run(const k::Activate& s) {
    if (auto failure = script_element_lookup(s.id, ev::RowActivated{static_cast<std::int64_t>(s.index)}))
        return *failure;
    return reply_ok();
}

ScriptResponse run(const k::Select& s) {
    if (s.if_present) {
        // Absence counts only once the interface has settled; otherwise an element about to appear
        // would be skipped as missing. An absent element is then a success, and a present one is
        // handled as usual.
        if (auto failure = settle_check()) return *failure;
        if (!vyr::core::with_tree([&](vyr::core::TreeOps& t) { return t.tree_find_by_element_id(s.id); }))
            return reply_ok();
    }
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    auto description = describe_script_element(s.id);
    if (!description) return description.failure;
    auto kind = vyr::core::with_tree_node_kind(*node.value);
    // Only pickers have their index checked here: with 3 options, 0 to 2 pass, while -1 and 3 are
    // refused for good. For other kinds the index goes into the event as it is.
    if (kind && *kind == "vyr.picker") {
        auto count = static_cast<std::int64_t>(description.value->options.size());
        if (s.index < 0 || s.index >= count)
            return reply_fail(
                fmt::format("select {}: index {} is out of range for {} options", qtext(s.id), s.index, count), false);
    }
    if (auto failure = script_element_lookup(s.id, ev::SelectionChanged{s.index})) return *failure;
    return reply_ok();
}

namespace {
// The kind is 0 for undo and 1 for redo, as the two callers below pass it.
ScriptResponse undo_redo(std::uint8_t kind) {
    if (!vyr::core::undo_stack_invoke(kind)) return reply_fail("no undo stack installed", false);
    vyr::reactive::reactive_drain();
    return reply_ok();
}
}  // namespace

ScriptResponse run(const k::Undo&) { return undo_redo(0); }
ScriptResponse run(const k::Redo&) { return undo_redo(1); }

}  // namespace vyr::script::steps
