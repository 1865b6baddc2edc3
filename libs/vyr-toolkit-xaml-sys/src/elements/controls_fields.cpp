// Text fields, secure fields and the text area.
//
// A secure field is the same single-line field with its echo turned to
// password: Qt's line edit switches in place, so turning a field secure (or
// back) keeps its handle, parent, focus and gestures and rebuilds nothing. In
// password mode the field shows bullets and refuses copy and cut.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QLineEdit>

#include <cmath>
#include <map>

#include "elements/controls.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Keeps the requested settings as plain fields and lets apply_type work out the Qt state from
// them. Whether it is secure is not stored but read from the echo mode, so the two cannot
// disagree.
class FieldWidget : public QLineEdit {
public:
    int kind = 0;
    bool read_only = false;
    bool no_autocorrect = false;
    bool secure() const { return echoMode() == QLineEdit::Password; }

    // Rebuilds hints, read-only state and focus behaviour from scratch. It must run after any
    // change to the three fields or the echo mode, and leaving secure mode brings back the hints
    // of the stored kind.
    void apply_type() {
        Qt::InputMethodHints hints = Qt::ImhNone;
        if (secure()) {
            hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
            // A number is the one kind that still matters in secure mode, where it asks for a
            // digits keyboard.
            if (kind == VYR_INPUT_NUMBER) hints |= Qt::ImhDigitsOnly;
        } else {
            switch (kind) {
                case VYR_INPUT_EMAIL: hints = Qt::ImhEmailCharactersOnly; break;
                case VYR_INPUT_URL: hints = Qt::ImhUrlCharactersOnly; break;
                case VYR_INPUT_PHONE: hints = Qt::ImhDialableCharactersOnly; break;
                case VYR_INPUT_NUMBER: hints = Qt::ImhFormattedNumbersOnly; break;
                default: break;  // a name has no hint of its own here
            }
            if (no_autocorrect) hints |= Qt::ImhNoPredictiveText;
        }
        setInputMethodHints(hints);
        setReadOnly(read_only);
        // A read-only password field cannot be clicked or reached with Tab.
        const bool inert = secure() && read_only;
        // Changing the focus policy does not take away focus the field already has, so it is given
        // up first.
        if (inert && hasFocus()) park_focus();
        setAttribute(Qt::WA_TransparentForMouseEvents, inert);
        // Both settings are written each time, so a field that stops being inert can be clicked
        // and reached with Tab again.
        setFocusPolicy(inert ? Qt::NoFocus : Qt::StrongFocus);
    }
};

FieldWidget* field_of(void* handle) { return dynamic_cast<FieldWidget*>(handle_widget(handle)); }

// Answers -1 for other widgets, the text area included, since only FieldWidget passes the cast.
int query_field(void* handle) { return field_of(handle) != nullptr ? 1 : -1; }

// Installs the query during static initialisation; the constant itself carries no information.
const bool field_query_registered = (set_field_query(&query_field), true);

// The UTF-16 index after n code points, at most the text's length.
int code_points_to_utf16(const QString& text, int n) {
    // Steps over a valid surrogate pair as one code point of two units; a lone surrogate counts as
    // one. For a letter, one character outside the basic plane and another letter, n = 2 gives
    // index 3. Zero or negative n gives 0.
    int index = 0;
    for (int walked = 0; walked < n && index < text.size(); ++walked)
        index += (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) ? 2 : 1;
    return index;
}

// Each replacement swaps one character for one, so the length and all positions stay the same.
QString normalised_lines(QString text) {
    text.replace(QChar('\r'), QChar('\n'));
    text.replace(QChar('\v'), QChar('\n'));
    return text;
}

class TextAreaWidget : public QPlainTextEdit, public Measurable {
public:
    TextAreaWidget() {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab types a tab character here instead of moving to the next control.
        setTabChangesFocus(false);
        setMinimumSize(0, 0);
        QObject::connect(this, &QPlainTextEdit::selectionChanged, this, [this] {
            if (selectable) return;
            QTextCursor cursor = textCursor();
            // setTextCursor emits selectionChanged again. The second call finds no selection and
            // returns here, which ends the recursion.
            if (!cursor.hasSelection()) return;
            cursor.clearSelection();
            setTextCursor(cursor);
        });
    }
    bool selectable = true;
    bool spellcheck = true;

