// Window operations, second windows, monitors and cursors.

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <utility>

#include "native_handle.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// NaN and the infinities become 0, so only finite values reach clamp_round. A request to place a
// window at an infinite x therefore moves it to 0.
int rounded(double value) { return std::isfinite(value) ? clamp_round(value) : 0; }

// The byte length is passed along with the data, so the decoding as UTF-8 does not look for a
// terminator.
QString qt_text(const char* text) {
    return QString::fromUtf8(text_or_empty(text).data(), static_cast<qsizetype>(text_or_empty(text).size()));
}

// The view only borrows the array's bytes. Callers may pass a temporary such as toUtf8(), because
// it lives until the call has returned.
void copy_field(char* field, std::size_t size, const QByteArray& text) {
    copy_utf8_field(field, size, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// Kinds without a case, unknown numbers included, fall back to the arrow. VYR_CURSOR_DEFAULT has
// no case either: vyr_xaml_set_cursor handles it before it gets here.
Qt::CursorShape cursor_shape(int32_t kind) {
    switch (kind) {
        case VYR_CURSOR_IBEAM: return Qt::IBeamCursor;
        case VYR_CURSOR_WAIT: return Qt::WaitCursor;
        case VYR_CURSOR_CROSS: return Qt::CrossCursor;
        case VYR_CURSOR_UP_ARROW: return Qt::UpArrowCursor;
        case VYR_CURSOR_RESIZE_NW_SE: return Qt::SizeFDiagCursor;
        case VYR_CURSOR_RESIZE_NE_SW: return Qt::SizeBDiagCursor;
        case VYR_CURSOR_RESIZE_W_E: return Qt::SizeHorCursor;
        case VYR_CURSOR_RESIZE_N_S: return Qt::SizeVerCursor;
        case VYR_CURSOR_MOVE: return Qt::SizeAllCursor;
        case VYR_CURSOR_NOT_ALLOWED: return Qt::ForbiddenCursor;
        case VYR_CURSOR_HAND: return Qt::PointingHandCursor;
        case VYR_CURSOR_APP_STARTING: return Qt::BusyCursor;
        case VYR_CURSOR_HELP: return Qt::WhatsThisCursor;
        case VYR_CURSOR_HIDDEN: return Qt::BlankCursor;
        default: return Qt::ArrowCursor;  // pin and person have no system cursor here
    }
}

void set_window_flag(HostWindow* window, Qt::WindowType flag, bool on) {
    // Read before the flag changes: afterwards isVisible() would be false even for a window that
    // had been on screen, and it would stay hidden.
    bool visible = window->isVisible();
    window->setWindowFlag(flag, on);
    // Changing flags hides a top-level window; keep it as it was.
    if (visible) window->show();
}

// Wraps the state change in switching_mode and then reports once. A visible window switches at
// once; a hidden one only stores the state and stays hidden.
void set_mode(HostWindow* window, uint32_t mode) {
    // An unknown mode returns before anything changes. The check also keeps the index into the
    // four-entry table below in range.
    if (mode > VYR_WINDOW_STATE_FULL_SCREEN) return;
    window->switching_mode = true;
    if (!window->isVisible()) {
        // Qt's show calls would show a hidden window: keep the state for its next show
        // (in VyrWindowState order).
        static constexpr Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized,
                                                     Qt::WindowFullScreen};
        window->setWindowState(states[mode]);
    } else {
        switch (mode) {
            case VYR_WINDOW_STATE_NORMAL: window->showNormal(); break;
            case VYR_WINDOW_STATE_MINIMIZED:
                if (!window->isMinimized()) window->showMinimized();
                break;
            case VYR_WINDOW_STATE_MAXIMIZED: window->showMaximized(); break;
            case VYR_WINDOW_STATE_FULL_SCREEN: window->showFullScreen(); break;
        }
    }
    // Cleared before the report, so report_state no longer runs as part of the switch. Its
    // argument is true when the window did not end in the requested mode, for example when
    // maximized was asked for and current_state() still gives normal.
    window->switching_mode = false;
    window->report_state(window->current_state() != mode);
}

// Builds the window hidden, shows it, then waits for it to appear before settling its size and
// layout. The call can therefore block for about two seconds, and it runs other event handlers
// meanwhile. Without an application it returns null and creates nothing.
HostWindow* start_second_window(const char* title, int32_t width, int32_t height, uint64_t token, int32_t owned,
                                const VyrXamlChrome* chrome) {
    if (ensure_application() == nullptr) return nullptr;
    QWidget* owner = owned != 0 ? main_window() : nullptr;
    auto* window = new HostWindow(false, token, owner);
    window->setWindowTitle(qt_text(title));
    apply_chrome(window, chrome, owned != 0);
    if (owned != 0) {
        // Comes after apply_chrome, so an owned window loses both buttons whatever the chrome
        // asked for. The window has yet to be shown, so the hide-and-show care of set_window_flag
        // is not needed.
        window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    }
    // Sizes are device-independent: a scaled screen shows the window larger, as far as its work area allows.
    window->resize(std::max(width, 0), std::max(height, 0));
    // The first of two fits: this one keeps the window from opening larger than the work area. The
    // one after the wait repeats it, since the frame's margins may be known only once the window
    // system has mapped the window.
    fit_to_work_area(window);
    apply_app_palette();
    apply_window_theme(window);
    window->show();
    apply_placement(window, chrome);
    window->activateWindow();
    QElapsedTimer clock;
    clock.start();
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    // The loop ends as soon as the window is exposed; one that is not exposed within 2000 ms is
    // still finished and returned.
    while (clock.elapsed() < 2000 && !(window->windowHandle() && window->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    fit_to_work_area(window);
    // The earlier placement used the size from before the second fit, which may have changed it.
    // Only placement 1 is applied again.
    if (chrome != nullptr && chrome->placement == 1) apply_placement(window, chrome);
    start_pointer_tracking(window->root);
    window->relayout();
    return window;
}

}  // namespace

// Accepts null. A minimized window is restored first, because raising alone does not bring it
// back. A hidden window is not shown here; vyr_xaml_window_raise does that before calling.
void bring_to_front(HostWindow* window) {
    if (window == nullptr) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    // A dialog open over the window keeps the input: the window must not come up over it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A modal dialog without a parent cannot be tied to a window, so it is left where it is.
        if (top == window || !top->isVisible() || !top->isModal() || top->parentWidget() == nullptr) continue;
        // Compares the parent's top-level window and not the parent itself, so a dialog opened
        // from a widget deep inside this window counts as well.
        if (top->parentWidget()->window() != window) continue;
        top->raise();
        top->activateWindow();
    }
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_window_show(void* window) {
    entry_guard([&] {
        if (HostWindow* host = window_from_handle(window)) {
            host->show();
            // Asks for a repaint even when the window was already visible, where show() changes
            // nothing.
            host->update();
        }
    });
}

extern "C" void vyr_xaml_window_raise(void* window) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        // Brings back a hidden window. A minimized one is left to bring_to_front, which restores
        // it with showNormal().
        if (!host->isMinimized()) host->show();
        bring_to_front(host);
    });
}

