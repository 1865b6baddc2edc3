// Navigation views: the side-pane variant (menu of sections, back button, pane
// toggle, header, pane modes) and the tabbed variant (a strip of document tabs
// with add, close and reorder); both host the pages in a content panel.

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

#include "elements/controls.hpp"
#include "elements/icons.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr int kOpenPaneLength = 240;
// The compact column is one corner button plus the pane's margin on both sides: 40 + 2 * 4 = 48.
// Changing the button side or the margin means changing this too, or the buttons no longer fit.
constexpr int kCompactPaneLength = 48;
constexpr int kTabStripHeight = 48;
// Follows the same sum as the compact column, 40 + 2 * 4, because the strip lays the corner and
// the items in one row inside the pane's margins.
constexpr int kTopStripHeight = 48;
constexpr int kPaneMargin = 4;
constexpr int kCornerButtonSide = 40;  // the back button and the pane toggle
constexpr int kItemHeight = 40;
constexpr int kItemPadding = 12;  // before the first and after the last part of an item
constexpr int kIconLabelGap = 12;
constexpr int kHeaderHeight = 32;
constexpr int kHeaderTextMargin = 4;             // what the style keeps before an item's text
constexpr int kHeaderRole = Qt::UserRole + 1;    // a section header item
constexpr int kOverflowRole = Qt::UserRole + 2;  // an item the top strip has no room for
// The item roles count up from Qt::UserRole and must stay distinct, since they all live on the
// same list items. NavList uses kHeaderRole as well.
constexpr int kTrailingIconRole = Qt::UserRole + 3;
constexpr int kLeadingTintRole = Qt::UserRole + 4;
constexpr int kTrailingTintRole = Qt::UserRole + 5;
constexpr int kLeadingIconSize = 16;
constexpr int kTrailingIconSize = 14;
constexpr int kTrailingIconGap = 8;
// Glyphs of the icon font.
constexpr uint16_t kMenuGlyph = 0xE700;
constexpr uint16_t kBackGlyph = 0xE72B;
constexpr uint16_t kMoreGlyph = 0xE712;

// The mode is what the owner asks for; Display is what is on screen.
// SidePaneView::compute_display() derives the second from the mode and from whether the pane is
// open.
enum PaneMode : int32_t {
    kLeft = VYR_NAV_PANE_LEFT,
    kLeftMinimal = VYR_NAV_PANE_LEFT_MINIMAL,
    kTop = VYR_NAV_PANE_TOP,
    kLeftCompact = VYR_NAV_PANE_LEFT_COMPACT
};

// What the pane shows: labelled items beside the pages, icons only in a narrow
// column, nothing (the pane is away), or a strip of items above the pages.
enum class Display { Expanded, Compact, Minimal, Top };

// Items without the role return an invalid QVariant, which reads as false, so ordinary items need
// no mark.
bool is_header(const QModelIndex& index) { return index.data(kHeaderRole).toBool(); }
bool is_header(const QListWidgetItem* item) { return item->data(kHeaderRole).toBool(); }

// Draws a menu item as the pane shows it: its leading icon, label and trailing
// icon in a row; in the compact pane its icons only, centred.
class NavItemDelegate final : public QStyledItemDelegate {
public:
    // Keeps a pointer to the view's display state rather than a copy, so one delegate serves all
    // pane modes and sees a change at the next layout or paint.
    NavItemDelegate(QObject* parent, const Display* display) : QStyledItemDelegate(parent), display_(display) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (is_header(index)) {
            QStyleOptionViewItem title(option);
            // The style adds 4 pixels before the text, so the rectangle moves by 12 - 4 = 8 and
            // the title starts at 12, in line with the items' parts. visualRect puts the shift on
            // the right-hand side in a right-to-left view.
            title.rect = QStyle::visualRect(option.direction, option.rect,
                                            option.rect.adjusted(kItemPadding - kHeaderTextMargin, 0, 0, 0));
            QStyledItemDelegate::paint(painter, title, index);
            return;
        }
        QStyleOptionViewItem panel(option);
        // Fills the option with the item's own text, icon and font. These are copied out before
        // the option is emptied below, because the same option is then handed to the style as a
        // bare panel.
        initStyleOption(&panel, index);
        const QIcon leading = panel.icon;
        const QString label = panel.text;
        const QIcon trailing = trailing_of(index);
        // The style draws the row's background, selection and focus; the parts are ours.
        panel.text.clear();
        panel.icon = QIcon();
        // Without these feature flags the style reserves no room for a text or an icon and draws
        // the row's panel alone.
        panel.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

