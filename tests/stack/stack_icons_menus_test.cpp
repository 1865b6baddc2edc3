// Icons, menus, the toolbar and pictures through the whole stack: what the
// framework records, as the backend writes it and the native layer on Qt shows
// it. Pixels are read off the widgets; PNG bytes with the driver's own reader.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <string>
#include <vector>

#include "native_handle.hpp"
#include "picture_on_failure.hpp"
#include "shell.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/images.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/status.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/png.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr_xaml.h"

namespace {

using vyr::core::ImageMap;
using vyr::core::MenuAction;
using vyr::core::MenuItem;
using vyr::core::NodeId;
using vyr::core::ToolbarIcon;
using vyr::core::ToolbarItemKind;
using vyr::core::ToolbarItemSpec;
using vyr::winui::native_handle;
using vyr::xaml::handle_widget;

// The size of the window and of the tree's root, and what Column answers for a side the proposal
// leaves open.
constexpr int kWidth = 480, kHeight = 320;

// A vector icon that fills its whole box: every pixel inside it is the icon's colour.
constexpr const char* kSquare = "V 16 16\nP #FF336699 0 none 0\tM 0 0 L 16 0 L 16 16 L 0 16 Z\n";

struct MainWindow {
    void* window = nullptr;
    void* root = nullptr;
};

// The static is made on the first call and then shared by the tests of this process, so whatever a
// test leaves on the window is still there for the next one. That is why the toolbar tests end by
// removing their items.
const MainWindow& main_window() {
    static MainWindow made = [] {
        MainWindow m;
        m.window = vyr_xaml_window_new("stack", kWidth, kHeight, 0, 0, nullptr);
        vyr_xaml_window_show(m.window);
        m.root = vyr_xaml_window_root(m.window);
        return m;
    }();
    return made;
}

// Takes 0xAARRGGBB and keeps its alpha; QColor::fromRgb would make the colour opaque, and a
// translucent theme colour would then blend wrongly in drawn_over().
QColor packed(uint32_t argb) { return QColor::fromRgba(argb); }

// The colour the native layer gives a theme resource in the widget's theme.
QColor theme_colour(void* element, const char* key) {
    uint32_t argb = 0;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. An unknown key
    // leaves argb at 0, so the caller goes on with transparent black and the failure is already
    // recorded.
    EXPECT_EQ(vyr_xaml_theme_resource(key, vyr_xaml_element_is_dark(element), &argb), 1) << key;
    return packed(argb);
}

// The colour drawn over a pixel of the widget as Qt's raster engine blends it.
QColor drawn_over(QWidget* widget, QPoint at, const QColor& colour) {
    const QImage shown = widget->grab().toImage();
    // The blend happens on a single pixel in the grab's own format, so that its rounding is that
    // of the widget's painting. The result is compared for exact equality in pixels_of(), where a
    // difference of one step in a channel would count as no match.
    QImage one(1, 1, shown.format());
    one.setPixelColor(0, 0, shown.pixelColor(at));
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&one);
        painter.fillRect(QRect(0, 0, 1, 1), colour);
    }
    return one.convertToFormat(QImage::Format_ARGB32).pixelColor(0, 0);
}

// How many pixels of the widget, as it draws itself, have exactly the colour.
int pixels_of(QWidget* widget, const QColor& colour) {
    // The comparison is exact and includes alpha, so antialiased edge pixels do not count. The
    // counts the tests expect, such as 16 * 16, hold at a device pixel ratio of 1; at 2 a grab has
    // four times as many pixels.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgba()) ++count;
    return count;
}

QString accessible_name(QWidget* widget) {
    // Qt keeps and owns the interface, so it is not deleted here.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(widget);
    return a11y != nullptr ? a11y->text(QAccessible::Name) : QString();
}

// The shown menu of that object name, or null.
QMenu* shown_menu(const char* name) {
    // A QMenu is a top-level window of its own, so it is looked for here and not among the
    // window's children. The visibility test passes over a closed menu of the same name that has
    // not been deleted yet.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible() && menu->objectName() == name)
            return menu;
    return nullptr;
}

QAction* action_named(QMenu* menu, const QString& text) {
    // Compares the whole text and answers the first match, or null when no action has it.
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Chooses an item of a node's context menu as an automation script does.
bool choose_by_script(const std::string& id, const std::string& label) {
    // The step names the node by its element id, so tree_set_element_id must have run before. A
    // refusal is recorded with the executor's error text, and the result lets the caller stop with
    // ASSERT_TRUE.
    vyr::script::ScriptResponse reply = vyr::script::run_step_with_evidence(
        vyr::script_protocol::steps::ContextMenu{id, false, std::nullopt, label, std::nullopt, std::nullopt}, 1);
    EXPECT_TRUE(reply.ok) << reply.error.value_or("");
    return reply.ok;
}

// Chooses an item of a shown menu the way a person does: a click on it.
void click_item(QMenu* menu, QAction* action) {
    // actionGeometry() is in the menu's own coordinates, which is also what mouseClick() takes.
    // The menu has to be shown, or there is no laid-out item to hit.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// A tool button's menu runs its own loop while it is open: the item is chosen
// from inside that loop, once the menu shows. Answers whether it was.
bool choose_while_open(QMenu* menu, const QString& text, const std::function<void()>& open) {
    // The order matters: open() does not return while the menu's loop runs, so the timer that
    // makes the choice has to be started before it. Its ticks arrive inside that loop, wait for
    // the menu to show, and then click the item, which closes the menu and lets open() return.
    bool chosen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (!menu->isVisible()) return;
        // Stopped before the click, whose events could otherwise let another tick choose a second
        // time.
        poll->stop();
        if (QAction* action = action_named(menu, text)) {
            click_item(menu, action);
            chosen = true;
        } else {
            // Without the wanted item the menu is closed, so that open() returns and the answer is
            // false instead of a hang.
            menu->close();
        }
    });
    poll->start(10);
    // This timer can outlast the call, so it captures the menu pointer by value and none of the
    // locals. With the menu as its context object, Qt drops the timer if the menu is destroyed
    // first.
    QTimer::singleShot(3000, menu, [menu] { menu->close(); });  // never left open
    open();
    // The polling callback refers to locals of this call, so the timer must be gone before they
    // are.
    delete poll;
    return chosen;
}

