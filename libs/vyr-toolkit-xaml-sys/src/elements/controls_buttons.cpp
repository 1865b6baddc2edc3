// Buttons (label and icon content, six styles, prominence), check boxes, toggle
// switches, sliders, progress bars and rings, and dividers.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <utility>

#include "elements/controls.hpp"
#include "elements/icons.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Order is left, top, right, bottom. The insets are set as contents margins, so sizeHint adds them
// around the content and paintEvent gets the content area back from contentsRect.
constexpr QMargins kButtonInsets{12, 6, 12, 7};       // padding 11, 5, 11, 6 and a border of 1
constexpr QMargins kIconOnlyPlainInsets{4, 4, 4, 4};  // padding 3 and the border
constexpr double kButtonRadius = 4;
constexpr int kIconSpacing = 6;
// Rings: the side asked for, and the smallest side of the progress piece's ring.
constexpr int kRingSide = 32;
constexpr int kLargeRingSide = 48;
constexpr int kProgressRingMinimum = 20;

// QPushButton supplies clicks, keys and focus, while size and look are worked out here. sizeHint
// and paintEvent each decide which text is shown and how wide the icon is, by the same rules;
// change both together or the content no longer fits the size asked for.
class ButtonWidget : public QPushButton {
public:
    // The title goes only into QPushButton's text here. label stays empty until set_title or
    // vyr_xaml_button_set_content fills it, which is why the drawing code falls back to text().
    explicit ButtonWidget(const QString& title) : QPushButton(title) {
        setContentsMargins(kButtonInsets);
        setMinimumSize(0, 0);
        // Makes Qt repaint when the pointer enters or leaves; background() reads underMouse() and
        // would otherwise show a stale hover colour.
        setAttribute(Qt::WA_Hover);
    }

    uint32_t style = VYR_BUTTON_STANDARD;
    // Set only for the tinted style; a value here replaces the theme's colours and drops the
    // border.
    std::optional<std::pair<QColor, QColor>> custom;  // background, foreground
    // Wins over custom and style in both background() and foreground().
    bool prominent = false;
    // Kept apart from prominent so that button_prominence can tell an explicit false from a button
    // that was never given a prominence.
    bool prominence_given = false;  // vyr_xaml_button_set_prominent was called
    bool icon_only = false;
    // A glyph of the icon font, a vector icon or an application image, drawn
    // in the text colour.
    ItemIcon icon;
    // Also holds the text of an icon-only button, which shows it as a tool tip instead of drawing
    // it.
    QString label;

