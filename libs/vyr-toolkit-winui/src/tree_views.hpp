#pragma once
// The tree-view adapter: one record per native tree view, the posted passes that
// rebuild its nodes from the tree's content and bind realized rows, and the
// native callbacks turned into posted events. UI thread only.

#include <any>
#include <memory>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

// Creates the native tree view of a "vyr.tree" node with the adapter's callbacks
// and registers it.
void* tree_view_create(const TreeProps& props, vyr::core::NativeViewKey key);
// The record goes and the native tree view is freed.
void tree_view_forget(void* tree);
void tree_view_set_content(void* tree, std::shared_ptr<vyr::core::TreeViewNativeCallbacks> content);
// A reload, an expansion, the selection or a reveal from the tree (TreeViewUpdate).
void tree_view_update(void* tree, const std::any& patch);
void tree_views_reset();

}  // namespace vyr::winui