// A PNG read back by the driver's reader, as straight 0xAARRGGBB pixels.
struct Picture {
    uint64_t width = 0, height = 0;
    // Row after row from the top, so pixel (x, y) is at y * width + x; at() does not check its
    // arguments.
    std::vector<QRgb> pixels;
    QRgb at(uint64_t x, uint64_t y) const { return pixels[y * width + x]; }
};

// A PNG that cannot be decoded records a failure and gives an empty picture of size 0 by 0.
// Callers assert the size before they read pixels with at().
Picture read_png(const std::vector<uint8_t>& bytes) {
    Picture out;
    auto png = vyr::script::png::decode_png(bytes);
    EXPECT_TRUE(png.has_value()) << (png ? "" : png.error());
    if (!png) return out;
    out.width = png->width;
    out.height = png->height;
    for (uint64_t y = 0; y < png->height; ++y) {
        for (uint64_t x = 0; x < png->width; ++x) {
            auto pixel = vyr::script::png::png_unfilter(*png, x, y);
            // The result is wrapped twice, and a failure at either level gives 0, a transparent
            // pixel. As an example, opaque red arrives as 0xFF0000FF: the low byte 0xFF becomes
            // red, the next two give 0 for green and blue, the top byte is alpha, and qRgba()
            // packs them as 0xFFFF0000.
            const uint32_t p = pixel && *pixel ? **pixel : 0;  // red in the low byte
            out.pixels.push_back(qRgba(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24));
        }
    }
    return out;
}

// Places its children one under another, each at its fixed size or else at the
// size it measures, so that every view has a frame of its own.
class Column final : public vyr::core::LayoutBehaviour {
public:
    // Sizes by child, filled in by StackShell::view() when a test gives one. A child without an
    // entry is measured.
    std::unordered_map<NodeId, vyr::core::Size> fixed;

    vyr::core::Size measure(vyr::core::LayoutContext&, const std::vector<NodeId>&,
                            const vyr::core::LayoutProposal& proposal) override {
        // Takes the space it is offered and does not look at its children.
        return {proposal.width.value_or(kWidth), proposal.height.value_or(kHeight)};
    }
    void arrange(vyr::core::LayoutContext& context, const std::vector<NodeId>& children,
                 const vyr::core::Rect&) override {
        // The y position runs down the column: children 30 and 20 high are placed at 0 and 30.
        // Nothing stops at the lower edge, so children may lie beyond the window's height and
        // still get their full frame.
        double y = 0;
        for (NodeId child : children) {
            auto it = fixed.find(child);
            const vyr::core::Size size = it != fixed.end() ? it->second : context.measure_child(child, {});
            context.place_child(child, {0, y, size.width, size.height});
            y += size.height;
        }
    }
};

// Puts a tree with the real backend onto the shared window and takes it off again after each test.
// A test adds nodes with view(), calls settle() so that they are laid out and shown, and then
// reads or clicks the Qt widgets behind them. SetUp and TearDown mirror each other: what one
// registers globally, the other clears.
class StackShell : public ::testing::Test {
protected:
    void SetUp() override {
        // The view records are global, so they are emptied before a new backend starts to fill
        // them.
        vyr::winui::views_reset();
        const MainWindow& main = main_window();
        ASSERT_NE(main.root, nullptr);
        // The tests name this geometry by its file stem, "square", wherever they ask for a vector
        // icon.
        vyr::process::testing::write_file(dir_ / "geometry" / "square.xamlgeom", kSquare);
        env_.set("VYR_VECTOR_XAML_ROOT", (dir_ / "geometry").string());
        auto backend = std::make_unique<vyr::winui::WinuiBackend>(vyr::winui::build_renderer_registry());
        backend->main_window = main.window;
        backend->main_root = main.root;
        // Taken before the move below hands the backend to the tree. Like the tree pointer it does
        // not own anything and must not be used once the tree is uninstalled.
        backend_ = backend.get();
        auto owned = vyr::core::tree_new(std::move(backend), vyr::winui::native_view(main.root), kWidth, kHeight);
        tree = owned.get();
        vyr::core::tree_install(std::move(owned));
        // The one child of the root. Its layout is the shared column_, so a test can still set
        // fixed sizes after the node is made.
        stage_ = tree->tree_create_node("vyr.container", std::any{}, column_, vyr::core::TextStyle{}, true, false,
                                        vyr::reactive::reactive_root_owner());
        tree->tree_append_child(tree->tree_root(), stage_);
        // The callbacks the backend's run registers, as it does before the mount.
        vyr_xaml_set_menu_callback(&vyr::winui::on_menu_bar_item);
        vyr_xaml_set_toolbar_callback(&vyr::winui::on_toolbar_item);
        vyr_xaml_set_status_icon_callback(&vyr::winui::on_menu_command);
        // Passes the native layer's events on to the core, where the handlers of the nodes are.
        vyr::winui::install_event_sink(&vyr::core::native_event_sink);
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave its menu open, and on the shared
        // window the next test's shown_menu() would find it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) menu->close();
        // The ways in from the native side are cut before the tree goes, so that a late event is
        // not passed on to a tree that no longer exists.
        vyr::winui::install_event_sink(nullptr);
        vyr_xaml_set_menu_callback(nullptr);
        vyr_xaml_set_toolbar_callback(nullptr);
        vyr_xaml_set_status_icon_callback(nullptr);
        vyr::core::tree_uninstall_for_tests();
        vyr::winui::views_reset();
        // Handlers and requests registered by a test refer to locals of its body, which are gone
        // by now. These registries are emptied before settle() below runs events again.
        vyr::core::image_requests_reset();
        vyr::core::menu_reset_for_tests();
        vyr::core::toolbar_reset_for_tests();
        settle();
    }

