#pragma once
// Views as drag sources and drop targets: the backend's tables from native
// element to the node's spec, and the native layer's four callbacks.

#include <cstdint>

namespace vyr::winui {

// The tables forget a destroyed view.
void drag_drop_forget(void* view);
// A view rebuilt in place keeps its drag source and drop target.
void drag_drop_move(void* from, void* to);

// The callbacks handed to vyr_xaml_drag_source and vyr_xaml_drop_target.
std::uint8_t* on_drag_start(void* view, double x, double y, std::uint64_t* length);
void on_drag_free(std::uint8_t* buffer, std::uint64_t length);
std::int32_t on_drop_query(void* view, double x, double y, const char* types, std::int32_t inside);
std::int32_t on_drop(void* view, double x, double y, const std::uint8_t* data, std::uint64_t length,
                     std::int32_t inside);
void on_drop_leave(void* view);

}  // namespace vyr::winui
