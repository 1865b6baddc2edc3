// Menu bars from the menu record text, what the standard items the application
// left to the platform do here, and the accelerator table of punctuation
// shortcuts, which the application-wide key filter matches before any widget
// sees the key (the keyboard layout does not change what these keys mean).

#include <QAction>
#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <functional>

#include "elements/controls.hpp"
#include "menu_records.hpp"
#include "shell.hpp"
#include "virtual_keys.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

struct Accelerator {
    int32_t key;
    int32_t modifiers;
    std::function<void()> action;
};

std::vector<Accelerator>& accelerator_table() {
    static std::vector<Accelerator> table;
    return table;
}

struct Punctuation {
    int32_t key;
    char shown;
    int scan_code;  // the physical key's XKB keycode (evdev code + 8)
    Qt::Key unshifted;
    Qt::Key shifted;  // the same key with Shift on a US layout
};

// The codes name physical keys, where a US layout prints these characters.
constexpr Punctuation kPunctuationKeys[] = {
    {vkey::Semicolon, ';', 47, Qt::Key_Semicolon, Qt::Key_Colon},
    {vkey::Equals, '=', 21, Qt::Key_Equal, Qt::Key_Plus},
    {vkey::Comma, ',', 59, Qt::Key_Comma, Qt::Key_Less},
    {vkey::Minus, '-', 20, Qt::Key_Minus, Qt::Key_Underscore},
    {vkey::Period, '.', 60, Qt::Key_Period, Qt::Key_Greater},
    {vkey::Slash, '/', 61, Qt::Key_Slash, Qt::Key_Question},
    {vkey::Backquote, '`', 49, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde},
    {vkey::BracketLeft, '[', 34, Qt::Key_BracketLeft, Qt::Key_BraceLeft},
    {vkey::Backslash, '\\', 51, Qt::Key_Backslash, Qt::Key_Bar},
    {vkey::BracketRight, ']', 35, Qt::Key_BracketRight, Qt::Key_BraceRight},
    {vkey::Quote, '\'', 48, Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
};

int32_t virtual_key_of_punctuation(int qt_key, Qt::KeyboardModifiers modifiers, quint32 scan_code) {
    // The keypad's keys are other keys, whatever they print.
    if (modifiers & Qt::KeypadModifier) return 0;
    for (const Punctuation& p : kPunctuationKeys) {
        // Qt's Linux platforms report the XKB keycode, which the layout does not
        // change; events without one (synthesised) are read by their US character.
        if (scan_code != 0 ? scan_code == static_cast<quint32>(p.scan_code)
                           : qt_key == p.unshifted || qt_key == p.shifted)
            return p.key;
    }
    return 0;
}

// The Qt key for a virtual-key code, or 0 when the key has no Qt shortcut form.
int qt_key_of_virtual(int32_t vk) {
    if (vk >= vkey::LetterA && vk <= vkey::LetterZ) return Qt::Key_A + (vk - vkey::LetterA);
    if (vk >= vkey::Digit0 && vk <= vkey::Digit9) return Qt::Key_0 + (vk - vkey::Digit0);
    if (vk >= vkey::F1 && vk <= vkey::F24) return Qt::Key_F1 + (vk - vkey::F1);
    if (vk >= vkey::Numpad0 && vk <= vkey::Numpad9) return Qt::Key_0 + (vk - vkey::Numpad0);
    switch (vk) {
        case vkey::Backspace: return Qt::Key_Backspace;
        case vkey::Tab: return Qt::Key_Tab;
        case vkey::Enter: return Qt::Key_Return;
        case vkey::Escape: return Qt::Key_Escape;
        case vkey::Space: return Qt::Key_Space;
        case vkey::PageUp: return Qt::Key_PageUp;
        case vkey::PageDown: return Qt::Key_PageDown;
        case vkey::End: return Qt::Key_End;
        case vkey::Home: return Qt::Key_Home;
        case vkey::Left: return Qt::Key_Left;
        case vkey::Up: return Qt::Key_Up;
        case vkey::Right: return Qt::Key_Right;
        case vkey::Down: return Qt::Key_Down;
        case vkey::Insert: return Qt::Key_Insert;
        case vkey::Delete: return Qt::Key_Delete;
        case vkey::NumpadMultiply: return Qt::Key_Asterisk;
        case vkey::NumpadAdd: return Qt::Key_Plus;
        case vkey::NumpadSubtract: return Qt::Key_Minus;
        case vkey::NumpadDecimal: return Qt::Key_Period;
        case vkey::NumpadDivide: return Qt::Key_Slash;
        default: return 0;
    }
}

int32_t modifier_bits(Qt::KeyboardModifiers modifiers) {
    int32_t bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= kMenuCtrl;
    if (modifiers & Qt::ShiftModifier) bits |= kMenuShift;
    if (modifiers & Qt::AltModifier) bits |= kMenuAlt;
    return bits;
}

class AcceleratorFilter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        int32_t vk = virtual_key_of_punctuation(key->key(), key->modifiers(), key->nativeScanCode());
        if (vk == 0) return false;
        int32_t bits = modifier_bits(key->modifiers());
        for (const Accelerator& entry : accelerator_table()) {
            if (entry.key != vk || entry.modifiers != bits) continue;
            if (event->type() == QEvent::ShortcutOverride) {
                // Keep the key from Qt's own shortcuts; the press that follows runs it.
                event->accept();
                return true;
            }
            std::function<void()> action = entry.action;  // the action may replace the table
            entry_guard([&] { action(); });
            return true;
        }
        return false;
    }
};

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Menus show "&" as a mnemonic marker: write each one twice.
QString literal_label(std::string_view text) {
    QString label = qt_text(text);
    label.replace('&', "&&");
    return label;
}

