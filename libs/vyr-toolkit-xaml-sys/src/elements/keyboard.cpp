// Keyboard input and focus: focusable views that report keys, characters and
// focus; focus and navigation keys of text fields; inert subtrees.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <map>
#include <memory>
#include <set>

#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr int32_t kShiftBit = 1, kCtrlBit = 2, kAltBit = 4, kCommandBit = 8, kRepeatBit = 0x100,
                  kReleasedBit = 0x200;

struct KeyState {
    std::map<int32_t, std::string> sent;
    int32_t last_key = -1;
};

std::map<void*, std::shared_ptr<KeyState>>& key_states() {
    static std::map<void*, std::shared_ptr<KeyState>> states;
    return states;
}

VyrNavKeyFn& nav_callback() {
    static VyrNavKeyFn callback = nullptr;
    return callback;
}

int32_t modifier_bits(Qt::KeyboardModifiers modifiers) {
    int32_t m = 0;
    if (modifiers & Qt::ShiftModifier) m |= kShiftBit;
    if (modifiers & Qt::ControlModifier) m |= kCtrlBit;
    if (modifiers & Qt::AltModifier) m |= kAltBit;
    return m;
}

std::string arrow_name(int32_t vk) {
    switch (vk) {
    case 37: return "ArrowLeft";
    case 38: return "ArrowUp";
    case 39: return "ArrowRight";
    case 40: return "ArrowDown";
    default: return {};
    }
}

// Reports the keys of one focusable element.
class KeyFilter : public QObject {
public:
    KeyFilter(QWidget* element, uint64_t token, VyrPredicateFn enabled, VyrPredicateFn full, VyrKeyFn key,
              std::shared_ptr<KeyState> state)
        : QObject(element), element_(element), token_(token), enabled_(enabled), full_(full), key_(key),
          state_(std::move(state)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != element_) return false;
        try {
            switch (event->type()) {
            case QEvent::ShortcutOverride: {
                // Accepting the override keeps menu and window shortcuts out of the way.
                auto* key = static_cast<QKeyEvent*>(event);
                if (full_(token_) != 0 && !(key->modifiers() & Qt::MetaModifier)) {
                    event->accept();
                    return true;
                }
                return false;
            }
            case QEvent::KeyPress: return key_down(static_cast<QKeyEvent*>(event));
            case QEvent::KeyRelease: return key_up(static_cast<QKeyEvent*>(event));
            case QEvent::FocusOut: state_->sent.clear(); return false;
            default: return false;
            }
        } catch (...) {
            return false;
        }
    }

private:
    bool report(int32_t vk, const std::string& text, const char* character, int32_t m) {
        key_(token_, text.c_str(), character, m);
        state_->sent[vk] = text;
        return true;
    }

    bool key_down(QKeyEvent* event) {
        const int32_t vk = vk_from_qt(event->key(), event->modifiers());
        state_->last_key = vk;
        if (handle_key_down(event, vk)) return true;
        return character(event);
    }

    bool handle_key_down(QKeyEvent* event, int32_t vk) {
        if (enabled_(token_) == 0) return false;
        const Qt::KeyboardModifiers mods = event->modifiers();
        int32_t m = modifier_bits(mods);
        if (event->isAutoRepeat()) m |= kRepeatBit;
        const bool ctrl = (mods & Qt::ControlModifier) != 0, alt = (mods & Qt::AltModifier) != 0;
        if (full_(token_) == 0) {
            std::string name = arrow_name(vk);
            if (name.empty() && !ctrl && !alt) {
                if (vk >= 48 && vk <= 57) name = std::string(1, static_cast<char>('0' + vk - 48));
                if (vk >= 96 && vk <= 105) name = std::string(1, static_cast<char>('0' + vk - 96));
            }
            if (name.empty()) return false;
            return report(vk, name, nullptr, m);
        }
        if (mods & Qt::MetaModifier) return false;
        if (ctrl) m |= kCommandBit;
        if (const std::string name = key_name_for_vk(vk); !name.empty()) return report(vk, name, nullptr, m);
        const bool alt_gr = (mods & Qt::GroupSwitchModifier) != 0;
        if ((ctrl || alt) && !alt_gr) {
            if (const std::string text = key_chord_text(vk, m); !text.empty()) report(vk, text, nullptr, m);
            return true;
        }
        return false;
    }

    bool character(QKeyEvent* event) {
        if (full_(token_) == 0) return false;
        // Chords with the command key type nothing, as the desktop owns them.
        if (event->modifiers() & Qt::MetaModifier) return false;
        const QString text = event->text();
        if (text.isEmpty()) return false;
        for (QChar c : text)
            if (c.unicode() < 32 || c.unicode() == 127) return false;
        const std::string utf8 = text.toStdString();
        int32_t m = event->isAutoRepeat() ? kRepeatBit : 0;
        if (event->modifiers() & Qt::ShiftModifier) m |= kShiftBit;
        key_(token_, utf8.c_str(), utf8.c_str(), m);
        if (state_->last_key >= 0) state_->sent[state_->last_key] = utf8;
        return true;
    }

    bool key_up(QKeyEvent* event) {
        // Held keys repeat as press and release pairs; only the last release counts.
        if (event->isAutoRepeat()) return state_->sent.contains(vk_from_qt(event->key(), event->modifiers()));
        const int32_t vk = vk_from_qt(event->key(), event->modifiers());
        auto it = state_->sent.find(vk);
        if (it == state_->sent.end()) return false;
        const std::string text = it->second;
        state_->sent.erase(it);
        int32_t m = modifier_bits(event->modifiers());
        if ((m & kCtrlBit) != 0 && full_(token_) != 0) m |= kCommandBit;
        key_(token_, text.c_str(), nullptr, m | kReleasedBit);
        return true;
    }

    QWidget* element_;
    uint64_t token_;
    VyrPredicateFn enabled_, full_;
    VyrKeyFn key_;
    std::shared_ptr<KeyState> state_;
};

