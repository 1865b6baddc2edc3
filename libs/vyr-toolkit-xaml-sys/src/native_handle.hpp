#pragma once
// Native element handles: a small heap record naming one widget. Several handles
// may name the same widget; each is freed on its own by vyr_xaml_destroy.

// Which handles are live is the native layer's record, reached through its
// registration so the web view host shares it without linking the layer.

#include <QPointer>
#include <QWidget>

#include "vyr/process/native_handles.hpp"

namespace vyr::xaml {

struct NativeHandle {
    QPointer<QWidget> element;
    bool named = false;
};

inline void* make_native_handle(QWidget* widget) {
    const vyr::process::NativeHandleRecord& record = vyr::process::native_handle_record();
    auto* handle = new NativeHandle{QPointer<QWidget>(widget), false};
    record.made(handle);
    return handle;
}

// False for null and for handles already destroyed (or never made).
inline bool native_handle_live(const void* handle) {
    return handle != nullptr && vyr::process::native_handle_record().live(handle);
}

// Forgets and frees a handle the way the native layer's vyr_xaml_destroy does.
inline void destroy_native_handle(void* handle) { vyr::process::native_handle_record().destroy(handle); }

// The widget a handle names, or null for a null, destroyed or unknown handle, or a
// widget that is gone.
inline QWidget* handle_widget(void* handle) {
    if (!native_handle_live(handle)) return nullptr;
    return static_cast<NativeHandle*>(handle)->element.data();
}

}  // namespace vyr::xaml