QIcon glyph_icon(uint16_t glyph) {
    QFont font = QApplication::font();
    QString text{QChar(glyph)};
    QString family;
    if (icon_font_glyph(glyph, &family, &text)) font.setFamily(family);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// The host window a menu item is shown in: up its owners to a window.
HostWindow* window_of_object(QObject* object) {
    for (QObject* at = object; at != nullptr; at = at->parent()) {
        if (at->isWidgetType()) {
            if (HostWindow* host = host_of(static_cast<QWidget*>(at))) return host;
        }
    }
    return nullptr;
}

void post_close(HostWindow* window) {
    if (window == nullptr) return;
    QPointer<HostWindow> target(window);
    QMetaObject::invokeMethod(
        window,
        [target] {
            if (target) target->close();
        },
        Qt::QueuedConnection);
}

// ---- standard items the application left to the platform

struct AboutInfo {
    QString name;
    QString version;
};

AboutInfo& about_info() {
    static AboutInfo info;
    return info;
}

// The platform's about box: the application's icon, name and version, titled
// with the item's own (localized) label. One at a time.
void show_about_box(HostWindow* window, const QString& title) {
    static QPointer<QMessageBox> shown;
    if (shown && shown->isVisible()) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    const AboutInfo& info = about_info();
    QString name = info.name;
    if (name.isEmpty() && main_window() != nullptr) name = main_window()->windowTitle();
    auto* box = new QMessageBox(window);
    box->setObjectName("vyr_about");
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(info.version.isEmpty() ? name : name + ' ' + info.version);
    if (QIcon icon = QApplication::windowIcon(); !icon.isNull()) box->setIconPixmap(icon.pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    shown = box;
    box->open();
}

void toggle_full_screen(HostWindow* window) { window->setWindowState(window->windowState() ^ Qt::WindowFullScreen); }

std::optional<QKeySequence::StandardKey> edit_key(MenuRole role) {
    switch (role) {
        case MenuRole::Cut: return QKeySequence::Cut;
        case MenuRole::Copy: return QKeySequence::Copy;
        case MenuRole::Paste: return QKeySequence::Paste;
        case MenuRole::SelectAll: return QKeySequence::SelectAll;
        case MenuRole::Undo: return QKeySequence::Undo;
        case MenuRole::Redo: return QKeySequence::Redo;
        case MenuRole::Delete: return QKeySequence::Delete;
        default: return std::nullopt;
    }
}

bool has_selection(QWidget* widget) {
    QInputMethodQueryEvent query(Qt::ImCurrentSelection);
    QApplication::sendEvent(widget, &query);
    return !query.value(Qt::ImCurrentSelection).toString().isEmpty();
}

// An edit item acts on the window's focused widget (a text field, the page of a
// web view) as the person's key for the command does.
void send_edit_key(HostWindow* window, QKeySequence::StandardKey command) {
    // A synthesised key is first offered to the shortcuts, ours among them: the
    // item must not answer its own key.
    static bool sending = false;
    if (sending) return;
    QWidget* target = window->focusWidget();
    if (target == nullptr || target == window->focus_holder) return;
    // Delete takes the selection away, never the character after the cursor.
    if (command == QKeySequence::Delete && !has_selection(target)) return;
    QList<QKeySequence> bindings = QKeySequence::keyBindings(command);
    if (bindings.isEmpty() || bindings.front().isEmpty()) return;
    QKeyCombination keys = bindings.front()[0];
    QPointer<QWidget> alive(target);
    sending = true;
    QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    QApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(target, &release);
    }
    sending = false;
}

// What a standard item without the application's own action does here, or
// nothing for roles only an application can carry out (preferences, new
// window, check for updates) and unknown ones. `item` finds the window it is
// shown in; tray and other window-less menus act on the main window.
std::function<void()> standard_action(MenuRole role, QAction* item, const QString& label) {
    QPointer<QAction> shown_in(item);
    auto window = [shown_in]() -> HostWindow* {
        HostWindow* host = shown_in ? window_of_object(shown_in) : nullptr;
        return host != nullptr ? host : main_window();
    };
    if (std::optional<QKeySequence::StandardKey> key = edit_key(role)) {
        return [window, command = *key] {
            if (HostWindow* host = window()) send_edit_key(host, command);
        };
    }
    switch (role) {
        case MenuRole::About: return [window, label] { show_about_box(window(), label); };
        case MenuRole::Quit: return [] { post_close(main_window()); };
        case MenuRole::Minimize:
            return [window] {
                if (HostWindow* host = window()) host->showMinimized();
            };
        case MenuRole::Close: return [window] { post_close(window()); };
        case MenuRole::Fullscreen:
            return [window] {
                if (HostWindow* host = window()) toggle_full_screen(host);
            };
        default: return {};
    }
}

void add_shortcut(QAction* item, const QString& label, const MenuRecord& record, bool register_accelerators,
                  std::function<void()> action) {
    if (record.key == 0) return;
    if (punctuation_char(record.key) != 0) {
        std::string text = punctuation_shortcut_text(record.key, record.modifiers);
        item->setText(label + '\t' + QString::fromStdString(text));
        if (register_accelerators && record.modifiers != 0 && action) {
            accelerator_table().push_back({record.key, record.modifiers, std::move(action)});
        }
        return;
    }
    int qt_key = qt_key_of_virtual(record.key);
    if (qt_key == 0) return;
    int combined = qt_key;
    if (record.modifiers & kMenuCtrl) combined |= Qt::ControlModifier;
    if (record.modifiers & kMenuShift) combined |= Qt::ShiftModifier;
    if (record.modifiers & kMenuAlt) combined |= Qt::AltModifier;
    item->setShortcut(QKeySequence(combined));
}

}  // namespace

