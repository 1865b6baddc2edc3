// Host windows: a top-level widget whose root canvas fills it, with the menu bar
// and the toolbar stacked above the content canvas. Window events reach the
// backend through the global callback hooks.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <set>

#include "native_handle.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// Set by register_window and back to null once that window unregisters, so users must expect null.
HostWindow* the_main = nullptr;
// Holds the live host windows in order of creation without owning them: the constructor adds a
// window and the destructor takes it out.
std::vector<HostWindow*>& all_windows() {
    static std::vector<HostWindow*> windows;
    return windows;
}
// Elements marked as window drag areas, in marking order. The widget is kept
// beside the handle so a freed handle is never read.
struct DragRegion {
    void* handle;
    // Turns null when the widget is destroyed, so an old entry cannot match a new widget that gets
    // the same address.
    QPointer<QWidget> widget;
};
std::vector<DragRegion>& drag_regions() {
    static std::vector<DragRegion> regions;
    return regions;
}

bool is_drag_widget(QObject* object) {
    for (const DragRegion& region : drag_regions()) {
        if (region.widget == object) return true;
    }
    return false;
}

// Compares handles only, so it also works after the widget is gone; a handle that was not marked
// changes nothing.
void erase_drag_region(void* handle) {
    auto& regions = drag_regions();
    regions.erase(
        std::remove_if(regions.begin(), regions.end(), [&](const DragRegion& r) { return r.handle == handle; }),
        regions.end());
}

// A press that reaches a drag area (no control under it took it) moves the
// window; a double click there maximizes or restores it, as on a caption.
class DragRegionFilter final : public QObject {
public:
    // Returning true consumes the press, while false lets the widget handle it as usual.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !is_drag_widget(object)) return false;
        auto* widget = static_cast<QWidget*>(object);
        HostWindow* window = host_of(widget);
        if (window == nullptr || !widget->isVisible()) return false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            // On a window of fixed size the double click is swallowed without any effect.
            if (!window->chrome.resizable) return true;
            if (window->isMaximized()) window->showNormal();
            else window->showMaximized();
            return true;
        }
        // The window system carries out the whole move from here, so no mouse moves are tracked.
        // The native handle is null until the window has been created.
        if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
        return true;
    }
};

// One filter object serves all drag areas and lives as long as the process.
DragRegionFilter* drag_filter() {
    static auto* filter = new DragRegionFilter;
    return filter;
}

// A window without a system caption draws no frame either: presses in the
// border bands of a resizable one resize it through the window manager.
class BorderResizeFilter final : public QObject {
public:
    // Installed on the application, this sees the events of all its objects, so the type check
    // must come before the cast to QWidget.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !object->isWidgetType()) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        HostWindow* window = host_of(static_cast<QWidget*>(object));
        if (window == nullptr || window->chrome.title_bar_mode != 2 || !window->chrome.resizable) return false;
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
        // The press may land on any child widget, so its global position is mapped to the window
        // before the edges are tested.
        QPoint at = window->mapFromGlobal(mouse->globalPosition().toPoint());
        Qt::Edges edges = border_edges(window->size(), at);
        if (edges == Qt::Edges() || window->windowHandle() == nullptr) return false;
        // Passes on whether the platform began the resize; if it did not, the press goes on to the
        // widget.
        return window->windowHandle()->startSystemResize(edges);
    }
};

// Qt's own value for "no maximum size".
constexpr int kMaxWidgetSize = QWIDGETSIZE_MAX;

int rounded(double value) { return clamp_round(value); }

ThemeChangeHook theme_change_hook = nullptr;

}  // namespace

// There is a single slot: a later hook replaces the earlier one, and null switches it off.
void set_theme_change_hook(ThemeChangeHook hook) { theme_change_hook = hook; }

