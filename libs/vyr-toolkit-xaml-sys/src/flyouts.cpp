// Menus outside the menu bar: an element's context menu, the drop-down menu
// opened below an element, and popovers (any element shown in a frameless
// popup anchored to another element).

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <map>

#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

constexpr const char* kContextMenuName = "vyr_context_menu";

struct ViewMenuCallback {
    uint64_t token = 0;
    VyrViewMenuFn callback = nullptr;
};

// Elements whose own menus report to a callback of their own.
std::map<QWidget*, ViewMenuCallback>& view_menu_callbacks() {
    static std::map<QWidget*, ViewMenuCallback> table;
    return table;
}

// The element's sink, read when an item is chosen: a callback set or cleared
// after the menu was built still decides.
MenuActionSink view_menu_sink(QWidget* widget) {
    QPointer<QWidget> owner(widget);
    return [owner](uint64_t id) {
        auto it = owner ? view_menu_callbacks().find(owner.data()) : view_menu_callbacks().end();
        if (it != view_menu_callbacks().end()) {
            const ViewMenuCallback target = it->second;
            entry_guard([&] { target.callback(target.token, id); });
        } else if (VyrMenuFn callback = callbacks().menu) {
            callback(id);
        }
    };
}

// A screen reader says the menu's name as it opens: the name of the element it
// belongs to, read when it opens.
void show_flyout(QMenu* menu, QWidget* owner, QPoint at) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(owner);
    menu->setAccessibleName(element != nullptr ? element->text(QAccessible::Name) : owner->accessibleName());
    menu->popup(at);
}

QMenu* build_flyout(QWidget* parent, std::string_view text, const char* name) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    build_menu_items(menu, text, false, view_menu_sink(parent));
    return menu;
}

struct Popover {
    QPointer<QWidget> popup;
    QPointer<QWidget> content;
    uint64_t token = 0;
    VyrTokenFn callback = nullptr;
    bool silent = false;  // closed by the program: no callback
};

std::map<void*, std::shared_ptr<Popover>>& popovers() {
    static std::map<void*, std::shared_ptr<Popover>> table;
    return table;
}

// Tells the caller every time the user (or the platform) hides the popup.
class PopoverWatch final : public QObject {
public:
    PopoverWatch(std::shared_ptr<Popover> popover, QObject* parent) : QObject(parent), popover_(std::move(popover)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && !popover_->silent && popover_->callback != nullptr) {
            VyrTokenFn callback = popover_->callback;
            uint64_t token = popover_->token;
            entry_guard([&] { callback(token); });
        }
        return false;
    }

private:
    std::shared_ptr<Popover> popover_;
};

void release_content(Popover& popover) {
    if (!popover.content) return;
    QWidget* content = popover.content;
    if (content->parentWidget() == popover.popup) {
        content->hide();
        content->setParent(nullptr);
    }
}

void close_popover(void* content) {
    auto it = popovers().find(content);
    if (it == popovers().end()) return;
    std::shared_ptr<Popover> popover = it->second;
    popovers().erase(it);
    popover->silent = true;
    release_content(*popover);
    if (popover->popup) {
        popover->popup->hide();
        popover->popup->deleteLater();
    }
}

const bool forget_registered = [] {
    add_forget_hook([](void* handle) { close_popover(handle); });
    return true;
}();

}  // namespace

QMenu* context_menu_of(QWidget* widget) {
    return widget == nullptr ? nullptr : widget->findChild<QMenu*>(kContextMenuName, Qt::FindDirectChildrenOnly);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_context_menu(void* element, const char* menu) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (QMenu* old = context_menu_of(widget)) {
            old->setObjectName(QString());
            old->deleteLater();
        }
        std::string_view text = text_or_empty(menu);
        if (text.empty()) {
            widget->setContextMenuPolicy(Qt::DefaultContextMenu);
            return;
        }
        ensure_hit_testable(element);
        build_flyout(widget, text, kContextMenuName);
        // Right click, the menu key and press-and-hold all arrive as the context-menu request.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::disconnect(widget, &QWidget::customContextMenuRequested, nullptr, nullptr);
        QPointer<QWidget> owner(widget);
        QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [owner](const QPoint& at) {
            entry_guard([&] {
                if (!owner) return;
                if (QMenu* shown = context_menu_of(owner)) show_flyout(shown, owner, owner->mapToGlobal(at));
            });
        });
    });
}

extern "C" void vyr_xaml_show_context_menu(void* element, const char* menu) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        std::string_view text = text_or_empty(menu);
        if (widget == nullptr || text.empty()) return;
        QMenu* flyout = build_flyout(widget, text, "vyr_dropdown_menu");
        flyout->setAttribute(Qt::WA_DeleteOnClose);
        // Below the element, left edges aligned; Qt moves it when space lacks.
        show_flyout(flyout, widget, widget->mapToGlobal(QPoint(0, widget->height())));
    });
}

extern "C" void vyr_xaml_set_view_menu_callback(void* element, uint64_t token, VyrViewMenuFn callback) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (callback == nullptr) {
            view_menu_callbacks().erase(widget);
            return;
        }
        if (!view_menu_callbacks().contains(widget))
            QObject::connect(widget, &QObject::destroyed, [widget] { view_menu_callbacks().erase(widget); });
        view_menu_callbacks()[widget] = {token, callback};
    });
}

extern "C" int32_t vyr_xaml_popover(void* anchor, void* content, double width, double height, uint64_t token,
                                    VyrTokenFn callback) {
    return entry_guard([&]() -> int32_t {
        QWidget* anchor_widget = handle_widget(anchor);
        QWidget* content_widget = handle_widget(content);
        if (anchor_widget == nullptr || content_widget == nullptr) return 0;
        // A new popover for the same content takes the content over; the old one goes quietly.
        close_popover(content);
        auto popover = std::make_shared<Popover>();
        popover->token = token;
        popover->callback = callback;
        popover->content = content_widget;
        // No parent: closing the anchor's window must not take the content down with the popup.
        auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setPalette(anchor_widget->palette());
        popup->setObjectName("vyr_popover");
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        popover->popup = popup;
        const QSize size(clamp_round(width), clamp_round(height));
        content_widget->setParent(popup);
        content_widget->setGeometry(QRect(QPoint(0, 0), size));
        content_widget->show();
        popup->resize(size);
        popup->installEventFilter(new PopoverWatch(popover, popup));
        popup->move(anchor_widget->mapToGlobal(QPoint(0, anchor_widget->height())));
        popovers()[content] = popover;
        popup->show();
        return 1;
    });
}

extern "C" void vyr_xaml_close_popover(void* content) {
    entry_guard([&] { close_popover(content); });
}
