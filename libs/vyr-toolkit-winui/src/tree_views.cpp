// The tree-view adapter: records of the native tree views, the structural pass
// (begin, every node depth first, end, the selection) and the light pass that
// binds the realized rows, both posted and never run inside the tree operation
// that asked for them; expansion and selection come back as posted events.

#include "tree_views.hpp"

#include <map>
#include <set>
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

struct TreeRecord {
    NativeViewKey key = 0;
    std::shared_ptr<TreeViewNativeCallbacks> content;
    std::set<std::uint64_t> emitted;             // ids of the last structural pass
    std::map<std::uint64_t, void*> containers;  // host handles bound to their node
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
// with its subtree, so a cycle ends.
void add_nodes(void* tree, const TreeViewNativeCallbacks& c, std::optional<std::uint64_t> parent,
               std::set<std::uint64_t>& seen) {
    const std::uint64_t count = c.child_count ? c.child_count(parent) : 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t id = c.child_key ? c.child_key(parent, i) : 0;
        if (!seen.insert(id).second) continue;
        const std::string label = c.label ? c.label(id) : std::string();
        auto flag = [&](const std::function<bool(std::uint64_t)>& f) { return f && f(id) ? 1 : 0; };
        vyr_xaml_tree_add_node(tree, id, parent.value_or(0), parent ? 1 : 0, label.c_str(),
                               flag(c.has_unrealized_children), flag(c.in_key_set), flag(c.expanded));
        add_nodes(tree, c, id, seen);
    }
}

// A row container that goes takes its row's content with it.
void give_back(const TreeViewNativeCallbacks& c, void* container) {
    const auto handle = reinterpret_cast<std::uint64_t>(container);
    if (c.invalidate_row) c.invalidate_row(handle);
    if (c.release_row) c.release_row(handle);
    vyr_xaml_destroy(container);
}

void reconcile(void* tree, NativeViewKey key, bool structural) {
    std::shared_ptr<TreeViewNativeCallbacks> content;
    std::set<std::uint64_t> emitted;
    std::map<std::uint64_t, void*> containers;
    std::vector<std::uint64_t> selection;
    with_record(tree, [&](TreeRecord& record) {
        if (record.key != key || !record.content) return;
        record.scheduled = false;
        content = record.content;
        emitted = record.emitted;
        containers = record.containers;
        selection = record.selection;
    });
    if (!content) return;
    const TreeViewNativeCallbacks& c = *content;
    if (structural) {
        vyr_xaml_tree_begin(tree);
        std::set<std::uint64_t> seen;
        add_nodes(tree, c, std::nullopt, seen);
        // A node that left the structure gives its row back once.
        for (std::uint64_t id : emitted) {
            if (seen.contains(id)) continue;
            if (auto it = containers.find(id); it != containers.end()) {
                give_back(c, it->second);
                containers.erase(it);
            }
        }
        emitted = std::move(seen);
        vyr_xaml_tree_end(tree);
        vyr_xaml_tree_select(tree, selection.data(), static_cast<std::int32_t>(selection.size()));
    }
    for (std::uint64_t id : emitted) {
        double width = 0;
        auto remembered = containers.find(id);
        if (vyr_xaml_tree_place_row(tree, id, &width) != 0) {
            void* container = remembered != containers.end() ? remembered->second : vyr_xaml_tree_child(tree, id);
            if (container == nullptr) continue;
            containers[id] = container;
            const auto handle = reinterpret_cast<std::uint64_t>(container);
            if (c.create_cell) c.create_cell(id, handle);
            if (c.set_row_size) c.set_row_size(handle, width);
        } else if (remembered != containers.end()) {
            give_back(c, remembered->second);
            containers.erase(remembered);
        }
    }
    with_record(tree, [&](TreeRecord& record) {
        if (record.key != key) return;
        record.emitted = std::move(emitted);
        record.containers = std::move(containers);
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
    if (tree != nullptr) (*registry().borrow())[tree] = TreeRecord{key, {}, {}, {}, {}, false};
    return tree;
}

void tree_view_forget(void* tree) {
    std::map<std::uint64_t, void*> containers;
    bool had = false;
    {
        auto table = registry().borrow();
        if (auto it = table->find(tree); it != table->end()) {
            containers = std::move(it->second.containers);
            table->erase(it);
            had = true;
        }
    }
    if (!had) return;
    for (auto& [id, container] : containers) vyr_xaml_destroy(container);
    vyr_xaml_tree_free(tree);
}

void tree_view_set_content(void* tree, std::shared_ptr<TreeViewNativeCallbacks> content) {
    if (!with_record(tree, [&](TreeRecord& record) { record.content = std::move(content); })) return;
    post_pass(tree, true);
}

void tree_view_update(void* tree, const std::any& patch) {
    const auto* update = std::any_cast<vyr::core::TreeViewUpdate>(&patch);
    if (update == nullptr) return;
    switch (update->tag) {
    case 0: post_pass(tree, true); break;
    case 1: vyr_xaml_tree_expand(tree, update->key, update->flag ? 1 : 0); break;
    case 2:
        with_record(tree, [&](TreeRecord& record) { record.selection = update->keys; });
        vyr_xaml_tree_select(tree, update->keys.data(), static_cast<std::int32_t>(update->keys.size()));
        break;
    case 3: vyr_xaml_tree_reveal(tree, update->key); break;
    default: break;
    }
}

void tree_views_reset() { registry().borrow()->clear(); }

void WinuiBackend::tree_view_set_content(vyr::core::NativeView tree_view,
                                         std::shared_ptr<TreeViewNativeCallbacks> content) {
    vyr::winui::tree_view_set_content(native_handle(tree_view), std::move(content));
}

}  // namespace vyr::winui