// Qt::Window keeps this a top-level window even when it has an owner.
HostWindow::HostWindow(bool main, uint64_t token, QWidget* owner) : QWidget(owner, Qt::Window), main_(main) {
    chrome.token = token;
    // Closing must not delete the window, since closeEvent only asks the backend or hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    root = new QWidget(this);
    root->setObjectName("vyr_root");
    root->setAutoFillBackground(true);
    content = new QWidget(root);
    content->setObjectName("vyr_content");
    content->move(0, 0);
    focus_holder = new QWidget(root);
    focus_holder->setObjectName("vyr_focus_holder");
    // One pixel placed outside the visible area. NoFocus keeps Tab and clicks away from it, but
    // setFocus() from code still works.
    focus_holder->setGeometry(-100, -100, 1, 1);
    focus_holder->setFocusPolicy(Qt::NoFocus);
    // Comes last, so a window found in the list already has its child widgets.
    register_window(this);
}

// Runs before QWidget deletes the children, so host_of no longer finds this window while they go.
HostWindow::~HostWindow() { unregister_window(this); }

// A corner gives two edges. If the border were 6, the point (2, 297) in a 400x300 window would
// give left, as 2 < 6, and bottom, as 297 >= 294. No edges means the point is inside.
Qt::Edges border_edges(QSize size, QPoint at) {
    Qt::Edges edges;
    if (at.y() < kResizeBorder) edges |= Qt::TopEdge;
    if (at.y() >= size.height() - kResizeBorder) edges |= Qt::BottomEdge;
    if (at.x() < kResizeBorder) edges |= Qt::LeftEdge;
    if (at.x() >= size.width() - kResizeBorder) edges |= Qt::RightEdge;
    return edges;
}

void install_border_resize_filter() {
    static BorderResizeFilter* filter = nullptr;
    // Later calls do nothing. A call made before the application object exists leaves filter null,
    // so it can be repeated.
    if (filter != nullptr || qApp == nullptr) return;
    filter = new BorderResizeFilter;
    qApp->installEventFilter(filter);
}

// Stacks the bars from the top and gives the rest to the content. With a window of 800x600, a menu
// bar of 24 and a toolbar of 36, bar_height is 60 and the content gets 800x540.
void HostWindow::relayout() {
    const int width = this->width();
    const int height = this->height();
    root->setGeometry(0, 0, width, height);
    int h1 = 0;
    if (menu_bar) {
        h1 = menu_bar->sizeHint().height();
        menu_bar->setGeometry(0, 0, width, h1);
        menu_bar->raise();
    }
    int h2 = 0;
    if (toolbar) {
        h2 = toolbar->sizeHint().height();
        toolbar->setGeometry(0, h1, width, h2);
        toolbar->raise();
    }
    // Must be stored before apply_size_limits, which adds it to the height limits.
    chrome.bar_height = h1 + h2;
    // Bars taller than the window would give a negative height, which would wrap to a huge number
    // in the unsigned callback arguments.
    const int content_height = std::max(0, height - chrome.bar_height);
    content->setGeometry(0, chrome.bar_height, width, content_height);
    apply_size_limits();
    // The window manager draws the caption outside the client area and the bars
    // sit above the content, so nothing covers the content in any window state.
    if (chrome.title_bar_mode == 1) report_inset(0.0);
    Callbacks& hooks = callbacks();
    // The main window reports without a token; second windows pass theirs so that the backend can
    // tell them apart.
    if (main_) {
        if (hooks.content_size) hooks.content_size(static_cast<uint32_t>(width), static_cast<uint32_t>(content_height));
    } else if (hooks.second_size) {
        hooks.second_size(chrome.token, static_cast<uint32_t>(width), static_cast<uint32_t>(content_height));
    }
}

