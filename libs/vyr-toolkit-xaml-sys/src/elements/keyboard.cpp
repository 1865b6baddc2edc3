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
#include "virtual_keys.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// A press or release carries these bits in one int. The command bit accompanies control only while
// the full-keyboard predicate holds; repeat and released are added by the handlers and never come
// from modifier_bits().
constexpr int32_t kShiftBit = VYR_KEY_SHIFT, kCtrlBit = VYR_KEY_CTRL, kAltBit = VYR_KEY_ALT,
                  kCommandBit = VYR_KEY_COMMAND, kRepeatBit = VYR_KEY_REPEAT, kReleasedBit = VYR_KEY_RELEASED;

// Remembers what was reported for each held key, so that a release repeats the press's text even
// when the modifiers have changed since. Shift+A sends "A"; if Shift goes up first, the release of
// the A key still says "A".
struct KeyState {
    std::map<int32_t, std::string> sent;
    // Key code of the latest press, -1 when the key has no code. character() files its text under
    // it.
    int32_t last_key = -1;
};

// Reporting state by element handle. An entry also marks the handle as already attached, which
// vyr_xaml_set_focusable checks. The key filter shares ownership of the state, so erasing an entry
// here leaves a living filter with valid data.
std::map<void*, std::shared_ptr<KeyState>>& key_states() {
    static std::map<void*, std::shared_ptr<KeyState>> states;
    return states;
}

// One callback serves all text fields and is null until set. FieldFocus reads it anew on each key
// event, so a change takes effect at once.
VyrNavKeyFn& nav_callback() {
    static VyrNavKeyFn callback = nullptr;
    return callback;
}

// The Meta key has no bit here; handlers that care about it test the Qt flag themselves.
int32_t modifier_bits(Qt::KeyboardModifiers modifiers) {
    int32_t m = 0;
    if (modifiers & Qt::ShiftModifier) m |= kShiftBit;
    if (modifiers & Qt::ControlModifier) m |= kCtrlBit;
    if (modifiers & Qt::AltModifier) m |= kAltBit;
    return m;
}

// An empty result means the key is no arrow, which handle_key_down uses to go on to digits.
std::string arrow_name(int32_t vk) {
    switch (vk) {
        case vkey::Left: return "ArrowLeft";
        case vkey::Up: return "ArrowUp";
        case vkey::Right: return "ArrowRight";
        case vkey::Down: return "ArrowDown";
        default: return {};
    }
}

// Reports the keys of one focusable element.
class KeyFilter : public QObject {
public:
    // The element is the filter's QObject parent, so Qt deletes the filter with it and element_
    // cannot outlive its widget.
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
                    // After an accepted override Qt delivers the key as an ordinary KeyPress,
                    // which key_down then reports. Meta chords are left out here just as they are
                    // there, so shortcuts using them still fire.
                    if (full_(token_) != 0 && !(key->modifiers() & Qt::MetaModifier)) {
                        event->accept();
                        return true;
                    }
                    return false;
                }
                case QEvent::KeyPress: return key_down(static_cast<QKeyEvent*>(event));
                case QEvent::KeyRelease: return key_up(static_cast<QKeyEvent*>(event));
                // The release of a key held now will go to another widget. Without the clear, a
                // later release of that key could be reported here for a press that belonged
                // elsewhere. No release is sent for the dropped keys.
                case QEvent::FocusOut: state_->sent.clear(); return false;
                default: return false;
            }
        } catch (...) {
            // An exception must not travel through Qt's event dispatch, so the event counts as
            // unhandled instead.
            return false;
        }
    }