        const bool enabled = option.state & QStyle::State_Enabled;
        const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        const QRect row = option.rect;
        // Laid out from the left, then mirrored where the view reads from the right.
        auto box = [&](int x, int side) {
            return QStyle::visualRect(option.direction, row,
                                      QRect(x, row.top() + (row.height() - side) / 2, side, side));
        };
        if (*display_ == Display::Compact) {
            // Centres the icons as one group. With both present the group is 16 + 8 + 14 = 38
            // wide, so in a row of 40 it starts 1 pixel in; a lone leading icon starts at 12.
            int x = row.left() + (row.width() - icons_width(leading, trailing)) / 2;
            if (!leading.isNull()) {
                leading.paint(painter, box(x, kLeadingIconSize), Qt::AlignCenter, mode);
                x += kLeadingIconSize + kTrailingIconGap;
            }
            if (!trailing.isNull()) trailing.paint(painter, box(x, kTrailingIconSize), Qt::AlignCenter, mode);
            return;
        }
        int left = row.left() + kItemPadding;
        // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge.
        // From here left and right close in on the space that remains for the label.
        int right = row.right() + 1 - kItemPadding;
        if (!leading.isNull()) {
            leading.paint(painter, box(left, kLeadingIconSize), Qt::AlignCenter, mode);
            left += kLeadingIconSize + kIconLabelGap;
        }
        if (!trailing.isNull()) {
            trailing.paint(painter, box(right - kTrailingIconSize, kTrailingIconSize), Qt::AlignCenter, mode);
            right -= kTrailingIconSize + kTrailingIconGap;
        }
        const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
        const bool selected = option.state & QStyle::State_Selected;
        // The font and pen are set on a painter shared with the view, so they are saved and
        // restored around the label to keep them from leaking into the next row.
        painter->save();
        painter->setFont(panel.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // In a narrow row the icons can leave less than nothing for the label; the width is held
        // at zero then, and the text is elided to fit whatever is left.
        const QRect text_box =
            QStyle::visualRect(option.direction, row, QRect(left, row.top(), std::max(0, right - left), row.height()));
        painter->drawText(text_box, QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter),
                          QFontMetrics(panel.font).elidedText(label, Qt::ElideRight, text_box.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A zero width leaves the horizontal extent to the column. Headers need no width of their
        // own for the top strip, as apply_items() hides them there.
        if (is_header(index)) return QSize(0, kHeaderHeight);
        // A column's items are as wide as the column; a row's as their parts.
        return QSize(*display_ == Display::Top ? row_width(option.font, index) : 0, kItemHeight);
    }

    // The width of an item in a row: its parts, their gaps and the padding.
    static int row_width(const QFont& font, const QModelIndex& index) {
        // The advance is fractional and is rounded up so that the label is not elided for want of
        // part of a pixel. A label of 50.2 with both icons takes 24 + 51 + 28 + 22 = 125. The sums
        // must match the steps in paint(), or items in the strip are cut off or leave gaps.
        const double label = QFontMetricsF(font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        int width = 2 * kItemPadding + static_cast<int>(std::ceil(label));
        if (!index.data(Qt::DecorationRole).value<QIcon>().isNull()) width += kLeadingIconSize + kIconLabelGap;
        if (!trailing_of(index).isNull()) width += kTrailingIconGap + kTrailingIconSize;
        return width;
    }

private:
    static QIcon trailing_of(const QModelIndex& index) { return index.data(kTrailingIconRole).value<QIcon>(); }
    static int icons_width(const QIcon& leading, const QIcon& trailing) {
        // The gap counts when both icons are there; a single icon must be centred without it.
        const int both = !leading.isNull() && !trailing.isNull() ? kTrailingIconGap : 0;
        return (leading.isNull() ? 0 : kLeadingIconSize) + both + (trailing.isNull() ? 0 : kTrailingIconSize);
    }

    const Display* display_;
};

// A tool button showing a glyph of the icon font, or the text where the font lacks it.
QToolButton* corner_button(uint16_t glyph, const QString& fallback, const QString& name) {
    // Made without a parent; the layout it is added to gives it one. The name goes to both the
    // accessible name and the tooltip, since the button shows no label.
    auto* button = new QToolButton;
    const ItemIcon icon = ItemIcon::glyph(glyph, kLeadingIconSize);
    if (icon.empty()) button->setText(fallback);
    else button->setIcon(icon.qicon());
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setFixedSize(kCornerButtonSide, kCornerButtonSide);
    return button;
}

// One counter for all views in the process. While it is above zero,
// SidePaneView::report_selection() and the tab bar's change handler stay silent, so a selection
// set by the owner is not reported back as the user's choice.
int selection_update_depth = 0;

// Raises the depth for a scope. Being a counter and not a flag, it survives nesting, and the
// destructor lowers it on early returns and exceptions too; a depth left raised would mute the
// selection reports for good.
struct DepthRaise {
    DepthRaise() { ++selection_update_depth; }
    ~DepthRaise() { --selection_update_depth; }
    DepthRaise(const DepthRaise&) = delete;
    DepthRaise& operator=(const DepthRaise&) = delete;
};

// The side-pane views that toggle_first_navigation_pane() may act on, in order of creation.
// QPointer turns null when its widget is destroyed, so a stale entry can be recognised and swept
// out. The local static is built on first use, whatever the order of static initialisation.
std::vector<QPointer<QWidget>>& toggle_views() {
    static std::vector<QPointer<QWidget>> views;
    return views;
}

// The pages' panel: reports its size to the view's owner.
ContainerWidget* make_content_panel(uint64_t token, VyrPartSizeFn size) {
    auto* panel = new ContainerWidget;
    // A widget takes its parent's layout direction unless it sets its own. Setting it here keeps
    // the pages left to right even when the view around them is mirrored.
    panel->setLayoutDirection(Qt::LeftToRight);
    if (size != nullptr) {
        // Watches from outside the panel, so ContainerWidget needs no knowledge of the callback.
        // The filter is a child of the panel and is deleted with it.
        struct SizeFilter : QObject {
            SizeFilter(QObject* parent, uint64_t token, VyrPartSizeFn size)
                : QObject(parent), token_(token), size_(size) {}
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Resize) {
                    auto* widget = static_cast<QWidget*>(watched);
                    // An exception must not travel through Qt's event dispatch, so whatever the
                    // callback throws ends here.
                    try {
                        size_(token_, VYR_NAV_ALL_PAGES, widget->width(), widget->height());
                    } catch (...) {}
                }
                // The event is observed and not consumed: returning true would keep the panel from
                // handling its own resize.
                return false;
            }
            uint64_t token_;
            VyrPartSizeFn size_;
        };
        panel->installEventFilter(new SizeFilter(panel, token, size));
    }
    return panel;
}

