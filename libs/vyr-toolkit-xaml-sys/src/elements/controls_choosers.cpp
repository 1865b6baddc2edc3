// Choosers: the colour picker (a swatch button opening a colour dialog), the
// search field, the editable combo box, the date picker or inline calendar and
// the time picker.

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

#include "elements/controls.hpp"
#include "elements/icons.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Set while vyr_colorpicker_xaml_set_color writes a picker's colour.
bool colour_update_active = false;

// Maps a unit value to 0..255. Clamping comes before scaling, so 1.2 gives 255 and -0.1 gives 0.
// NaN is turned into 0 first, because std::clamp would pass it through and lround has no defined
// result for it. For example 0.5 becomes 127.5, which rounds to 128.
int channel(double unit) {
    return static_cast<int>(std::lround(std::clamp(std::isnan(unit) ? 0.0 : unit, 0.0, 1.0) * 255.0));
}

QColor color_from_unit(double red, double green, double blue, double alpha) {
    return QColor(channel(red), channel(green), channel(blue), channel(alpha));
}

}  // namespace

// Gives lowercase hex with alpha last: red at alpha 128 reads #ff000080 when alpha may be shown
// and #ff0000 when it may not. An opaque colour leaves the alpha digits out in both cases.
QString colorpicker_hex_text(const QColor& colour, bool alpha_shown) {
    QString text = QString::asprintf("#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
    if (alpha_shown && colour.alpha() != 255) text += QString::asprintf("%02x", colour.alpha());
    return text;
}

namespace {

// Holds the colour and draws it as the button's face. Two paths change it: set_colour for code and
// chosen for the dialog. Both rewrite the button text, which also makes Qt repaint the button and
// ask for its size again when the text differs.
class ColourButton : public QPushButton {
public:
    ColourButton(QColor colour, bool alpha_enabled, uint64_t token, VyrColorFn callback)
        : colour_(colour), alpha_enabled_(alpha_enabled), alpha_shown_(alpha_enabled), token_(token),
          callback_(callback) {
        QFont mono = font();
        mono.setFamilies(QStringList{"Consolas", "monospace"});
        setFont(mono);
        setText(swatch_text());
        // The dialog is built on the first click, so a picker that is never opened never creates
        // one.
        QObject::connect(this, &QPushButton::clicked, [this] { open_dialog(); });
    }

    // The swatch shows the hex text as the button's text.
    QString swatch_text() const { return colorpicker_hex_text(colour_, alpha_shown_); }
    QColor text_colour() const {
        // Weighs the channels by perceived brightness to choose readable text. Pure green gives
        // 0.7152, above 0.55, so its text is black; pure red gives 0.2126, so its text is white.
        // Alpha plays no part.
        const double luminance = (0.2126 * colour_.red() + 0.7152 * colour_.green() + 0.0722 * colour_.blue()) / 255.0;
        return luminance > 0.55 ? QColor(Qt::black) : QColor(Qt::white);
    }
    QColorDialog* dialog() const { return dialog_; }

    // Programmatic: no report; the alpha shows when the colour is not opaque.
    void set_colour(QColor colour) {
        // An equal colour stops here, so neither the dialog nor the text is touched.
        if (colour == colour_) return;
        colour_ = colour;
        // An existing dialog must follow the new colour, or it would reopen on the old one.
        // setCurrentColor emits currentColorChanged, which runs chosen; the flag keeps that from
        // reaching the callback.
        if (dialog_ != nullptr) {
            const bool before = colour_update_active;
            colour_update_active = true;
            dialog_->setCurrentColor(colour);
            // Restores the earlier value instead of plain false, so an update already in progress
            // further out stays marked.
            colour_update_active = before;
        }
        // Must come after the dialog update: chosen may have run inside it and reset alpha_shown_
        // to alpha_enabled_.
        alpha_shown_ = colour.alpha() != 255;
        setText(swatch_text());
    }
    // The user's choice in the dialog.
    void chosen(QColor colour) {
        // Runs on each currentColorChanged, so dragging in the dialog reports many colours, not
        // one final choice. State and text are updated before the callback, which therefore finds
        // the button already on the new colour.
        colour_ = colour;
        alpha_shown_ = alpha_enabled_;
        setText(swatch_text());
        if (!colour_update_active && callback_ != nullptr)
            callback_(token_, colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0,
                      colour.alpha() / 255.0);
    }
    void open_dialog() {
        if (dialog_ == nullptr) {
            // The popup is a child of the button, so it is destroyed with it. Qt::Popup makes it a
            // separate window that closes on a click outside.
            popup_ = new QWidget(this, Qt::Popup);
            auto* column = new QVBoxLayout(popup_);
            column->setContentsMargins(0, 0, 0, 0);
            // Starting from colour_ picks up whatever was set before the first opening; later
            // changes reach the dialog through set_colour.
            dialog_ = new QColorDialog(colour_);
            // Clears the dialog's own window type so that it can sit inside the popup as an
            // ordinary child widget.
            dialog_->setWindowFlags(Qt::Widget);
            // Without buttons there is no accept or cancel step, so each colour change counts as a
            // choice. The native dialog is ruled out because it is a window of the platform and
            // cannot be placed in a layout.
            dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog |
                                (alpha_enabled_ ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions()));
            column->addWidget(dialog_);
            // Connected after the dialog has its initial colour and options, so building it
            // reports nothing.
            QObject::connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { chosen(c); });
        }
        // A popup is positioned in screen coordinates, hence mapToGlobal. The point is the
        // button's lower left corner, worked out at every opening because the button may have
        // moved.
        popup_->move(mapToGlobal(QPoint(0, height())));
        popup_->show();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The extra 20 and 8 pixels match the insets of 10 and 4 on each side in paintEvent.
        // Change both together, or the hex text will be cut off.
        return QSize(metrics.horizontalAdvance(swatch_text()) + 20, metrics.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset keeps the antialiased edge of the rounded shape inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(shape, colour_);
        painter.setPen(text_colour());
        painter.drawText(rect().adjusted(10, 4, -10, -4), Qt::AlignCenter, text());
    }

private:
    QColor colour_;
    // Fixed at construction. It decides whether the dialog offers an alpha channel and whether a
    // chosen colour may show its alpha.
    bool alpha_enabled_;
    // Whether the hex text may carry alpha. It starts as alpha_enabled_, chosen returns it to
    // that, and set_colour goes by the colour given.
    bool alpha_shown_;
    uint64_t token_;
    VyrColorFn callback_;
    QWidget* popup_ = nullptr;
    QColorDialog* dialog_ = nullptr;
};

// On an editable box this also changes the edit text, since Qt selects the first item added to an
// empty box. Callers therefore set the text they want afterwards.
void fill_combo(QComboBox* box, const char* items) {
    box->clear();
    for (const QString& item : split_lines(items)) box->addItem(item);
}

// Reports the text when it is submitted with Return and when the box loses focus.
class ComboFocusFilter : public QObject {
public:
    // The box is the parent, so the filter lives as long as the box and box_ stays valid while
    // events arrive.
    ComboFocusFilter(QComboBox* box, uint64_t token, VyrTextFn callback)
        : QObject(box), box_(box), token_(token), callback_(callback) {}
    // Return is seen here once; the line edit's own signal comes twice for it.
    bool eventFilter(QObject*, QEvent* event) override {
        const bool submitted =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        // Losing focus reports the current text even if it has not changed since the last report,
        // so the receiver must accept repeats.
        if (submitted || event->type() == QEvent::FocusOut) {
            try {
                // Exceptions are swallowed here because they must not travel through Qt's event
                // delivery.
                send_text(callback_, token_, box_->currentText());
            } catch (...) {}
        }
        // False lets the line edit handle the event as usual; the filter only watches.
        return false;
    }

private:
    QComboBox* box_;
    uint64_t token_;
    VyrTextFn callback_;
};

// An impossible date such as 30 February gives an invalid QDate, not an error. Callers test
// isValid before using the result.
QDate date_of(VyrCivilDate date) { return QDate(date.year, date.month, date.day); }

void report_date(uint64_t token, VyrDateFn callback, QDate date) {
    if (callback != nullptr && date.isValid()) callback(token, date.year(), date.month(), date.day());
}

constexpr int64_t kSecondsPerDay = 86400;

QTime time_of(int64_t seconds) {
    // The second remainder brings negative input into the day, since % keeps the sign in C++. For
    // example -1 becomes 86399, which is 23:59:59, and 90000 becomes 3600, which is 01:00.
    const int64_t in_day = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    return QTime(0, 0).addSecs(static_cast<int>(in_day));
}

template <class W>
W* control_of(void* handle) {
    // Gives null when the widget is of another type, so the setters below do nothing when handed
    // the handle of a different control.
    return dynamic_cast<W*>(handle_widget(handle));
}

// Last step of each constructor below, reached once the control has its initial values and
// connections.
void* adopt(QWidget* widget) {
    adopt_element(widget);
    return make_native_handle(widget);
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

// ---------------------------------------------------------------- colour picker

extern "C" void* vyr_colorpicker_xaml_new(double red, double green, double blue, double alpha, int32_t alpha_enabled,
                                          const char* tooltip, uint64_t token, VyrColorFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        // Takes any nonzero alpha_enabled as true. The colour goes in through the constructor, so
        // the initial value is not reported.
        auto* button = new ColourButton(color_from_unit(red, green, blue, alpha), alpha_enabled != 0, token, callback);
        if (const QString tip = qtext(tooltip); !tip.isEmpty()) button->setToolTip(tip);
        return adopt(button);
    });
}

