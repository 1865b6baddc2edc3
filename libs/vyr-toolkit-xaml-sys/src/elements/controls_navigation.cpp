// Navigation views: the side-pane variant (menu of sections, back button,
// header, pane modes) and the tabbed variant (a strip of document tabs with
// add, close and reorder); both host the pages in a content panel.

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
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
constexpr int kCompactPaneLength = 48;
constexpr int kTabStripHeight = 48;
constexpr int kHeaderRole = Qt::UserRole + 1;  // a section header item
constexpr int kTrailingIconRole = Qt::UserRole + 3;
constexpr int kLeadingTintRole = Qt::UserRole + 4;
constexpr int kTrailingTintRole = Qt::UserRole + 5;
constexpr double kLeadingIconSize = 16;
constexpr double kTrailingIconSize = 14;
constexpr int kTrailingIconGap = 8;

// Draws an item's trailing icon after its label, vertically centred.
class TrailingIconDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QIcon icon = trailing(index);
        if (icon.isNull()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem rest(option);
        rest.rect.setRight(option.rect.right() - kTrailingIconGap - kTrailing);
        QStyledItemDelegate::paint(painter, rest, index);
        const QRect box(option.rect.right() + 1 - kTrailing, option.rect.top() + (option.rect.height() - kTrailing) / 2,
                        kTrailing, kTrailing);
        const bool enabled = option.state & QStyle::State_Enabled;
        icon.paint(painter, box, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!trailing(index).isNull()) {
            size.rwidth() += kTrailingIconGap + kTrailing;
            size.setHeight(std::max(size.height(), kTrailing));
        }
        return size;
    }

private:
    static constexpr int kTrailing = static_cast<int>(kTrailingIconSize);
    static QIcon trailing(const QModelIndex& index) { return index.data(kTrailingIconRole).value<QIcon>(); }
};

int selection_update_depth = 0;

struct DepthRaise {
    DepthRaise() { ++selection_update_depth; }
    ~DepthRaise() { --selection_update_depth; }
    DepthRaise(const DepthRaise&) = delete;
    DepthRaise& operator=(const DepthRaise&) = delete;
};

std::vector<QPointer<QWidget>>& toggle_views() {
    static std::vector<QPointer<QWidget>> views;
    return views;
}

// The pages' panel: reports its size to the view's owner.
ContainerWidget* make_content_panel(uint64_t token, VyrPartSizeFn size) {
    auto* panel = new ContainerWidget;
    panel->setLayoutDirection(Qt::LeftToRight);
    if (size != nullptr) {
        struct SizeFilter : QObject {
            SizeFilter(QObject* parent, uint64_t token, VyrPartSizeFn size) : QObject(parent), token_(token), size_(size) {}
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Resize) {
                    auto* widget = static_cast<QWidget*>(watched);
                    try {
                        size_(token_, 0, widget->width(), widget->height());
                    } catch (...) {
                    }
                }
                return false;
            }
            uint64_t token_;
            VyrPartSizeFn size_;
        };
        panel->installEventFilter(new SizeFilter(panel, token, size));
    }
    return panel;
}