// The chrome limits describe the content, so heights get the bar added: a minimum of 200 with bars
// of 60 becomes 260. main_minimum describes the whole window and gives way to a chrome minimum.
void HostWindow::apply_size_limits() {
    const int bar = chrome.bar_height;
    int min_w = 0, min_h = 0, max_w = kMaxWidgetSize, max_h = kMaxWidgetSize;
    if (main_ && (main_minimum.width() >= 1 || main_minimum.height() >= 1)) {
        min_w = std::max(0, main_minimum.width());
        min_h = std::max(0, main_minimum.height());
    }
    if (chrome.min_width > 0) min_w = rounded(chrome.min_width);
    if (chrome.min_height > 0) min_h = rounded(chrome.min_height) + bar;
    if (chrome.max_width > 0) max_w = rounded(chrome.max_width);
    if (chrome.max_height > 0) max_h = rounded(chrome.max_height) + bar;
    // A fixed window is pinned to its present size, which overrides the limits above.
    if (!chrome.resizable) {
        min_w = max_w = width();
        min_h = max_h = height();
    }
    // New limits can resize the window and lead back here through relayout; setting them only on a
    // change ends that loop.
    if (minimumSize() != QSize(min_w, min_h)) setMinimumSize(min_w, min_h);
    if (maximumSize() != QSize(max_w, max_h)) setMaximumSize(max_w, max_h);
}

// The counterpart of relayout: content of 800x540 with bars of 60 needs a window of 800x600.
void HostWindow::set_content_size(QSize size) {
    QSize outer(std::max(0, size.width()), std::max(0, size.height() + chrome.bar_height));
    if (!chrome.resizable) {
        // A fixed window changes size only when asked to.
        setMinimumSize(0, 0);
        setMaximumSize(kMaxWidgetSize, kMaxWidgetSize);
    }
    resize(outer);
    if (!chrome.resizable) {
        // A hidden window gets its resize event only when shown, so the new size is pinned here
        // and not left to relayout.
        setFixedSize(outer);
    }
}

void HostWindow::report_inset(double inset) {
    // Steps below 0.25 are held back, and last_inset moves only with a report, so small steps add
    // up: after 0, a value of 0.2 is skipped and 0.3 is reported.
    if (!callbacks().inset || std::abs(chrome.last_inset - inset) < 0.25) return;
    chrome.last_inset = inset;
    callbacks().inset(chrome.token, inset);
}

// Qt can set several states at once. A maximized window that is minimized has both bits, so the
// order of the tests decides.
uint32_t HostWindow::current_state() const {
    Qt::WindowStates states = windowState();
    if (states & Qt::WindowMinimized) return VYR_WINDOW_STATE_MINIMIZED;
    if (states & Qt::WindowFullScreen) return VYR_WINDOW_STATE_FULL_SCREEN;
    if (states & Qt::WindowMaximized) return VYR_WINDOW_STATE_MAXIMIZED;
    return VYR_WINDOW_STATE_NORMAL;
}

// Drops repeated states, and those seen while switching_mode is set; force passes all these
// checks.
void HostWindow::report_state(bool force) {
    if (switching_mode && !force) return;
    uint32_t state = current_state();
    if (!force && state_seen && state == last_state) return;
    // A window that starts out normal has nothing to tell, so its first state is recorded without
    // a callback.
    if (!force && !state_seen && state == VYR_WINDOW_STATE_NORMAL) {
        state_seen = true;
        last_state = 0;
        return;
    }
    // Stored before the callback runs, so a call that comes back in with the same state stops at
    // the check for repeats.
    state_seen = true;
    last_state = state;
    if (callbacks().window_state) callbacks().window_state(chrome.token, state);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // Qt must not close the window itself. The main window leaves the decision to the backend, and
    // a second window reports its token and is then hidden.
    event->ignore();
    entry_guard([&] {
        // A window that is not closable swallows the user's close; a close asked
        // for by the program (quit, close items) still goes through.
        if (!chrome.closable && event->spontaneous()) return;
        Callbacks& hooks = callbacks();
        if (main_) {
            if (hooks.request_close) hooks.request_close();
        } else {
            if (hooks.second_close) hooks.second_close(chrome.token);
            hide();
        }
    });
}

void HostWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    entry_guard([&] {
        if (event->type() == QEvent::ActivationChange) {
            bool active = isActiveWindow();
            Callbacks& hooks = callbacks();
            if (main_) {
                // The main window sends 2 when it becomes active and 3 when it stops; second
                // windows send 1 and 0 with their token.
                if (hooks.main_activate) hooks.main_activate(active ? 2 : 3);
            } else if (hooks.second_activate) {
                hooks.second_activate(chrome.token, active ? 1 : 0);
            }
        } else if (event->type() == QEvent::WindowStateChange) {
            report_state();
        }
    });
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Any resize thus moves the bars and content and also reports the new content size.
    entry_guard([&] { relayout(); });
}

bool HostWindow::event(QEvent* event) {
    // Sent before the window is mapped: the state goes in with the window.
    if (event->type() == QEvent::Show && chrome.hidden_from_taskbar) entry_guard([&] { apply_taskbar_presence(this); });
    // Only the main window passes this on, so several open windows do not repeat the report. The
    // hook runs before the appearance callback.
    if (event->type() == QEvent::ThemeChange && main_) {
        entry_guard([&] {
            if (theme_change_hook != nullptr) theme_change_hook();
            if (callbacks().appearance) callbacks().appearance();
        });
    }
    // The base class sends the event on to closeEvent, changeEvent and resizeEvent, so it must be
    // called in every case.
    return QWidget::event(event);
}

void forget_element(void* handle) { erase_drag_region(handle); }

HostWindow* main_window() { return the_main; }

void register_window(HostWindow* window) {
    all_windows().push_back(window);
    if (window->is_main()) the_main = window;
}

void unregister_window(HostWindow* window) {
    auto& windows = all_windows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (the_main == window) the_main = nullptr;
}

// The handle is compared with the known windows and not read through, so a pointer to a destroyed
// or foreign object gives null. A null handle means the main window only where the caller allows
// it.
HostWindow* window_from_handle(void* handle, bool allow_null_main) {
    if (handle == nullptr) return allow_null_main ? the_main : nullptr;
    for (HostWindow* window : all_windows()) {
        if (window == handle) return window;
    }
    return nullptr;
}

// Returns a new list, so a caller can destroy windows while walking it without upsetting the loop.
std::vector<HostWindow*> second_windows() {
    std::vector<HostWindow*> result;
    for (HostWindow* window : all_windows()) {
        if (!window->is_main()) result.push_back(window);
    }
    return result;
}

// A widget inside a popup or another top-level window has that as its window(), and the result is
// null.
HostWindow* host_of(QWidget* widget) {
    if (widget == nullptr) return nullptr;
    QWidget* top = widget->window();
    for (HostWindow* window : all_windows()) {
        if (window == top) return window;
    }
    return nullptr;
}

void apply_chrome(HostWindow* window, const VyrXamlChrome* chrome, bool owned) {
    WindowChrome& entry = window->chrome;
    uint64_t token = entry.token;
    // Everything but the token returns to its default, including values set elsewhere: size limits
    // must be set again after this, and bar_height holds again after the next relayout.
    entry = WindowChrome{};
    entry.token = token;
    if (chrome != nullptr) {
        entry.title_bar_mode =
            (chrome->title_bar_mode == 1 || chrome->title_bar_mode == 2) ? chrome->title_bar_mode : 0;
        entry.resizable = chrome->resizable != 0;
        entry.flag = chrome->flag != 0;
        // No system backdrops here: the request is kept, nothing is applied.
        entry.backdrop_applied = false;
    }
    // Comes after the request is read, so an owned window stays fixed whatever was asked for.
    if (owned) entry.resizable = false;
    Qt::WindowFlags flags = window->windowFlags();
    // Mode 2 draws no system caption; mode 1 has no counterpart and shows the
    // standard frame.
    flags.setFlag(Qt::FramelessWindowHint, entry.title_bar_mode == 2);
    flags.setFlag(Qt::WindowMaximizeButtonHint, entry.resizable);
    // Qt hides a visible window when its flags are set, so it has to be shown again afterwards.
    window->setWindowFlags(flags);
}