private:
    // A null character tells the callback that this is a key rather than typed text. The string
    // pointers are only good during the call. The text is recorded under the key code so that
    // key_up can find it.
    bool report(int32_t vk, const std::string& text, const char* character, int32_t m) {
        key_(token_, text.c_str(), character, m);
        state_->sent[vk] = text;
        return true;
    }

    // Names and chords get the first chance, typed text the second. With the full keyboard on, a
    // plain "a" has no name and is no chord, so it falls through to character(), which sends it as
    // both key and character.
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
        // Without the full keyboard only arrows and digits are reported. Arrows pass with any
        // modifier, digits only without Ctrl and Alt: numpad 7 gives "7", Ctrl+7 is left to Qt.
        // Shift+7 on a US layout also gives "7", with the shift bit, because vk_from_qt maps the
        // ampersand back to its digit key.
        if (full_(token_) == 0) {
            std::string name = arrow_name(vk);
            if (name.empty() && !ctrl && !alt) {
                if (vk >= vkey::Digit0 && vk <= vkey::Digit9)
                    name = std::string(1, static_cast<char>('0' + vk - vkey::Digit0));
                if (vk >= vkey::Numpad0 && vk <= vkey::Numpad9)
                    name = std::string(1, static_cast<char>('0' + vk - vkey::Numpad0));
            }
            if (name.empty()) return false;
            return report(vk, name, nullptr, m);
        }
        // Meta chords stay unreported; character() turns them down as well, so Qt goes on with the
        // event.
        if (mods & Qt::MetaModifier) return false;
        // key_up() adds the same bit under the same condition, so press and release describe a
        // chord alike.
        if (ctrl) m |= kCommandBit;
        // Named keys come before the chord test, so Ctrl+Enter arrives as "Enter" with the control
        // and command bits set.
        if (const std::string name = key_name_for_vk(vk); !name.empty()) return report(vk, name, nullptr, m);
        // AltGr produces ordinary characters on many layouts. Such a press must skip the chord
        // branch and reach character(), or that text could not be typed.
        const bool alt_gr = (mods & Qt::GroupSwitchModifier) != 0;
        if ((ctrl || alt) && !alt_gr) {
            // The text is derived from the key code, as Qt's own text for a Ctrl chord is usually
            // a control character. Ctrl+S gives "s", Ctrl+Shift+S gives "S". A chord without text,
            // such as Ctrl+F13, is not reported but still consumed.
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
        // Keys that type nothing, such as Shift alone, have empty text.
        if (text.isEmpty()) return false;
        // One control character rejects the whole text, for instance the carriage return that the
        // Return key carries.
        for (QChar c : text)
            if (c.unicode() < 32 || c.unicode() == 127) return false;
        const std::string utf8 = text.toStdString();
        // Only repeat and shift are passed on. Control and Alt are dropped, so that a character
        // typed with AltGr does not look like a chord.
        int32_t m = event->isAutoRepeat() ? kRepeatBit : 0;
        if (event->modifiers() & Qt::ShiftModifier) m |= kShiftBit;
        key_(token_, utf8.c_str(), utf8.c_str(), m);
        // A key without a code, such as a dedicated é key, is typed but gets no release report.
        // Without the test all such keys would share the slot for -1 and overwrite each other's
        // text.
        if (state_->last_key >= 0) state_->sent[state_->last_key] = utf8;
        return true;
    }

    bool key_up(QKeyEvent* event) {
        // Held keys repeat as press and release pairs; only the last release counts.
        if (event->isAutoRepeat()) return state_->sent.contains(vk_from_qt(event->key(), event->modifiers()));
        // Only a key whose press was reported gets a release; any other release goes on to Qt.
        const int32_t vk = vk_from_qt(event->key(), event->modifiers());
        auto it = state_->sent.find(vk);
        if (it == state_->sent.end()) return false;
        // The text is copied because erasing the entry destroys the original. Erasing before the
        // callback also means that an event arriving during the call finds the key already
        // released.
        const std::string text = it->second;
        state_->sent.erase(it);
        int32_t m = modifier_bits(event->modifiers());
        if ((m & kCtrlBit) != 0 && full_(token_) != 0) m |= kCommandBit;
        key_(token_, text.c_str(), nullptr, m | kReleasedBit);
        return true;
    }

    QWidget* element_;
    uint64_t token_;
    // Both are asked again on each key, so the answers may change while the element stays
    // attached. Nonzero means yes.
    VyrPredicateFn enabled_, full_;
    VyrKeyFn key_;
    std::shared_ptr<KeyState> state_;
};

// Focus gained and lost by the element itself.
class OwnFocusFilter : public QObject {
public:
    // Sees only focus events sent to the element itself. Focus moving to a child counts as a loss
    // here, unlike in FieldFocus. The filter never consumes the event, so Qt and the other filters
    // still handle it.
    OwnFocusFilter(QWidget* element, uint64_t token, VyrFocusFn focus)
        : QObject(element), element_(element), token_(token), focus_(focus) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == element_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            try {
                focus_(token_, event->type() == QEvent::FocusIn ? 1 : 0);
            } catch (...) {}
        }
        return false;
    }

private:
    QWidget* element_;
    uint64_t token_;
    VyrFocusFn focus_;
};

