// Element handles and the element tree: adding, removing, moving, showing and
// destroying elements through the C interface.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;

// Drives element handles through the C entries and checks the effect on the Qt widgets behind
// them. A test opens a scene, makes handles for containers or wraps its own Qt widgets, calls an
// entry, then reads parent, geometry, visibility or pixels, mostly by way of handle_widget.
// Elements added to scene.root become children of scene.content, which is why the checks compare
// with that widget. Callbacks and hooks are plain functions, so the loaded and control-layer tests
// record what they see in file-level variables.
TEST(ElementTree, ChildrenStackInCallOrderWithTheLastOnTop) {
    Scene scene = open_scene();
    ASSERT_NE(scene.content, nullptr);
    void* red = placed_container(scene, 10, 10, 50, 50);
    void* blue = placed_container(scene, 30, 30, 50, 50);
    // Colours are packed with alpha first: 0xFFFF0000 is opaque red and reads back as qRgb(255, 0,
    // 0).
    vyr_xaml_container_set_background(red, 0xFFFF0000);
    vyr_xaml_container_set_background(blue, 0xFF0000FF);
    EXPECT_EQ(handle_widget(red)->parentWidget(), scene.content);
    EXPECT_TRUE(handle_widget(red)->isVisible());
    EXPECT_EQ(handle_widget(blue)->geometry(), QRect(30, 30, 50, 50));
    // Red covers 10 to 59 on both axes and blue covers 30 to 79, so (40, 40) lies in both and
    // shows which is on top, while (15, 15) lies in red alone.
    EXPECT_EQ(pixel(scene.content, 40, 40), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(scene.content, 15, 15), qRgb(255, 0, 0));

    // Moving the red one to the end of the same canvas brings it to the top.
    vyr_xaml_reparent(scene.root, red);
    EXPECT_EQ(pixel(scene.content, 40, 40), qRgb(255, 0, 0));

    // Removing a child that the parent does not hold changes nothing.
    void* inner = vyr_xaml_container_new();
    vyr_xaml_add_child(red, inner);
    vyr_xaml_remove_child(blue, inner);
    EXPECT_EQ(handle_widget(inner)->parentWidget(), handle_widget(red));
    vyr_xaml_remove_child(red, inner);
    EXPECT_EQ(handle_widget(inner)->parentWidget(), nullptr);
    // A Qt widget without a parent is a window of its own, so a removed element that stayed
    // visible would appear on the desktop.
    EXPECT_FALSE(handle_widget(inner)->isVisible());
}

TEST(ElementTree, ActualSizeIsTheLaidOutSizeAndZeroForNoElement) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 10, 10, 50, 30);
    // Starting at -1 keeps an output that was not written apart from a real size. Before the
    // second call the two hold 50 and 30, so the zeros after it must have been written.
    double w = -1, h = -1;
    vyr_xaml_actual_size(box, &w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 30);
    vyr_xaml_destroy(box);
    vyr_xaml_actual_size(box, &w, &h);
    EXPECT_EQ(w, 0) << "a destroyed handle reads as no element";
    EXPECT_EQ(h, 0);
    vyr_xaml_actual_size(nullptr, nullptr, nullptr);  // null outs are not written
}

TEST(ElementTree, OnlyPanelsTakeChildrenAndCyclesAreRefused) {
    Scene scene = open_scene();
    void* outer = placed_container(scene, 0, 0, 100, 100);
    void* inner = vyr_xaml_container_new();
    vyr_xaml_add_child(outer, inner);
    // A parent cannot become the child of its own descendant.
    vyr_xaml_add_child(inner, outer);
    // A refused cycle leaves the element where it was, unlike the move into a non-panel further
    // down, which ends with the element detached.
    vyr_xaml_reparent(inner, outer);
    EXPECT_EQ(handle_widget(outer)->parentWidget(), scene.content);

    auto* button = new QPushButton("b");
    void* control = vyr::xaml::make_native_handle(button);
    // A push button is no panel, so the add is ignored as a whole: inner is not even taken out of
    // its old parent.
    vyr_xaml_add_child(control, inner);
    EXPECT_EQ(handle_widget(inner)->parentWidget(), handle_widget(outer));
    // Moving into something that is not a panel leaves the element detached.
    vyr_xaml_reparent(control, inner);
    EXPECT_EQ(handle_widget(inner)->parentWidget(), nullptr);
    vyr_xaml_destroy(control);
    // The handle was put around a widget that the test created, and destroying the handle leaves
    // that widget alive, so the test deletes it.
    delete button;
}