    bool plain() const { return style == VYR_BUTTON_SUBTLE || style == VYR_BUTTON_CLEAR; }
    // Call after any change to style, icon or icon_only, since the insets depend on all three. A
    // 16 wide icon alone takes 16 + 4 + 4 = 24 in a subtle or clear button and 16 + 12 + 12 = 40
    // in the others. updateGeometry makes the layout ask for the size again.
    void refresh_padding() {
        setContentsMargins(plain() && icon_only ? kIconOnlyPlainInsets : kButtonInsets);
        updateGeometry();
        update();
    }
    // Makes the title the whole content: an earlier icon is dropped, and icon and icon_only are
    // reset before refresh_padding reads them.
    void set_title(const QString& title) {
        label = title;
        icon = {};
        icon_only = false;
        setText(title);
        refresh_padding();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        double width = 0;
        if (!icon.empty()) width += icon_width();
        // icon_only hides the label only while there is an icon to show in its place.
        const bool shows_label = !(icon_only && !icon.empty());
        // With an icon the label is taken as it is, even empty; text() stands in only when there
        // is neither an icon nor a label.
        const QString shown = shows_label ? (!icon.empty() || !label.isEmpty() ? label : text()) : QString();
        if (!shown.isEmpty()) width += (!icon.empty() ? kIconSpacing : 0) + metrics.horizontalAdvance(shown);
        const QMargins m = contentsMargins();
        // Fractions are rounded up so that the last glyph keeps its room: an icon of 16, the gap
        // of 6 and a label of 50.3 make 72.3, so 73 + 12 + 12 = 97 wide.
        return QSize(static_cast<int>(std::ceil(width)) + m.left() + m.right(),
                     static_cast<int>(std::ceil(metrics.height())) + m.top() + m.bottom());
    }
    // Replaces QPushButton's own minimum, which grows with its text, so that this hint does not
    // stop a layout from making the button narrower than its content.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    // Background, foreground and border for the current state.
    QColor background() const {
        const bool hover = underMouse() && isEnabled();
        const bool pressed = isDown();
        // The order of the tests is the precedence: prominent, then custom colours, then the
        // style. The first two return before hover and pressed are looked at, so those fills stay
        // the same in every state.
        if (prominent) return theme_color(this, "AccentFillColorDefaultBrush");
        if (custom) return custom->first;
        if (style == VYR_BUTTON_CLEAR) return Qt::transparent;
        if (style == VYR_BUTTON_SUBTLE) {
            // darker(110) divides the brightness by 1.1, so a press looks slightly deeper than the
            // hover colour it starts from.
            if (pressed) return theme_color(this, "SubtleFillColorSecondaryBrush").darker(110);
            return hover ? theme_color(this, "SubtleFillColorSecondaryBrush") : QColor(Qt::transparent);
        }
        if (style == VYR_BUTTON_ACCENT) return theme_color(this, "AccentFillColorDefaultBrush");
        const QColor rest = theme_color(this, "ControlFillColorDefaultBrush");
        if (pressed) return theme_color(this, "ControlFillColorSecondaryBrush").darker(105);
        return hover ? theme_color(this, "ControlFillColorSecondaryBrush") : rest;
    }
    QColor foreground() const {
        // Tested first, so a disabled button has the disabled text colour even when it is
        // prominent, accent or tinted.
        if (!isEnabled()) return theme_color(this, "TextFillColorDisabledBrush");
        if (prominent || style == VYR_BUTTON_ACCENT) return QColor(Qt::white);
        if (custom) return custom->second;
        return theme_color(this, "TextFillColorPrimaryBrush");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel because a stroke is centred on its path: for a 100 wide button
        // the path runs from 0.5 to 99.5, and a pen of 1 then covers whole pixels instead of
        // blurring over two.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(area, kButtonRadius, kButtonRadius);
        painter.fillPath(shape, background());
        // Only buttons filled with the control colours get an outline; the plain, tinted,
        // prominent and accent looks go without.
        if (!plain() && !custom && !prominent && style != VYR_BUTTON_ACCENT) {
            painter.setPen(QPen(theme_color(this, "ControlStrokeColorDefaultBrush"), 1));
            painter.drawPath(shape);
        }
        // The focus frame lies one pixel inside the outline, so both stay visible.
        if (hasFocus()) {
            painter.setPen(QPen(theme_color(this, "TextFillColorPrimaryBrush"), 1.5));
            painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kButtonRadius, kButtonRadius);
        }
        painter.setPen(foreground());
        const QRectF inner = QRectF(contentsRect());
        const bool shows_label = !(icon_only && !icon.empty());
        const QString shown = shows_label ? (!icon.empty() || !label.isEmpty() ? label : text()) : QString();
        const double icon_width = !icon.empty() ? this->icon_width() : 0.0;
        const double label_width = shown.isEmpty() ? 0.0 : QFontMetricsF(font()).horizontalAdvance(shown);
        // The gap counts only between an icon and a label, so either one alone is centred exactly.
        const double total = icon_width + label_width + (icon_width > 0 && label_width > 0 ? kIconSpacing : 0);
        // Centres icon and label as one group. With 100 of inner width, an icon of 16 and a label
        // of 50, the total is 72, the icon starts at 14 and the label at 36. Content wider than
        // the button starts at the left edge, so its end is cut and not its beginning.
        double x = inner.left() + std::max(0.0, (inner.width() - total) / 2);
        if (!icon.empty()) {
            icon.paint(painter, QRectF(x, inner.top(), icon_width, inner.height()), foreground());
            x += icon_width + kIconSpacing;
        }
        if (!shown.isEmpty()) {
            painter.setFont(font());
            // The rectangle ends at the inner right edge and drawText clips to it. No mnemonic
            // flag is passed, so an ampersand in the label is drawn as a plain character.
            painter.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }

private:
    double icon_width() const { return icon.size().width(); }
};

// Null when the widget is of another class; the button setters below then do nothing.
ButtonWidget* button_of(void* handle) { return dynamic_cast<ButtonWidget*>(handle_widget(handle)); }

