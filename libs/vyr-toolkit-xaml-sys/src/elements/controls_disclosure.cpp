// The disclosure: a header with a chevron that opens and closes the content
// below it. Its content is the one child the element tree gives it.

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "elements/controls.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr int kHeaderHeight = 48;
// Used on both sides of the title in header_size and to place the chevron in paintEvent, so a
// change moves text, chevron and measured width together.
constexpr int kHeaderPadding = 16;
// Width kept free for the chevron at the right. Its centre lies 22 pixels from the edge and it
// reaches 5 to each side, so it covers 17 to 27 and stays within 32.
constexpr int kChevronRoom = 32;

// Set while vyr_xaml_disclosure_expand assigns the state: that change is not reported.
bool disclosure_update_active = false;

class Disclosure : public QWidget, public Measurable {
public:
    Disclosure(const QString& title, bool expanded, uint64_t token, VyrStateFn callback)
        : title_(title), expanded_(expanded), token_(token), callback_(callback) {
        // Space and Return can only toggle the header if the widget can take focus.
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint on entering and leaving, which the underMouse test in paintEvent relies
        // on.
        setAttribute(Qt::WA_Hover);
    }
    bool expanded() const { return expanded_; }
    const QString& title() const { return title_; }
    void set_title(const QString& title) {
        title_ = title;
        // The natural width depends on the title, so the layout must ask again.
        updateGeometry();
        update();
    }
    void set_expanded(bool expanded) {
        // Setting the current state again neither lays out nor reports.
        if (expanded == expanded_) return;
        expanded_ = expanded;
        place_content();
        updateGeometry();
        update();
        // Reported last, when state and content are already in step, so a callback that reads the
        // disclosure sees the finished change.
        if (!disclosure_update_active && callback_ != nullptr) callback_(token_, expanded ? 1 : 0);
    }
    QWidget* content() const { return content_; }
    void set_content(QWidget* content) {
        if (content_ != nullptr && content_ != content) {
            content_->hide();
            // The old child is detached, not deleted. It is hidden first because a widget without
            // a parent counts as a window of its own.
            content_->setParent(nullptr);
        }
        content_ = content;
        // Qt leaves a widget hidden after giving it a new parent; place_content then decides
        // whether to show it.
        if (content_ != nullptr) content_->setParent(this);
        place_content();
    }
    QSizeF header_size(double width) const {
        const QFontMetricsF metrics(font());
        // A title 100 pixels wide gives 100 + 32 + 32 = 164. A finite width of 120 limits that to
        // 120, while an infinite one leaves 164. The height is 48 in both cases.
        const double natural = metrics.horizontalAdvance(title_) + 2 * kHeaderPadding + kChevronRoom;
        return QSizeF(std::isfinite(width) ? std::min(natural, width) : natural, kHeaderHeight);
    }
    // Measured by its header: the content is laid out by its owner.
    QSizeF desired_size(QSizeF available) const override { return header_size(available.width()); }
    QSize sizeHint() const override { return header_size(qInf()).toSize(); }

protected:
    void resizeEvent(QResizeEvent*) override { place_content(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The widget also spans the area below the header, so only releases in the top 48 pixels
        // toggle.
        if (event->button() == Qt::LeftButton && event->position().y() < kHeaderHeight) set_expanded(!expanded_);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            set_expanded(!expanded_);
        else QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF header(0.5, 0.5, width() - 1.0, kHeaderHeight - 1.0);
        QPainterPath shape;
        shape.addRoundedRect(header, 4, 4);
        painter.fillPath(
            shape, theme_color(this, underMouse() ? "ControlFillColorSecondaryBrush" : "ControlFillColorDefaultBrush"));
        painter.setPen(QPen(theme_color(this, "CardStrokeColorDefaultBrush"), 1));
        painter.drawPath(shape);
        painter.setPen(theme_color(this, "TextFillColorPrimaryBrush"));
        painter.drawText(header.adjusted(kHeaderPadding, 0, -kChevronRoom, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         title_);
        // The chevron points down when closed, up when open.
        const QPointF centre(width() - kHeaderPadding - 6, kHeaderHeight / 2.0);
        // y grows downwards. With 3 the middle point lies below the ends, so the tip points down;
        // with -3 all three points flip.
        const double d = expanded_ ? -3 : 3;
        QPainterPath chevron;
        chevron.moveTo(centre + QPointF(-5, -d));
        chevron.lineTo(centre + QPointF(0, d));
        chevron.lineTo(centre + QPointF(5, -d));
        painter.setPen(QPen(theme_color(this, "TextFillColorSecondaryBrush"), 1.5));
        painter.drawPath(chevron);
    }

private:
    void place_content() {
        if (content_ == nullptr) return;
        // The content gets everything under the header: a height of 148 leaves it 100. A widget
        // shorter than its header gives 0, not a negative height.
        content_->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
        // Opening the disclosure does not reveal content that is itself marked collapsed.
        content_->setVisible(expanded_ && !ElementState::of(content_).collapsed);
    }

    QString title_;
    bool expanded_;
    uint64_t token_;
    VyrStateFn callback_;
    // QPointer turns null when the child is destroyed elsewhere, so the null checks in
    // place_content and set_content also cover a deleted child.
    QPointer<QWidget> content_;
};

Disclosure* disclosure_of(void* handle) { return dynamic_cast<Disclosure*>(handle_widget(handle)); }

// True means the parent is a disclosure and the request was dealt with here, even when the child
// to remove was not its content. False means the parent is some other widget.
bool host_content(QWidget* parent, QWidget* child, bool add) {
    auto* disclosure = dynamic_cast<Disclosure*>(parent);
    if (disclosure == nullptr) return false;
    if (add) disclosure->set_content(child);
    else if (disclosure->content() == child) disclosure->set_content(nullptr);
    return true;
}

// The initialiser installs the hook during static initialisation; the comma expression only
// supplies a value for the constant.
const bool content_host_registered = (set_content_host_hook(&host_content), true);

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_disclosure_new(const char* title, int32_t expanded, uint64_t token, VyrStateFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* disclosure = new Disclosure(qtext(title), expanded != 0, token, callback);
        adopt_element(disclosure);
        return make_native_handle(disclosure);
    });
}