uint32_t tint_of(const QString& entry) {
    bool ok = false;
    const qulonglong value = entry.toULongLong(&ok);
    return ok && value > 0xFFFFFFu && value <= 0xFFFFFFFFu ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

// ---------------------------------------------------------------- side pane

class SidePaneView : public QWidget {
public:
    SidePaneView(uint64_t token, VyrIndexFn selection, VyrPartSizeFn size, VyrTokenFn back, bool rtl)
        : token_(token), selection_(selection), back_callback_(back) {
        setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        pane = new QWidget;
        auto* pane_layout = new QVBoxLayout(pane);
        pane_layout->setContentsMargins(4, 4, 4, 4);
        back_button = new QToolButton;
        back_button->setText(QStringLiteral("\u2190"));
        back_button->setAccessibleName(QStringLiteral("Back"));
        back_button->hide();
        back_button->setEnabled(false);
        QObject::connect(back_button, &QToolButton::clicked, [this] {
            if (back_callback_ != nullptr) back_callback_(token_);
        });
        pane_header = new QVBoxLayout;
        menu = new QListWidget;
        menu->setFrameShape(QFrame::NoFrame);
        menu->setSelectionMode(QAbstractItemView::SingleSelection);
        menu->setItemDelegate(new TrailingIconDelegate(menu));
        QObject::connect(menu, &QListWidget::itemSelectionChanged, [this] { report_selection(); });
        pane_content = new QVBoxLayout;
        pane_layout->addWidget(back_button, 0, Qt::AlignLeft);
        pane_layout->addLayout(pane_header);
        pane_layout->addWidget(menu, 1);
        pane_layout->addLayout(pane_content);
        auto* main = new QVBoxLayout;
        main->setContentsMargins(0, 0, 0, 0);
        header = new QLabel;
        header->setVisible(false);
        content = make_content_panel(token, size);
        main->addWidget(header);
        main->addWidget(content, 1);
        outer->addWidget(pane);
        outer->addLayout(main, 1);
        set_mode(0);
    }

    QToolButton* back_button;
    QVBoxLayout* pane_header;
    QListWidget* menu;
    QVBoxLayout* pane_content;
    QLabel* header;
    ContainerWidget* content;
    QWidget* pane;
    int mode = 0;  // 0 Left, 1 LeftMinimal, 2 Top, 3 LeftCompact
    bool toggle_hidden = false;
    bool pane_open = true;

    void set_mode(int m) {
        mode = m >= 1 && m <= 3 ? m : 0;
        toggle_hidden = mode != 0;
        if (mode == 1) pane_open = false;
        if (mode == 0) pane_open = true;
        apply_pane();
        apply_header_visibility();
    }
    // Left <-> LeftMinimal, as the sidebar toggle does.
    void toggle() {
        if (mode == 0) {
            mode = 1;
            pane_open = false;
        } else {
            mode = 0;
            pane_open = true;
        }
        apply_pane();
        apply_header_visibility();
    }
    int pane_width() const { return pane->isVisible() ? pane->width() : 0; }

    // Section headers are hidden in the top and compact modes.
    void apply_header_visibility() {
        for (int i = 0; i < menu->count(); ++i)
            if (menu->item(i)->data(kHeaderRole).toBool()) menu->item(i)->setHidden(mode == 2 || mode == 3);
    }
    void apply_pane() {
        auto* outer = static_cast<QBoxLayout*>(layout());
        outer->setDirection(mode == 2 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        pane->setVisible(mode != 1 || pane_open);
        if (mode == 2) {
            pane->setMinimumWidth(0);
            pane->setMaximumWidth(QWIDGETSIZE_MAX);
            pane->setFixedHeight(kTabStripHeight);
        } else {
            pane->setMinimumHeight(0);
            pane->setMaximumHeight(QWIDGETSIZE_MAX);
            pane->setFixedWidth(mode == 3 ? kCompactPaneLength : kOpenPaneLength);
        }
        apply_header_margin();
    }
    // In the minimal pane without its toggle the header keeps clear of the back
    // button's place while that is hidden.
    void apply_header_margin() {
        const bool minimal = mode == 1 && toggle_hidden;
        header->setContentsMargins(minimal && back_button->isHidden() ? 40 : 0, 0, 0, 0);
    }

    // Menu items only: section headers do not count.
    int item_index(QListWidgetItem* wanted) const {
        int index = 0;
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (item->data(kHeaderRole).toBool()) continue;
            if (item == wanted) return index;
            ++index;
        }
        return -1;
    }
    QListWidgetItem* item_at(int index) const {
        int n = 0;
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (item->data(kHeaderRole).toBool()) continue;
            if (n++ == index) return item;
        }
        return nullptr;
    }

private:
    void report_selection() {
        if (selection_update_depth > 0 || selection_ == nullptr) return;
        const QList<QListWidgetItem*> selected = menu->selectedItems();
        if (selected.isEmpty()) return;
        const int index = item_index(selected.front());
        if (index >= 0) selection_(token_, index);
    }

    uint64_t token_;
    VyrIndexFn selection_;
    VyrTokenFn back_callback_;
};

// ---------------------------------------------------------------- tabbed