// Focus gained and lost by the element itself.
class OwnFocusFilter : public QObject {
public:
    OwnFocusFilter(QWidget* element, uint64_t token, VyrFocusFn focus)
        : QObject(element), element_(element), token_(token), focus_(focus) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == element_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            try {
                focus_(token_, event->type() == QEvent::FocusIn ? 1 : 0);
            } catch (...) {
            }
        }
        return false;
    }

private:
    QWidget* element_;
    uint64_t token_;
    VyrFocusFn focus_;
};

bool is_text_field(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget);
}

std::string nav_name(int key) {
    switch (key) {
    case Qt::Key_Escape: return "Escape";
    case Qt::Key_Up: return "ArrowUp";
    case Qt::Key_Down: return "ArrowDown";
    default: return {};
    }
}

// Focus of an element or anything inside it; Enter and the navigation keys of a text field.
class FieldFocus : public QObject {
public:
    FieldFocus(QWidget* element, void* handle, uint64_t token, VyrFocusFn focus)
        : QObject(element), element_(element), handle_(handle), field_(field_state(handle) >= 0), token_(token),
          focus_(focus) {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            try {
                if (silent()) return;
                if (inside(old)) focus_(token_, 0);
                if (inside(now)) focus_(token_, 1);
            } catch (...) {
            }
        });
        if (is_text_field(element)) element->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != element_) return false;
        try {
            if (event->type() == QEvent::FocusOut) pressed_.clear();
            if (silent()) return false;
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) focus_(token_, 2);
                const std::string name = nav_name(key->key());
                VyrNavKeyFn nav = nav_callback();
                if (name.empty() || nav == nullptr) return false;
                int32_t m = modifier_bits(key->modifiers());
                if (key->isAutoRepeat()) m |= kRepeatBit;
                if (nav(token_, name.c_str(), m) == 0) return false;
                pressed_.insert(key->key());
                return true;
            }
            if (event->type() == QEvent::KeyRelease) {
                auto* key = static_cast<QKeyEvent*>(event);
                VyrNavKeyFn nav = nav_callback();
                if (nav == nullptr || key->isAutoRepeat() || pressed_.erase(key->key()) == 0) return false;
                nav(token_, nav_name(key->key()).c_str(), modifier_bits(key->modifiers()) | kReleasedBit);
                return true;
            }
        } catch (...) {
        }
        return false;
    }

private:
    // A replaced text field's old element stays silent.
    bool silent() const { return field_ && (!handle_is_live(handle_) || field_state(handle_) == 0); }
    bool inside(QWidget* widget) const { return widget != nullptr && (widget == element_ || element_->isAncestorOf(widget)); }

    QWidget* element_;
    void* handle_;
    bool field_;
    uint64_t token_;
    VyrFocusFn focus_;
    std::set<int> pressed_;
};

constexpr const char* kInertCount = "vyr_inert_count";
constexpr const char* kInertFlags = "vyr_inert_flags";
constexpr const char* kInertPolicy = "vyr_inert_policy";

void forget_inert(QWidget* widget) {
    widget->setProperty(kInertCount, QVariant());
    widget->setProperty(kInertFlags, QVariant());
    widget->setProperty(kInertPolicy, QVariant());
}

void forget_keys(void* handle) { key_states().erase(handle); }

// A destroyed handle takes its key reporting along; a widget no handle names
// any more, its inert state.
const bool keys_forgotten = (add_forget_hook(&forget_keys), add_release_hook(&forget_inert), true);

