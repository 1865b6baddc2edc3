#pragma once
// Ambient values: facts about a window (its size class and safe-area insets)
// that views read reactively, kept per root node as signals. And piece
// operations: named operations a piece publishes for the nodes of its kind.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::core {

// Width class 0 compact .. 4 extra-large, height class 0 compact .. 2 expanded;
// 255 in the width byte: no value known yet.
struct SizeClass {
    std::uint8_t width = 255;
    std::uint8_t height = 255;
    friend bool operator==(const SizeClass&, const SizeClass&) = default;
};

// Top, then the three others (only the top is ever written by the window layer).
using Insets = std::array<double, 4>;

struct AmbientRecord {
    vyr::reactive::Signal<SizeClass> effective;
    vyr::reactive::Signal<SizeClass> window;
    vyr::reactive::Signal<bool> script_override;
    vyr::reactive::Signal<Insets> insets;
};

// Breakpoints 600/840/1200/1600 for the width, 480/900 for the height.
SizeClass ambient_root_size_update(NodeId root, double width, double height);

// Node null: the main root. Deferred while the tree is held; nothing without a tree.
void ambient_set_size_class(NodeId node, std::uint8_t width_class, std::uint8_t height_class);
void ambient_set_insets(NodeId node, Insets insets);
void ambient_set_insets_main(Insets insets);
// Insets that arrive before any ambient record exists.
void window_insets_store(Insets insets);
// The backend's overlay title-bar report: (height, 0, 0, 0) for the window's
// content root; without a root, posted for the main root while a tree is
// installed, else kept for the first record.
void ambient_overlay_title_bar(std::optional<NodeId> root, double height);

// The automation driver's pin of the main root's size class, and its release.
bool ambient_script_set(std::uint8_t width_class, std::uint8_t height_class);
bool ambient_script_clear();
// The effective size class of the script target, else of the main root (tracked read).
SizeClass ambient_read_root();
void ambient_script_target_set(NodeId node);

// Forgets a node's record (its window was destroyed).
void ambient_safe_area_query(NodeId node);
// The node's record, created on first access with signals under the root owner.
AmbientRecord ambient_entry_get(NodeId node);

// Forgets every record and pending value of the thread (tests).
void ambient_reset_for_tests();

// Piece operations.
using PieceOpReply = std::move_only_function<void(std::string)>;
using PieceOperation = std::shared_ptr<const std::function<void(NodeId, std::string, PieceOpReply)>>;

void piece_op_register(std::string_view kind, std::string_view name, PieceOperation operation);
// False (the reply released unrun) when the node has no kind or nothing is registered for it.
bool piece_op_invoke(NodeId node, std::string_view name, std::string argument, PieceOpReply reply);

}  // namespace vyr::core