class DocTabBar : public QTabBar {
public:
    DocTabBar(uint64_t token, VyrIndexFn selection, VyrTabCommandFn command)
        : token_(token), selection_(selection), command_(command) {
        setMovable(true);
        setTabsClosable(true);
        setExpanding(false);
        setFixedHeight(kTabStripHeight);
        QObject::connect(this, &QTabBar::currentChanged, [this](int index) {
            if (selection_update_depth > 0 || dragging_ || index < 0 || selection_ == nullptr) return;
            selection_(token_, index);
        });
        QObject::connect(this, &QTabBar::tabCloseRequested, [this](int index) {
            const QVariant key = tabData(index);
            if (key.typeId() == QMetaType::QString) send(1, 0, key.toString());
        });
    }
    void send(int32_t kind, int32_t value, const QString& text) {
        if (command_ == nullptr) return;
        const QByteArray bytes = text.toUtf8();
        command_(token_, kind, value, bytes.constData());
    }
    QString key_at(int index) const {
        const QVariant key = tabData(index);
        return key.typeId() == QMetaType::QString ? key.toString() : QString();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        pressed_at_ = event->position().toPoint();
        start_index_ = -1;
        if (event->button() == Qt::LeftButton && index >= 0) {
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
        QTabBar::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QTabBar::mouseReleaseEvent(event);
        if (!dragging_) return;
        dragging_ = false;
        for (int i = 0; i < count(); ++i) {
            if (key_at(i) != dragged_key_ || dragged_key_.isEmpty()) continue;
            send(2, i, dragged_key_);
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
        QObject::connect(add_button, &QToolButton::clicked, [this] { strip->send(0, 0, QString()); });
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

SidePaneView* side_of(void* handle) { return dynamic_cast<SidePaneView*>(handle_widget(handle)); }
TabbedView* tabbed_of(void* handle) { return dynamic_cast<TabbedView*>(handle_widget(handle)); }

void forget_navigation(void* handle) {
    QWidget* widget = handle_widget(handle);
    std::erase_if(toggle_views(), [&](const QPointer<QWidget>& view) { return view.isNull() || view == widget; });
}
const bool navigation_hook_registered = (add_forget_hook(&forget_navigation), true);

// Replaces what a slot layout holds by the element (none for null).
void place_in(QBoxLayout* slot, void* element) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
        }
        delete item;
    }
    if (QWidget* widget = handle_widget(element)) {
        slot->addWidget(widget);
        widget->show();
    }
}

}  // namespace

std::vector<QPointer<QWidget>>& nav_toggle_views() { return toggle_views(); }

int toggle_first_navigation_pane() {
    std::erase_if(toggle_views(), [](const QPointer<QWidget>& view) { return view.isNull() || view->window() == view; });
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
        if (ensure_application() == nullptr) return nullptr;
        QWidget* root = nullptr;
        ContainerWidget* panel = nullptr;
        if (tabbed != 0) {
            auto* view = new TabbedView(token, selection, content_size, right_to_left != 0, show_add_button != 0,
                                        qtext(add_button_label), tab_command);
            panel = view->content;
            root = view;
        } else {
            auto* view = new SidePaneView(token, selection, content_size, back, right_to_left != 0);
            if (minimal != 0) view->set_mode(1);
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
        place_in(view->pane_header, nullptr);
    });
}

extern "C" void vyr_xaml_nav_set_back_visible(void* navigation, int32_t shown) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        view->back_button->setVisible(shown != 0);
        view->back_button->setEnabled(shown != 0);
        view->apply_header_margin();
    });
}

extern "C" void vyr_xaml_nav_set_header(void* navigation, const char* title) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        view->header->setText(qtext(title));
        view->header->setVisible(!qtext(title).isEmpty());
        view->apply_header_margin();
    });
}