// Reads a packed colour written in decimal; 0 stands for no tint. A value passes if it fits 32
// bits and its top byte is not zero: 4278190080 (0xFF000000) is kept, while 16777215 (0xFFFFFF),
// an empty entry and text that is not a number give 0.
uint32_t tint_of(const QString& entry) {
    bool ok = false;
    const qulonglong value = entry.toULongLong(&ok);
    return ok && value > 0xFFFFFFu && value <= 0xFFFFFFFFu ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

// ---------------------------------------------------------------- side pane

// The pane holds, in order: the corner (back button and pane toggle), the pane
// header slot, the menu, the overflow button of the top strip and the pane
// content slot. Where the pane goes away (the minimal modes) the corner moves
// into the header row above the pages.
class SidePaneView : public QWidget {
public:
    // Builds all the parts first and calls set_mode() last, because apply() touches the pane,
    // corner, menu, overflow button, header row and content layout and would meet unset pointers
    // if run earlier.
    SidePaneView(uint64_t token, VyrIndexFn selection, VyrPartSizeFn size, VyrTokenFn back, bool rtl)
        : token_(token), selection_(selection), back_callback_(back) {
        setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        pane = new QWidget;
        pane_layout = new QBoxLayout(QBoxLayout::TopToBottom, pane);
        pane_layout->setContentsMargins(kPaneMargin, kPaneMargin, kPaneMargin, kPaneMargin);
        pane_layout->setSpacing(kPaneMargin);

        corner = new QWidget;
        // A fixed size policy keeps the corner as big as its visible buttons, so that the strip or
        // the header row gives the spare width to the menu or the title.
        corner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        corner_layout = new QBoxLayout(QBoxLayout::TopToBottom, corner);
        corner_layout->setContentsMargins(0, 0, 0, 0);
        corner_layout->setSpacing(kPaneMargin);
        back_button = corner_button(kBackGlyph, QStringLiteral("\u2190"), QStringLiteral("Back"));
        // Starts hidden and disabled; vyr_xaml_nav_set_back_visible() changes both together.
        back_button->hide();
        back_button->setEnabled(false);
        QObject::connect(back_button, &QToolButton::clicked, [this] {
            if (back_callback_ != nullptr) back_callback_(token_);
        });
        pane_toggle = corner_button(kMenuGlyph, QStringLiteral("\u2630"), QStringLiteral("Navigation"));
        // Flips the openness and leaves the mode alone. In kLeft that switches between labels and
        // the icon column; in kLeftMinimal it brings the pane in or takes it away.
        QObject::connect(pane_toggle, &QToolButton::clicked, [this] {
            pane_open = !pane_open;
            apply();
        });
        corner_layout->addWidget(back_button);
        corner_layout->addWidget(pane_toggle);

        pane_header = new QVBoxLayout;
        menu = new QListWidget;
        menu->setFrameShape(QFrame::NoFrame);
        menu->setSelectionMode(QAbstractItemView::SingleSelection);
        menu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        menu->setItemDelegate(new NavItemDelegate(menu, &display_));
        // In the top strip the number of items that fit depends on the menu's width, so the
        // overflow is worked out again after each resize.
        menu->installEventFilter(new ResizeWatch(menu, [this] { update_overflow(); }));
        QObject::connect(menu, &QListWidget::itemSelectionChanged, [this] { report_selection(); });
        more_button = corner_button(kMoreGlyph, QStringLiteral("\u2026"), QStringLiteral("More"));
        more_button->setPopupMode(QToolButton::InstantPopup);
        more_button->setMenu(new QMenu(more_button));
        // The list is filled when the popup is about to open, so changes to the items or the
        // selection need not be carried over to it.
        QObject::connect(more_button->menu(), &QMenu::aboutToShow, [this] { fill_overflow_menu(); });
        more_button->hide();
        pane_content = new QVBoxLayout;
        pane_layout->addWidget(corner);
        pane_layout->addLayout(pane_header);
        // The stretch of 1 gives the menu the room the other parts leave. place_overflow() counts
        // on this: the width the overflow button takes is width the menu loses.
        pane_layout->addWidget(menu, 1);
        pane_layout->addWidget(more_button);
        pane_layout->addLayout(pane_content);

        auto* main = new QVBoxLayout;
        main->setContentsMargins(0, 0, 0, 0);
        main->setSpacing(0);
        // A widget, not a bare layout: hidden while it holds nothing shown.
        header_bar = new QWidget;
        header_row = new QHBoxLayout(header_bar);
        header_row->setContentsMargins(0, 0, 0, 0);
        header = new QLabel;
        // Hidden until a title is set. apply_corner() uses this state to decide whether the row
        // above the pages is needed.
        header->setVisible(false);
        header_row->addWidget(header, 1);
        content = make_content_panel(token, size);
        main->addWidget(header_bar);
        main->addWidget(content, 1);
        outer->addWidget(pane);
        outer->addLayout(main, 1);
        set_mode(kLeft);
    }

    QWidget* corner;
    QBoxLayout* corner_layout;
    QToolButton* back_button;
    QToolButton* pane_toggle;
    QVBoxLayout* pane_header;
    QListWidget* menu;
    QToolButton* more_button;
    QVBoxLayout* pane_content;
    QWidget* header_bar;
    QHBoxLayout* header_row;
    QLabel* header;
    ContainerWidget* content;
    QWidget* pane;
    QBoxLayout* pane_layout;
    // The requested mode, always one of the PaneMode values, as set_mode() replaces any other
    // number by kLeft.
    int mode = kLeft;
    bool toggle_hidden = false;
    // Matters in kLeft and kLeftMinimal; compute_display() answers for the strip and the compact
    // mode before looking at it.
    bool pane_open = true;

    void set_mode(int m) {
        // The range check relies on the modes from kLeftMinimal to kLeftCompact being consecutive
        // numbers. Whatever lies outside becomes kLeft.
        mode = m >= kLeftMinimal && m <= kLeftCompact ? m : kLeft;
        toggle_hidden = mode != kLeft;
        // The strip and the compact mode leave the openness as it was; the two left modes each
        // start from their own state, closed for the minimal one and open for the other.
        if (mode == kLeftMinimal) pane_open = false;
        if (mode == kLeft) pane_open = true;
        apply();
    }
    // Left <-> LeftMinimal, as the sidebar toggle does.
    void toggle() {
        // Any mode other than kLeft returns to kLeft. toggle_hidden is left as set_mode() put it,
        // so a view that was in kLeft keeps its toggle button when the pane goes, now in the row
        // above the pages, and the user can bring the pane back with it.
        if (mode == kLeft) {
            mode = kLeftMinimal;
            pane_open = false;
        } else {
            mode = kLeft;
            pane_open = true;
        }
        apply();
    }
    Display display() const { return display_; }

    // In the minimal pane without its toggle the header keeps clear of the back
    // button's place while that is hidden.
    void apply_header_margin() {
        const bool minimal = mode == kLeftMinimal && toggle_hidden;
        header->setContentsMargins(minimal && back_button->isHidden() ? 40 : 0, 0, 0, 0);
    }
    void apply_corner() {
        // isHidden() reads the widget's own hide flag. isVisible() would be false for everything
        // until the window is on screen, and the view is arranged before that. The corner is
        // settled first because the next line asks whether it is hidden.
        corner->setVisible(!back_button->isHidden() || !pane_toggle->isHidden());
        header_bar->setVisible(!header->isHidden() || (corner->parentWidget() == header_bar && !corner->isHidden()));
        apply_header_margin();
    }

    // Section headers show only beside labelled items; icons carry their labels
    // as tooltips; items the top strip has no room for wait behind its overflow button.
    void apply_items() {
        // The top strip has no place for section titles and the icon column no width for them. In
        // the minimal display the pane itself is hidden, so they can stay as they are for the next
        // opening.
        const bool headers_shown = display_ == Display::Expanded || display_ == Display::Minimal;
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (is_header(item)) {
                item->setHidden(!headers_shown);
                continue;
            }
            // Reads the role that place_overflow() writes, so it has to run after it. Hidden items
            // stay in the menu and keep their index and selection.
            item->setHidden(display_ == Display::Top && item->data(kOverflowRole).toBool());
            item->setData(Qt::ToolTipRole, display_ == Display::Compact ? QVariant(item->text()) : QVariant());
        }
    }
    // Showing or hiding the overflow button resizes the menu at once, which asks
    // again: the question is answered again until the answer holds.
    void update_overflow() {
        // A call made from inside the loop below, through the menu's resize, must not start a
        // second pass over half-marked items; it leaves a note and the outer call repeats the
        // work.
        if (overflow_busy_) {
            overflow_again_ = true;
            return;
        }
        struct Busy {
            bool& flag;
            explicit Busy(bool& f) : flag(f) { flag = true; }
            ~Busy() { flag = false; }
        } busy(overflow_busy_);
        // Usually the second pass confirms the first. The limit of three ends the loop even if the
        // layout keeps answering each change with another resize.
        for (int pass = 0; pass < 3; ++pass) {
            overflow_again_ = false;
            place_overflow();
            if (!overflow_again_) break;
        }
    }
    void place_overflow() {
        bool overflows = false;
        if (display_ == Display::Top) {
            // The room of the menu and the overflow button together, so the answer
            // does not depend on whether the button shows now.
            const int button = kCornerButtonSide + pane_layout->spacing();
            const int room = menu->contentsRect().width() + (more_button->isHidden() ? 0 : button);
            int total = 0;
            for (int i = 0; i < menu->count(); ++i)
                if (!is_header(menu->item(i))) total += item_width(i);
            overflows = total > room;
            int used = 0;
            for (int i = 0; i < menu->count(); ++i) {
                QListWidgetItem* item = menu->item(i);
                if (is_header(item)) continue;
                used += item_width(i);
                // With a room of 250 the items must end within 250 - 44 = 206: of three items of
                // 100 the first two stay and the third, at 300, goes. The sum also grows for items
                // that do not fit, so after the first miss all later ones follow it and the strip
                // keeps the menu's order.
                item->setData(kOverflowRole, overflows && used > room - button);
            }
        } else {
            // Marks left from the strip are cleared, so that no item carries one outside it.
            for (int i = 0; i < menu->count(); ++i) menu->item(i)->setData(kOverflowRole, false);
        }
        // Changing the button's visibility can resize the menu and re-enter update_overflow(),
        // which then asks for another pass.
        more_button->setVisible(overflows);
        apply_items();
    }

    // Menu items only: section headers do not count.
    int item_index(QListWidgetItem* wanted) const {
        // Turns a row into the number the owner uses. With the rows Header, A, B, Header, C, item
        // C in row 4 has index 2. An item that is not in the menu, or is a header, gives -1.
        int index = 0;
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (is_header(item)) continue;
            if (item == wanted) return index;
            ++index;
        }
        return -1;
    }
    QListWidgetItem* item_at(int index) const {
        // The inverse of item_index(): index 2 in the rows Header, A, B, Header, C finds C. An
        // index past the last item gives null.
        int n = 0;
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (is_header(item)) continue;
            if (n++ == index) return item;
        }
        return nullptr;
    }

