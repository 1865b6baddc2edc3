#pragma once
// Tree views: the application's description of a hierarchy (TreeViewSpec), the
// callbacks record handed to the backend, and the script-facing move with its
// guard. Node keys are the application's u64 keys. UI thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree.hpp"

namespace vyr::core {

// An answer to the backend's question about one node; what the question and
// the answer mean is between the application and the backend.
struct TreeNodeAnswer {
    std::uint64_t first = 0, second = 0;
    bool operator==(const TreeNodeAnswer&) const = default;
};
using TreeNodeQuery =
    std::function<std::optional<TreeNodeAnswer>(std::uint64_t key, std::uint64_t first, std::uint64_t second)>;

struct TreeViewSpec {
    std::uint64_t unread[2] = {0, 0};  // the application's own
    // With no parent: the top level.
    std::function<std::uint64_t(std::optional<std::uint64_t> parent)> child_count;
    std::function<std::uint64_t(std::optional<std::uint64_t> parent, std::uint64_t position)> child_key;
    // Children not built yet (an expander shows), kept in the native key set, expanded.
    std::function<bool(std::uint64_t key)> has_unrealized_children, in_key_set, expanded;
    // Builds a row's content; the answer rebinds it to another node key (empty: build it again).
    std::function<RowRebind(std::uint64_t key, NodeId cell)> build_cell;
    std::function<std::string(std::uint64_t key)> label;
    std::function<std::optional<std::uint64_t>(const std::string& row)> resolve_row;
    TreeNodeQuery node_query;  // optional, handed to the backend as it is
    // Move pair (both or neither): the guard answers true to refuse.
    std::function<bool(std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t> index)>
        move_guard;
    std::function<void(std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t> index)>
        move_node;

    bool movable() const { return move_guard && move_node; }
};

// What the backend gets for one tree view; containers as integers.
struct TreeViewNativeCallbacks {
    std::function<std::uint64_t(std::optional<std::uint64_t> parent)> child_count;
    std::function<std::uint64_t(std::optional<std::uint64_t> parent, std::uint64_t position)> child_key;
    std::function<bool(std::uint64_t key)> has_unrealized_children, in_key_set, expanded;
    std::function<void(std::uint64_t key, std::uint64_t container)> create_cell;
    std::function<void(std::uint64_t container)> invalidate_row;
    // The container is gone: its row and content go with it.
    std::function<void(std::uint64_t container)> release_row;
    std::function<void(std::uint64_t container, double width)> set_row_size;
    std::function<void(std::uint64_t container, double width, double extent)> apply_measured;
    std::function<double(std::uint64_t container)> row_height;
    std::function<std::string(std::uint64_t key)> label;
    TreeNodeQuery node_query;  // present only when the application gave one
    std::function<bool(std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t> index)>
        move_guard;
    std::function<void(std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t> index)>
        move_node;
};

// A new row as its cell's builder hands it to the tree.
struct TreeViewRowRecord {
    NodeId cell;
    OwnerRef owner{};
    std::shared_ptr<const RowRebind> rebind;
};

// One realised row, keyed by its native container.
struct TreeViewRow {
    std::optional<double> reported_size, native_extent, applied_size, measured_height;
    NodeId cell;
    OwnerRef owner{};
    std::shared_ptr<const RowRebind> rebind;
    bool height_read = false;  // the native tree view has read a measured height
};

// The node keys a tree view selects.
struct TreeViewChanges {
    std::vector<std::uint64_t> keys;
};

// What the tree sends a tree view's native view, by tag. A relayout says that
// a realised row's height changed, the nodes did not.
struct TreeViewUpdate {
    enum Tag : std::uint8_t {
        kRebuild = 0,
        kExpand = 1,  // key, expanded (flag)
        kSelect = 2,  // keys
        kReveal = 3,  // key
        kRelayout = 4,
    };
    std::uint8_t tag = kRebuild;
    std::uint64_t key = 0;
    bool flag = false;
    std::vector<std::uint64_t> keys;
};

struct TreeViewState final : RowHostState {
    std::shared_ptr<const TreeViewSpec> spec;
    std::shared_ptr<TreeViewNativeCallbacks> callbacks;
    std::unordered_map<std::uint64_t, TreeViewRow> rows;
    std::vector<RealisedRow> realised_rows() const override;
    void relayout_row(Tree& tree, NodeId tree_view, std::uint64_t container) override;
    void forget_row_layouts(Tree& tree, NodeId tree_view) override;
};

std::shared_ptr<TreeViewNativeCallbacks> treeview_build(NodeId tree_view,
                                                        const std::shared_ptr<const TreeViewSpec>& spec);

// The tree view's spec for the automation driver, or none when the node has no tree view.
std::shared_ptr<const TreeViewSpec> tree_move_request(NodeId tree_view);
// Moves a node through the application's guard; the error is the refusal's text.
std::expected<void, std::string> tree_move_checked(NodeId tree_view, std::uint64_t key,
                                                   std::optional<std::uint64_t> parent,
                                                   std::optional<std::uint64_t> index);

}  // namespace vyr::core