    QString text() const { return normalised_lines(toPlainText()); }
    void set_selectable(bool flag) {
        selectable = flag;
        setContextMenuPolicy(flag ? Qt::DefaultContextMenu : Qt::NoContextMenu);
        // The handler in the constructor acts only when the selection changes, so one that already
        // exists must be cleared here.
        if (!flag && textCursor().hasSelection()) {
            QTextCursor cursor = textCursor();
            cursor.clearSelection();
            setTextCursor(cursor);
        }
    }

    // Measures with separate text layouts, so the document's own layout stays untouched. With a
    // finite width it returns that width and the wrapped height; otherwise it returns the width of
    // the longest line.
    QSizeF desired_size(QSizeF available) const override {
        const QMargins frame = contentsMargins();
        const double margin = document()->documentMargin();
        // Space around the text: the frame, the document margin on both sides and one extra pixel.
        // It is taken off before wrapping and added back to the natural width.
        const double chrome_w = frame.left() + frame.right() + 2 * margin + 1;
        const double chrome_h = frame.top() + frame.bottom() + 2 * margin;
        const bool bounded = std::isfinite(available.width());
        // At least 1, so a width smaller than the surroundings still gives a valid line width.
        // Without a limit the line is so wide that lines in practice end only with their block.
        const double text_width = bounded ? std::max(1.0, available.width() - chrome_w) : 1e7;
        const QFontMetricsF metrics(font());
        double widest = 0;
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout layout(block.text(), font());
            QTextOption option;
            // A word longer than the line breaks inside, so it adds height instead of running past
            // the edge.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the next createLine, because it decides where this
                // line ends and the next begins.
                line.setLineWidth(text_width);
                widest = std::max(widest, line.naturalTextWidth());
                ++lines;
            }
            layout.endLayout();
        }
        // An empty text area still takes the height of one line.
        lines = std::max(lines, 1);
        const double width = bounded ? available.width() : std::ceil(widest) + chrome_w;
        // Three lines of 16 pixels with a margin of 4 and no frame give 3 * 16 + 8 = 56.
        return QSizeF(width, std::ceil(lines * metrics.lineSpacing() + chrome_h));
    }
};

TextAreaWidget* area_of(void* handle) { return dynamic_cast<TextAreaWidget*>(handle_widget(handle)); }

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

// ---------------------------------------------------------------- text fields

extern "C" void* vyr_xaml_text_field_new(const char* text, const char* placeholder, uint64_t token,
                                         VyrTextFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* field = new FieldWidget;
        // Set before the connection below, so the initial text is not reported.
        field->setText(qtext(text));
        field->setPlaceholderText(qtext(placeholder));
        field->setMinimumWidth(0);
        if (callback != nullptr) {
            QObject::connect(field, &QLineEdit::textChanged,
                             [token, callback](const QString& now) { send_text(callback, token, now); });
        }
        adopt_element(field);
        return make_native_handle(field);
    });
}

extern "C" void vyr_xaml_text_field_set_text(void* handle, const char* text) {
    entry_guard([&] {
        FieldWidget* field = field_of(handle);
        const QString given = qtext(text);
        // The same text keeps caret, selection and undo, and reports nothing.
        if (field != nullptr && field->text() != given) field->setText(given);
    });
}

extern "C" void vyr_xaml_text_field_set_placeholder(void* handle, const char* text) {
    entry_guard([&] {
        if (FieldWidget* field = field_of(handle)) field->setPlaceholderText(qtext(text));
    });
}

extern "C" void vyr_xaml_text_field_select(void* handle, int32_t start, int32_t end) {
    entry_guard([&] {
        FieldWidget* field = field_of(handle);
        if (field == nullptr) return;
        const QString text = field->text();
        if (field->secure()) {
            // Only the whole password can be selected.
            if (start == 0 && code_points_to_utf16(text, end) == text.size()) field->selectAll();
            return;
        }
        // Positions arrive as code points, while Qt counts UTF-16 units. Negative ones become 0.
        const int i = code_points_to_utf16(text, std::max(start, 0));
        const int j = code_points_to_utf16(text, std::max(end, 0));
        // Qt takes a start and a length. A reversed range such as 5 to 2 gives length 0 and
        // selects nothing.
        field->setSelection(i, std::max(j - i, 0));
    });
}

extern "C" void vyr_xaml_text_field_set_plain(void* handle) {
    entry_guard([&] {
        if (FieldWidget* field = field_of(handle)) field->setFrame(false);
    });
}