private:
    // Calls back after each resize of the watched widget.
    struct ResizeWatch : QObject {
        ResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // The filter runs before the menu handles the event, but the widget already has its
            // new geometry, so the callback can measure it.
            if (event->type() == QEvent::Resize) resized_();
            return false;
        }
        std::function<void()> resized_;
    };

    // Where the pane goes away, the corner waits above the pages.
    bool pane_goes_away() const { return mode == kLeftMinimal; }
    // A closed pane means two things: in kLeft it shrinks to the icon column, in kLeftMinimal it
    // disappears.
    Display compute_display() const {
        if (mode == kTop) return Display::Top;
        if (mode == kLeftCompact) return Display::Compact;
        if (pane_open) return Display::Expanded;
        return pane_goes_away() ? Display::Minimal : Display::Compact;
    }
    // Measured with the menu's font, while sizeHint() uses the font of the item's option. The two
    // agree as long as menu items get no font of their own.
    int item_width(int row) const { return NavItemDelegate::row_width(menu->font(), menu->model()->index(row, 0)); }

    // Mode changes, toggle() and the pane button all end here, and the whole arrangement is
    // rebuilt from mode, openness and toggle_hidden. display_ comes first, as the steps below, the
    // delegate and the overflow all read it.
    void apply() {
        display_ = compute_display();
        const bool top = display_ == Display::Top;
        static_cast<QBoxLayout*>(layout())->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        pane_layout->setDirection(top ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        pane->setVisible(display_ != Display::Minimal);
        // Fixing a size sets both its minimum and its maximum. A pane that was a column of 240
        // would keep that width as a strip, and a strip its height of 48 as a column, so the other
        // axis is released before this one is fixed.
        if (top) {
            pane->setMinimumWidth(0);
            pane->setMaximumWidth(QWIDGETSIZE_MAX);
            pane->setFixedHeight(kTopStripHeight);
        } else {
            pane->setMinimumHeight(0);
            pane->setMaximumHeight(QWIDGETSIZE_MAX);
            pane->setFixedWidth(display_ == Display::Compact ? kCompactPaneLength : kOpenPaneLength);
        }
        menu->setFlow(top ? QListView::LeftToRight : QListView::TopToBottom);
        menu->setVerticalScrollBarPolicy(top ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);

        // The corner: atop the pane, at the start of the strip, or above the pages.
        pane_layout->removeWidget(corner);
        // The corner may be in either layout at this point; removing it from the one that does not
        // hold it does nothing. Inserting it below also gives it the new parent, which
        // apply_corner() compares with header_bar, so that call must follow.
        header_row->removeWidget(corner);
        const bool above_pages = pane_goes_away() && !top;
        if (above_pages) header_row->insertWidget(0, corner, 0, Qt::AlignLeft);
        else pane_layout->insertWidget(0, corner, 0, top ? Qt::Alignment() : Qt::AlignLeft);
        corner_layout->setDirection(above_pages || top ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The header row has no margins of its own, so the corner brings the 4 pixels itself
        // there; inside the pane the layout supplies them, and adding them again would make the
        // column too narrow for the buttons.
        const int inset = above_pages ? kPaneMargin : 0;  // the pane's own margins elsewhere
        corner_layout->setContentsMargins(inset, inset, inset, inset);
        pane_toggle->setVisible(!toggle_hidden);
        apply_corner();

        // The strip's room is known once the layout has placed the menu.
        layout()->activate();
        // Without both activations, outer layout first and pane second, the menu would still have
        // its old width and the overflow would be worked out for the previous mode.
        pane_layout->activate();
        update_overflow();
        // The size hints depend on display_, and the view does not notice that it changed, so the
        // items are laid out and painted again explicitly.
        menu->doItemsLayout();
        menu->viewport()->update();
    }

    void fill_overflow_menu() {
        QMenu* list = more_button->menu();
        // Deletes the actions of the last opening together with their connections, which hold
        // pointers to menu items.
        list->clear();
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (is_header(item) || !item->data(kOverflowRole).toBool()) continue;
            QAction* action = list->addAction(item->icon(), item->text());
            action->setCheckable(true);
            action->setChecked(item->isSelected());
            // Goes through the menu's own selection, so the choice reaches the owner by
            // report_selection() just like a click on a visible item. Choosing the item that is
            // already selected changes nothing and reports nothing.
            QObject::connect(action, &QAction::triggered, menu, [this, item] { menu->setCurrentItem(item); });
        }
    }

    void report_selection() {
        // Silent while the owner itself changes the items or the selection. A selection that
        // became empty is not reported either; the callback gets indexes of 0 and above.
        if (selection_update_depth > 0 || selection_ == nullptr) return;
        const QList<QListWidgetItem*> selected = menu->selectedItems();
        if (selected.isEmpty()) return;
        const int index = item_index(selected.front());
        if (index >= 0) selection_(token_, index);
    }

    uint64_t token_;
    VyrIndexFn selection_;
    VyrTokenFn back_callback_;
    // Written by apply() alone. The delegate holds its address, so it has to stay a member of the
    // view and not become a computed value.
    Display display_ = Display::Expanded;
    bool overflow_busy_ = false, overflow_again_ = false;
};

