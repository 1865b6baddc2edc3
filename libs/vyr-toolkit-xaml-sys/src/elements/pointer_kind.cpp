// The kind of pointing device the user last used: touch, mouse or pen. Every
// pointer event inside a window counts, whichever widget takes it; a touch
// counts only when it presses, so a touch that merely moves changes nothing.

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPointer>
#include <QWindow>

#include <vector>

#include "elements/elements.hpp"
#include "elements/gestures.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

int32_t stored_kind = -1;
VyrPointerKindFn kind_callback = nullptr;

int32_t initial_kind() {
    const QPointingDevice* primary = QPointingDevice::primaryPointingDevice();
    return primary != nullptr && primary->type() == QInputDevice::DeviceType::TouchScreen ? kDeviceTouch : kDeviceMouse;
}

void note_device(int32_t kind) {
    if (stored_kind == -1) stored_kind = initial_kind();
    if (kind == stored_kind) return;
    stored_kind = kind;
    if (kind_callback != nullptr) kind_callback(kind);
}

class PointerKindWatch final : public QObject {
public:
    void add(QWidget* top) {
        std::erase_if(tops_, [](const QPointer<QWidget>& t) { return t.isNull(); });
        tops_.emplace_back(top);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool press = false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
            case QEvent::TabletPress: press = true; break;
            case QEvent::MouseMove:
            case QEvent::TabletMove:
            case QEvent::TouchUpdate: break;
            default: return false;
        }
        // Real input reaches the window and then its widget; the second sight of it changes nothing.
        if (!watches(watched)) return false;
        // A mouse event made from a touch is that touch, already counted.
        if (auto* m = dynamic_cast<QMouseEvent*>(event); m != nullptr && m->source() != Qt::MouseEventNotSynthesized)
            return false;
        int32_t kind = device_kind(static_cast<QPointerEvent*>(event)->pointingDevice());
        if (kind != kDeviceTouch || press) note_device(kind);
        return false;
    }

private:
    bool watches(QObject* receiver) const {
        auto* widget = qobject_cast<QWidget*>(receiver);
        auto* window = qobject_cast<QWindow*>(receiver);
        if (widget == nullptr && window == nullptr) return false;
        for (const QPointer<QWidget>& top : tops_) {
            if (top.isNull()) continue;
            if (widget != nullptr ? widget->window() == top : top->windowHandle() == window) return true;
        }
        return false;
    }

    std::vector<QPointer<QWidget>> tops_;
};

PointerKindWatch& watch() {
    static auto* w = [] {
        auto* created = new PointerKindWatch();
        qApp->installEventFilter(created);
        return created;
    }();
    return *w;
}

}  // namespace

void start_pointer_tracking(QWidget* root) {
    if (root == nullptr || qApp == nullptr) return;
    watch().add(root->window());
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" int32_t vyr_xaml_primary_pointer(void) {
    return entry_guard([] {
        if (stored_kind == -1) stored_kind = initial_kind();
        return stored_kind;
    });
}

extern "C" void vyr_xaml_set_pointer_kind_callback(VyrPointerKindFn callback) { kind_callback = callback; }