TEST(ElementTree, HiddenElementsStayHiddenWhenAddedAndShowAgainOnAnyNonZeroFlag) {
    Scene scene = open_scene();
    void* element = vyr_xaml_container_new();
    vyr_xaml_set_visible(element, 0);
    // Adding normally makes an element visible, so a hide requested before there was any parent
    // has to be remembered across the add.
    vyr_xaml_add_child(scene.root, element);
    EXPECT_FALSE(handle_widget(element)->isVisible());
    vyr_xaml_set_visible(element, 7);
    EXPECT_TRUE(handle_widget(element)->isVisible());
    vyr_xaml_set_visible(element, 0);
    // isHidden reads the widget's own hidden state, whereas isVisible is also false when just an
    // ancestor is hidden.
    EXPECT_TRUE(handle_widget(element)->isHidden());
}

TEST(ElementTree, FlowDirectionAndEnabledSkipPanels) {
    Scene scene = open_scene();
    void* panel = placed_container(scene, 0, 0, 10, 10);
    auto* label = new QLabel("text", scene.content);
    auto* button = new QPushButton("b", scene.content);
    void* text = vyr::xaml::make_native_handle(label);
    void* control = vyr::xaml::make_native_handle(button);

    // Qt passes layout direction and the disabled state on to child widgets, so a panel that took
    // either would change the elements inside it as well.
    vyr_xaml_set_flow_direction(panel, 1);
    vyr_xaml_set_flow_direction(text, 1);
    EXPECT_EQ(handle_widget(panel)->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);

    vyr_xaml_set_enabled(panel, 0);
    vyr_xaml_set_enabled(control, 0);
    EXPECT_TRUE(handle_widget(panel)->isEnabled());
    EXPECT_FALSE(button->isEnabled());
}