// ---------------------------------------------------------------- tabbed

class DocTabBar : public QTabBar {
public:
    // A strip of tabs that carry a string key as their data. The owner's list decides which tabs
    // exist: close and add requests are sent out as commands, and the strip changes when
    // vyr_xaml_doc_tab_set_items() brings a new list.
    DocTabBar(uint64_t token, VyrIndexFn selection, VyrTabCommandFn command)
        : token_(token), selection_(selection), command_(command) {
        setMovable(true);
        setTabsClosable(true);
        setExpanding(false);
        setFixedHeight(kTabStripHeight);
        QObject::connect(this, &QTabBar::currentChanged, [this](int index) {
            // Four cases are not the user's choice of a tab: an update by the owner, reordering
            // during a drag (the release sends that as a move), the index -1 of an emptied bar,
            // and a bar with no callback.
            if (selection_update_depth > 0 || dragging_ || index < 0 || selection_ == nullptr) return;
            selection_(token_, index);
        });
        // QTabBar only emits the request and keeps the tab. A tab without a string key cannot be
        // named to the owner, so nothing is sent for it.
        QObject::connect(this, &QTabBar::tabCloseRequested, [this](int index) {
            const QVariant key = tabData(index);
            if (key.typeId() == QMetaType::QString) send(VYR_TAB_CLOSE, 0, key.toString());
        });
    }
    void send(int32_t kind, int32_t value, const QString& text) {
        if (command_ == nullptr) return;
        // The UTF-8 buffer lives until this call returns, so the receiver has to copy the text if
        // it needs it later.
        const QByteArray bytes = text.toUtf8();
        command_(token_, kind, value, bytes.constData());
    }
    QString key_at(int index) const {
        // A tab has no data between insertTab() and setTabData(), and other data types count as no
        // key as well; both give an empty string.
        const QVariant key = tabData(index);
        return key.typeId() == QMetaType::QString ? key.toString() : QString();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        pressed_at_ = event->position().toPoint();
        // Reset on each press, so a press beside the tabs or with another button cannot turn into
        // a drag with the tab of an earlier press.
        start_index_ = -1;
        if (event->button() == Qt::LeftButton && index >= 0) {
            // The key is remembered because the index changes as the tab is dragged past others.
            dragged_key_ = key_at(index);
            start_index_ = index;
        }
        QTabBar::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A press becomes a drag once the pointer travelled far enough.
        if (start_index_ >= 0 && (event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - pressed_at_).manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        // Called after the flag is set, so that changes of the current tab made by this very
        // movement are already muted.
        QTabBar::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The bar ends its own drag first; the search below then reads the order the user left
        // behind.
        QTabBar::mouseReleaseEvent(event);
        if (!dragging_) return;
        // Cleared before the command goes out, since the owner may answer it at once with a new
        // tab list or selection.
        dragging_ = false;
        for (int i = 0; i < count(); ++i) {
            // The tab's new index is found by its key. Nothing is sent for an empty key, and where
            // a key occurs twice the first tab with it is reported. A drag that ends where it
            // began still sends its index.
            if (key_at(i) != dragged_key_ || dragged_key_.isEmpty()) continue;
            send(VYR_TAB_MOVE, i, dragged_key_);
            break;
        }
    }

private:
    uint64_t token_;
    VyrIndexFn selection_;
    VyrTabCommandFn command_;
    bool dragging_ = false;
    QPoint pressed_at_;
    QString dragged_key_;
    int start_index_ = -1;
};

// The strip and the add button share one row widget, so vyr_xaml_doc_tab_bar_show() hides both at
// once and the pages take over the height.
class TabbedView : public QWidget {
public:
    TabbedView(uint64_t token, VyrIndexFn selection, VyrPartSizeFn size, bool rtl, bool show_add,
               const QString& add_label, VyrTabCommandFn command) {
        setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        strip_row = new QWidget;
        auto* row = new QHBoxLayout(strip_row);
        row->setContentsMargins(0, 0, 0, 0);
        strip = new DocTabBar(token, selection, command);
        row->addWidget(strip, 1);
        add_button = new QToolButton;
        add_button->setText(QStringLiteral("+"));
        add_button->setAccessibleName(add_label);
        add_button->setToolTip(add_label);
        add_button->setVisible(show_add);
        // A new tab has no key yet, so the command carries an empty text. No tab is added here; it
        // appears with the owner's next list.
        QObject::connect(add_button, &QToolButton::clicked, [this] { strip->send(VYR_TAB_NEW, 0, QString()); });
        row->addWidget(add_button);
        content = make_content_panel(token, size);
        column->addWidget(strip_row);
        column->addWidget(content, 1);
    }
    QWidget* strip_row;
    DocTabBar* strip;
    QToolButton* add_button;
    ContainerWidget* content;
};

namespace {

// The cast gives null for a tabbed view or any other widget, and the entry points then do nothing.
// A call meant for one variant is therefore harmless on the other.
SidePaneView* side_of(void* handle) { return dynamic_cast<SidePaneView*>(handle_widget(handle)); }
TabbedView* tabbed_of(void* handle) { return dynamic_cast<TabbedView*>(handle_widget(handle)); }

void forget_navigation(void* handle) {
    QWidget* widget = handle_widget(handle);
    // Removes the view being forgotten and, in the same pass, entries whose widget is already
    // gone.
    std::erase_if(toggle_views(), [&](const QPointer<QWidget>& view) { return view.isNull() || view == widget; });
}
// A namespace-scope constant, so the hook is added during static initialisation. The comma
// expression drops the call's result and supplies the value.
const bool navigation_hook_registered = (add_forget_hook(&forget_navigation), true);

// Replaces what a slot layout holds by the element (none for null).
void place_in(QBoxLayout* slot, void* element) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        // The old element is taken out and not destroyed. It is hidden before it loses its parent,
        // because a widget without a parent is a window of its own. The layout item is a separate
        // object that takeAt() hands over, so it is deleted here.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
        }
        delete item;
    }
    if (QWidget* widget = handle_widget(element)) {
        slot->addWidget(widget);
        // The element may have been hidden when it was taken out of a slot earlier, so it is shown
        // explicitly.
        widget->show();
    }
}

}  // namespace