    // Runs posted passes and layouts until nothing is left to do.
    void settle() {
        QElapsedTimer clock;
        clock.start();
        // The loop is bounded by time, not by an empty queue: it keeps turning for at least 60 ms,
        // so that work posted by one pass is picked up in a later one.
        while (clock.elapsed() < 60) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents() leaves objects marked with deleteLater() alone, so their deletion is
            // asked for by its event type.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // TearDown calls this after the tree is uninstalled; from then on just events are run,
            // because the tree pointer is stale.
            if (!vyr::core::tree_installed()) continue;
            tree->tree_run_layout();
            vyr::core::pump_pending_ops();  // what a tree access does after its operation
        }
    }

    // A view on the stage, at its measured size or at the size given.
    NodeId view(std::string_view kind, std::any props, std::optional<vyr::core::Size> size = std::nullopt) {
        NodeId node = tree->tree_create_node(kind, std::move(props), nullptr, vyr::core::TextStyle{}, true, false,
                                             vyr::reactive::reactive_root_owner());
        // Set before the node joins the stage, so that its first layout already uses this size.
        if (size) column_->fixed[node] = *size;
        tree->tree_append_child(stage_, node);
        return node;
    }
    // Dereferences the native view without a check, so it is for nodes that have one. The handle
    // is then turned into its widget by widget_of().
    void* handle_of(NodeId node) { return native_handle(*tree->tree_native_view(node)); }
    QWidget* widget_of(NodeId node) { return handle_widget(handle_of(node)); }

    static vyr::core::MenuActionHandler recorder(std::vector<std::uint64_t>& into) {
        // The handler keeps a reference to the vector, which has to live as long as the handler
        // can be called.
        return std::make_shared<const std::function<void(std::uint64_t)>>(
            [&into](std::uint64_t id) { into.push_back(id); });
    }
    // The id is what the handlers receive when the item is chosen; the tests take it from
    // command_handler_new().
    static MenuItem item(std::string label, std::uint64_t id) {
        MenuAction action;
        action.label = std::move(label);
        action.action = id;
        return MenuItem{action};
    }

    // Holds the geometry, images and fonts that the variables in env_ point to. Declared before
    // env_, so it is destroyed after it.
    vyr::process::testing::TempDir dir_;
    vyr::process::testing::EnvGuard env_;
    vyr::core::Tree* tree = nullptr;
    vyr::winui::WinuiBackend* backend_ = nullptr;
    // Shared between the fixture and the stage's node, which uses it as its layout.
    std::shared_ptr<Column> column_ = std::make_shared<Column>();
    NodeId stage_{};
};

TEST_F(StackShell, AnIconOnlyButtonShowsItsVectorIconAndKeepsItsLabelForTooltipAndName) {
    vyr::winui::ButtonProps props;
    props.title = "Square";
    props.icon = vyr::winui::ButtonIcon{std::string("square")};
    props.icon_only = true;
    NodeId button = view("vyr.button", props);
    settle();
    QWidget* native = widget_of(button);
    ASSERT_NE(native, nullptr);
    // Wider than the icon, so that there is background beside it to sample for the expected
    // colour.
    ASSERT_GT(native->width(), 16);
    // The icon is drawn in the button's text colour, not its own, over the button's
    // background (beside the centred icon): the whole 16 by 16 box of it.
    const QColor text = drawn_over(native, QPoint(5, native->height() / 2),
                                   theme_colour(handle_of(button), "TextFillColorPrimaryBrush"));
    EXPECT_EQ(pixels_of(native, text), 16 * 16);
    EXPECT_EQ(native->toolTip(), "Square");
    EXPECT_EQ(accessible_name(native), "Square");

    // A symbolic icon reaches the button as its icon-font glyph: no label beside it either.
    vyr::winui::ButtonProps symbol = props;
    symbol.icon = vyr::winui::ButtonIcon{std::uint32_t{26}};  // stop: a filled square in the icon font
    NodeId stop = view("vyr.button", symbol);
    settle();
    // A lower bound, because the size and the soft edges of a font glyph are not fixed the way the
    // vector square is. The colour computed for the first button is used again, as this one
    // differs from it just in its icon.
    EXPECT_GT(pixels_of(widget_of(stop), text), 6 * 6);
    EXPECT_EQ(widget_of(stop)->toolTip(), "Square");
}

TEST_F(StackShell, ANavigationItemShowsItsVectorIconInItsTint) {
    NodeId nav = view("vyr.nav", vyr::winui::NavProps{}, vyr::core::Size{320, 200});
    vyr::winui::NavMenuItem home;
    home.title = "Home";
    home.icon = "square";
    home.icon_tint = vyr::spec::ThemeColor::literal({1, 0, 0, 1});
    vyr::winui::NavMenuItem plain;
    plain.title = "Plain";
    plain.trailing_icon = "square";
    plain.trailing_tint = vyr::spec::ThemeColor::literal({0, 0, 1, 1});
    // The menu is a node of its own below the navigation view, yet its items show up in the list
    // inside that view's widget, where the test looks for them.
    NodeId menu = tree->tree_create_node("vyr.nav_menu", vyr::winui::NavMenuProps{{home, plain}, 0}, nullptr,
                                         vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_root_owner());
    tree->tree_append_child(nav, menu);
    settle();
    auto* list = widget_of(nav)->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    list->clearSelection();  // the selection's highlight would cover the icon's tint
    settle();
    // The viewport is grabbed rather than the list, because visualItemRect() answers in viewport
    // coordinates.
    const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    auto count_in = [&](QListWidgetItem* row, QRgb colour) {
        const QRect box = list->visualItemRect(row);
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // <= in both loops.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shown.pixel(x, y) == colour) ++n;
        return n;
    };
    // The leading icon before the label, the trailing one after it, each its longer side
    // 16 and 14 pixels.
    EXPECT_EQ(count_in(list->item(0), qRgb(255, 0, 0)), 16 * 16);
    EXPECT_EQ(count_in(list->item(1), qRgb(0, 0, 255)), 14 * 14);
    // The second item has a blue icon and no red one, so the first item's tint must not carry
    // over.
    EXPECT_EQ(count_in(list->item(1), qRgb(255, 0, 0)), 0);
    // The row has to reach more than 20 pixels past the end of the label's text, which leaves the
    // 14-pixel trailing icon room at the right without touching it.
    EXPECT_GT(list->visualItemRect(list->item(1)).right() - 20,
              list->visualItemRect(list->item(1)).left() + QFontMetrics(list->font()).horizontalAdvance("Plain"));
}