// Qt shows the alert only while the window is not the active one. A duration of 0 has no time
// limit, so a nonzero flag lasts until activation and a zero flag ends after 3000 ms.
extern "C" void vyr_xaml_window_flash(void* window, int32_t flag) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        // Until the window is active, or about three flashes' time.
        QApplication::alert(host, flag != 0 ? 0 : 3000);
    });
}

extern "C" void vyr_xaml_window_set_title(void* window, const char* title) {
    entry_guard([&] {
        if (HostWindow* host = window_from_handle(window)) host->setWindowTitle(qt_text(title));
    });
}

// Size and position are independent, and either may be left out. The size is that of the content,
// while the position is that of the frame's outer corner. The frame size from
// vyr_xaml_window_metrics can therefore not be passed back here unchanged.
extern "C" void vyr_xaml_window_place(void* window, int32_t has_position, double x, double y, int32_t has_size,
                                      double width, double height) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        if (has_size != 0) host->set_content_size(QSize(rounded(width), rounded(height)));
        if (has_position != 0) host->move(rounded(x), rounded(y));
    });
}

extern "C" void vyr_xaml_window_set_content_limits(void* window, double min_width, double min_height, double max_width,
                                                   double max_height) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        // Zero, negative and non-finite limits are all stored as 0: 640 stays 640, while -5, NaN
        // and an infinite maximum become 0.
        auto extent = [](double value) { return std::isfinite(value) && value > 0 ? value : 0.0; };
        host->chrome.min_width = extent(min_width);
        host->chrome.min_height = extent(min_height);
        host->chrome.max_width = extent(max_width);
        host->chrome.max_height = extent(max_height);
        // The fields above only store the limits; this call puts them on the window.
        host->apply_size_limits();
    });
}