std::vector<QPointer<QWidget>>& nav_toggle_views() { return toggle_views(); }

int toggle_first_navigation_pane() {
    // A view that is its own window has not been placed inside one, so there is nothing on screen
    // to toggle; it leaves the list along with the destroyed ones. The oldest remaining view is
    // toggled, and 1 or 0 tells whether one was.
    std::erase_if(toggle_views(),
                  [](const QPointer<QWidget>& view) { return view.isNull() || view->window() == view; });
    if (toggle_views().empty()) return 0;
    auto* view = dynamic_cast<SidePaneView*>(toggle_views().front().data());
    if (view == nullptr) return 0;
    view->toggle();
    return 1;
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_nav_new(uint64_t token, VyrIndexFn selection, VyrPartSizeFn content_size, VyrTokenFn back,
                                  void** content, int32_t minimal, int32_t right_to_left, int32_t tabbed,
                                  int32_t show_add_button, const char* add_button_label, VyrTabCommandFn tab_command) {
    return entry_guard([&]() -> void* {
        // Qt widgets cannot be created without an application object, so this check comes before
        // any constructor.
        if (ensure_application() == nullptr) return nullptr;
        QWidget* root = nullptr;
        ContainerWidget* panel = nullptr;
        // The two variants use different arguments: the tabbed one ignores the back callback, the
        // side pane the add button and the tab command.
        if (tabbed != 0) {
            auto* view = new TabbedView(token, selection, content_size, right_to_left != 0, show_add_button != 0,
                                        qtext(add_button_label), tab_command);
            panel = view->content;
            root = view;
        } else {
            auto* view = new SidePaneView(token, selection, content_size, back, right_to_left != 0);
            // A view made minimal starts closed and without its toggle button, and is left out of
            // the list of views that toggle_first_navigation_pane() serves.
            if (minimal != 0) view->set_mode(kLeftMinimal);
            else toggle_views().emplace_back(view);
            panel = view->content;
            root = view;
        }
        adopt_element(root);
        if (content != nullptr) *content = make_native_handle(panel);
        return make_native_handle(root);
    });
}

extern "C" void vyr_xaml_nav_set_pane_content(void* navigation, void* element) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        place_in(view->pane_content, element);
        // The element becomes the pane's content and a pane header set earlier is taken out. A
        // pane header set after this call stays beside the content.
        place_in(view->pane_header, nullptr);
    });
}

extern "C" void vyr_xaml_nav_set_back_visible(void* navigation, int32_t shown) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        view->back_button->setVisible(shown != 0);
        view->back_button->setEnabled(shown != 0);
        // Comes after the change, as it reads the button's hidden state to show or hide the corner
        // and the header row and to set the title's margin.
        view->apply_corner();
    });
}

extern "C" void vyr_xaml_nav_set_header(void* navigation, const char* title) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        view->header->setText(qtext(title));
        // An empty title hides the label, and apply_corner() then hides the whole row if the
        // corner is not in it either, which gives its height to the pages.
        view->header->setVisible(!qtext(title).isEmpty());
        view->apply_corner();
    });
}