char punctuation_char(int32_t virtual_key) {
    for (const Punctuation& p : kPunctuationKeys) {
        if (p.key == virtual_key) return p.shown;
    }
    return 0;
}

std::string punctuation_shortcut_text(int32_t virtual_key, int32_t modifiers) {
    std::string text;
    if (modifiers & kMenuCtrl) text += "Ctrl+";
    if (modifiers & kMenuShift) text += "Shift+";
    if (modifiers & kMenuAlt) text += "Alt+";
    text += punctuation_char(virtual_key);
    return text;
}

std::optional<char16_t> choose_access_key(std::u16string_view title, std::u16string& used) {
    for (char16_t unit : title) {
        QChar upper = QChar(unit).toUpper();
        if (!upper.isLetter()) continue;
        char16_t letter = upper.unicode();
        if (used.find(letter) != std::u16string::npos) continue;
        used.push_back(letter);
        return letter;
    }
    return std::nullopt;
}

QString literal_menu_label(std::string_view text) { return literal_label(text); }

void clear_accelerators() { accelerator_table().clear(); }

void install_accelerator_filter() {
    static AcceleratorFilter* filter = nullptr;
    if (filter != nullptr || qApp == nullptr) return;
    filter = new AcceleratorFilter;
    qApp->installEventFilter(filter);
}

void build_menu_tree(QMenu* menu, std::string_view text,
                     const std::function<void(QMenu* parent, const MenuRecord& record)>& add_item) {
    std::vector<QMenu*> stack{menu};
    for (std::string_view line : split_lines(text)) {
        if (line.empty()) continue;
        MenuRecord record = read_menu_record(line);
        QMenu* top = stack.back();
        if (record.kind == "-") {
            top->addSeparator();
        } else if (record.kind == "S") {
            QMenu* sub = top->addMenu(literal_label(record.label));
            // A screen reader says the menu's name as it opens: its title, read plainly.
            sub->setAccessibleName(qt_text(record.label));
            stack.push_back(sub);
        } else if (record.kind == "E") {
            if (stack.size() > 1) stack.pop_back();
        } else {
            add_item(top, record);
        }
    }
}