TEST(ElementTree, HitTestingReturnsOnceForAHandleMadeNotHitTestable) {
    Scene scene = open_scene();
    void* element = placed_container(scene, 0, 0, 10, 10);
    vyr_xaml_set_not_hit_testable(element);
    EXPECT_TRUE(handle_widget(element)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Clears the attribute because the handle was recorded as not hit-testable, and drops that
    // record, so the same call further down finds nothing to undo.
    vyr_xaml_hit_testable(element);
    EXPECT_FALSE(handle_widget(element)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Out of the set now: a later pass-through set by someone else stays.
    handle_widget(element)->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    vyr_xaml_hit_testable(element);
    EXPECT_TRUE(handle_widget(element)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ElementTree, EveryHandleOfOneElementIsDestroyedOnItsOwn) {
    Scene scene = open_scene();
    void* first = vyr_xaml_container_new();
    // QPointer turns null when the widget is deleted, which lets the test see the deletion without
    // touching freed memory.
    QPointer<QWidget> widget = handle_widget(first);
    void* second = vyr::xaml::make_native_handle(widget);
    vyr_xaml_destroy(first);
    EXPECT_EQ(handle_widget(first), nullptr);
    ASSERT_FALSE(widget.isNull());
    vyr_xaml_add_child(scene.root, second);
    EXPECT_EQ(widget->parentWidget(), scene.content);
    // The removal has to come before the destroy: the last handle deletes just a detached element,
    // as the kept element below shows.
    vyr_xaml_remove_child(scene.root, second);
    // The last handle of a detached element made here takes the element with it.
    vyr_xaml_destroy(second);
    EXPECT_TRUE(widget.isNull());

    // An element still in the tree stays there.
    void* kept = placed_container(scene, 0, 0, 5, 5);
    QPointer<QWidget> placed = handle_widget(kept);
    vyr_xaml_destroy(kept);
    EXPECT_FALSE(placed.isNull());
    EXPECT_EQ(placed->parentWidget(), scene.content);
}

TEST(ElementTree, DestroyedAndUnknownHandlesAreIgnoredByEveryEntry) {
    Scene scene = open_scene();
    void* element = placed_container(scene, 5, 5, 20, 20);
    // Taken before the destroy, since the handle gives no widget afterwards. The plain pointer
    // stays valid because an element in the tree outlives its handle.
    QWidget* widget = handle_widget(element);
    vyr_xaml_destroy(element);
    // The address of a local int is a non-null pointer that was never a handle, so an entry that
    // read it as an element record would touch unrelated memory.
    int unknown_record = 0;
    for (void* handle : {element, static_cast<void*>(&unknown_record), static_cast<void*>(nullptr)}) {
        // The values differ from the widget's present state, for example 50, 50, 5, 5 against 5,
        // 5, 20, 20, so a change to geometry, visibility, parent or opacity would show in the
        // checks after the loop.
        vyr_xaml_set_geometry(handle, 50, 50, 5, 5);
        vyr_xaml_set_visible(handle, 0);
        vyr_xaml_remove_child(scene.root, handle);
        vyr_xaml_container_set_background(handle, 0xFF00FF00);
        vyr_xaml_set_opacity(handle, 0.5, nullptr);
        vyr_xaml_set_inert(handle, 0);
        vyr_xaml_destroy(handle);
    }
    EXPECT_EQ(widget->geometry(), QRect(5, 5, 20, 20));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->parentWidget(), scene.content);
    EXPECT_EQ(widget->graphicsEffect(), nullptr);
}

TEST(ElementTree, DestroyClearsAnimationsAndInertStateOfTheHandle) {
    ASSERT_NE(open_scene().content, nullptr);
    const double samples[] = {0, 1};
    // It repeats forever and so cannot run out by itself: when animation_running turns false
    // below, the destroy has ended it.
    const VyrAnim endless{0, 1000, VYR_ANIM_REPEAT_FOREVER, 0, 2, samples};
    void* element = vyr_xaml_container_new();
    QPointer<QWidget> widget = handle_widget(element);
    vyr_xaml_set_opacity(element, 0.0, &endless);
    vyr_xaml_set_inert(element, 0);
    ASSERT_TRUE(vyr::xaml::animation_running(element, "Opacity"));
    vyr_xaml_destroy(element);
    EXPECT_FALSE(vyr::xaml::animation_running(element, "Opacity"));
    EXPECT_TRUE(widget.isNull());

    // A new element, likely at the same addresses, starts clean and goes inert at once.
    void* next = vyr_xaml_container_new();
    EXPECT_FALSE(vyr::xaml::animation_running(next, "Opacity"));
    // The flag runs against the name: 0 makes the element inert, so that mouse events pass through
    // it, and 1 makes it react again. An inert record left under a reused address could make this
    // call look like no change.
    vyr_xaml_set_inert(next, 0);
    EXPECT_TRUE(handle_widget(next)->testAttribute(Qt::WA_TransparentForMouseEvents));
    vyr_xaml_set_inert(next, 1);
    EXPECT_FALSE(handle_widget(next)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ElementTree, RootCanvasHandlesNameTheWindowRoot) {
    Scene scene = open_scene();
    EXPECT_EQ(vyr_xaml_window_root_canvas(nullptr), nullptr);
    void* root = vyr_xaml_window_root_canvas(scene.window);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(handle_widget(root), scene.window->root);
    // A cover lifted onto the root is drawn above the content canvas.
    void* cover = placed_container(scene, 0, 0, 320, 240);
    vyr_xaml_reparent(root, cover);
    EXPECT_EQ(handle_widget(cover)->parentWidget(), scene.window->root);
    // Only the handle goes here. The root widget belongs to the window and stays in use.
    vyr_xaml_destroy(root);
    EXPECT_EQ(handle_widget(root), nullptr);
    EXPECT_NE(scene.window->root, nullptr);
}

namespace {
// Collects tokens in order of arrival and is not emptied between the steps, so the test expects
// {7} after the first entry and {7, 7} after the second.
std::vector<uint64_t> loaded;
void on_loaded(uint64_t token) { loaded.push_back(token); }
}  // namespace

TEST(ElementTree, LoadedCallsBackForControlsEachTimeTheyEnterTheTree) {
    Scene scene = open_scene();
    auto* button = new QPushButton("b");
    void* control = vyr::xaml::make_native_handle(button);
    void* panel = vyr_xaml_container_new();
    vyr_xaml_on_control_loaded(control, 7, on_loaded);
    vyr_xaml_on_control_loaded(panel, 8, on_loaded);
    vyr_xaml_add_child(scene.root, control);
    // Waits for the event loop to deliver the callback, and gives up at the limit so that a
    // missing one fails the check instead of hanging.
    shell_test::spin_until([] { return !loaded.empty(); }, 1000);
    EXPECT_EQ(loaded, std::vector<uint64_t>{7});
    vyr_xaml_remove_child(scene.root, control);
    // The registration outlives the removal: entering the tree again reports token 7 a second time
    // without a new vyr_xaml_on_control_loaded call.
    vyr_xaml_add_child(scene.root, control);
    shell_test::spin_until([] { return loaded.size() >= 2; }, 1000);
    EXPECT_EQ(loaded, (std::vector<uint64_t>{7, 7}));
}

namespace {
// Stand-ins for the control layer's disclosure content and text-field table.
QPointer<QWidget> disclosure_content;
QWidget* disclosure = nullptr;
// Returns false for a parent it does not know, which leaves that parent to the ordinary tree code.
// It holds one child at a time: an add replaces the earlier child, and a removal empties the slot
// only if that child is still the one held.
bool content_host(QWidget* parent, QWidget* child, bool add) {
    if (parent != disclosure) return false;
    if (add) disclosure_content = child;
    else if (disclosure_content == child) disclosure_content = nullptr;
    return true;
}
void* field_handle = nullptr;
// Answers 1 for the one recorded field and -1 for other handles. The checks below expect a
// field_parent entry for the first kind alone.
int field_query(void* handle) { return handle == field_handle ? 1 : -1; }
std::vector<void*> forgotten;
void on_forget(void* handle) { forgotten.push_back(handle); }
}  // namespace

TEST(ElementTree, ControlLayerHooksSeeContentHostsFieldParentsAndDestruction) {
    Scene scene = open_scene();
    disclosure = new QWidget(scene.content);
    void* host = vyr::xaml::make_native_handle(disclosure);
    // The control layer's own hooks come back whatever the test's outcome.
    struct Restore {
        // Each setter returns the hook it replaces, so passing null both clears the current hook
        // and saves it for the destructor.
        vyr::xaml::ContentHostHook content_host = vyr::xaml::set_content_host_hook(nullptr);
        vyr::xaml::FieldQuery field = vyr::xaml::set_field_query(nullptr);
        ~Restore() {
            vyr::xaml::remove_forget_hook(on_forget);
            vyr::xaml::set_field_query(field);
            vyr::xaml::set_content_host_hook(content_host);
        }
    } restore;
    // Must follow the declaration of restore, or the hook saved there would be the test's own.
    vyr::xaml::set_content_host_hook(content_host);
    void* first = vyr_xaml_container_new();
    void* second = vyr_xaml_container_new();
    vyr_xaml_add_child(host, first);
    vyr_xaml_add_child(host, second);
    EXPECT_EQ(disclosure_content, handle_widget(second));
    // The second add has already displaced first, so this late removal must not empty the slot.
    vyr_xaml_remove_child(host, first);
    EXPECT_EQ(disclosure_content, handle_widget(second));
    vyr_xaml_remove_child(host, second);
    EXPECT_EQ(disclosure_content, nullptr);

    auto* line = new QLabel("field");
    field_handle = vyr::xaml::make_native_handle(line);
    // field_handle is set before this because field_query recognises the field by comparing with
    // it during the add.
    vyr::xaml::set_field_query(field_query);
    void* panel = placed_container(scene, 0, 0, 50, 50);
    vyr_xaml_add_child(panel, field_handle);
    EXPECT_EQ(vyr::xaml::field_parent(field_handle), handle_widget(panel));
    vyr_xaml_reparent(scene.root, field_handle);
    EXPECT_EQ(vyr::xaml::field_parent(field_handle), scene.content);
    // Removal leaves the entry; other elements get none.
    vyr_xaml_remove_child(scene.root, field_handle);
    EXPECT_EQ(vyr::xaml::field_parent(field_handle), scene.content);
    vyr_xaml_add_child(panel, first);
    EXPECT_EQ(vyr::xaml::field_parent(first), nullptr);

    // Registered just before the destroy it should record, so forgotten holds exactly one handle.
    vyr::xaml::add_forget_hook(on_forget);
    vyr_xaml_destroy(field_handle);
    EXPECT_EQ(forgotten, std::vector<void*>{field_handle});
    EXPECT_EQ(vyr::xaml::field_parent(field_handle), nullptr);
    delete line;
}