// Some controls are plain window flags; others are also kept in host->chrome, where later calls
// such as apply_size_limits can use them. An unknown control is ignored.
extern "C" void vyr_xaml_window_set_controls(void* window, int32_t which, int32_t flag) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        bool on = flag != 0;
        switch (which) {
            case VYR_WINDOW_TOPMOST: set_window_flag(host, Qt::WindowStaysOnTopHint, on); break;
            case VYR_WINDOW_HIDDEN_FROM_TASKBAR:
                host->chrome.hidden_from_taskbar = on;
                apply_taskbar_presence(host);
                break;
            case VYR_WINDOW_RESIZABLE:
                host->chrome.resizable = on;
                if (on) {
                    // Lifts the widget's current minimum and maximum first, so the limits applied
                    // next start from an unrestricted window and no earlier fixed size lingers.
                    // QWIDGETSIZE_MAX is Qt's own default maximum.
                    host->setMinimumSize(0, 0);
                    host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                }
                host->apply_size_limits();
                break;
            case VYR_WINDOW_MAXIMIZE_BOX: set_window_flag(host, Qt::WindowMaximizeButtonHint, on); break;
            case VYR_WINDOW_MINIMIZE_BOX: set_window_flag(host, Qt::WindowMinimizeButtonHint, on); break;
            case VYR_WINDOW_CLOSABLE:
                host->chrome.closable = on;
                set_window_flag(host, Qt::WindowCloseButtonHint, on);
                break;
            case VYR_WINDOW_SHOWN: host->setVisible(on); break;
            default: break;
        }
    });
}

extern "C" void vyr_xaml_window_set_immersive(void* window, uint32_t mode) {
    entry_guard([&] {
        if (HostWindow* host = window_from_handle(window)) set_mode(host, mode);
    });
}

// Neither X11 nor Wayland lets a window keep itself out of screen captures: the
// request is kept and the log says so once.
extern "C" void vyr_xaml_window_set_hidden_from_capture(void* window, int32_t flag) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        host->chrome.hidden_from_capture = flag != 0;
        static bool said = false;
        // The exchange is evaluated only when the flag is set, so a call that clears the request
        // does not use up the single warning. The variable is shared by all windows.
        if (flag == 0 || std::exchange(said, true)) return;
        vyr::process::log_warn("vyr_toolkit_xaml_sys",
                               "windows cannot be hidden from screen capture on this desktop: the window stays "
                               "visible to captures");
    });
}

// Measures the root of the main window; anything else, a second window included, gives 0 by 0.
// Either output pointer may be null.
extern "C" void vyr_xaml_window_get_size(void* window, double* width, double* height) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window, true);
        double w = 0, h = 0;
        if (host != nullptr && host->is_main() && host->root != nullptr) {
            w = host->root->width();
            h = host->root->height();
        }
        if (width) *width = w;
        if (height) *height = h;
    });
}