// Decides whether FieldFocus also watches the widget's keys; other elements get focus reports
// alone.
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
    // The handle's kind is settled once, here: a negative field state means no text field, and
    // such an element is never silenced.
    FieldFocus(QWidget* element, void* handle, uint64_t token, VyrFocusFn focus)
        : QObject(element), element_(element), handle_(handle), field_(field_state(handle) >= 0), token_(token),
          focus_(focus) {
        // Focus events of descendants do not reach a filter on the element, so the
        // application-wide signal is used. With this object as context, the connection ends when
        // it is destroyed.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            try {
                if (silent()) return;
                // Loss is reported before gain. Moving between two children of the element
                // therefore sends 0 and then 1, while leaving the element sends just 0.
                if (inside(old)) focus_(token_, 0);
                if (inside(now)) focus_(token_, 1);
            } catch (...) {}
        });
        if (is_text_field(element)) element->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != element_) return false;
        try {
            // Done ahead of the silent check, so that a silenced field does not keep held keys
            // either.
            if (event->type() == QEvent::FocusOut) pressed_.clear();
            if (silent()) return false;
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                // The value 2 stands for Enter, beside 0 for lost and 1 for gained. The key is not
                // consumed: its navigation name is empty, so the field still receives it.
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) focus_(token_, 2);
                const std::string name = nav_name(key->key());
                VyrNavKeyFn nav = nav_callback();
                if (name.empty() || nav == nullptr) return false;
                int32_t m = modifier_bits(key->modifiers());
                if (key->isAutoRepeat()) m |= kRepeatBit;
                // A zero answer leaves the key to the field, and its release too, since only
                // consumed presses are remembered.
                if (nav(token_, name.c_str(), m) == 0) return false;
                pressed_.insert(key->key());
                return true;
            }
            if (event->type() == QEvent::KeyRelease) {
                auto* key = static_cast<QKeyEvent*>(event);
                VyrNavKeyFn nav = nav_callback();
                // erase() returns 0 for a key whose press was not consumed. The repeat test stands
                // before it, so the release half of a repeat does not use up the entry that the
                // real release needs.
                if (nav == nullptr || key->isAutoRepeat() || pressed_.erase(key->key()) == 0) return false;
                nav(token_, nav_name(key->key()).c_str(), modifier_bits(key->modifiers()) | kReleasedBit);
                return true;
            }
        } catch (...) {}
        return false;
    }

private:
    // A replaced text field's old element stays silent.
    bool silent() const { return field_ && (!handle_is_live(handle_) || field_state(handle_) == 0); }
    bool inside(QWidget* widget) const {
        // isAncestorOf() is false for the widget itself, hence the separate comparison. Null
        // occurs when focus comes from or goes to no widget of the application.
        return widget != nullptr && (widget == element_ || element_->isAncestorOf(widget));
    }

    QWidget* element_;
    void* handle_;
    bool field_;
    uint64_t token_;
    VyrFocusFn focus_;
    // Qt key codes of presses the navigation callback consumed and whose release is still due.
    std::set<int> pressed_;
};

// The count says how many inert requests cover the widget. The flags record what the first one
// changed: 1 disabled a control, 2 took away the focus policy, 4 made the root ignore the mouse.
// The policy property holds the value to restore.
constexpr const char* kInertCount = "vyr_inert_count";
constexpr const char* kInertFlags = "vyr_inert_flags";
constexpr const char* kInertPolicy = "vyr_inert_policy";

void forget_inert(QWidget* widget) {
    // Setting an invalid QVariant removes a dynamic property, so the widget reads as never inert
    // again.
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
    // A missing property converts to 0, so an untouched widget needs no setup.
    const int count = widget->property(kInertCount).toInt();
    if (!live) {
        // Requests nest. If a parent and then its child are made inert, the child's count is 2,
        // and releasing the parent leaves it at 1, still inert.
        widget->setProperty(kInertCount, count + 1);
        // Only the first request saves and changes state. A second one would take the inert state
        // for the original and restore that.
        if (count == 0) {
            int flags = 0;
            if (is_control(widget)) {
                // A control that was already disabled gets no flag, so it stays disabled when the
                // subtree goes live again.
                if (!widget->testAttribute(Qt::WA_Disabled)) {
                    widget->setEnabled(false);
                    flags |= 1;
                }
            } else if (widget->focusPolicy() & Qt::TabFocus) {
                // The policy must be saved before it is cleared. Widgets that take no Tab focus
                // are left as they are.
                widget->setProperty(kInertPolicy, static_cast<int>(widget->focusPolicy()));
                widget->setFocusPolicy(Qt::NoFocus);
                flags |= 2;
            }
            // Qt applies this attribute to the children as well, so setting it on the root covers
            // the subtree.
            if (root && !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
                flags |= 4;
            }
            widget->setProperty(kInertFlags, flags);
        }
    } else if (count > 0) {
        // Only the last release restores anything. A release at count 0 does nothing, which also
        // covers children added while the subtree was inert.
        if (count > 1) {
            widget->setProperty(kInertCount, count - 1);
        } else {
            const int flags = widget->property(kInertFlags).toInt();
            if ((flags & 1) != 0) widget->setEnabled(true);
            if ((flags & 2) != 0)
                widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->property(kInertPolicy).toInt()));
            if ((flags & 4) != 0) widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            forget_inert(widget);
        }
    }
    // A control is treated as a unit: disabling it already disables its inner widgets.
    if (is_control(widget)) return;
    // Taking direct children only lets the recursion stop at each control instead of reaching into
    // it.
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        set_subtree_live(child, live, false);
}

}  // namespace