TEST_F(StackShell, ANavigationViewAskedForAStripOrACompactPaneDrawsItsMenuSo) {
    struct Case {
        const char* name;
        // Goes into NavProps as it is and selects how the view draws its menu.
        std::uint8_t style;
        bool row;        // the items side by side above the pages
        int pane_width;  // the compact pane's column, 0 for the strip
    };
    // The view of the first round stays on the stage, so the second one is placed below it at y
    // 200 and reaches past the window's 320 pixels. grab() renders the widget itself, so the
    // pixels can be read all the same.
    for (const Case& c : {Case{"top strip", 2, true, 0}, Case{"compact pane", 3, false, 48}}) {
        SCOPED_TRACE(c.name);
        NodeId nav = view("vyr.nav", vyr::winui::NavProps{c.style}, vyr::core::Size{480, 200});
        std::vector<vyr::winui::NavMenuItem> items;
        for (const char* title : {"Home", "Files", "Find"}) {
            vyr::winui::NavMenuItem item;
            item.title = title;
            item.icon = "square";
            item.icon_tint = vyr::spec::ThemeColor::literal({1, 0, 0, 1});
            items.push_back(item);
        }
        NodeId menu = tree->tree_create_node("vyr.nav_menu", vyr::winui::NavMenuProps{items, 0}, nullptr,
                                             vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_root_owner());
        tree->tree_append_child(nav, menu);
        settle();
        auto* list = widget_of(nav)->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        list->clearSelection();  // the selection's highlight would cover the icon's tint
        settle();
        test_pictures::PictureOnFailure picture(widget_of(nav), c.name);
        const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < 3; ++i) {
            const QRect box = list->visualItemRect(list->item(i));
            int red = 0, ink = 0;
            // The row's top left corner stands for its background, which holds as long as neither
            // icon nor label reaches into that corner.
            const QRgb background = shown.pixel(box.topLeft());
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb at = shown.pixel(x, y);
                    red += at == qRgb(255, 0, 0) ? 1 : 0;
                    // Ink is whatever is neither the icon's pure red nor background, in practice
                    // the label. The square fills whole pixels and leaves no blended edge, so a
                    // compact row must count exactly 0, while a strip's row must count some.
                    ink += at != qRgb(255, 0, 0) && at != background ? 1 : 0;
                }
            EXPECT_EQ(red, 16 * 16) << i;
            if (c.row) {
                EXPECT_EQ(box.top(), list->visualItemRect(list->item(0)).top()) << "in a row";
                EXPECT_GT(ink, 0) << "with its label";
            } else {
                EXPECT_EQ(ink, 0) << "icons only";
                // The item keeps its text although the pane does not draw it, and shows it as the
                // tooltip.
                EXPECT_EQ(list->item(i)->toolTip(), list->item(i)->text());
            }
        }
        if (c.row) {
            // The list's parent is the strip or the pane itself: a strip is 48 pixels high, a
            // compact pane 48 pixels wide.
            EXPECT_EQ(list->parentWidget()->height(), 48);
        } else {
            EXPECT_EQ(list->parentWidget()->width(), c.pane_width);
        }
    }
}