extern "C" void vyr_xaml_nav_set_items(void* navigation, const char* labels, const char* leading_images,
                                       const char* leading_vectors, const char* leading_tints,
                                       const char* trailing_images, const char* trailing_vectors,
                                       const char* trailing_tints, const char* sections) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        // Clearing the menu drops its selection, which must not be reported as something the user
        // did.
        DepthRaise raise;
        // Entry i of every list belongs to item i: empty entries count here.
        auto split = [](const char* text) { return qtext(text).split(QChar('\n')); };
        // Splitting an empty string gives one empty entry, which would show as a blank item, so
        // empty labels are tested first. The other lists need no test, because entry() returns an
        // empty string for them in any case.
        const QStringList names = labels != nullptr && *labels != '\0' ? split(labels) : QStringList();
        const QStringList lead_images = split(leading_images), lead_vectors = split(leading_vectors),
                          lead_tints = split(leading_tints), trail_images = split(trailing_images),
                          trail_vectors = split(trailing_vectors), trail_tints = split(trailing_tints),
                          headers = split(sections);
        // A list may be shorter than the labels; the items beyond its end have no icon, tint or
        // section.
        auto entry = [](const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); };
        view->menu->clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A section title goes in as a row of its own before item i. Labels A, B, C with the
            // sections "", "More", "" give the rows A, More, B, C, while the indexes reported stay
            // 0, 1 and 2.
            if (const QString header = entry(headers, i); !header.isEmpty()) {
                auto* item = new QListWidgetItem(header, view->menu);
                item->setData(kHeaderRole, true);
                // Enabled but not selectable: the title is drawn in the normal colours, and a
                // click or a key cannot choose it.
                item->setFlags(Qt::ItemIsEnabled);
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            auto* item = new QListWidgetItem(names[i], view->menu);
            // A vector icon comes first; one that does not parse falls back to the image.
            auto icon_of = [&](const QStringList& vectors, const QStringList& images, double size) {
                // The views passed on point into these two arrays, which live until the builder
                // has returned.
                const QByteArray vector = entry(vectors, i).toUtf8(), image = entry(images, i).toUtf8();
                return icon_builder({}, std::string_view(image.constData(), static_cast<std::size_t>(image.size())),
                                    std::string_view(vector.constData(), static_cast<std::size_t>(vector.size())),
                                    size);
            };
            auto tint = [&](const QStringList& tints) -> std::optional<QColor> {
                const uint32_t packed = tint_of(entry(tints, i));
                return packed != 0 ? std::optional(color_from_packed(packed)) : std::nullopt;
            };
            item->setData(kLeadingTintRole, tint_of(entry(lead_tints, i)));
            item->setData(kTrailingTintRole, tint_of(entry(trail_tints, i)));
            item->setIcon(icon_of(lead_vectors, lead_images, kLeadingIconSize).qicon(tint(lead_tints), QPalette::Text));
            const ItemIcon trailing = icon_of(trail_vectors, trail_images, kTrailingIconSize);
            // Without the role trailing_of() yields a null icon, and neither row_width() nor
            // paint() reserves space for one.
            if (!trailing.empty())
                item->setData(kTrailingIconRole,
                              QVariant::fromValue(trailing.qicon(tint(trail_tints), QPalette::Text)));
        }
        // Does more than the overflow: it ends in apply_items(), which hides the new section
        // titles and sets the tooltips to suit the current display.
        view->update_overflow();
    });
}

extern "C" void vyr_xaml_nav_set_pane(void* navigation, void* element) {
    entry_guard([&] {
        if (SidePaneView* view = side_of(navigation)) place_in(view->pane_header, element);
    });
}

extern "C" void vyr_xaml_nav_set_pane_mode(void* navigation, int32_t mode) {
    entry_guard([&] {
        if (SidePaneView* view = side_of(navigation)) view->set_mode(mode);
    });
}

extern "C" void vyr_xaml_nav_set_tab(void* navigation, int32_t index) {
    entry_guard([&] {
        DepthRaise raise;
        if (TabbedView* tabbed = tabbed_of(navigation)) {
            tabbed->strip->setCurrentIndex(index);
            return;
        }
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        // A negative index or one past the last item clears the selection. An item already
        // selected is left alone.
        QListWidgetItem* item = index >= 0 ? view->item_at(index) : nullptr;
        if (item == nullptr) view->menu->clearSelection();
        else if (!item->isSelected()) view->menu->setCurrentItem(item);
    });
}

// ---------------------------------------------------------------- document tabs

extern "C" void vyr_xaml_doc_tab_bar_show(void* navigation, int32_t show) {
    entry_guard([&] {
        if (TabbedView* view = tabbed_of(navigation)) view->strip_row->setVisible(show != 0);
    });
}

extern "C" void vyr_xaml_doc_tab_set_items(void* navigation, const char* titles, const char* keys) {
    entry_guard([&] {
        TabbedView* view = tabbed_of(navigation);
        if (view == nullptr) return;
        DepthRaise raise;
        // Entries are separated by the character 0x1F and not by a line break as in the menu. Null
        // or empty text is an empty list, which removes all tabs.
        auto split = [](const char* text) {
            return text != nullptr && *text != '\0' ? qtext(text).split(QChar(0x1F)) : QStringList();
        };
        const QStringList title_list = split(titles), key_list = split(keys);
        // Titles and keys belong together by position; entries beyond the shorter list have no
        // partner and are ignored.
        const qsizetype n = std::min(title_list.size(), key_list.size());
        std::map<QString, int> wanted;
        // Counts how often each key is wanted, since the same key may be listed more than once.
        for (qsizetype i = 0; i < n; ++i) ++wanted[key_list[i]];
        DocTabBar* strip = view->strip;
        // Removal: a tab whose key is not wanted goes, and so does every tab beyond
        // the number of times its key is wanted (a duplicate left from before).
        std::map<QString, int> kept;
        for (int i = 0; i < strip->count(); ++i) ++kept[strip->key_at(i)];
        // Runs from the end so that a removal does not shift the tabs still to be checked. With
        // tabs A, B, A and the keys A, C wanted, the last A goes (2 > 1), then B (1 > 0), and the
        // first A stays. A key not in the list reads as 0.
        for (int i = strip->count() - 1; i >= 0; --i) {
            const QString key = strip->key_at(i);
            if (kept[key] > wanted[key]) {
                --kept[key];
                strip->removeTab(i);
            }
        }
        for (qsizetype i = 0; i < n; ++i) {
            const int at = static_cast<int>(i);
            int found = -1;
            // The tabs before this position already match the list, so the search starts here.
            // That also pairs repeated keys with different tabs. Existing tabs are moved and not
            // rebuilt, which keeps the current tab current.
            for (int j = at; j < strip->count(); ++j) {
                if (strip->key_at(j) == key_list[i]) {
                    found = j;
                    break;
                }
            }
            if (found < 0) {
                // The position is never past the end, because the earlier rounds have filled all
                // places before it. The key is set right away so that later rounds can recognise
                // the tab.
                strip->insertTab(at, QString());
                strip->setTabData(at, key_list[i]);
            } else if (found != at) {
                strip->moveTab(found, at);
            }
            if (strip->tabText(at) != title_list[i]) {
                strip->setTabText(at, title_list[i]);
                strip->setAccessibleTabName(at, title_list[i]);
            }
        }
    });
}

// ---------------------------------------------------------------- navigation list