// A switch drawn as a pill with a knob; checkable, so keyboard and clicks toggle it.
class ToggleSwitch : public QAbstractButton {
public:
    ToggleSwitch() {
        // QAbstractButton flips its state and emits toggled only when it is checkable.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(0, 0);
        setAttribute(Qt::WA_Hover);
    }
    // Matches the 40 by 20 track that paintEvent draws; change both together.
    QSize sizeHint() const override { return QSize(40, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The track keeps its size whatever the widget's: it stays at the left and is centred
        // vertically, so a height of 32 moves it down by 6. The half pixel keeps the 1 pixel
        // outline sharp.
        const QRectF track = QRectF(0, 0, 40, 20).translated(0, (height() - 20) / 2.0).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool on = isChecked();
        const QColor accent = theme_color(this, "AccentFillColorDefaultBrush");
        const QColor text =
            theme_color(this, isEnabled() ? "TextFillColorSecondaryBrush" : "TextFillColorDisabledBrush");
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isEnabled() ? accent : text);
        } else {
            painter.setPen(QPen(text, 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(track, 10, 10);
        // The knob's diameter, slightly larger under the pointer; WA_Hover brings the repaint this
        // needs.
        const double knob = underMouse() ? 14 : 12;
        // The track runs from 0.5 to 39.5, so the knob's centre is at 29.5 when on and at 10.5
        // when off, which is the centre of the rounded end.
        const double cx = on ? track.right() - 10 : track.left() + 10;
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? QColor(shows_dark(this) ? Qt::black : Qt::white) : text);
        painter.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    }
};

// Set while vyr_xaml_slider_set_value assigns a value: that change is not reported.
bool slider_update_active = false;

// A press on a slider's track moves the handle there and drags it from there,
// as a press on the handle does.
class SliderStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // Absolute buttons make QSlider jump to the pressed point and begin a drag from there.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
        // With no button left for paging, a press on the track does not move the handle by a page
        // step.
        if (hint == QStyle::SH_Slider_PageSetButtons) return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// One style shared by all sliders. QWidget::setStyle takes no ownership, so the application owns
// it; the QPointer turns null when the application deletes it, and the next call makes a new one.
QStyle* slider_style() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        // Built from the style's name, which gives the proxy a base style of its own. Given the
        // application's style object, QProxyStyle would take ownership of it.
        style = new SliderStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

// A slider over doubles: the integer positions of QSlider count steps from the minimum.
class SliderWidget : public QSlider {
public:
    SliderWidget(double minimum, double maximum, double step) : QSlider(Qt::Horizontal), minimum_(minimum) {
        setStyle(slider_style());
        // A maximum below the minimum leaves a range of one value, the minimum, and keeps the
        // bounds in the order std::clamp requires.
        maximum_ = std::max(minimum, maximum);
        // Without a usable step, the default step of 1.
        step_ = std::isfinite(step) && step > 0 ? step : 1.0;
        // Rounded up so that a last, shorter step gets a position too: 0 to 10 in steps of 3 gives
        // 3.33, so positions 0 to 4. The limit of 1e9 keeps the count within int, also for an
        // infinite range.
        const double steps = std::min(std::ceil((maximum_ - minimum_) / step_), 1e9);
        // Only NaN is still not finite here, from bounds that are NaN or the same infinity; the
        // slider then has the single position 0.
        setRange(0, static_cast<int>(std::isfinite(steps) ? steps : 0));
        setMinimumSize(0, 0);
    }
    // Capped because the last step may overshoot: with 0 to 10 in steps of 3, position 4 would be
    // 12 and gives 10.
    double value_of_position(int position) const { return std::min(maximum_, minimum_ + position * step_); }
    // Takes the nearest step. Infinite values go to the ends and NaN to 0, before the arithmetic,
    // because casting NaN to int is undefined.
    int position_of_value(double value) const {
        if (!std::isfinite(value)) return value > 0 ? maximum() : 0;
        return static_cast<int>(std::clamp(std::round((value - minimum_) / step_), 0.0, double(maximum())));
    }
    // The value as given (exact), coerced into the range.
    double current = 0;
    double minimum_value() const { return minimum_; }
    double maximum_value() const { return maximum_; }
    double step() const { return step_; }
    // Keeps the exact value in current while the handle goes to the nearest step: with 0 to 10 in
    // steps of 3, a value of 4 stays 4 and the handle stands at position 1. setValue may emit
    // valueChanged, whose handler would overwrite current with 3, so callers assign before
    // connecting it or with slider_update_active set.
    void assign(double value) {
        current = std::isnan(value) ? minimum_ : std::clamp(value, minimum_, maximum_);
        setValue(position_of_value(current));
    }
    // Called when a key or the pointer is released; empty when the slider was made without a
    // callback.
    std::function<void()> let_go;

protected:
    void keyReleaseEvent(QKeyEvent* event) override {
        QSlider::keyReleaseEvent(event);
        // A held key sends a release for each repeat; only the real one ends the change.
        if (!event->isAutoRepeat() && let_go) let_go();
    }
    void mousePressEvent(QMouseEvent* event) override {
        QSlider::mousePressEvent(event);
        // QSlider ignores a press it does not act on, for instance when the range is empty, and
        // such a press must not lead to a let-go report.
        if (event->isAccepted()) pointer_held_ = true;
    }
    // The pointer lets go once, whether it dragged the handle or pressed the track.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        // Waits until the last button is up. The order matters: the flag is cleared only once no
        // button is held, and before let_go runs, so one press gives one report.
        if (event->buttons() == Qt::NoButton && std::exchange(pointer_held_, false) && let_go) let_go();
    }

private:
    double minimum_, maximum_, step_;
    bool pointer_held_ = false;
};