TEST_F(StackShell, AToolbarBuiltByTheFrameworkShowsLabelsIconsMenusPlacementsAndDisplayModes) {
    std::vector<std::uint64_t> chosen;
    // The returned id links the parts: the menu item carries it, and choosing the item calls this
    // recorder with it.
    const std::uint64_t recent = vyr::core::command_handler_new(recorder(chosen));
    std::vector<vyr::core::ToolbarValue> segments;
    vyr::core::toolbar_handler_register(
        61,
        std::make_shared<const std::function<std::optional<vyr::core::ToolbarValue>(const vyr::core::ToolbarValue&)>>(
            [&](const vyr::core::ToolbarValue& v) -> std::optional<vyr::core::ToolbarValue> {
                // Keeps each reported value, so that the test can check both how often a choice
                // was reported and which one it was.
                segments.push_back(v);
                return std::nullopt;
            }));
    auto spec = [](ToolbarItemKind kind, std::string id, std::string title) {
        ToolbarItemSpec s;
        s.kind = kind;
        s.id = std::move(id);
        s.title = std::move(title);
        return s;
    };
    ToolbarItemSpec square = spec(ToolbarItemKind::Button, "square", "Square");
    square.icon = ToolbarIcon{std::string("square")};
    square.display = vyr::core::ToolbarDisplay::IconOnly;
    square.placement = vyr::core::kToolbarPlacementPrimary;
    // A segment's named icon is its image: the vector geometry stays the whole item's.
    QImage solid(32, 32, QImage::Format_ARGB32);
    // This green differs from the toolbar's text colour. When the segment's button later shows at
    // least 16 * 16 pixels in the text colour, the image has served as a mask and its own colour
    // was not used.
    solid.fill(QColor(10, 200, 30));
    std::filesystem::create_directories(dir_ / "images");
    ASSERT_TRUE(solid.save(QString::fromStdString((dir_ / "images" / "square.png").string())));
    // Set before the items reach the toolbar, because the segment's icon is looked up under this
    // folder by the name "square".
    env_.set("VYR_IMAGE_ROOT", (dir_ / "images").string());
    ToolbarItemSpec view_group = spec(ToolbarItemKind::Segmented, "layout", "Layout");
    // The position in this list is the value a choice reports: "Add" is 0 and "Square" is 1.
    view_group.segments = {{"Add", ToolbarIcon{std::uint32_t{0}}}, {"Square", ToolbarIcon{std::string("square")}}};
    view_group.action = 61;
    ToolbarItemSpec open = spec(ToolbarItemKind::Menu, "open", "Open");
    open.icon = ToolbarIcon{std::uint32_t{5}};
    open.menu = {item("Recent", recent)};
    ToolbarItemSpec status = spec(ToolbarItemKind::Label, "status", "Ready");
    status.placement = vyr::core::kToolbarPlacementContent;
    ToolbarItemSpec share = spec(ToolbarItemKind::Button, "share", "Share");
    // A secondary item gets no button on the bar; the test expects it in the overflow menu
    // instead.
    share.placement = vyr::core::kToolbarPlacementSecondary;
    ToolbarItemSpec wrap = spec(ToolbarItemKind::Toggle, "wrap", "Wrap");
    wrap.icon = ToolbarIcon{std::uint32_t{0}};
    wrap.display = vyr::core::ToolbarDisplay::TitleOnly;
    auto changes = std::make_shared<vyr::core::ToolbarChanges>();
    std::size_t index = 0;
    for (const ToolbarItemSpec& s : {square, view_group, open, status, share, wrap})
        changes->changes.emplace_back(vyr::core::toolbar::Insert{index++, s});
    ASSERT_EQ(tree->tree_set_toolbar_items(tree->tree_root(), changes), 1);
    settle();

    auto* host = handle_widget(main_window().root)->window();
    // A guarded pointer, because removing the items at the end may delete the bar; it then turns
    // null instead of dangling.
    QPointer<QToolBar> bar = host->findChild<QToolBar*>("vyr_toolbar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    auto button = [&](const QString& text) -> QToolButton* {
        // Buttons are matched by the text of their default action, which an icon-only button keeps
        // although it does not draw it. Hidden buttons are passed over, so the answer is null for
        // an item that is not on the bar.
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->defaultAction() != nullptr && b->defaultAction()->text() == text && b->isVisible()) return b;
        return nullptr;
    };
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::WindowText);

    // Icon only: the vector icon in the text colour, the label kept as tooltip and name.
    QToolButton* square_button = button("Square");
    ASSERT_NE(square_button, nullptr);
    EXPECT_EQ(square_button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // At least rather than exactly, since other parts of the button may be drawn in the text
    // colour as well.
    EXPECT_GE(pixels_of(square_button, text), 16 * 16);
    EXPECT_EQ(square_button->toolTip(), "Square");
    EXPECT_EQ(accessible_name(square_button), "Square");

    // The segments show their icons (the image as a mask in the text colour), their
    // labels as tooltips; choosing one is reported.
    std::vector<QToolButton*> group;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->defaultAction() != nullptr && b->defaultAction()->isCheckable() && b->defaultAction()->text() != "Wrap")
            group.push_back(b);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0]->toolTip(), "Add");
    EXPECT_FALSE(group[0]->icon().isNull());
    EXPECT_GE(pixels_of(group[1], text), 16 * 16);
    QTest::mouseClick(group[1], Qt::LeftButton);
    settle();
    // A single report for the click, carrying the index of the second segment.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(std::get<std::uint64_t>(segments[0].value), 1u);

    // The menu button opens its menu; its item reaches the application's action.
    QToolButton* open_button = button("Open");
    ASSERT_NE(open_button, nullptr);
    EXPECT_FALSE(open_button->icon().isNull());
    ASSERT_NE(open_button->defaultAction()->menu(), nullptr);
    // The click does not return while the menu is open, so it is handed over as a function and the
    // item is chosen from inside the menu's loop.
    EXPECT_TRUE(choose_while_open(open_button->defaultAction()->menu(), "Recent",
                                  [&] { QTest::mouseClick(open_button, Qt::LeftButton); }));
    settle();
    EXPECT_EQ(chosen, std::vector<std::uint64_t>{recent});

    // The label sits in the content area, the secondary item in the overflow menu.
    auto* content = bar->findChild<QWidget*>("vyr_toolbar_content");
    ASSERT_NE(content, nullptr);
    bool ready = false;
    for (QLabel* label : content->findChildren<QLabel*>()) ready = ready || label->text() == "Ready";
    EXPECT_TRUE(ready);
    EXPECT_EQ(button("Share"), nullptr);
    auto* more = bar->findChild<QToolButton*>("vyr_toolbar_more");
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
    EXPECT_NE(action_named(more->menu(), "Share"), nullptr);

    // Title only: the label, no icon.
    QToolButton* wrap_button = button("Wrap");
    ASSERT_NE(wrap_button, nullptr);
    // The item was given an icon; its display mode keeps it off the button.
    EXPECT_TRUE(wrap_button->icon().isNull());
    EXPECT_EQ(pixels_of(wrap_button, text) > 0, true) << "the label is drawn";

    // Removing every item takes the bar away again.
    auto removals = std::make_shared<vyr::core::ToolbarChanges>();
    // Items are removed by id, so these must be the ids used in the inserts above.
    for (const char* id : {"square", "layout", "open", "status", "share", "wrap"})
        removals->changes.emplace_back(vyr::core::toolbar::Remove{id});
    tree->tree_set_toolbar_items(tree->tree_root(), removals);
    settle();
    // Either outcome will do: the bar was deleted, or it still exists and is hidden.
    EXPECT_TRUE(bar.isNull() || !bar->isVisible());
}

