// The tree-view adapter: records of the native tree views, the structural pass
// (begin, every node depth first, end, the selection) and the light pass that
// binds the rows the native tree view realizes and sizes them by their cells,
// both posted and never run inside the tree operation that asked for them; a
// light pass touches only rows that changed. Expansion and selection come back
// as posted events.

#include "tree_views.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "vyr/process/borrow.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/run.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

namespace {

namespace ev = vyr::core::ev;
using vyr::core::NativeViewKey;
using vyr::core::TreeViewNativeCallbacks;
using vyr::process::ffi_guard;

// Below this a change of a row's width or height is layout noise.
constexpr double kSizeSlack = 0.25;

// A realized row's container and what the node's cell in it was laid out with.
struct BoundRow {
    void* container = nullptr;  // a host handle of the node's own
    bool bound = false;         // the node's cell is in it (for the record's content)
    double width = -1, extent = -1;
    double height = 0;  // last given to the native row
};

struct TreeRecord {
    NativeViewKey key = 0;
    std::shared_ptr<TreeViewNativeCallbacks> content;
    // The last structural pass: its nodes depth first, each with its number of
    // native children (the extent its cell is laid out with).
    std::vector<std::uint64_t> order;
    std::unordered_map<std::uint64_t, std::uint64_t> children;
    std::map<std::uint64_t, BoundRow> rows;
    std::vector<std::uint64_t> selection;
    bool scheduled = false;
};

vyr::process::BorrowCell<std::unordered_map<void*, TreeRecord>>& registry() {
    thread_local vyr::process::BorrowCell<std::unordered_map<void*, TreeRecord>> trees{"tree-view registry"};
    return trees;
}

template <class F>
bool with_record(void* tree, F&& body) {
    auto table = registry().borrow();
    auto it = table->find(tree);
    if (it == table->end()) return false;
    body(it->second);
    return true;
}

void reconcile(void* tree, NativeViewKey key, bool structural);

void post_pass(void* tree, bool structural) {
    NativeViewKey key = 0;
    bool post = false;
    with_record(tree, [&](TreeRecord& record) {
        key = record.key;
        if (structural) {
            post = true;
        } else if (!record.scheduled) {
            record.scheduled = post = true;
        }
    });
    if (post) winui_post_to_ui([tree, key, structural] { reconcile(tree, key, structural); });
}

// Every node once, depth first, children in order; a key met again is skipped
// with its subtree, so a cycle ends. Counts each node's native children.
void add_nodes(void* tree, const TreeViewNativeCallbacks& c, std::optional<std::uint64_t> parent,
               std::vector<std::uint64_t>& order, std::unordered_map<std::uint64_t, std::uint64_t>& children) {
    const std::uint64_t count = c.child_count ? c.child_count(parent) : 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t id = c.child_key ? c.child_key(parent, i) : 0;
        if (!children.try_emplace(id, 0).second) continue;
        order.push_back(id);
        if (parent) ++children[*parent];
        const std::string label = c.label ? c.label(id) : std::string();
        auto flag = [&](const std::function<bool(std::uint64_t)>& f) { return f && f(id) ? 1 : 0; };
        vyr_xaml_tree_add_node(tree, id, parent.value_or(0), parent ? 1 : 0, label.c_str(),
                               flag(c.has_unrealized_children), flag(c.in_key_set), flag(c.expanded));
        add_nodes(tree, c, id, order, children);
    }
}

// A row container that goes takes its row's content with it.
void give_back(const TreeViewNativeCallbacks& c, void* container) {
    const auto handle = reinterpret_cast<std::uint64_t>(container);
    if (c.invalidate_row) c.invalidate_row(handle);
    if (c.release_row) c.release_row(handle);
    vyr_xaml_destroy(container);
}

// Binds a realized row's cell once, lays it out again only when its width or
// extent changed, and gives the native row the cell's measured height.
void place_row(void* tree, const TreeViewNativeCallbacks& c, std::uint64_t id, double width, double extent,
               BoundRow& row) {
    const auto handle = reinterpret_cast<std::uint64_t>(row.container);
    if (!row.bound) {
        if (c.create_cell) c.create_cell(id, handle);
        row.bound = true;
        row.width = row.extent = -1;
    }
    if (std::abs(row.width - width) > kSizeSlack || row.extent != extent) {
        if (c.apply_measured) c.apply_measured(handle, width, extent);
        row.width = width;
        row.extent = extent;
    }
    const double height = std::max(c.row_height ? c.row_height(handle) : 0.0, 1.0);
    if (std::abs(height - row.height) > kSizeSlack) {
        row.height = height;
        vyr_xaml_tree_set_row_height(tree, id, height);
    }
}