// An indeterminate progress ring: an arc turning while active, as large as it is
// laid out; side is the size it asks for.
class ProgressRing : public QWidget {
public:
    ProgressRing(int side, int minimum) : side_(side) {
        setMinimumSize(minimum, minimum);
        // About 60 ticks a second at 6 degrees each, so a full turn takes 60 ticks or roughly one
        // second.
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 6) % 360;
            update();
        });
    }
    bool active() const { return active_; }
    // The timer runs only while the ring is both active and visible, so a hidden ring costs no
    // wake-ups. active_ is stored in either case, for showEvent to pick up.
    void set_active(bool active) {
        active_ = active;
        if (active && isVisible()) timer_.start();
        else timer_.stop();
        update();
    }
    QSize sizeHint() const override { return QSize(side_, side_); }

protected:
    // Starts the timer for a ring that was activated before it was shown or was hidden while
    // turning.
    void showEvent(QShowEvent*) override { set_active(active_); }
    // Stops only the timer; active_ stays, so the ring turns again when shown.
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        // An inactive ring draws nothing but keeps its place in the layout.
        if (!active_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        const double pen = std::max(2.0, side / 10);
        // Centres the square in the widget and moves it in by half the pen, so the stroke stays
        // inside: a side of 48 gives a pen of 4.8 and a box of 43.2 starting at 2.4.
        const QRectF box((width() - side) / 2 + pen / 2, (height() - side) / 2 + pen / 2, side - pen, side - pen);
        painter.setPen(QPen(theme_color(this, "AccentFillColorDefaultBrush"), pen, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, counter-clockwise, hence the factor 16 and the
        // minus sign for a clockwise turn. The arc spans 100 degrees.
        painter.drawArc(box, -angle_ * 16, 100 * 16);
    }

private:
    int side_;
    bool active_ = true;
    int angle_ = 0;
    QTimer timer_;
};

// A line one pixel thick along the middle of whatever area it is given; it takes neither focus nor
// mouse events.
class Divider : public QWidget {
public:
    explicit Divider(bool vertical) : vertical_(vertical) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Asks for its thickness only; the length is up to the layout.
    QSize sizeHint() const override { return vertical_ ? QSize(1, 0) : QSize(0, 1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A forced theme gets the fixed grey: the resource follows the system's theme.
        const bool forced = theme_override() != 0 || app_theme() != 0;
        const QColor colour =
            forced ? color_from_packed(0x33808080u) : theme_color(this, "DividerStrokeColorDefaultBrush");
        // Centred across the thickness: in a width of 9 the line covers 4 to 5.
        if (vertical_) painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), colour);
        else painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), colour);
    }

private:
    bool vertical_;
};

// The functions below that make a control return through here, so a new widget passes
// adopt_element before its handle is made.
void* adopt(QWidget* widget) {
    adopt_element(widget);
    return make_native_handle(widget);
}

}  // namespace

std::optional<bool> button_prominence(QWidget* widget) {
    auto* button = dynamic_cast<ButtonWidget*>(widget);
    if (button == nullptr || !button->prominence_given) return std::nullopt;
    return button->prominent;
}

bool progress_is_ring(QWidget* widget) { return dynamic_cast<ProgressRing*>(widget) != nullptr; }