TEST_F(StackShell, TheSearchBoxShowsItsQueryIconAndTheIconSubmits) {
    std::vector<std::string> submitted;
    vyr::core::toolbar_handler_register(
        71,
        std::make_shared<const std::function<std::optional<vyr::core::ToolbarValue>(const vyr::core::ToolbarValue&)>>(
            [&](const vyr::core::ToolbarValue& v) -> std::optional<vyr::core::ToolbarValue> {
                // A text value is the query as typed so far. Any other kind of value is noted as
                // "(press)", which keeps the order of typing and submitting visible in one list.
                if (const auto* t = std::get_if<std::string>(&v.value)) submitted.push_back(*t);
                else submitted.push_back("(press)");
                return std::nullopt;
            }));
    ToolbarItemSpec search;
    search.kind = ToolbarItemKind::SearchField;
    search.id = "find";
    search.title = "Find";
    search.action = 71;
    auto changes = std::make_shared<vyr::core::ToolbarChanges>();
    changes->changes.emplace_back(vyr::core::toolbar::Insert{0, search});
    tree->tree_set_toolbar_items(tree->tree_root(), changes);
    settle();
    auto* box = handle_widget(main_window().root)->window()->findChild<QLineEdit*>("vyr_toolbar_search");
    ASSERT_NE(box, nullptr);
    QAction* query = box->findChild<QAction*>("vyr_toolbar_query");
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->icon().isNull());
    QTest::keyClicks(box, "abc");
    // Triggering the action does what a click on the icon in the box does.
    query->trigger();
    settle();
    // Each typed character, then the submitted query (its text is not reported twice).
    EXPECT_EQ(submitted, (std::vector<std::string>{"a", "ab", "abc", "(press)"}));
    auto removals = std::make_shared<vyr::core::ToolbarChanges>();
    removals->changes.emplace_back(vyr::core::toolbar::Remove{"find"});
    tree->tree_set_toolbar_items(tree->tree_root(), removals);
}

TEST_F(StackShell, AButtonWithAMenuOpensItOnClickAndItsItemReachesTheNodesHandler) {
    std::vector<std::uint64_t> handled, global;
    // Two recorders tell the routes apart: this one belongs to the application-wide command, and
    // the node gets its own further down. Both would receive the same id.
    const std::uint64_t rename = vyr::core::command_handler_new(recorder(global));
    NodeId button = view("vyr.button", vyr::winui::ButtonProps{"Actions"});
    int clicks = 0;
    auto count_clicks = std::make_shared<const std::function<void(const vyr::core::NativeEvent&)>>(
        [&](const vyr::core::NativeEvent& e) { clicks += e.is<vyr::core::ev::Click>() ? 1 : 0; });
    tree->tree_add_event_handlers(button, count_clicks);
    // The items come from a function here, not from a ready list as with context_menu().
    tree->context_menu_fn(button, std::make_shared<vyr::core::ContextMenuProvider>(vyr::core::ContextMenuProvider{
                                      [&] { return std::vector<MenuItem>{item("Rename", rename)}; }}));
    tree->tree_set_menu_action_handler(button, recorder(handled));
    settle();
    QWidget* native = widget_of(button);
    QTest::mouseClick(native, Qt::LeftButton);
    QMenu* menu = nullptr;
    // The menu may show only after further events, so the check is repeated while the event loop
    // runs until it succeeds or times out.
    QTRY_VERIFY((menu = shown_menu("vyr_dropdown_menu")) != nullptr);
    QAction* chosen = action_named(menu, "Rename");
    ASSERT_NE(chosen, nullptr);
    click_item(menu, chosen);
    settle();
    EXPECT_EQ(handled, std::vector<std::uint64_t>{rename});
    EXPECT_TRUE(global.empty()) << "the node's handler takes its menu's actions";
    EXPECT_EQ(clicks, 0) << "a button with a menu opens it instead of clicking";
    // A script finds the same item in the menu the click showed, and it lands in the same place.
    tree->tree_set_element_id(button, "actions");
    ASSERT_TRUE(choose_by_script("actions", "Rename"));
    settle();
    EXPECT_EQ(handled, (std::vector<std::uint64_t>{rename, rename}));
    EXPECT_TRUE(global.empty());

    // A plain button still clicks.
    NodeId plain = view("vyr.button", vyr::winui::ButtonProps{"Plain"});
    tree->tree_add_event_handlers(plain, count_clicks);
    settle();
    QTest::mouseClick(widget_of(plain), Qt::LeftButton);
    settle();
    // The counter is the one that stayed at 0 above, so this also shows that it does count clicks.
    EXPECT_EQ(clicks, 1);
}

