#pragma once
// The list adapter: one record per native list, the posted reconcile that brings
// the native list up to date with the tree's list content, and the native list's
// callbacks turned into content calls and events. UI thread only.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "vyr/core/tree/list_content.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

// Creates the native list of a "vyr.list" node with the adapter's callbacks and
// registers it.
void* list_create(const ListProps& props, vyr::core::NativeViewKey key);
// The record and its content go, and the native list is freed.
void list_forget(void* list);
void list_resized(void* list, double width, double height);
void list_set_content(void* list, std::shared_ptr<vyr::core::ListNativeCallbacks> content);
// Posts the reveal; always taken.
bool list_scroll_to(void* list, const vyr::core::ListScrollRequest& request);
// What the adapter does for an update of the tree.
enum class ListPatch : std::uint8_t {
    Reload = 0,       // a reconcile that renews every row
    RowsChanged = 1,  // the same
    Relayout = 2,     // a reconcile that reads the heights again
    RevealEnd = 3,
    RevealRow = 4,  // rows.front()
    Select = 5,     // rows replace the selection
};
void list_apply_patch(void* list, ListPatch patch, const std::vector<std::uint64_t>& rows);
// The tree's update of a list (a vyr::core::ListUpdate); other patches are ignored.
// Row changes that all change content in place bind only those rows again.
void list_update(void* list, const std::any& patch);
bool lists_settled_now();
// Forgets every record (the toolkit state's reset).
void lists_reset();

}  // namespace vyr::winui
