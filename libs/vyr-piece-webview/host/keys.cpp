// A person's keys on a view's page: key events sent to the view's focus proxy,
// the engine's own widget, which hands them to the page's focused element the
// way the window system's keys reach it.

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "host_internal.hpp"
#include "vyr/xaml/entry_guard.hpp"

using namespace vyr::webview::host;

namespace {

constexpr int32_t kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kRepeat = 0x100, kUp = 0x200;

struct NamedKey {
    std::string_view name;
    Qt::Key key;
    const char* text;  // what the key types by itself
};

constexpr std::array<NamedKey, 27> kNamedKeys = {{
    // clang-format off
    {"Enter", Qt::Key_Return, "\r"},    {"Tab", Qt::Key_Tab, "\t"},         {"Escape", Qt::Key_Escape, "\x1b"},
    {"Backspace", Qt::Key_Backspace, "\b"}, {"Delete", Qt::Key_Delete, "\x7f"}, {"Space", Qt::Key_Space, " "},
    {"Home", Qt::Key_Home, ""},         {"End", Qt::Key_End, ""},           {"PageUp", Qt::Key_PageUp, ""},
    {"PageDown", Qt::Key_PageDown, ""}, {"Insert", Qt::Key_Insert, ""},     {"ArrowLeft", Qt::Key_Left, ""},
    {"ArrowRight", Qt::Key_Right, ""},  {"ArrowUp", Qt::Key_Up, ""},        {"ArrowDown", Qt::Key_Down, ""},
    {"F1", Qt::Key_F1, ""},             {"F2", Qt::Key_F2, ""},             {"F3", Qt::Key_F3, ""},
    {"F4", Qt::Key_F4, ""},             {"F5", Qt::Key_F5, ""},             {"F6", Qt::Key_F6, ""},
    {"F7", Qt::Key_F7, ""},             {"F8", Qt::Key_F8, ""},             {"F9", Qt::Key_F9, ""},
    {"F10", Qt::Key_F10, ""},           {"F11", Qt::Key_F11, ""},           {"F12", Qt::Key_F12, ""},
    // clang-format on
}};

// The key and what it types by itself; a character names its own key.
std::pair<int, QString> key_of(std::string_view name, bool shift) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return {k.key, QString::fromLatin1(k.text)};
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QList<uint> code_points = text.toUcs4();
    if (code_points.size() != 1) return {Qt::Key_unknown, QString()};
    // Qt names a letter's key by its capital; keys beyond the basic plane have no code.
    const QString upper = text.toUpper();
    int key = code_points[0] <= 0xFFFF && upper.size() == 1 ? upper[0].unicode() : int(Qt::Key_unknown);
    return {key, shift ? upper : text};
}

}  // namespace

extern "C" void vyr_webview_xaml_key(void* view, const char* key, const char* text, int32_t modifiers) {
    vyr::xaml::entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr || !record->view || key == nullptr) return;
        QWidget* target = record->view->focusProxy();
        if (target == nullptr) return;
        if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);

        Qt::KeyboardModifiers held;
        if (modifiers & kShift) held |= Qt::ShiftModifier;
        if (modifiers & kCtrl) held |= Qt::ControlModifier;
        if (modifiers & kAlt) held |= Qt::AltModifier;
        if (modifiers & kMeta) held |= Qt::MetaModifier;
        auto [code, typed] = key_of(key, (modifiers & kShift) != 0);
        if (text != nullptr) typed = QString::fromUtf8(text);
        else if (modifiers & (kCtrl | kAlt | kMeta)) typed.clear();

        const bool up = (modifiers & kUp) != 0;
        // The engine reads a key event's text as one UTF-16 unit: a character
        // beyond the basic plane would lose its high bits (U+1F600 typing
        // U+F600). Such text goes in as an input method's commit, whole; its
        // key going up has nothing left to do.
        if (std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isSurrogate(); })) {
            if (up || (modifiers & (kCtrl | kAlt | kMeta)) != 0) return;
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QCoreApplication::sendEvent(target, &commit);
            return;
        }
        QKeyEvent event(up ? QEvent::KeyRelease : QEvent::KeyPress, code, held, typed, (modifiers & kRepeat) != 0);
        QCoreApplication::sendEvent(target, &event);
    });
}
