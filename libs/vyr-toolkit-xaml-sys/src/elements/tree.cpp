// Element handles and the element tree: the live-handle set, adding, removing and
// moving children, visibility, enabled state, flow direction, hit testing, the
// loaded notification and destruction.

#include <QApplication>
#include <QEvent>
#include <QVariant>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace {

using namespace vyr::xaml;

// Every handle made and not yet destroyed. Entries check it first, so a destroyed
// handle is unknown instead of freed memory.
std::set<const void*>& live_handles() {
    // Built on first use, so a handle made while other globals are still being set up finds the
    // set ready.
    static std::set<const void*> handles;
    return handles;
}

// Handles, not widgets, that switched mouse input off. ensure_hit_testable() switches it back on
// only for a handle found here.
std::set<void*>& not_hit_testable() {
    static std::set<void*> handles;
    return handles;
}

// The callbacks other parts install. The two lists run in full for each destroy, while each single
// pointer has one owner at a time and null means not installed.
struct Hooks {
    std::vector<ForgetHook> forget;
    std::vector<ReleaseHook> release;
    AttachHook attach = nullptr;
    ContentHostHook content_host = nullptr;
    FieldQuery field = nullptr;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}

// Text field handle to the panel that last received it.
std::map<void*, QPointer<QWidget>>& field_parents() {
    static std::map<void*, QPointer<QWidget>> parents;
    return parents;
}

// field_state() is negative for a handle that is no text field, and also while no query is set, so
// nothing is stored then. The entry stays after the field leaves the panel.
void note_field_parent(void* handle, QWidget* panel) {
    if (field_state(handle) >= 0) field_parents()[handle] = panel;
}

// Kept on the widget because several handles can name one widget. An unset property reads as 0, so
// the first handle brings the count to 1.
constexpr const char* kHandleCountProperty = "vyr_handle_count";
constexpr const char* kOwnedProperty = "vyr_owned";
constexpr const char* kPanelProperty = "vyr_panel";

int handle_count(QWidget* widget) { return widget->property(kHandleCountProperty).toInt(); }

void attach(QWidget* child, QWidget* parent) {
    // setParent() hides the widget, so the wanted state comes from ElementState and is applied
    // again at the end, once the hook has seen the parent.
    const bool collapsed = ElementState::of(child).collapsed;
    child->setParent(parent);
    child->raise();
    if (AttachHook hook = hooks().attach) hook(parent);
    child->setVisible(!collapsed);
}

// A widget without a parent is a window in Qt, so it is hidden before it loses its parent.
void detach(QWidget* child) {
    child->hide();
    child->setParent(nullptr);
}

// Calls back each time the control enters a shown window after a change of parent.
class LoadedFilter : public QObject {
public:
    // The watched widget is also the parent, so the filter is deleted with it.
    LoadedFilter(QObject* parent, uint64_t token, VyrTokenFn callback)
        : QObject(parent), token_(token), callback_(callback) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        try {
            // Adding a control reports once, and hiding and showing it again reports nothing.
            // Moving it to another panel clears the flag, so the next Show reports again.
            if (event->type() == QEvent::ParentChange) loaded_ = false;
            if (event->type() == QEvent::Show && !loaded_) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isVisible()) {
                    // Set before the call, so a Show raised inside the callback does not report a
                    // second time.
                    loaded_ = true;
                    callback_(token_);
                }
            }
        } catch (...) {}
        // The event is only observed. Returning true would keep it from the widget.
        return false;
    }

private:
    uint64_t token_;
    VyrTokenFn callback_;
    bool loaded_ = false;
};

}  // namespace

namespace {

void handle_made(void* handle) noexcept {
    try {
        live_handles().insert(handle);
        // A handle may name no widget. It is still live, but there is nothing to count on.
        if (QWidget* widget = static_cast<NativeHandle*>(handle)->element.data())
            widget->setProperty(kHandleCountProperty, handle_count(widget) + 1);
    } catch (...) {}
}

bool handle_live(const void* handle) noexcept {
    try {
        return live_handles().contains(handle);
    } catch (...) {
        // A failed lookup counts as not live, so callers treat the handle as unknown.
        return false;
    }
}

// Registered when the layer loads, before any handle is made.
const bool handle_record_registered =
    (vyr::process::native_handle_record_register({&handle_made, &handle_live, &vyr_xaml_destroy}), true);

}  // namespace