extern "C" void vyr_colorpicker_xaml_set_color(void* picker, double red, double green, double blue, double alpha) {
    entry_guard([&] {
        if (auto* button = control_of<ColourButton>(picker))
            button->set_colour(color_from_unit(red, green, blue, alpha));
    });
}

// ---------------------------------------------------------------- search field

extern "C" void* vyr_search_xaml_new(const char* placeholder, const char* text, uint64_t token, VyrTextFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* field = new QLineEdit;
        // Marks the field as a search field. Its C++ type is a plain QLineEdit, which other fields
        // also derive from, so vyr_search_xaml_set_text checks this property as well as the type.
        field->setProperty("vyr_search", true);
        field->setPlaceholderText(qtext(placeholder));
        field->setClearButtonEnabled(true);
        field->addAction(magnifier_icon(), QLineEdit::TrailingPosition);
        // Set before the connection below, so the initial text is not reported.
        field->setText(qtext(text));
        if (callback != nullptr) {
            // Every change is reported, programmatic ones included.
            QObject::connect(field, &QLineEdit::textChanged,
                             [token, callback](const QString& now) { send_text(callback, token, now); });
        }
        return adopt(field);
    });
}

extern "C" void vyr_search_xaml_set_text(void* search, const char* text) {
    entry_guard([&] {
        auto* field = control_of<QLineEdit>(search);
        if (field == nullptr || !field->property("vyr_search").toBool()) return;
        // Equal text is skipped, which keeps the caret in place. It also ends the loop when a
        // receiver writes back the text it was just sent.
        if (const QString given = qtext(text); field->text() != given) field->setText(given);
    });
}