namespace vyr::xaml {
namespace {

// The row height of a section title in the plain list below, which has no delegate of its own and
// sets the height on the item.
constexpr int kHeaderRowHeight = 32;

// A plain list of labels with section titles between them. Rows include the titles, the owner's
// indexes do not, and label_index() and row_of() translate between the two.
class NavList : public QListWidget {
public:
    NavList(uint64_t token, VyrIndexFn selection) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setFrameShape(QFrame::NoFrame);
        if (selection != nullptr) {
            // Reports each change of the current row, including -1 when there is none. It does not
            // look at the update depth, so callers that want silence have to block the signals.
            QObject::connect(this, &QListWidget::currentRowChanged,
                             [this, token, selection](int row) { selection(token, label_index(row)); });
        }
    }
    bool is_header(int row) const { return item(row) != nullptr && item(row)->data(kHeaderRole).toBool(); }
    // Label rows before the row, -1 for a header row or a row out of range.
    int label_index(int row) const {
        if (row < 0 || row >= count() || is_header(row)) return -1;
        // With the rows Header, A, B, Header, C, row 4 has three labels or fewer before it: A and
        // B, so C is index 2.
        int index = 0;
        for (int r = 0; r < row; ++r)
            if (!is_header(r)) ++index;
        return index;
    }
    int row_of(int index) const {
        // The inverse of label_index(). Without this check a negative index would simply run
        // through the list; both it and an index past the last label give -1, which Qt takes as no
        // current row.
        if (index < 0) return -1;
        for (int r = 0, n = 0; r < count(); ++r) {
            if (is_header(r)) continue;
            if (n++ == index) return r;
        }
        return -1;
    }
};

class Inspector : public QWidget {
public:
    Inspector(uint64_t token, double pane_width, bool open, bool pane_left, VyrPartSizeFn size) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        content = make_part_panel(token, VYR_INSPECTOR_CONTENT, size);
        pane = make_part_panel(token, VYR_INSPECTOR_PANE, size);
        // A width that is not finite, zero or negative becomes 0; otherwise the fraction is cut,
        // so 240.9 gives 240.
        pane->setFixedWidth(std::isfinite(pane_width) && pane_width > 0 ? static_cast<int>(pane_width) : 0);
        pane->setVisible(open);
        // The order of adding decides the side: the pane goes in before the content or after it.
        // The content has the stretch and fills what the pane leaves, or the whole width while the
        // pane is hidden.
        if (pane_left) row->addWidget(pane);
        row->addWidget(content, 1);
        if (!pane_left) row->addWidget(pane);
    }
    ContainerWidget* content;
    ContainerWidget* pane;

private:
    static ContainerWidget* make_part_panel(uint64_t token, int32_t part, VyrPartSizeFn size) {
        auto* panel = new ContainerWidget;
        struct PartFilter : QObject {
            PartFilter(QObject* parent, uint64_t token, int32_t part, VyrPartSizeFn size)
                : QObject(parent), token_(token), part_(part), size_(size) {}
            bool eventFilter(QObject* watched, QEvent* event) override {
                const QEvent::Type type = event->type();
                // Opening or closing the pane counts as a size change too, so show and hide events
                // are reported besides resizes.
                if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) {
                    auto* widget = static_cast<QWidget*>(watched);
                    // A hidden widget keeps its last size, so zeros are sent instead. A pane of
                    // 300 by 600 reports 0 by 0 when it closes and its size again when it opens.
                    const bool shown = type != QEvent::Hide;
                    try {
                        size_(token_, part_, shown ? widget->width() : 0, shown ? widget->height() : 0);
                    } catch (...) {}
                }
                return false;
            }
            uint64_t token_;
            int32_t part_;
            VyrPartSizeFn size_;
        };
        if (size != nullptr) panel->installEventFilter(new PartFilter(panel, token, part, size));
        return panel;
    }
};

}  // namespace
}  // namespace vyr::xaml

extern "C" void* vyr_xaml_navlist_new(uint64_t token, VyrIndexFn selection) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* list = new NavList(token, selection);
        adopt_element(list);
        return make_native_handle(list);
    });
}

extern "C" void vyr_xaml_navlist_set_items(void* list, const char* labels, const char* headers) {
    entry_guard([&] {
        auto* nav = dynamic_cast<NavList*>(handle_widget(list));
        if (nav == nullptr) return;
        const QStringList names =
            labels != nullptr && *labels != '\0' ? qtext(labels).split(QChar('\n')) : QStringList();
        const QStringList sections = qtext(headers).split(QChar('\n'));
        // The list reports current-row changes made by code as well, so rebuilding it would send a
        // stream of passing indexes. The blocker holds them back until the function returns.
        const QSignalBlocker quiet(nav);
        nav->clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i < sections.size() && !sections[i].isEmpty()) {
                auto* header = new QListWidgetItem(sections[i], nav);
                header->setData(kHeaderRole, true);
                // With no flags the title can be neither selected nor made current by the user,
                // and the style draws it as disabled.
                header->setFlags(Qt::NoItemFlags);
                header->setSizeHint(QSize(0, kHeaderRowHeight));
                header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
                QFont font = header->font();
                font.setWeight(QFont::DemiBold);
                set_font_px(font, 12);
                header->setFont(font);
            }
            // Passing the list to the constructor appends the item and makes the list its owner.
            new QListWidgetItem(names[i], nav);
        }
    });
}

extern "C" void vyr_xaml_navlist_set_selected(void* list, int32_t index) {
    entry_guard([&] {
        auto* nav = dynamic_cast<NavList*>(handle_widget(list));
        if (nav == nullptr) return;
        // Reported like the user's choice: the one control that echoes its selection.
        const int row = nav->row_of(index);
        // Setting the row triggers the report from the constructor's connection. An unchanged row
        // is skipped, so an owner that answers a report by setting the same index does not start a
        // loop. An unknown index clears the current row and is reported as -1.
        if (row != nav->currentRow()) nav->setCurrentRow(row);
    });
}

extern "C" void* vyr_xaml_inspector_new(uint64_t token, double pane_width, int32_t open, int32_t pane_left,
                                        VyrPartSizeFn size, void** content, void** pane) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* inspector = new Inspector(token, pane_width, open != 0, pane_left != 0, size);
        adopt_element(inspector);
        // Both part handles are optional: a null pointer means the caller does not want that one.
        if (content != nullptr) *content = make_native_handle(inspector->content);
        if (pane != nullptr) *pane = make_native_handle(inspector->pane);
        return make_native_handle(inspector);
    });
}

extern "C" void vyr_xaml_inspector_set_pane(void* inspector, int32_t open) {
    entry_guard([&] {
        // Changing the visibility raises the show or hide event that the part's filter turns into
        // a size report, so the owner learns of it through the same callback.
        if (auto* view = dynamic_cast<Inspector*>(handle_widget(inspector))) view->pane->setVisible(open != 0);
    });
}