TEST_F(StackShell, AContextMenuItemChosenWithTheMouseOrByAScriptReachesTheNodesHandler) {
    std::vector<std::uint64_t> handled, global;
    const std::uint64_t copy = vyr::core::command_handler_new(recorder(global));
    NodeId box = view("vyr.button", vyr::winui::ButtonProps{"Target"});
    auto items = std::make_shared<vyr::core::ContextMenuItems>();
    items->items = {item("Copy link", copy)};
    tree->context_menu(box, items);
    tree->tree_set_menu_action_handler(box, recorder(handled));
    settle();
    QWidget* native = widget_of(box);
    // A right click on the window where the view is, as the platform delivers it.
    QWindow* window = native->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = native->mapTo(native->window(), native->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = shown_menu("vyr_context_menu")) != nullptr);
    QAction* chosen = action_named(menu, "Copy link");
    ASSERT_NE(chosen, nullptr);
    click_item(menu, chosen);
    settle();
    EXPECT_EQ(handled, std::vector<std::uint64_t>{copy});
    EXPECT_TRUE(global.empty());
    // The same item chosen by a script reaches the same handler.
    tree->tree_set_element_id(box, "target");
    ASSERT_TRUE(choose_by_script("target", "Copy link"));
    settle();
    EXPECT_EQ(handled, (std::vector<std::uint64_t>{copy, copy}));
    EXPECT_TRUE(global.empty());

    // Without a handler of its own the node's menu runs the application's action.
    NodeId other = view("vyr.button", vyr::winui::ButtonProps{"Other"});
    // The same item and id as before, this time on a node for which no menu action handler is set.
    auto more = std::make_shared<vyr::core::ContextMenuItems>();
    more->items = {item("Copy link", copy)};
    tree->context_menu(other, more);
    settle();
    QWidget* other_native = widget_of(other);
    QTest::mouseClick(window, Qt::RightButton, {},
                      other_native->mapTo(other_native->window(), other_native->rect().center()));
    QTRY_VERIFY((menu = shown_menu("vyr_context_menu")) != nullptr);
    click_item(menu, action_named(menu, "Copy link"));
    settle();
    EXPECT_EQ(global, std::vector<std::uint64_t>{copy});
    tree->tree_set_element_id(other, "other");
    ASSERT_TRUE(choose_by_script("other", "Copy link"));
    settle();
    EXPECT_EQ(global, (std::vector<std::uint64_t>{copy, copy}));
    // Still the two entries from the first node: the choices on the second node did not reach its
    // handler.
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(StackShell, OneViewsCaptureComesBackAsThePngOfItsPixels) {
    const int w = 24, h = 16;
    NodeId canvas = view("vyr.canvas", std::any{}, vyr::core::Size{w, h});
    settle();
    // The picture is compared pixel by pixel below, so the canvas must have exactly the size asked
    // for.
    ASSERT_EQ(widget_of(canvas)->size(), QSize(w, h));
    // Left half red, right half half-transparent blue, above the window's background.
    using vyr::spec::PaintCommand;
    using vyr::spec::Shape;
    auto fill = [](double x, double width, double height, vyr::geometry::Rgba colour) {
        return PaintCommand{
            PaintCommand::Fill{Shape{Shape::Rect{{x, 0, width, height}}},
                               vyr::spec::Brush{vyr::spec::Brush::Solid{vyr::spec::ThemeColor::literal(colour)}}}};
    };
    auto commands = std::make_shared<vyr::core::PaintCommands>();
    commands->push_back(fill(0, w / 2, h, {1, 0, 0, 1}));
    // The second width is what the first leaves over, so the two fills cover the canvas without a
    // gap even for an odd width; here both are 12.
    commands->push_back(fill(w / 2, w - w / 2, h, {0, 0, 1, 1}));
    tree->tree_paint_canvas(canvas, commands);
    settle();

    // The outer optional says whether the callback ran, the inner one whether it brought bytes. A
    // request that is never answered can so be told from one answered with a failure.
    std::optional<std::optional<std::vector<uint8_t>>> captured;
    // The request has to be registered before the capture is asked for, under the same number,
    // because the answer finds its callback by that number.
    vyr::core::image_request_insert<ImageMap::Captured>(
        701, {.on_complete = [&](std::optional<std::vector<uint8_t>> bytes) { captured = std::move(bytes); }});
    tree->tree_image_bytes(canvas, 701);
    settle();
    ASSERT_TRUE(captured.has_value()) << "the capture completes";
    ASSERT_TRUE(captured->has_value());
    const Picture picture = read_png(**captured);
    ASSERT_EQ(picture.width, static_cast<uint64_t>(w));
    ASSERT_EQ(picture.height, static_cast<uint64_t>(h));
    // Mismatches are counted, so that a wrong picture gives one message instead of up to 24 * 16 =
    // 384. Both fills have alpha 1, so the expected values are the plain colours without any
    // background in them.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += picture.at(x, y) != (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    EXPECT_EQ(wrong, 0);

    // A node without a native view answers a failure.
    captured.reset();
    vyr::core::image_request_insert<ImageMap::Captured>(
        702, {.on_complete = [&](std::optional<std::vector<uint8_t>> bytes) { captured = std::move(bytes); }});
    // The fifth argument is false here and true for the nodes that are to have a native view.
    NodeId bare = tree->tree_create_node("vyr.container", std::any{}, nullptr, vyr::core::TextStyle{}, false, false,
                                         vyr::reactive::reactive_root_owner());
    tree->tree_image_bytes(bare, 702);
    settle();
    ASSERT_TRUE(captured.has_value());
    EXPECT_FALSE(captured->has_value());
}

TEST_F(StackShell, ARegisteredImagesBytesComeBackPixelForPixelOrFittedIntoABox) {
    QImage source(6, 4, QImage::Format_ARGB32);
    // No two pixels are alike, and the last one, (5, 3), is (200, 180, 50). Swapped axes, a
    // flipped row or exchanged channels would therefore show up in the comparison.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) source.setPixel(x, y, qRgb(40 * x, 60 * y, 200 - 30 * x));
    QByteArray encoded;
    {
        // The buffer lives in a block of its own, so that it is finished with the byte array
        // before the bytes are used.
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, "PNG"));
    }
    std::optional<vyr::core::ImageInfo> info;
    // The registration is awaited first, since the requests below refer to the image by its number
    // 801.
    vyr::core::image_request_insert<ImageMap::Registered>(
        801, {.on_complete = [&](std::optional<vyr::core::ImageInfo> i) { info = i; }});
    tree->tree_load_image(801, std::vector<uint8_t>(encoded.begin(), encoded.end()));
    settle();
    ASSERT_TRUE(info.has_value());

    std::vector<std::optional<std::vector<uint8_t>>> answers;
    for (uint64_t request : {802, 803, 804})
        vyr::core::image_request_insert<ImageMap::Captured>(
            request,
            {.on_complete = [&](std::optional<std::vector<uint8_t>> bytes) { answers.push_back(std::move(bytes)); }});
    tree->tree_registered_image_bytes(801, 802, std::nullopt);
    // The 6 by 4 image keeps its proportions in the box: the smaller of 3/6 and 3/4 is one half,
    // which gives 3 by 2.
    tree->tree_registered_image_bytes(801, 803, vyr::core::Size{3, 3});
    tree->tree_registered_image_bytes(999, 804, std::nullopt);  // never registered
    settle();
    // Three answers mean that the unknown image was answered too, with a failure, instead of
    // leaving its request open.
    ASSERT_EQ(answers.size(), 3u);
    ASSERT_TRUE(answers[0].has_value());
    const Picture same = read_png(*answers[0]);
    ASSERT_EQ(same.width, 6u);
    ASSERT_EQ(same.height, 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(same.at(x, y), source.pixel(x, y)) << x << "," << y;
    ASSERT_TRUE(answers[1].has_value());
    const Picture fitted = read_png(*answers[1]);
    EXPECT_EQ(fitted.width, 3u);
    EXPECT_EQ(fitted.height, 2u);
    EXPECT_FALSE(answers[2].has_value());
}