// Names the keys that type no text. An empty result sends handle_key_down on to chords and
// characters; Space is absent and so is treated as a character.
std::string key_name_for_vk(int32_t vk) {
    switch (vk) {
        case vkey::Backspace: return "Backspace";
        case vkey::Tab: return "Tab";
        case vkey::Enter: return "Enter";
        case vkey::Escape: return "Escape";
        case vkey::PageUp: return "PageUp";
        case vkey::PageDown: return "PageDown";
        case vkey::End: return "End";
        case vkey::Home: return "Home";
        case vkey::Left: return "ArrowLeft";
        case vkey::Up: return "ArrowUp";
        case vkey::Right: return "ArrowRight";
        case vkey::Down: return "ArrowDown";
        case vkey::Insert: return "Insert";
        case vkey::Delete: return "Delete";
        default: break;
    }
    // The codes are consecutive: F5 is F1 + 4, which gives "F5".
    if (vk >= vkey::F1 && vk <= vkey::F12) return "F" + std::to_string(vk - vkey::F1 + 1);
    return {};
}

// The unshifted character of a key on the US layout, 0 when it types none.
static char vk_character(int32_t vk) {
    // The digit codes equal their ASCII characters, so a cast is enough; numpad codes need the
    // offset from '0'.
    if (vk >= vkey::Digit0 && vk <= vkey::Digit9) return static_cast<char>(vk);
    if (vk >= vkey::Numpad0 && vk <= vkey::Numpad9) return static_cast<char>('0' + vk - vkey::Numpad0);
    switch (vk) {
        case vkey::Space: return ' ';
        case vkey::NumpadMultiply: return '*';
        case vkey::NumpadAdd: return '+';
        case vkey::NumpadSubtract: return '-';
        case vkey::NumpadDecimal: return '.';
        case vkey::NumpadDivide: return '/';
        case vkey::Semicolon: return ';';
        case vkey::Equals: return '=';
        case vkey::Comma: return ',';
        case vkey::Minus: return '-';
        case vkey::Period: return '.';
        case vkey::Slash: return '/';
        case vkey::Backquote: return '`';
        case vkey::BracketLeft: return '[';
        case vkey::Backslash: return '\\';
        case vkey::BracketRight: return ']';
        case vkey::Quote: return '\'';
        default: return 0;
    }
}

std::string key_chord_text(int32_t vk, int32_t modifiers) {
    // Letter codes are the ASCII capitals, so S without Shift is 83 - 65 + 97 = 115, "s". Shift
    // affects letters only: Ctrl+Shift+1 still gives "1".
    if (vk >= vkey::LetterA && vk <= vkey::LetterZ)
        return std::string(1, static_cast<char>((modifiers & kShiftBit) != 0 ? vk : vk - 'A' + 'a'));
    const char c = vk_character(vk);
    return c == 0 ? std::string() : std::string(1, c);
}

