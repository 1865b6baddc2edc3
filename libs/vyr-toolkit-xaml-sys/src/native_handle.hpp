#pragma once
// Native element handles: a small heap record naming one widget. Several handles
// may name the same widget; each is freed on its own by vyr_xaml_destroy.

#include <QPointer>
#include <QWidget>

// The native layer's record of live handles. Weak, so that a library sharing this
// record without linking the layer still builds; it then treats every handle as live.
extern "C" {
__attribute__((weak)) void vyr_native_handle_made(void* handle) noexcept;
__attribute__((weak)) int vyr_native_handle_live(const void* handle) noexcept;
}

namespace vyr::xaml {

struct NativeHandle {
    QPointer<QWidget> element;
    bool named = false;
};

inline void* make_native_handle(QWidget* widget) {
    auto* handle = new NativeHandle{QPointer<QWidget>(widget), false};
    if (vyr_native_handle_made != nullptr) vyr_native_handle_made(handle);
    return handle;
}

// False for null and for handles already destroyed (or never made).
inline bool native_handle_live(const void* handle) {
    if (handle == nullptr) return false;
    return vyr_native_handle_live == nullptr || vyr_native_handle_live(handle) != 0;
}

// The widget a handle names, or null for a null, destroyed or unknown handle, or a
// widget that is gone.
inline QWidget* handle_widget(void* handle) {
    if (!native_handle_live(handle)) return nullptr;
    return static_cast<NativeHandle*>(handle)->element.data();
}

}  // namespace vyr::xaml