// DejaVu Serif under a family name no installed font has: found only as the file
// beside the program.
std::string renamed_serif() {
    // Each replacement has the length of the name it replaces, 12 characters with the space and 11
    // without. The font file refers to its strings by offset and length, so a longer or shorter
    // name would shift what follows and spoil the file.
    std::string bytes = vyr::process::testing::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    auto rename = [&](const std::string& from, const std::string& to) {
        // The search goes on behind the text just written, so it moves forward even if the new
        // name contained the old one.
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    };
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        // A font's name table can hold its names as big-endian UTF-16, where an ASCII character is
        // a zero byte followed by the character. The braces build a string of two characters, zero
        // included.
        for (char c : ascii) out += std::string{'\0', c};
        return out;
    };
    rename("DejaVu Serif", "Vyrtest Serf");
    rename(utf16("DejaVu Serif"), utf16("Vyrtest Serf"));
    rename("DejaVuSerif", "VyrtestSerf");
    rename(utf16("DejaVuSerif"), utf16("VyrtestSerf"));
    return bytes;
}

TEST_F(StackShell, CanvasTextIsDrawnInAFontPackagedBesideTheProgram) {
    vyr::process::testing::write_file(dir_ / "fonts" / "VyrtestSerf.ttf", renamed_serif());
    env_.set("VYR_FONT_ROOT", (dir_ / "fonts").string());
    // Families already looked up are remembered, so the memory is cleared for the new folder to be
    // searched. It is cleared again at the end, because the packaged file goes away with the
    // test's folder.
    vyr::winui::toolkit_state().font_families.borrow()->clear();
    // Draws the word into an offscreen image and reads that back as a PNG. The image takes the
    // number key and the request key + 1, which is why the calls below use 901, 903 and 905.
    auto drawn_in = [&](std::uint64_t key, const char* family) -> Picture {
        vyr::spec::PaintCommand::Text text;
        text.text = "Rag";
        text.family = family;
        text.x = 2;
        text.y = 2;
        text.size = 28;
        text.color = {0, 0, 0, 1};
        auto commands = std::make_shared<vyr::core::PaintCommands>();
        commands->push_back(vyr::spec::PaintCommand{text});
        tree->tree_render_offscreen(commands, vyr::core::Size{80, 40}, key);
        std::optional<std::vector<uint8_t>> bytes;
        vyr::core::image_request_insert<ImageMap::Captured>(
            key + 1, {.on_complete = [&](std::optional<std::vector<uint8_t>> b) { bytes = std::move(b); }});
        tree->tree_registered_image_bytes(key, key + 1, std::nullopt);
        settle();
        EXPECT_TRUE(bytes.has_value()) << family;
        return bytes ? read_png(*bytes) : Picture{};
    };
    const Picture packaged = drawn_in(901, "Vyrtest Serf");
    const Picture installed = drawn_in(903, "DejaVu Serif");
    const Picture fallback = drawn_in(905, "No Such Family");
    // Guards the next comparison: two failed captures would both be empty pictures and count as
    // equal.
    ASSERT_EQ(packaged.pixels.size(), 80u * 40u);
    EXPECT_EQ(packaged.pixels, installed.pixels) << "the packaged file's glyphs";
    // Had the packaged family not been found, its text would look like that of an unknown family.
    EXPECT_NE(packaged.pixels, fallback.pixels);
    vyr::winui::toolkit_state().font_families.borrow()->clear();
}

TEST_F(StackShell, ATrayGlyphIsTheIconFontsSymbolInTheNotificationColour) {
    vyr::core::StatusItem status;
    status.id = "stack-tray";
    status.title = "Tray";
    status.icon = vyr::core::StatusItem::Symbol{2};  // delete
    // Goes straight to the backend, without a node in the tree; the result is then looked up by id
    // among the native layer's status icons.
    backend_->set_tray_icon(vyr::core::TrayIcons{{status}});
    const vyr::xaml::StatusIcon* record = nullptr;
    for (const vyr::xaml::StatusIcon* icon : vyr::xaml::status_icons())
        if (icon->id == "stack-tray") record = icon;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->glyph, "E74D");
    const uint32_t rgb = vyr::xaml::notification_glyph_color();
    // The expected picture is built the same way as a tray glyph: one character of the icon font,
    // 32 pixels high, centred on a transparent square. Both sides are converted to ARGB32 before
    // they are compared, since the drawing format is premultiplied.
    QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        QFont font("Material Icons");
        font.setPixelSize(32);
        painter.setFont(font);
        // fromRgb() makes the colour opaque whatever the top byte holds.
        painter.setPen(QColor::fromRgb(rgb));
        painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString(QChar(0xE872)));
    }
    EXPECT_EQ(record->icon->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    // An empty set takes the icon away again, which also leaves the tray clear for other tests.
    backend_->set_tray_icon(vyr::core::TrayIcons{});
    EXPECT_TRUE(vyr::xaml::status_icons().empty());
}

}  // namespace