void build_menu_items(QMenu* menu, std::string_view text, bool register_accelerators, MenuActionSink sink) {
    build_menu_tree(menu, text, [register_accelerators, &sink](QMenu* top, const MenuRecord& record) {
        QString label = literal_label(record.label);
        auto* item = new QAction(label, top);
        if (record.checked >= 0) {
            item->setCheckable(true);
            item->setChecked(record.checked != 0);
        }
        if (record.glyph != 0) item->setIcon(glyph_icon(record.glyph));
        item->setEnabled(record.enabled);

        std::function<void()> action;
        if (record.kind == "A") {
            uint64_t id = record.id;
            if (sink) {
                action = [sink, id] { sink(id); };
            } else {
                action = [id] {
                    if (VyrMenuFn callback = callbacks().menu) callback(id);
                };
            }
        } else {
            action = standard_action(static_cast<MenuRole>(record.role), item, qt_text(record.label));
            // A standard item nothing here can carry out is shown as unavailable.
            if (!action) item->setEnabled(false);
        }
        if (action) {
            bool checkable = record.checked >= 0;
            bool checked = record.checked > 0;
            QObject::connect(item, &QAction::triggered, item, [item, action, checkable, checked] {
                entry_guard([&] {
                    // The check mark shows what the backend sent, never a flip of its own.
                    if (checkable) item->setChecked(checked);
                    action();
                });
            });
        }
        add_shortcut(item, label, record, register_accelerators, item->isEnabled() ? action : std::function<void()>());
        top->addAction(item);
    });
}

namespace {

// Qt fires neither of two actions that share a key sequence, so the first in
// menu order keeps it and a later one shows none.
void drop_shadowed_shortcuts(QMenu* menu, QList<QKeySequence>& taken) {
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            drop_shadowed_shortcuts(sub, taken);
            continue;
        }
        QKeySequence keys = action->shortcut();
        if (keys.isEmpty()) continue;
        if (taken.contains(keys)) action->setShortcut(QKeySequence());
        else taken.push_back(keys);
    }
}

}  // namespace

void build_menubar(HostWindow* window, std::string_view text, bool register_accelerators) {
    if (window->menu_bar) {
        QMenuBar* old = window->menu_bar;
        window->menu_bar = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (text.empty()) return;
    auto* bar = new QMenuBar(window->root);
    bar->setObjectName("vyr_menubar");
    bar->setNativeMenuBar(false);
    window->menu_bar = bar;
    std::vector<std::string_view> lines = split_lines(text);
    std::u16string used;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        MenuRecord record = read_menu_record(line);
        if (record.kind != "S") {
            QMenu* menu = bar->addMenu(QString());
            build_menu_items(menu, std::string(line) + "\n", register_accelerators);
            continue;
        }
        std::string body;
        int depth = 1;
        std::size_t next = i + 1;
        for (; next < lines.size(); ++next) {
            std::string_view kind = split_fields(lines[next]).front();
            if (kind == "S") ++depth;
            if (kind == "E" && --depth == 0) break;
            body.append(lines[next]).push_back('\n');
        }
        i = next;  // the closing line is consumed
        QString title = qt_text(record.label);
        std::u16string units(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<std::size_t>(title.size()));
        std::optional<char16_t> access = choose_access_key(units, used);
        QString shown;
        bool marked = false;
        for (QChar unit : title) {
            if (access && !marked && unit.toUpper().unicode() == *access) {
                shown += '&';
                marked = true;
            }
            shown += unit;
            if (unit == '&') shown += '&';
        }
        QMenu* menu = bar->addMenu(shown);
        menu->setAccessibleName(title);
        build_menu_items(menu, body, register_accelerators);
    }
    QList<QKeySequence> taken;
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu()) drop_shadowed_shortcuts(menu, taken);
    bar->show();
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_app_menu(void* window, const char* menu) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || !host->is_main() || host->root == nullptr) return;
        clear_accelerators();
        build_menubar(host, text_or_empty(menu), true);
        host->relayout();
    });
}

extern "C" void vyr_xaml_set_menu_callback(VyrMenuFn callback) { callbacks().menu = callback; }

extern "C" void vyr_xaml_set_about_info(const char* name, const char* version) {
    entry_guard([&] { about_info() = {qt_text(text_or_empty(name)), qt_text(text_or_empty(version))}; });
}

extern "C" void vyr_xaml_window_set_menu(void* window, const char* menu) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->is_main()) return;
        build_menubar(host, text_or_empty(menu), false);
        host->relayout();
    });
}