// ---------------------------------------------------------------- combo box

extern "C" void* vyr_combo_xaml_new(const char* items, const char* text, const char* placeholder, uint64_t token,
                                    VyrTextFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* box = new QComboBox;
        box->setEditable(true);
        // Without this Qt would add submitted text to the list, which should hold only the items
        // given by the caller.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setPlaceholderText(qtext(placeholder));
        fill_combo(box, items);
        // Must follow fill_combo, which leaves the first item in the edit field. An empty text
        // makes the placeholder visible.
        box->setEditText(qtext(text));
        if (callback != nullptr) {
            // activated fires only for a choice made by the user, so index changes from code do
            // not come through here.
            QObject::connect(box, &QComboBox::activated,
                             [box, token, callback](int index) { send_text(callback, token, box->itemText(index)); });
            box->lineEdit()->installEventFilter(new ComboFocusFilter(box, token, callback));
        }
        return adopt(box);
    });
}

extern "C" void vyr_combo_xaml_set_items(void* combo, const char* items) {
    entry_guard([&] {
        auto* box = control_of<QComboBox>(combo);
        if (box == nullptr || !box->isEditable()) return;
        // What the user typed survives the new list.
        const QString typed = box->currentText();
        // Silences the box's own signals while items and text are swapped, until the end of this
        // scope.
        const QSignalBlocker quiet(box);
        fill_combo(box, items);
        // Refilling selected the first item. Dropping that selection also empties the edit text,
        // so the typed text has to be put back after this line.
        box->setCurrentIndex(-1);
        box->setEditText(typed);
    });
}

