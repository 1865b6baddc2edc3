#pragma once
// The native layer's record of the element handles it hands out. The web view
// host makes handles in the same format without linking the layer, so the layer
// registers its record here when it loads, and both reach it the same way.
// Asking before a registration panics: a handle is never taken as live unchecked.

namespace vyr::process {

struct NativeHandleRecord {
    void (*made)(void* handle) noexcept = nullptr;        // a new handle names a widget
    bool (*live)(const void* handle) noexcept = nullptr;  // made and not yet destroyed
    void (*destroy)(void* handle) = nullptr;              // forgets and frees a handle
};

// Registered once, before the first handle is made; a later registration replaces it.
void native_handle_record_register(const NativeHandleRecord& record);
// The registered record; panics when no record with every entry was registered.
const NativeHandleRecord& native_handle_record();

}  // namespace vyr::process