// Inert state is kept on the widget itself, so it ends with the widget and never
// passes to a later one at the same address.
void set_subtree_live(QWidget* widget, bool live, bool root) {
    const int count = widget->property(kInertCount).toInt();
    if (!live) {
        widget->setProperty(kInertCount, count + 1);
        if (count == 0) {
            int flags = 0;
            if (is_control(widget)) {
                if (!widget->testAttribute(Qt::WA_Disabled)) {
                    widget->setEnabled(false);
                    flags |= 1;
                }
            } else if (widget->focusPolicy() & Qt::TabFocus) {
                widget->setProperty(kInertPolicy, static_cast<int>(widget->focusPolicy()));
                widget->setFocusPolicy(Qt::NoFocus);
                flags |= 2;
            }
            if (root && !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
                flags |= 4;
            }
            widget->setProperty(kInertFlags, flags);
        }
    } else if (count > 0) {
        if (count > 1) {
            widget->setProperty(kInertCount, count - 1);
        } else {
            const int flags = widget->property(kInertFlags).toInt();
            if ((flags & 1) != 0) widget->setEnabled(true);
            if ((flags & 2) != 0) widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->property(kInertPolicy).toInt()));
            if ((flags & 4) != 0) widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            forget_inert(widget);
        }
    }
    if (is_control(widget)) return;
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        set_subtree_live(child, live, false);
}

}  // namespace

std::string key_name_for_vk(int32_t vk) {
    switch (vk) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Escape";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "ArrowLeft";
    case 38: return "ArrowUp";
    case 39: return "ArrowRight";
    case 40: return "ArrowDown";
    case 45: return "Insert";
    case 46: return "Delete";
    default: break;
    }
    if (vk >= 112 && vk <= 123) return "F" + std::to_string(vk - 111);
    return {};
}

// The unshifted character of a key on the US layout, 0 when it types none.
static char vk_character(int32_t vk) {
    if (vk >= 48 && vk <= 57) return static_cast<char>(vk);
    if (vk >= 96 && vk <= 105) return static_cast<char>('0' + vk - 96);
    switch (vk) {
    case 32: return ' ';
    case 106: return '*';
    case 107: return '+';
    case 109: return '-';
    case 110: return '.';
    case 111: return '/';
    case 186: return ';';
    case 187: return '=';
    case 188: return ',';
    case 189: return '-';
    case 190: return '.';
    case 191: return '/';
    case 192: return '`';
    case 219: return '[';
    case 220: return '\\';
    case 221: return ']';
    case 222: return '\'';
    default: return 0;
    }
}

std::string key_chord_text(int32_t vk, int32_t modifiers) {
    if (vk >= 65 && vk <= 90)
        return std::string(1, static_cast<char>((modifiers & kShiftBit) != 0 ? vk : vk + 32));
    const char c = vk_character(vk);
    return c == 0 ? std::string() : std::string(1, c);
}

int32_t vk_from_qt(int key, Qt::KeyboardModifiers modifiers) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Asterisk: return (modifiers & Qt::KeypadModifier) ? 106 : 56;
    case Qt::Key_Plus: return (modifiers & Qt::KeypadModifier) ? 107 : 187;
    case Qt::Key_Minus: return (modifiers & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period: return (modifiers & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash: return (modifiers & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_ParenLeft: return 57;
    case Qt::Key_ParenRight: return 48;
    default: return -1;
    }
}

void vyr_attach_keys(QWidget* element, void* handle, uint64_t token, VyrPredicateFn enabled,
                     VyrPredicateFn full_keyboard, VyrKeyFn key) {
    auto state = std::make_shared<KeyState>();
    key_states()[handle] = state;
    element->installEventFilter(new KeyFilter(element, token, enabled, full_keyboard, key, std::move(state)));
}


}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_focusable(void* element, uint64_t token, VyrPredicateFn enabled,
                                       VyrPredicateFn full_keyboard, VyrKeyFn key, VyrFocusFn focus) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || enabled == nullptr || full_keyboard == nullptr || key == nullptr || focus == nullptr)
            return;
        ensure_hit_testable(element);
        if (is_control(widget)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            return;
        }
        if (key_states().contains(element)) return;
        // A press inside gives the element focus unless a focusable child takes it, as
        // Qt's click focus already walks from the pressed widget up.
        widget->setProperty("vyr_keys", true);
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->setAttribute(Qt::WA_InputMethodEnabled, false);
        vyr_attach_keys(widget, element, token, enabled, full_keyboard, key);
        widget->installEventFilter(new OwnFocusFilter(widget, token, focus));
    });
}

extern "C" void vyr_xaml_enable_focus(void* element, uint64_t token, VyrFocusFn focus) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || focus == nullptr || qApp == nullptr) return;
        new FieldFocus(widget, element, token, focus);
    });
}

extern "C" void vyr_xaml_set_escape_callback(VyrNavKeyFn callback) {
    entry_guard([&] { nav_callback() = callback; });
}

extern "C" void vyr_xaml_set_inert(void* element, int32_t live) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (live == 0) {
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && (focused == widget || widget->isAncestorOf(focused))) park_focus();
        }
        set_subtree_live(widget, live != 0, true);
    });
}