// Writes x, y, width and height, so out must have room for four doubles. The values describe the
// frame, decorations included. When it returns 0, out is untouched.
extern "C" int32_t vyr_xaml_window_metrics(void* window, double* out) {
    return entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || out == nullptr) return int32_t{0};
        QRect frame = host->frameGeometry();
        out[0] = frame.x();
        out[1] = frame.y();
        out[2] = frame.width();
        out[3] = frame.height();
        return int32_t{1};
    });
}

// The main window gives null here; a second window's handle is made for its content widget, not
// for the window itself.
extern "C" void* vyr_xaml_window_handle(void* window) {
    return entry_guard([&]() -> void* {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->is_main()) return nullptr;
        return make_native_handle(host->content);
    });
}

extern "C" void vyr_xaml_window_free(void* window) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->is_main()) return;
        // Unregistered before it is hidden and deleted. deleteLater() waits for the event loop, so
        // the window may be freed from one of its own event handlers without being destroyed
        // beneath it.
        unregister_window(host);
        host->hide();
        host->deleteLater();
    });
}

// A failure gives null, and the handler records a fixed text in place of the detail it receives.
extern "C" void* vyr_xaml_window_new2(const char* title, int32_t width, int32_t height, uint64_t token, int32_t owned,
                                      const VyrXamlChrome* chrome) {
    return entry_guard_or(
        static_cast<void*>(nullptr),
        [&]() -> void* { return start_second_window(title, width, height, token, owned, chrome); },
        [](std::string_view) { diagnostic_text("secondary window init failed"); });
}

// Returns the number of screens, not the number of records written. With three screens and a
// capacity of 1, one record is filled and the result is 3; null records with any capacity just
// give the count.
extern "C" int32_t vyr_xaml_monitors(VyrMonitorRecord* records, int32_t capacity) {
    return entry_guard([&] {
        if (ensure_application() == nullptr) return int32_t{0};
        QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        int32_t filled = 0;
        for (QScreen* screen : screens) {
            if (records == nullptr || filled >= capacity) continue;
            VyrMonitorRecord& record = records[filled];
            std::memset(&record, 0, sizeof record);
            QRect geometry = screen->geometry();
            QRect work = screen->availableGeometry();
            record.x = geometry.x();
            record.y = geometry.y();
            record.width = geometry.width();
            record.height = geometry.height();
            record.work_x = work.x();
            record.work_y = work.y();
            record.work_width = work.width();
            record.work_height = work.height();
            record.scale = screen->devicePixelRatio();
            record.primary = screen == primary ? 1 : 0;
            // Screens without a name (virtual displays) get one from their position.
            QString device = screen->name().trimmed();
            // The number is the screen's place in the list, counted from 1: an unnamed second
            // screen becomes DISPLAY2.
            if (device.isEmpty()) device = QString("DISPLAY%1").arg(screens.indexOf(screen) + 1);
            copy_field(record.device_id, sizeof record.device_id, device.toUtf8());
            QString name = screen->model().trimmed();
            // The manufacturer is put in front only when there is a model to go with it. Without a
            // model the record's name falls back to the device id, even if the manufacturer is
            // known.
            if (!screen->manufacturer().trimmed().isEmpty() && !name.isEmpty()) {
                name = screen->manufacturer().trimmed() + ' ' + name;
            }
            copy_field(record.name, sizeof record.name, (name.isEmpty() ? device : name).toUtf8());
            ++filled;
        }
        return static_cast<int32_t>(screens.size());
    });
}

extern "C" int32_t vyr_xaml_modern_windows(void) { return 0; }

extern "C" void vyr_xaml_set_cursor(void* element, int32_t kind) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        // Unsetting lets the widget take its parent's cursor again, which setting an arrow would
        // prevent.
        if (kind == VYR_CURSOR_DEFAULT) widget->unsetCursor();
        else widget->setCursor(cursor_shape(kind));
    });
}