extern "C" void vyr_xaml_nav_set_items(void* navigation, const char* labels, const char* leading_images,
                                       const char* leading_vectors, const char* leading_tints,
                                       const char* trailing_images, const char* trailing_vectors,
                                       const char* trailing_tints, const char* sections) {
    entry_guard([&] {
        SidePaneView* view = side_of(navigation);
        if (view == nullptr) return;
        DepthRaise raise;
        // Entry i of every list belongs to item i: empty entries count here.
        auto split = [](const char* text) { return qtext(text).split(QChar('\n')); };
        const QStringList names = labels != nullptr && *labels != '\0' ? split(labels) : QStringList();
        const QStringList lead_images = split(leading_images), lead_vectors = split(leading_vectors),
                          lead_tints = split(leading_tints), trail_images = split(trailing_images),
                          trail_vectors = split(trailing_vectors), trail_tints = split(trailing_tints),
                          headers = split(sections);
        auto entry = [](const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); };
        view->menu->clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (const QString header = entry(headers, i); !header.isEmpty()) {
                auto* item = new QListWidgetItem(header, view->menu);
                item->setData(kHeaderRole, true);
                item->setFlags(Qt::ItemIsEnabled);
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            auto* item = new QListWidgetItem(names[i], view->menu);
            // A vector icon comes first; one that does not parse falls back to the image.
            auto icon_of = [&](const QStringList& vectors, const QStringList& images, double size) {
                const QByteArray vector = entry(vectors, i).toUtf8(), image = entry(images, i).toUtf8();
                return icon_builder({}, std::string_view(image.constData(), static_cast<std::size_t>(image.size())),
                                    std::string_view(vector.constData(), static_cast<std::size_t>(vector.size())), size);
            };
            auto tint = [&](const QStringList& tints) -> std::optional<QColor> {
                const uint32_t packed = tint_of(entry(tints, i));
                return packed != 0 ? std::optional(color_from_packed(packed)) : std::nullopt;
            };
            item->setData(kLeadingTintRole, tint_of(entry(lead_tints, i)));
            item->setData(kTrailingTintRole, tint_of(entry(trail_tints, i)));
            item->setIcon(icon_of(lead_vectors, lead_images, kLeadingIconSize).qicon(tint(lead_tints), QPalette::Text));
            const ItemIcon trailing = icon_of(trail_vectors, trail_images, kTrailingIconSize);
            if (!trailing.empty())
                item->setData(kTrailingIconRole, QVariant::fromValue(trailing.qicon(tint(trail_tints), QPalette::Text)));
        }
        view->apply_header_visibility();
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
        auto split = [](const char* text) {
            return text != nullptr && *text != '\0' ? qtext(text).split(QChar(0x1F)) : QStringList();
        };
        const QStringList title_list = split(titles), key_list = split(keys);
        const qsizetype n = std::min(title_list.size(), key_list.size());
        std::map<QString, int> wanted;
        for (qsizetype i = 0; i < n; ++i) ++wanted[key_list[i]];
        DocTabBar* strip = view->strip;
        // Removal: a tab whose key is not wanted goes, and so does every tab beyond
        // the number of times its key is wanted (a duplicate left from before).
        std::map<QString, int> kept;
        for (int i = 0; i < strip->count(); ++i) ++kept[strip->key_at(i)];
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
            for (int j = at; j < strip->count(); ++j) {
                if (strip->key_at(j) == key_list[i]) {
                    found = j;
                    break;
                }
            }
            if (found < 0) {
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

constexpr int kHeaderRowHeight = 32;

class NavList : public QListWidget {
public:
    NavList(uint64_t token, VyrIndexFn selection) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setFrameShape(QFrame::NoFrame);
        if (selection != nullptr) {
            QObject::connect(this, &QListWidget::currentRowChanged,
                             [this, token, selection](int row) { selection(token, label_index(row)); });
        }
    }
    bool is_header(int row) const { return item(row) != nullptr && item(row)->data(kHeaderRole).toBool(); }
    // Label rows before the row, -1 for a header row or a row out of range.
    int label_index(int row) const {
        if (row < 0 || row >= count() || is_header(row)) return -1;
        int index = 0;
        for (int r = 0; r < row; ++r)
            if (!is_header(r)) ++index;
        return index;
    }
    int row_of(int index) const {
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
        content = make_part_panel(token, 0, size);
        pane = make_part_panel(token, 1, size);
        pane->setFixedWidth(std::isfinite(pane_width) && pane_width > 0 ? static_cast<int>(pane_width) : 0);
        pane->setVisible(open);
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
                if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) {
                    auto* widget = static_cast<QWidget*>(watched);
                    const bool shown = type != QEvent::Hide;
                    try {
                        size_(token_, part_, shown ? widget->width() : 0, shown ? widget->height() : 0);
                    } catch (...) {
                    }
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
        const QStringList names = labels != nullptr && *labels != '\0' ? qtext(labels).split(QChar('\n')) : QStringList();
        const QStringList sections = qtext(headers).split(QChar('\n'));
        const QSignalBlocker quiet(nav);
        nav->clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i < sections.size() && !sections[i].isEmpty()) {
                auto* header = new QListWidgetItem(sections[i], nav);
                header->setData(kHeaderRole, true);
                header->setFlags(Qt::NoItemFlags);
                header->setSizeHint(QSize(0, kHeaderRowHeight));
                header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
                QFont font = header->font();
                font.setWeight(QFont::DemiBold);
                set_font_px(font, 12);
                header->setFont(font);
            }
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
        if (row != nav->currentRow()) nav->setCurrentRow(row);
    });
}

extern "C" void* vyr_xaml_inspector_new(uint64_t token, double pane_width, int32_t open, int32_t pane_left,
                                        VyrPartSizeFn size, void** content, void** pane) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        auto* inspector = new Inspector(token, pane_width, open != 0, pane_left != 0, size);
        adopt_element(inspector);
        if (content != nullptr) *content = make_native_handle(inspector->content);
        if (pane != nullptr) *pane = make_native_handle(inspector->pane);
        return make_native_handle(inspector);
    });
}

extern "C" void vyr_xaml_inspector_set_pane(void* inspector, int32_t open) {
    entry_guard([&] {
        if (auto* view = dynamic_cast<Inspector*>(handle_widget(inspector))) view->pane->setVisible(open != 0);
    });
}