namespace vyr::xaml {

void add_forget_hook(ForgetHook hook) {
    if (hook != nullptr) hooks().forget.push_back(hook);
}
// Removes every entry equal to the hook, so one that was added twice is gone after a single call.
void remove_forget_hook(ForgetHook hook) { std::erase(hooks().forget, hook); }
void add_release_hook(ReleaseHook hook) {
    if (hook != nullptr) hooks().release.push_back(hook);
}
// This and the next two setters return the previous callback, so a caller can put it back or pass
// calls on to it. Null uninstalls.
AttachHook set_attach_hook(AttachHook hook) { return std::exchange(hooks().attach, hook); }
ContentHostHook set_content_host_hook(ContentHostHook hook) { return std::exchange(hooks().content_host, hook); }
FieldQuery set_field_query(FieldQuery query) { return std::exchange(hooks().field, query); }
int field_state(void* handle) { return hooks().field != nullptr ? hooks().field(handle) : -1; }
// Null when the handle was never noted as a field or when the panel has since been destroyed, as
// the QPointer clears itself.
QWidget* field_parent(void* handle) {
    auto it = field_parents().find(handle);
    return it == field_parents().end() ? nullptr : it->second.data();
}

bool handle_is_live(const void* handle) { return native_handle_live(handle); }

void adopt_element(QWidget* widget) { widget->setProperty(kOwnedProperty, true); }

bool is_panel(QWidget* widget) {
    if (widget == nullptr) return false;
    if (widget->property(kPanelProperty).toBool()) return true;
    // A window's root and content carry no panel mark, so they are recognised through their host
    // window.
    HostWindow* host = host_of(widget);
    return host != nullptr && (widget == host->root || widget == host->content);
}

bool is_control(QWidget* widget) {
    if (widget == nullptr || is_panel(widget)) return false;
    if (widget->property("vyr_keys").toBool()) return false;
    // What remains counts as a control if it can take focus by any means. Plain text or images
    // with NoFocus therefore ignore vyr_xaml_set_enabled and vyr_xaml_on_control_loaded.
    return widget->focusPolicy() != Qt::NoFocus;
}

void ensure_hit_testable(void* handle) {
    QWidget* widget = handle_widget(handle);
    if (widget == nullptr) return;
    // Qt delivers presses to widgets without a background, so no transparent fill is needed.
    if (not_hit_testable().erase(handle) != 0) widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

bool park_focus() {
    HostWindow* window = main_window();
    if (window == nullptr || window->focus_holder == nullptr) return false;
    QWidget* holder = window->focus_holder;
    // The holder accepts focus only around this call. Going back to NoFocus keeps it out of the
    // tab order.
    holder->setFocusPolicy(Qt::TabFocus);
    holder->setFocus(Qt::OtherFocusReason);
    holder->setFocusPolicy(Qt::NoFocus);
    return true;
}

}  // namespace vyr::xaml

extern "C" void vyr_xaml_add_child(void* parent, void* child) {
    entry_guard([&] {
        QWidget* p = handle_widget(parent);
        QWidget* c = handle_widget(child);
        // A widget cannot go into itself or its own descendant. With A holding B, adding A to B is
        // refused here.
        if (p == nullptr || c == nullptr || p == c || c->isAncestorOf(p)) return;
        // The content host is asked first, since its parent need not be a panel. If it takes the
        // child, neither attach() nor note_field_parent() runs.
        if (ContentHostHook host = hooks().content_host; host != nullptr && host(p, c, true)) return;
        if (!is_panel(p)) return;
        attach(c, p);
        note_field_parent(child, p);
    });
}

extern "C" void vyr_xaml_remove_child(void* parent, void* child) {
    entry_guard([&] {
        QWidget* p = handle_widget(parent);
        QWidget* c = handle_widget(child);
        if (p == nullptr || c == nullptr) return;
        if (ContentHostHook host = hooks().content_host; host != nullptr && host(p, c, false)) return;
        // Only the current parent can remove a child. If the child has moved from A to B, a late
        // removal from A changes nothing.
        if (!is_panel(p) || c->parentWidget() != p) return;
        detach(c);
    });
}

extern "C" void vyr_xaml_reparent(void* new_parent, void* element) {
    entry_guard([&] {
        QWidget* e = handle_widget(element);
        if (e == nullptr) return;
        QWidget* p = handle_widget(new_parent);
        // Checked before detaching, so a refused move leaves the element where it was.
        if (p != nullptr && (p == e || e->isAncestorOf(p))) return;
        // From here a null or non-panel target leaves the element hidden and without a parent.
        if (is_panel(e->parentWidget())) detach(e);
        if (p != nullptr && is_panel(p)) {
            attach(e, p);
            note_field_parent(element, p);
        }
    });
}

extern "C" void vyr_xaml_destroy(void* element) {
    entry_guard([&] {
        // A second destroy of the same handle stops here, before the record is read.
        if (!live_handles().contains(element)) return;
        forget_element(element);
        // The handle is still live and its field parent still stored, so a hook can look both up.
        for (ForgetHook hook : hooks().forget) entry_guard([&] { hook(element); });
        field_parents().erase(element);
        forget_animations(element);
        not_hit_testable().erase(element);
        auto* record = static_cast<NativeHandle*>(element);
        live_handles().erase(element);
        // Copied out because the record that holds the pointer is deleted next. It is null if Qt
        // has already destroyed the widget.
        QPointer<QWidget> widget = record->element;
        delete record;
        if (widget.isNull()) return;
        const int remaining = handle_count(widget) - 1;
        widget->setProperty(kHandleCountProperty, remaining);
        // With two handles on one widget, the first destroy leaves a count of 1 and returns. The
        // second reaches 0 and goes on to the release hooks.
        if (remaining > 0) return;
        // No handle names the widget any more: nothing can undo what is kept on it.
        for (ReleaseHook hook : hooks().release) entry_guard([&] { hook(widget); });
        // Only adopted widgets are deleted, and only without a parent. One still in a panel is
        // left to that parent.
        if (widget->property(kOwnedProperty).toBool() && widget->parentWidget() == nullptr) delete widget.data();
    });
}

extern "C" void* vyr_xaml_window_root_canvas(void* window) {
    return entry_guard([&]() -> void* {
        if (window == nullptr) return nullptr;
        HostWindow* host = window_from_handle(window);
        return make_native_handle(host != nullptr ? host->root : nullptr);
    });
}

extern "C" void vyr_xaml_resize(void* element, double width, double height) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        ElementState& state = ElementState::of(widget);
        state.width = width;
        state.height = height;
        state.apply_size();
    });
}