QWidget* make_progress_ring(RingSize size, bool active) {
    ProgressRing* ring = nullptr;
    switch (size) {
        // Asks for 32 but may be laid out down to 20, while the small ring has 32 as its minimum
        // as well.
        case RingSize::Progress: ring = new ProgressRing(kRingSide, kProgressRingMinimum); break;
        case RingSize::Small: ring = new ProgressRing(kRingSide, kRingSide); break;
        case RingSize::Large:
            ring = new ProgressRing(kLargeRingSide, kLargeRingSide);
            // Fixed, so a layout can neither stretch nor shrink the large ring.
            ring->setFixedSize(kLargeRingSide, kLargeRingSide);
            break;
    }
    // The ring is not visible yet, so this only records the state; showEvent starts the turning.
    ring->set_active(active);
    return ring;
}

bool set_progress_ring_active(QWidget* widget, bool active) {
    auto* ring = dynamic_cast<ProgressRing*>(widget);
    if (ring == nullptr) return false;
    ring->set_active(active);
    return true;
}

// False for an idle ring and also for a widget that is no ring; progress_is_ring tells the two
// apart.
bool progress_ring_active(QWidget* widget) {
    auto* ring = dynamic_cast<ProgressRing*>(widget);
    return ring != nullptr && ring->active();
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

// ---------------------------------------------------------------- buttons

extern "C" void* vyr_xaml_button_new(const char* title, uint64_t token, VyrTokenFn callback) {
    return entry_guard([&]() -> void* {
        // Qt cannot create a widget without an application object, so this check comes before the
        // constructor in each function that makes a control.
        if (ensure_application() == nullptr) return nullptr;
        auto* button = new ButtonWidget(qtext(title));
        // Without a callback the button still works but reports nothing. The token is handed back
        // unchanged with each click.
        if (callback != nullptr)
            QObject::connect(button, &QPushButton::clicked, [token, callback] { callback(token); });
        return adopt(button);
    });
}

extern "C" void vyr_xaml_button_set_title(void* handle, const char* title) {
    entry_guard([&] {
        if (ButtonWidget* button = button_of(handle)) button->set_title(qtext(title));
    });
}

extern "C" int32_t vyr_xaml_button_set_content(void* handle, const char* label, const char* glyph, const char* image,
                                               const char* vector_icon, int32_t icon_only) {
    entry_guard([&] {
        ButtonWidget* button = button_of(handle);
        if (button == nullptr) return;
        button->label = qtext(label);
        // Must come before icon_only is worked out below, which depends on whether an icon was
        // found.
        button->icon = icon_builder(text_or_empty(glyph), text_or_empty(image), text_or_empty(vector_icon));
        button->setText(button->label);
        // A request for icon only is dropped when there is no icon, so the label is shown instead.
        button->icon_only = icon_only != 0 && !button->icon.empty();
        button->refresh_padding();
        // An accessible name is not overwritten while named is set on the handle.
        if (!static_cast<NativeHandle*>(handle)->named) button->setAccessibleName(button->label);
        // An icon-only button has no visible text, so its label becomes the tool tip; otherwise an
        // earlier tool tip is removed.
        button->setToolTip(button->icon_only ? button->label : QString());
    });
    return 0;
}

extern "C" void vyr_xaml_button_set_style(void* handle, uint32_t style, uint32_t background, uint32_t foreground) {
    entry_guard([&] {
        ButtonWidget* button = button_of(handle);
        if (button == nullptr) return;
        button->style = style;
        // Cleared first so that leaving the tinted style also drops its colours; the two colour
        // arguments count for that style only.
        button->custom.reset();
        if (style == VYR_BUTTON_TINTED)
            button->custom = std::pair{color_from_packed(background), color_from_packed(foreground)};
        button->refresh_padding();
    });
}

extern "C" void vyr_xaml_button_set_prominent(void* handle, int32_t prominent) {
    entry_guard([&] {
        ButtonWidget* button = button_of(handle);
        if (button == nullptr) return;
        button->prominent = prominent != 0;
        button->prominence_given = true;
        // Prominence changes colours but not the size, so a repaint is enough.
        button->update();
    });
}

// ---------------------------------------------------------------- check boxes and switches

extern "C" void* vyr_xaml_checkbox_new(int32_t checked, uint64_t token, VyrStateFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* box = new QCheckBox;
        // Set before the signal is connected, so the initial state is not reported as a change.
        box->setChecked(checked != 0);
        box->setMinimumWidth(0);
        if (callback != nullptr)
            QObject::connect(box, &QCheckBox::toggled, [token, callback](bool on) { callback(token, on ? 1 : 0); });
        return adopt(box);
    });
}

