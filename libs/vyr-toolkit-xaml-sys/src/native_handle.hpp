#pragma once
// Native element handles: a small heap record naming one widget. Several handles
// may name the same widget; each is freed on its own by vyr_xaml_destroy.

#include <QPointer>
#include <QWidget>

namespace vyr::xaml {

struct NativeHandle {
    QPointer<QWidget> element;
    bool named = false;
};

inline void* make_native_handle(QWidget* widget) {
    return new NativeHandle{QPointer<QWidget>(widget), false};
}

// The widget a handle names, or null for a null handle or a widget that is gone.
inline QWidget* handle_widget(void* handle) {
    if (handle == nullptr) return nullptr;
    return static_cast<NativeHandle*>(handle)->element.data();
}

}  // namespace vyr::xaml
