/*
 * Keeps edit and undo hooks and runs them inside a reactive batch, beside helpers that feed text,
 * a relayout and modifier test flags into the runtime. Hooks and flags share one thread_local
 * object, so a hook is visible just to the thread that set it. The batch helper returns whether a
 * hook ran, which undo_stack_invoke passes on.
 */
#include "vyr/core/runtime/context.hpp"

#include <memory>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/effect.hpp"

namespace vyr::core {

namespace {

struct EditHooks {
    std::shared_ptr<EditCommandHook> edit;
    std::shared_ptr<UndoHook> undo;
    bool modifiers_active = false;
    std::uint8_t modifier_bits = 0;
};
thread_local EditHooks hooks;

// The hook is held by shared ownership while it runs, so a hook that replaces itself stays alive.
template <class Hook>
bool call_in_batch(const std::shared_ptr<Hook>& slot, std::uint8_t byte) {
    std::shared_ptr<Hook> hook = slot;
    // The slot is null until a setter runs, but a setter given an empty callable leaves a non-null
    // pointer, so both are tested.
    if (!hook || !*hook) return false;
    vyr::reactive::reactive_batch_core_a([&] { (*hook)(byte); });
    return true;
}

}  // namespace

void edit_command_hook_set(EditCommandHook hook) { hooks.edit = std::make_shared<EditCommandHook>(std::move(hook)); }
void undo_hook_set(UndoHook hook) { hooks.undo = std::make_shared<UndoHook>(std::move(hook)); }
void edit_command_hook_call(std::uint8_t role) { call_in_batch(hooks.edit, role); }
void undo_hook_call(std::uint8_t kind) { call_in_batch(hooks.undo, kind); }
bool undo_stack_invoke(std::uint8_t kind) { return call_in_batch(hooks.undo, kind); }

bool synthesize_text_input(NodeId node, std::string text) {
    if (!with_tree_synthesize_text(node, text)) return false;
    // The tree is pumped and deferred work flushed before the event goes out, so TextChanged
    // handlers run after the new text has been applied.
    with_tree_pump();
    flush_deferred();
    tree_event_deliver(node_id_pack(node), NativeEvent{ev::TextChanged{std::move(text)}});
    return true;
}

void text_scale_changed() {
    run_or_defer([] { try_with_tree_relayout_all(); });
}

void test_flags_set(bool modifiers_active, std::uint8_t modifier_bits) {
    hooks.modifiers_active = modifiers_active;
    hooks.modifier_bits = modifier_bits;
}

std::pair<bool, std::uint8_t> test_flags() { return {hooks.modifiers_active, hooks.modifier_bits}; }

}  // namespace vyr::core