extern "C" void vyr_xaml_field_set_type(void* handle, int32_t read_only, int32_t kind, int32_t no_autocorrect) {
    entry_guard([&] {
        FieldWidget* field = field_of(handle);
        if (field == nullptr) return;
        field->read_only = read_only != 0;
        // Numbers outside the known range fall back to the default kind. The test relies on the
        // kinds from name to number being consecutive.
        field->kind = kind >= VYR_INPUT_NAME && kind <= VYR_INPUT_NUMBER ? kind : VYR_INPUT_DEFAULT;
        field->no_autocorrect = no_autocorrect != 0;
        field->apply_type();
    });
}

// The token and callbacks go unused: the widget stays the same, so the connection made at creation
// keeps working.
extern "C" void* vyr_xaml_field_set_secure(void* handle, int32_t secure, uint64_t, VyrTextFn, VyrFocusFn) {
    entry_guard([&] {
        FieldWidget* field = field_of(handle);
        // Asking for the mode already in force returns early, so it does not disturb selection or
        // caret.
        if (field == nullptr || field->secure() == (secure != 0)) return;
        // The echo mode goes first because apply_type reads secure() from it.
        field->setEchoMode(secure != 0 ? QLineEdit::Password : QLineEdit::Normal);
        field->apply_type();
        // Checked after apply_type, which gives up focus when the field becomes both secure and
        // read-only. A focused field gets its whole text selected on turning secure, or its caret
        // at the end on turning back.
        if (field->hasFocus()) {
            if (secure != 0) field->selectAll();
            else field->end(false);
        }
    });
    // The field changed in place: nothing was rebuilt.
    return nullptr;
}

extern "C" int32_t vyr_xaml_field_is_secure(void* handle) {
    return entry_guard([&]() -> int32_t {
        FieldWidget* field = field_of(handle);
        // A handle that is not a text field answers 0, the same as a field in normal mode.
        return field != nullptr && field->secure() ? 1 : 0;
    });
}

// ---------------------------------------------------------------- text area

extern "C" void* vyr_textarea_xaml_new(const char* placeholder, const char* text, uint64_t token, VyrTextFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* area = new TextAreaWidget;
        area->setPlaceholderText(qtext(placeholder));
        if (text != nullptr && *text != '\0') area->setPlainText(qtext(text));
        if (callback != nullptr) {
            // textChanged carries no text, so the handler reads it from the area, with line breaks
            // normalised. It is connected after the initial text, which is therefore not reported.
            QObject::connect(area, &QPlainTextEdit::textChanged,
                             [area, token, callback] { send_text(callback, token, area->text()); });
        }
        adopt_element(area);
        return make_native_handle(area);
    });
}

extern "C" void vyr_textarea_xaml_set_editable(void* handle, int32_t editable) {
    entry_guard([&] {
        if (TextAreaWidget* area = area_of(handle)) area->setReadOnly(editable == 0);
    });
}

extern "C" void vyr_textarea_xaml_set_selectable(void* handle, int32_t selectable) {
    entry_guard([&] {
        if (TextAreaWidget* area = area_of(handle)) area->set_selectable(selectable != 0);
    });
}

extern "C" void vyr_textarea_xaml_set_spellcheck(void* handle, int32_t enabled) {
    entry_guard([&] {
        // Qt has no spell checker: the flag is kept for queries only.
        if (TextAreaWidget* area = area_of(handle)) area->spellcheck = enabled != 0;
    });
}

extern "C" void vyr_textarea_xaml_set_font(void* handle, double size, int32_t weight, int32_t italic) {
    entry_guard([&] {
        TextAreaWidget* area = area_of(handle);
        if (area == nullptr) return;
        // Starts from the current font, so what set_text_style leaves alone is kept.
        QFont font = area->font();
        set_text_style(font, size, weight, italic != 0);
        area->setFont(font);
        // desired_size depends on the font, so the layout has to measure again.
        area->updateGeometry();
    });
}

extern "C" void vyr_textarea_xaml_set_text(void* handle, const char* text) {
    entry_guard([&] {
        TextAreaWidget* area = area_of(handle);
        const QString given = qtext(text);
        // setPlainText drops the undo history and resets the caret, so equal text is skipped. A
        // real change is reported through textChanged like typing.
        if (area != nullptr && area->text() != given) area->setPlainText(given);
    });
}