void fit_to_work_area(HostWindow* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    // The frame is known once the window manager has framed the window; before, it counts as none.
    const QSize frame = window->frameGeometry().size() - window->size();
    // The largest client size that fits: a work area of 1920x1040 and a frame of 2x30 leave
    // 1918x1010. The lower bound of 1 holds even if the frame fills the area.
    const QSize room(std::max(1, work.width() - frame.width()), std::max(1, work.height() - frame.height()));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(std::min(window->width(), room.width()), std::min(window->height(), room.height()));
    // Before it is shown, a window only has its size cut; its position is left alone.
    if (!window->isVisible()) return;
    // A window that sticks out of the work area comes inside it, its frame included.
    const QRect outer = window->frameGeometry();
    // QRect::right() is the last column inside, hence the + 1. In a work area from 0 to 1919, a
    // window 800 wide at x 1500 moves to 1120. One wider than the area goes to the left edge, and
    // the inner max keeps the clamp bounds in order.
    const int x = std::clamp(outer.x(), work.left(), std::max(work.left(), work.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), work.top(), std::max(work.top(), work.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y()) window->move(x, y);
}

// Placement 0 leaves the position alone, 1 centres the window, and other values use the given
// coordinates.
void apply_placement(HostWindow* window, const VyrXamlChrome* chrome) {
    if (chrome == nullptr || chrome->placement == 0) return;
    if (chrome->placement == 1) {
        QWidget* anchor = QApplication::activeWindow();
        // The anchor only chooses the screen: the active window, else the main one, but not the
        // window being placed. Without an anchor the primary screen is used.
        if (anchor == window || anchor == nullptr) anchor = main_window() != window ? main_window() : nullptr;
        QScreen* screen = anchor ? anchor->screen() : nullptr;
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        QRect work = screen->availableGeometry();
        QSize outer = window->frameGeometry().size();
        window->move(work.left() + (work.width() - outer.width()) / 2,
                     work.top() + (work.height() - outer.height()) / 2);
        return;
    }
    window->move(rounded(chrome->x), rounded(chrome->y));
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_main_activate_callback(VyrMainActivateFn callback) {
    callbacks().main_activate = callback;
}
extern "C" void vyr_xaml_set_request_close_callback(VyrVoidFn callback) { callbacks().request_close = callback; }
extern "C" void vyr_xaml_set_appearance_callback(VyrVoidFn callback) { callbacks().appearance = callback; }
extern "C" void vyr_xaml_set_inset_callback(VyrInsetFn callback) { callbacks().inset = callback; }
extern "C" void vyr_xaml_set_window_state_callback(VyrWindowStateFn callback) { callbacks().window_state = callback; }

// All three are replaced together, so passing null for one switches that report off.
extern "C" void vyr_xaml_set_window_callbacks(VyrWindowSizeFn size, VyrTokenFn close, VyrWindowActivateFn activate) {
    Callbacks& hooks = callbacks();
    hooks.second_size = size;
    hooks.second_close = close;
    hooks.second_activate = activate;
}

extern "C" void vyr_xaml_set_content_size_callback(void*, VyrContentSizeFn callback) {
    entry_guard([&] {
        callbacks().content_size = callback;
        // Lays out at once, so the new callback learns the present size without waiting for a
        // resize.
        if (HostWindow* window = main_window()) window->relayout();
    });
}

extern "C" void vyr_xaml_set_drag_region(void* element, int32_t flag) {
    entry_guard([&] {
        // Erased first, so marking an element twice leaves one entry, and clearing works even when
        // the handle no longer yields a widget.
        erase_drag_region(element);
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (flag != 0) {
            drag_regions().push_back({element, widget});
            // Qt keeps a filter only once per object, so installing it again does not make it run
            // twice.
            widget->installEventFilter(drag_filter());
        } else if (!is_drag_widget(widget)) {
            widget->removeEventFilter(drag_filter());
        }
    });
}