// Maps the shifted and unshifted characters of a key to one code. A press with Shift and a release
// without it then meet in the same KeyState entry: '!' and '1' both give Digit1.
int32_t vk_from_qt(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    // A shifted digit's character names the digit's key, as on a US layout.
    auto digit = [](int n) { return vkey::Digit0 + n; };
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return vkey::LetterA + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? vkey::Numpad0 : vkey::Digit0) + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vkey::F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return vkey::Backspace;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; the shift bit is what tells the two apart afterwards.
        case Qt::Key_Backtab: return vkey::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return vkey::Enter;
        case Qt::Key_Shift: return vkey::Shift;
        case Qt::Key_Control: return vkey::Control;
        case Qt::Key_Alt: return vkey::Alt;
        case Qt::Key_Escape: return vkey::Escape;
        case Qt::Key_Space: return vkey::Space;
        case Qt::Key_PageUp: return vkey::PageUp;
        case Qt::Key_PageDown: return vkey::PageDown;
        case Qt::Key_End: return vkey::End;
        case Qt::Key_Home: return vkey::Home;
        case Qt::Key_Left: return vkey::Left;
        case Qt::Key_Up: return vkey::Up;
        case Qt::Key_Right: return vkey::Right;
        case Qt::Key_Down: return vkey::Down;
        case Qt::Key_Insert: return vkey::Insert;
        case Qt::Key_Delete: return vkey::Delete;
        case Qt::Key_Meta: return vkey::Meta;
        // The same character can come from two keys: '*' is the multiply key on the keypad and
        // Shift+8 elsewhere.
        case Qt::Key_Asterisk: return keypad ? vkey::NumpadMultiply : digit(8);
        case Qt::Key_Plus: return keypad ? vkey::NumpadAdd : vkey::Equals;
        case Qt::Key_Minus: return keypad ? vkey::NumpadSubtract : vkey::Minus;
        case Qt::Key_Period: return keypad ? vkey::NumpadDecimal : vkey::Period;
        case Qt::Key_Slash: return keypad ? vkey::NumpadDivide : vkey::Slash;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return vkey::Semicolon;
        case Qt::Key_Equal: return vkey::Equals;
        case Qt::Key_Comma:
        case Qt::Key_Less: return vkey::Comma;
        case Qt::Key_Underscore: return vkey::Minus;
        case Qt::Key_Greater: return vkey::Period;
        case Qt::Key_Question: return vkey::Slash;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return vkey::Backquote;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return vkey::BracketLeft;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return vkey::Backslash;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return vkey::BracketRight;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return vkey::Quote;
        case Qt::Key_Exclam: return digit(1);
        case Qt::Key_At: return digit(2);
        case Qt::Key_NumberSign: return digit(3);
        case Qt::Key_Dollar: return digit(4);
        case Qt::Key_Percent: return digit(5);
        case Qt::Key_AsciiCircum: return digit(6);
        case Qt::Key_Ampersand: return digit(7);
        case Qt::Key_ParenLeft: return digit(9);
        case Qt::Key_ParenRight: return digit(0);
        // Callers rely on -1 for unknown keys: it matches no name and no chord text, and
        // character() does not record it.
        default: return -1;
    }
}

// Installs a further filter on each call, so a caller must first make sure that the handle has
// none, or keys would be reported twice. The registry and the filter share one state.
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
        // Controls handle their own keys, so they only become focusable and none of the callbacks
        // is attached.
        if (is_control(widget)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            return;
        }
        // A repeated call changes nothing; the callbacks and token of the first one stay in force.
        if (key_states().contains(element)) return;
        // A press inside gives the element focus unless a focusable child takes it, as
        // Qt's click focus already walks from the pressed widget up.
        widget->setProperty("vyr_keys", true);
        widget->setFocusPolicy(Qt::StrongFocus);
        // Without an input method, keys arrive as plain key events rather than as composed text,
        // which the key filter does not read.
        widget->setAttribute(Qt::WA_InputMethodEnabled, false);
        vyr_attach_keys(widget, element, token, enabled, full_keyboard, key);
        // Qt runs the newest filter first. This one always passes events on, so the key filter
        // still sees the focus loss and clears its held keys.
        widget->installEventFilter(new OwnFocusFilter(widget, token, focus));
    });
}

extern "C" void vyr_xaml_enable_focus(void* element, uint64_t token, VyrFocusFn focus) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        // The constructor connects to the application object, so there must be one.
        if (widget == nullptr || focus == nullptr || qApp == nullptr) return;
        // Owned by the widget as its QObject child. Each call adds another observer with its own
        // token.
        new FieldFocus(widget, element, token, focus);
    });
}

extern "C" void vyr_xaml_set_escape_callback(VyrNavKeyFn callback) {
    // Null turns navigation reports off; the fields' focus and Enter reports go on.
    entry_guard([&] { nav_callback() = callback; });
}

extern "C" void vyr_xaml_set_inert(void* element, int32_t live) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        // Focus is dealt with before the subtree changes, because Qt moves focus on by itself when
        // a focused control is disabled.
        if (live == 0) {
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && (focused == widget || widget->isAncestorOf(focused))) park_focus();
        }
        // Each inert call needs one live call to undo it, as the requests are counted.
        set_subtree_live(widget, live != 0, true);
    });
}