extern "C" void vyr_xaml_disclosure_expand(void* handle, int32_t expanded) {
    entry_guard([&] {
        Disclosure* disclosure = disclosure_of(handle);
        if (disclosure == nullptr) return;
        // The flag is shared by all disclosures, so it must be cleared on both ways out. Left set
        // by an exception, it would silence later toggles by the user.
        disclosure_update_active = true;
        try {
            disclosure->set_expanded(expanded != 0);
        } catch (...) {
            disclosure_update_active = false;
            throw;
        }
        disclosure_update_active = false;
    });
}

extern "C" void vyr_xaml_disclosure_set_title(void* handle, const char* title) {
    entry_guard([&] {
        if (Disclosure* disclosure = disclosure_of(handle)) disclosure->set_title(qtext(title));
    });
}

extern "C" void vyr_xaml_disclosure_measure(void* handle, double width, double* out_width, double* out_height) {
    // Cleared before anything else, so a handle that is not a disclosure yields 0 by 0. Either
    // pointer may be null.
    if (out_width != nullptr) *out_width = 0;
    if (out_height != nullptr) *out_height = 0;
    entry_guard([&] {
        Disclosure* disclosure = disclosure_of(handle);
        if (disclosure == nullptr) return;
        // A negative width means no limit and gives the natural width.
        const QSizeF size = disclosure->header_size(width < 0 ? qInf() : width);
        if (out_width != nullptr) *out_width = size.width();
        if (out_height != nullptr) *out_height = size.height();
    });
}