extern "C" void vyr_combo_xaml_set_text(void* combo, const char* text) {
    entry_guard([&] {
        auto* box = control_of<QComboBox>(combo);
        if (box == nullptr || !box->isEditable()) return;
        if (const QString given = qtext(text); box->currentText() != given) box->setEditText(given);
    });
}

// ---------------------------------------------------------------- dates and times

extern "C" void* vyr_datetime_xaml_date_new(int32_t inline_calendar, VyrCivilDate value, int32_t has_minimum,
                                            VyrCivilDate minimum, int32_t has_maximum, VyrCivilDate maximum,
                                            uint64_t token, VyrDateFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        const QDate date = date_of(value), low = date_of(minimum), high = date_of(maximum);
        if (inline_calendar != 0) {
            auto* calendar = new QCalendarWidget;
            // The range is set before the date, and the signal is connected last, so adjustments
            // made while setting up are not reported. A limit that is flagged but invalid is
            // ignored.
            if (has_minimum != 0 && low.isValid()) calendar->setMinimumDate(low);
            if (has_maximum != 0 && high.isValid()) calendar->setMaximumDate(high);
            if (date.isValid()) calendar->setSelectedDate(date);
            QObject::connect(calendar, &QCalendarWidget::selectionChanged,
                             [calendar, token, callback] { report_date(token, callback, calendar->selectedDate()); });
            return adopt(calendar);
        }
        auto* picker = new QDateEdit;
        picker->setCalendarPopup(true);
        if (has_minimum != 0 && low.isValid()) picker->setMinimumDate(low);
        if (has_maximum != 0 && high.isValid()) picker->setMaximumDate(high);
        if (date.isValid()) picker->setDate(date);
        QObject::connect(picker, &QDateEdit::dateChanged,
                         [token, callback](QDate now) { report_date(token, callback, now); });
        return adopt(picker);
    });
}

extern "C" void vyr_datetime_xaml_date_set(void* picker, VyrCivilDate value) {
    entry_guard([&] {
        const QDate date = date_of(value);
        if (!date.isValid()) return;
        // The control reports a real change as it does for the user.
        if (auto* edit = control_of<QDateEdit>(picker)) {
            // QDateEdit and QTimeEdit share a base class, but the cast tells them apart, so a time
            // picker's handle changes nothing here.
            if (edit->date() != date) edit->setDate(date);
        } else if (auto* calendar = control_of<QCalendarWidget>(picker)) {
            if (calendar->selectedDate() != date) calendar->setSelectedDate(date);
        }
    });
}

extern "C" void* vyr_datetime_xaml_time_new(int64_t seconds, uint64_t token, VyrTimeFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* picker = new QTimeEdit(time_of(seconds));
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
        if (callback != nullptr) {
            // The callback gets whole seconds since midnight: 01:30 arrives as 5400.
            QObject::connect(picker, &QTimeEdit::timeChanged,
                             [token, callback](QTime now) { callback(token, now.msecsSinceStartOfDay() / 1000); });
        }
        return adopt(picker);
    });
}

extern "C" void vyr_datetime_xaml_time_set(void* picker, int64_t seconds) {
    entry_guard([&] {
        auto* edit = control_of<QTimeEdit>(picker);
        if (edit == nullptr) return;
        // Minute precision: seconds the picker cannot show change nothing.
        if (edit->time().msecsSinceStartOfDay() / 60000 != seconds / 60) edit->setTime(time_of(seconds));
    });
}