extern "C" void vyr_xaml_set_visible(void* element, int32_t visible) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        // Recorded even when nothing is shown yet: attach() reads it, so an element made visible
        // before it has a parent appears once it is added.
        ElementState::of(widget).collapsed = visible == 0;
        // A widget without a parent would become a window of its own.
        if (visible == 0 || widget->parentWidget() != nullptr) widget->setVisible(visible != 0);
    });
}

extern "C" void vyr_xaml_set_enabled(void* element, int32_t enabled) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (is_control(widget)) widget->setEnabled(enabled != 0);
    });
}

extern "C" void vyr_xaml_actual_size(void* element, double* width, double* height) {
    // Written first, so an unknown handle yields 0 by 0. Either pointer may be null.
    if (width) *width = 0;
    if (height) *height = 0;
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (width) *width = widget->width();
        if (height) *height = widget->height();
    });
}

extern "C" void vyr_xaml_set_flow_direction(void* element, int32_t right_to_left) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || is_panel(widget)) return;
        widget->setLayoutDirection(right_to_left != 0 ? Qt::RightToLeft : Qt::LeftToRight);
    });
}

extern "C" void vyr_xaml_hit_testable(void* element) {
    entry_guard([&] { ensure_hit_testable(element); });
}

extern "C" void vyr_xaml_set_not_hit_testable(void* element) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        not_hit_testable().insert(element);
        // Qt then passes mouse events through the widget and its children to whatever lies below.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    });
}

extern "C" void vyr_xaml_on_control_loaded(void* element, uint64_t token, VyrTokenFn callback) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (callback == nullptr || !is_control(widget)) return;
        // Each call adds a filter of its own, so two registrations give two callbacks. A control
        // already on screen is not reported until its next Show event.
        widget->installEventFilter(new LoadedFilter(widget, token, callback));
    });
}
