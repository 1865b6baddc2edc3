#pragma once
// The application's edit hooks and a few per-thread services of the runtime.

#include <cstdint>
#include <functional>
#include <string>

#include "vyr/core/tree/node_id.hpp"

namespace vyr::core {

// 0 cut, 1 copy, 2 paste, 3 select all.
using EditCommandHook = std::function<void(std::uint8_t)>;
// 0 undo, 1 redo.
using UndoHook = std::function<void(std::uint8_t)>;

void edit_command_hook_set(EditCommandHook hook);
void undo_hook_set(UndoHook hook);
// Call the installed hook inside one reactive batch; nothing when none is installed.
void edit_command_hook_call(std::uint8_t role);
void undo_hook_call(std::uint8_t kind);
// Like undo_hook_call; answers whether a hook was installed.
bool undo_stack_invoke(std::uint8_t kind);

// Hands automation-typed text to a node (see with_tree_synthesize_text), then
// the text event; false, with nothing delivered, for a node that takes no text.
bool synthesize_text_input(NodeId node, std::string text);

// The system text scale changed: measure every text again.
void text_scale_changed();

// The keyboard modifiers automation holds while it synthesizes input: whether
// they are held, and their bits. Set back to (false, 0) after the input.
void test_flags_set(bool modifiers_active, std::uint8_t modifier_bits);
std::pair<bool, std::uint8_t> test_flags();

}  // namespace vyr::core