extern "C" void* vyr_xaml_toggle_new(int32_t on, uint64_t token, VyrStateFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* toggle = new ToggleSwitch;
        toggle->setChecked(on != 0);
        if (callback != nullptr)
            QObject::connect(toggle, &QAbstractButton::toggled,
                             [token, callback](bool now) { callback(token, now ? 1 : 0); });
        return adopt(toggle);
    });
}

extern "C" void vyr_xaml_toggle_set_on(void* handle, int32_t on) {
    entry_guard([&] {
        QWidget* widget = handle_widget(handle);
        // ToggleSwitch has no Q_OBJECT macro, which qobject_cast needs, hence dynamic_cast here
        // and qobject_cast for QCheckBox.
        auto* button = dynamic_cast<ToggleSwitch*>(widget);
        QAbstractButton* target =
            button != nullptr ? static_cast<QAbstractButton*>(button) : qobject_cast<QCheckBox*>(widget);
        // The control reports a real change as it does for the user.
        if (target != nullptr && target->isChecked() != (on != 0)) target->setChecked(on != 0);
    });
}

// ---------------------------------------------------------------- sliders

extern "C" void* vyr_xaml_slider_new(double value, double minimum, double maximum, double step, uint64_t token,
                                     VyrSliderFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* slider = new SliderWidget(minimum, maximum, step);
        // Before the connection, so the starting value is neither reported nor rounded to a step.
        slider->assign(value);
        if (callback != nullptr) {
            QObject::connect(slider, &QSlider::valueChanged, [slider, token, callback](int position) {
                // The handler must leave current alone too, because assign has just stored the
                // exact value there.
                if (slider_update_active) return;
                slider->current = slider->value_of_position(position);
                // The last argument is 0 while the value moves and 1 when the user lets go.
                callback(token, slider->current, 0);
            });
            slider->let_go = [slider, token, callback] { callback(token, slider->current, 1); };
        }
        return adopt(slider);
    });
}

extern "C" void vyr_xaml_slider_set_value(void* handle, double value) {
    entry_guard([&] {
        auto* slider = dynamic_cast<SliderWidget*>(handle_widget(handle));
        // Compared with the exact value and not the position, so setting the current value again
        // does nothing.
        if (slider == nullptr || slider->current == value) return;
        slider_update_active = true;
        // valueChanged is emitted inside assign, so the flag has to cover the whole call. It is
        // cleared on an exception as well; left set, it would silence every slider from then on.
        try {
            slider->assign(value);
        } catch (...) {
            slider_update_active = false;
            throw;
        }
        slider_update_active = false;
    });
}

// ---------------------------------------------------------------- progress

extern "C" void* vyr_xaml_progress_new(int32_t determinate, int32_t value) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        // Without a determinate value the piece is a ring that turns from the start, and value is
        // not used.
        if (determinate == 0) return adopt(make_progress_ring(RingSize::Progress, true));
        auto* bar = new QProgressBar;
        // Values are thousandths, so 250 is a quarter.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setValue(std::clamp(value, 0, 1000));
        bar->setMinimumSize(0, 0);
        return adopt(bar);
    });
}

extern "C" void vyr_xaml_progress_set_value(void* handle, int32_t value) {
    entry_guard([&] {
        // Null for a ring, which has no value to set.
        auto* bar = qobject_cast<QProgressBar*>(handle_widget(handle));
        if (bar != nullptr && bar->value() != value) bar->setValue(std::clamp(value, 0, 1000));
    });
}

extern "C" int32_t vyr_xaml_progress_kind(void* handle) {
    // Whatever is not a ring counts as a bar.
    return entry_guard(
        [&]() -> int32_t { return progress_is_ring(handle_widget(handle)) ? VYR_PROGRESS_RING : VYR_PROGRESS_BAR; });
}

extern "C" void* vyr_progress_ring_xaml_new(int32_t large, int32_t active) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        return adopt(make_progress_ring(large != 0 ? RingSize::Large : RingSize::Small, active != 0));
    });
}

extern "C" void vyr_progress_ring_xaml_set_active(void* ring, int32_t active) {
    // The result is dropped: for a widget that is no ring the call has no effect.
    entry_guard([&] { set_progress_ring_active(handle_widget(ring), active != 0); });
}

// ---------------------------------------------------------------- dividers

extern "C" void* vyr_xaml_divider_new(int32_t vertical) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        return adopt(new Divider(vertical != 0));
    });
}