void reconcile(void* tree, NativeViewKey key, bool structural) {
    std::shared_ptr<TreeViewNativeCallbacks> content;
    std::vector<std::uint64_t> order;
    std::unordered_map<std::uint64_t, std::uint64_t> children;
    std::map<std::uint64_t, BoundRow> rows;
    std::vector<std::uint64_t> selection;
    with_record(tree, [&](TreeRecord& record) {
        if (record.key != key || !record.content) return;
        record.scheduled = false;
        content = record.content;
        order = record.order;
        children = record.children;
        rows = record.rows;
        selection = record.selection;
    });
    if (!content) return;
    const TreeViewNativeCallbacks& c = *content;
    if (structural) {
        vyr_xaml_tree_begin(tree);
        order.clear();
        children.clear();
        add_nodes(tree, c, std::nullopt, order, children);
        // A node that left the structure gives its row back once.
        for (auto it = rows.begin(); it != rows.end();) {
            if (children.contains(it->first)) {
                ++it;
                continue;
            }
            give_back(c, it->second.container);
            it = rows.erase(it);
        }
        vyr_xaml_tree_end(tree);
        vyr_xaml_tree_select(tree, selection.data(), static_cast<std::int32_t>(selection.size()));
    }
    for (std::uint64_t id : order) {
        double width = 0;
        auto row = rows.find(id);
        if (vyr_xaml_tree_place_row(tree, id, &width) == 0) {
            if (row != rows.end()) {
                give_back(c, row->second.container);
                rows.erase(row);
            }
            continue;
        }
        if (row == rows.end()) {
            void* container = vyr_xaml_tree_child(tree, id);
            if (container == nullptr) continue;
            row = rows.emplace(id, BoundRow{container}).first;
        }
        place_row(tree, c, id, width, static_cast<double>(children[id]), row->second);
    }
    with_record(tree, [&](TreeRecord& record) {
        if (record.key != key) return;
        record.order = std::move(order);
        record.children = std::move(children);
        record.rows = std::move(rows);
    });
}

// ---- the native tree view's callbacks

void on_expand(std::uint64_t key, std::uint64_t id, std::int32_t expanded) {
    ffi_guard([&] {
        winui_post_to_ui([key, id, expanded] { dispatch_native_event(key, ev::TreeRowExpanded{id, expanded != 0}); });
    });
}

void on_select(std::uint64_t key, const std::uint64_t* ids, std::int32_t count) {
    ffi_guard([&] {
        std::vector<std::uint64_t> chosen(ids, ids + std::max(count, 0));
        {
            auto table = registry().borrow();
            for (auto& [tree, record] : *table)
                if (record.key == key) record.selection = chosen;
        }
        winui_post_to_ui([key, chosen = std::move(chosen)]() mutable {
            dispatch_native_event(key, ev::TreeSelectionChanged{std::move(chosen)});
        });
    });
}

void on_rows_changed(void* tree) {
    ffi_guard([&] { post_pass(tree, false); });
}

}  // namespace

void* tree_view_create(const TreeProps& props, NativeViewKey key) {
    void* tree = vyr_xaml_tree_new(key, props.row_height.value_or(36.0), props.indentation.value_or(16.0),
                                   props.selectable, props.multiple, &on_expand, &on_select, &on_rows_changed);
    if (tree != nullptr) (*registry().borrow())[tree] = TreeRecord{key};
    return tree;
}

void tree_view_forget(void* tree) {
    std::map<std::uint64_t, BoundRow> rows;
    bool had = false;
    {
        auto table = registry().borrow();
        if (auto it = table->find(tree); it != table->end()) {
            rows = std::move(it->second.rows);
            table->erase(it);
            had = true;
        }
    }
    if (!had) return;
    for (auto& [id, row] : rows) vyr_xaml_destroy(row.container);
    vyr_xaml_tree_free(tree);
}

void tree_view_set_content(void* tree, std::shared_ptr<TreeViewNativeCallbacks> content) {
    const bool known = with_record(tree, [&](TreeRecord& record) {
        record.content = std::move(content);
        // The new content has no cells in the containers yet.
        for (auto& [id, row] : record.rows) row.bound = false;
    });
    if (known) post_pass(tree, true);
}

void tree_view_update(void* tree, const std::any& patch) {
    using vyr::core::TreeViewUpdate;
    const auto* update = std::any_cast<TreeViewUpdate>(&patch);
    if (update == nullptr) return;
    switch (update->tag) {
        case TreeViewUpdate::kRebuild: post_pass(tree, true); break;
        case TreeViewUpdate::kExpand:
            vyr_xaml_tree_expand(tree, update->key, update->flag ? 1 : 0);
            post_pass(tree, false);
            break;
        case TreeViewUpdate::kSelect:
            with_record(tree, [&](TreeRecord& record) { record.selection = update->keys; });
            vyr_xaml_tree_select(tree, update->keys.data(), static_cast<std::int32_t>(update->keys.size()));
            break;
        case TreeViewUpdate::kReveal:
            vyr_xaml_tree_reveal(tree, update->key);
            post_pass(tree, false);
            break;
        case TreeViewUpdate::kRelayout: post_pass(tree, false); break;
        default: break;
    }
}

void tree_views_reset() { registry().borrow()->clear(); }

void WinuiBackend::tree_view_set_content(vyr::core::NativeView tree_view,
                                         std::shared_ptr<TreeViewNativeCallbacks> content) {
    vyr::winui::tree_view_set_content(native_handle(tree_view), std::move(content));
}

}  // namespace vyr::winui
