// Gestures, pointer tracking, hit slop and pointer kind, driven by real Qt
// mouse, wheel and touch events on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "element_support.hpp"
#include "elements/gestures.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;

namespace {

// One call of the gesture callback. In these tests a and b are the position in the element's
// coordinates. The meaning of c and d depends on the gesture: the distance moved for a pan, the
// scroll distance for a wheel, the scale for a pinch, the angle in radians for a rotation.
struct Report {
    uint64_t token;
    // Codes as the tests below use them: 0 tap, 16 double tap, 4 long press; 1, 2, 3 begin, change
    // and end of a pan, with 19 for a fling; 5, 6, 7 the same three for a pinch and 13, 14, 15 for
    // a rotation; 8 scroll; 10, 11, 12 hover enter, move and exit; 17 and 18 press start and end.
    int32_t phase;
    double a, b, c, d;
};
// Global because the callbacks are plain functions. The fixture empties this list and the two
// below before each test.
std::vector<Report> reports;
void on_gesture(uint64_t token, int32_t phase, double a, double b, double c, double d) {
    reports.push_back({token, phase, a, b, c, d});
}
std::vector<int32_t> phases() {
    std::vector<int32_t> out;
    for (const Report& r : reports) out.push_back(r.phase);
    return out;
}

std::vector<std::string> traces;
void on_trace(uint64_t, const char* text) { traces.emplace_back(text); }

std::vector<int32_t> kinds;
void on_kind(int32_t kind) { kinds.push_back(kind); }

// Sends the event straight to the widget and returns when it has been handled, so a test can check
// the reports on the next line. The buttons argument is the state after the event, which is why a
// release passes none. A move has no button that caused it.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton); }
void move(QWidget* w, QPointF at) { mouse(w, QEvent::MouseMove, at, Qt::LeftButton); }
void release(QWidget* w, QPointF at) { mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton); }
void click(QWidget* w, QPointF at) {
    press(w, at);
    release(w, at);
}
// Follows Qt's order for a double click: press, release, double-click event, release. The second
// press arrives as the double-click event and not as another press.
void double_click(QWidget* w, QPointF at) {
    click(w, at);
    mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    release(w, at);
}
void wheel(QWidget* w, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QPointF at(10, 10);
    // The pixel delta is left empty and the movement goes in as the angle delta, where 120 is one
    // notch of an ordinary wheel.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

class Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        traces.clear();
        kinds.clear();
        scene = open_scene();
        ASSERT_NE(scene.window, nullptr);
        view = placed_container(scene, 10, 10, 100, 40);
        widget = handle_widget(view);
        scene.window->show();
        // Showing a window takes some turns of the event loop. The tests map positions and send
        // input, which need a visible widget.
        shell_test::spin_until([&] { return widget->isVisible(); }, 2000);
    }
    Scene scene;
    // The handle is what the vyr_xaml functions take, and widget is the Qt widget behind it. The
    // element is 100 by 40 pixels, which the edge positions in the tests rely on.
    void* view = nullptr;
    QWidget* widget = nullptr;
};

TEST_F(Gestures, WithDoubleTapASingleTapWaitsForTheDoubleClickTime) {
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    vyr_xaml_enable_gesture(view, 1, 8, on_gesture);
    click(widget, {5, 6});
    // The tap cannot be reported yet, since a second click may still turn it into a double tap.
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(shell_test::spin_until([] { return !reports.empty(); }, QApplication::doubleClickInterval() + 2000));
    EXPECT_EQ(phases(), std::vector<int32_t>{0});
    EXPECT_EQ(reports[0].a, 5);
    EXPECT_EQ(reports[0].b, 6);

    reports.clear();
    double_click(widget, {5, 6});
    // Waits past the double-click time, so a single tap that was still pending would have arrived.
    shell_test::spin_for(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(phases(), std::vector<int32_t>{16}) << "the pending single tap is dropped";
}

TEST_F(Gestures, TapAloneReportsADoubleTapAsTwoTapsAndKeepsTheFirstToken) {
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    double_click(widget, {3, 4});
    EXPECT_EQ(phases(), (std::vector<int32_t>{0, 0}));

    // Double tap enabled later under another token: the handlers of the first call report it.
    reports.clear();
    vyr_xaml_enable_gesture(view, 2, 8, on_gesture);
    double_click(widget, {3, 4});
    ASSERT_EQ(phases(), (std::vector<int32_t>{16}));
    EXPECT_EQ(reports[0].token, 1u);
}

TEST_F(Gestures, AHeldMousePressIsALongPressAndSwallowsTheTapThatFollows) {
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    vyr_xaml_enable_gesture(view, 1, 1, on_gesture);
    press(widget, {20, 20});
    move(widget, {21, 21});  // within the drag threshold
    ASSERT_TRUE(shell_test::spin_until([] { return !reports.empty(); }, 2000));
    release(widget, {21, 21});
    shell_test::spin_for(50);
    ASSERT_EQ(phases(), std::vector<int32_t>{4});
    // The report gives the place where the press began, 20, and not the 21 it had moved to.
    EXPECT_EQ(reports[0].a, 20);

    // Moving past the threshold, or a context flyout, means no long press.
    reports.clear();
    press(widget, {20, 20});
    move(widget, {20 + QApplication::startDragDistance() + 1.0, 20});
    shell_test::spin_for(700);
    release(widget, {50, 20});
    // This policy marks an element that opens a context menu, and a held press is then left to the
    // menu. Of the two presses here, the first moved too far to be a tap and the second gives the
    // one tap on its release.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    press(widget, {20, 20});
    shell_test::spin_for(700);
    release(widget, {20, 20});
    EXPECT_EQ(phases(), std::vector<int32_t>{0}) << "only the tap of the still press";
}

TEST_F(Gestures, ALockedPanBeginsOnlyAlongItsAxisAndEndsWithAFling) {
    vyr_xaml_enable_gesture(view, 1, 2, on_gesture);
    vyr_xaml_set_drag_mode(view, 1);
    // Twice the distance at which Qt starts a drag, so one move of this length is clearly past the
    // threshold.
    const double far = QApplication::startDragDistance() * 2.0;
    press(widget, {10, 10});
    move(widget, {10 + far * 0.6, 10 + far});  // mostly vertical: not this pan
    // This move is mostly horizontal, but the direction was decided when the press first passed
    // the threshold, and it stays decided until the release.
    move(widget, {10 + far * 3, 10 + far});
    release(widget, {10 + far * 3, 10 + far});
    EXPECT_TRUE(reports.empty());

    press(widget, {10, 10});
    move(widget, {10 + far, 10 + far});  // a tie begins
    move(widget, {10 + far * 2, 10 + far});
    release(widget, {10 + far * 2, 10 + far});
    // The first move past the threshold reports both the begin and a change, the second move
    // another change. On release the fling comes before the end.
    ASSERT_EQ(phases(), (std::vector<int32_t>{1, 2, 2, 19, 3}));
    EXPECT_EQ(reports[0].a, 10);
    EXPECT_EQ(reports[0].b, 10);
    // Changes carry the whole distance from the press and not the step since the last report. The
    // vertical part is reported too, so the lock decides only whether the pan begins.
    EXPECT_EQ(reports[2].c, far * 2);
    EXPECT_EQ(reports[2].d, far);
    EXPECT_EQ(reports[4].c, far * 2);
}

TEST_F(Gestures, WheelNotchesScrollFortyPixelsAndCtrlWheelPinches) {
    vyr_xaml_enable_gesture(view, 5, 5, on_gesture);
    vyr_xaml_enable_gesture(view, 6, 6, on_gesture);
    vyr_xaml_enable_gesture(view, 4, 4, on_gesture);
    struct Case {
        QPoint delta;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::tuple<uint64_t, int32_t, double, double>> want;  // token, phase, c, d
    } cases[] = {
        {{0, 120}, Qt::NoModifier, {{5, 8, 0, 40}}},
        {{0, 120}, Qt::ShiftModifier, {{5, 8, 40, 0}, {6, 8, 40, 0}}},
        {{120, 0}, Qt::NoModifier, {{5, 8, -40, 0}, {6, 8, -40, 0}}},
        {{0, 120}, Qt::ControlModifier, {{4, 6, std::exp(0.1), 0}}},
    };
    // One notch of 120 scrolls 40 pixels. Kind 6 hears only horizontal movement, so the plain
    // vertical notch reaches kind 5 alone. Shift turns a vertical notch into a horizontal one. A
    // sideways notch changes its sign, so 120 becomes -40. With Ctrl the notch is a pinch with a
    // scale of about 1.105, and neither scroll gesture reports it.
    for (const Case& c : cases) {
        reports.clear();
        wheel(widget, c.delta, c.modifiers);
        std::vector<std::tuple<uint64_t, int32_t, double, double>> got;
        for (const Report& r : reports) got.emplace_back(r.token, r.phase, r.c, r.d);
        EXPECT_EQ(got, c.want) << c.delta.x() << "," << c.delta.y() << " " << int(c.modifiers);
    }
}

TEST_F(Gestures, HoverReportsEnterMovesAndExitAtTheLastPosition) {
    vyr_xaml_enable_gesture(view, 1, 3, on_gesture);
    QEnterEvent enter(QPointF(1, 2), QPointF(1, 2), widget->mapToGlobal(QPointF(1, 2)));
    QApplication::sendEvent(widget, &enter);
    mouse(widget, QEvent::MouseMove, {7, 8}, Qt::NoButton);
    // A leave event carries no position, so the exit report has to use the one from the last move,
    // (7, 8).
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    ASSERT_EQ(phases(), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(reports[2].a, 7);
    EXPECT_EQ(reports[2].b, 8);
}

TEST_F(Gestures, ATouchOnAnElementThatTakesNoTouchesTapsButDoesNotHover) {
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    vyr_xaml_enable_gesture(view, 3, 3, on_gesture);
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    QPoint at = widget->mapTo(top, QPoint(12, 14));
    // Each of these statements sends one touch event when its temporary object is destroyed at the
    // end of the line. Positions are in the window's coordinates, hence the mapping above.
    QTest::touchEvent(top, screen).press(5, at, top);
    QTest::touchEvent(top, screen).move(5, at + QPoint(1, 0), top);
    QTest::touchEvent(top, screen).release(5, at + QPoint(1, 0), top);
    std::vector<std::pair<uint64_t, int32_t>> got;
    for (const Report& r : reports) got.emplace_back(r.token, r.phase);
    // Moving by one pixel still counts as a tap, and the hover gesture under token 3 must stay
    // silent.
    EXPECT_EQ(got, (std::vector<std::pair<uint64_t, int32_t>>{{1, 0}}));
}

TEST_F(Gestures, AnElementThatOnlyHoversLeavesPressesToItsContainer) {
    void* child = vyr_xaml_container_new();
    vyr_xaml_add_child(view, child);
    vyr_xaml_set_geometry(child, 0, 0, 50, 40);
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    vyr_xaml_enable_gesture(child, 2, 3, on_gesture);
    // The child has a gesture of its own, but only hover, so the press has to pass through to the
    // container, whose token is 1.
    click(handle_widget(child), {5, 6});
    ASSERT_EQ(phases(), std::vector<int32_t>{0});
    EXPECT_EQ(reports[0].token, 1u);
}

// A press, like a long press and the trace, also counts when a child control takes it.
TEST_F(Gestures, APressOnAChildCountsOnceWhetherOrNotTheChildTakesIt) {
    vyr_xaml_enable_gesture(view, 9, 9, on_gesture);
    auto* button = new QPushButton("OK", widget);
    button->setGeometry(0, 0, 40, 40);
    auto* label = new QLabel("text", widget);
    label->setGeometry(50, 0, 40, 40);
    button->show();
    label->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // The button accepts the press and the label lets it go on to its parent. Exactly one 17 and
    // one 18 in both cases shows that a press seen on the child is not counted a second time when
    // it also reaches the element.
    for (QWidget* child : {static_cast<QWidget*>(button), static_cast<QWidget*>(label)}) {
        reports.clear();
        click(child, {10, 12});
        ASSERT_EQ(phases(), (std::vector<int32_t>{17, 18})) << child->metaObject()->className();
        EXPECT_EQ(reports[0].a, child->x() + 10) << "in the element's coordinates";
        EXPECT_EQ(reports[0].b, 12);
    }
    EXPECT_EQ(clicks, 1) << "the button keeps its own press";
}

TEST_F(Gestures, APressEndsWhenThePointerLeavesTheBoundsWidenedBySlop) {
    vyr_xaml_enable_gesture(view, 1, 9, on_gesture);
    press(widget, {50, 20});
    move(widget, {100, 20});  // the edge is inside
    move(widget, {101, 20});
    move(widget, {90, 20});  // the press is over: nothing more
    ASSERT_EQ(phases(), (std::vector<int32_t>{17, 18}));
    // The end is reported at the last position inside the bounds, 100, and not at the 101 that
    // ended the press.
    EXPECT_EQ(reports[1].a, 100);
    release(widget, {90, 20});

    reports.clear();
    // The third inset widens the right side, so the press holds up to 100 + 8 = 108 and a move to
    // 105 is still inside.
    vyr_xaml_set_hit_slop(view, 0, 0, 8, 0);
    press(widget, {50, 20});
    move(widget, {105, 20});
    EXPECT_EQ(phases(), std::vector<int32_t>{17}) << "inside the slop the press holds";
    release(widget, {105, 20});
    EXPECT_EQ(phases(), (std::vector<int32_t>{17, 18}));
}

// A recogniser that loses its pointer ends its gesture instead of leaving it in progress.
TEST_F(Gestures, ALostPointerEndsPressPanAndTraceAsCancelled) {
    vyr_xaml_set_trace_callback(on_trace);
    vyr_xaml_enable_gesture(view, 9, 9, on_gesture);
    vyr_xaml_enable_gesture(view, 2, 2, on_gesture);
    vyr_xaml_enable_gesture(view, 10, 10, on_gesture);
    const double far = QApplication::startDragDistance() * 2.0;
    press(widget, {10, 10});
    move(widget, {10 + far, 10});
    // Losing the window's activation stands here for a pointer that goes away without a release.
    QEvent lost(QEvent::WindowDeactivate);
    QApplication::sendEvent(widget, &lost);
    std::vector<std::pair<uint64_t, int32_t>> got;
    for (const Report& r : reports) got.emplace_back(r.token, r.phase);
    // The tokens equal the kinds, so each pair shows which gesture spoke. Press and pan both end
    // with their usual codes, 18 and 3, but the 19 of a fling is absent.
    EXPECT_EQ(got, (std::vector<std::pair<uint64_t, int32_t>>{{9, 17}, {2, 1}, {2, 2}, {9, 18}, {2, 3}}))
        << "no fling after a cancel";
    ASSERT_EQ(traces.size(), 3u);
    // The mouse is traced under id 0, and 4 is the state of a cancelled pointer.
    EXPECT_TRUE(traces[2].starts_with("0,4,")) << traces[2];
    // The callback belongs to no element, so it is removed here and later tests do not write
    // traces.
    vyr_xaml_set_trace_callback(nullptr);
}

TEST_F(Gestures, TheTraceReportsEveryTrackedTouchInIdOrder) {
    vyr_xaml_set_trace_callback(on_trace);
    vyr_xaml_enable_gesture(view, 3, 10, on_gesture);
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    QPoint a = widget->mapTo(top, QPoint(10, 10)), b = widget->mapTo(top, QPoint(30, 20));
    // Both fingers are in the same event. A trace holds all tracked fingers, so the four events
    // below give four texts and not one for each finger.
    QTest::touchEvent(top, screen).press(4, a, top).press(7, b, top);
    QTest::touchEvent(top, screen).stationary(4).move(7, b + QPoint(5, 0), top);
    QTest::touchEvent(top, screen).release(4, a, top).stationary(7);
    QTest::touchEvent(top, screen).release(7, b + QPoint(5, 0), top);
    ASSERT_EQ(traces.size(), 4u);
    // Records are split by semicolons and sorted by id. Each starts with the id, the state (0
    // down, 1 moved, 2 still, 3 lifted) and the position in the element's coordinates. The fifth
    // field falls from 1 to 0 when the finger lifts.
    EXPECT_EQ(traces[0], "4,0,10.000,10.000,1.0000,0;7,0,30.000,20.000,1.0000,0");
    EXPECT_EQ(traces[1], "4,2,10.000,10.000,1.0000,0;7,1,35.000,20.000,1.0000,0");
    // A lifted finger presses no more.
    EXPECT_EQ(traces[2], "4,3,10.000,10.000,0.0000,0;7,2,35.000,20.000,1.0000,0");
    EXPECT_EQ(traces[3], "7,3,35.000,20.000,0.0000,0") << "a released record is gone after its report";
    vyr_xaml_set_trace_callback(nullptr);
}

TEST_F(Gestures, TwoTouchesPinchByTheirSpreadAndRotateByTheirAngle) {
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    auto at = [&](QPoint p) { return widget->mapTo(top, p); };
    struct Case {
        int32_t kind;
        QPoint a, b;  // where the fingers move from (40, 20) and (60, 20)
        std::vector<int32_t> phases;
        double began, changed;
    } cases[] = {
        {4, {30, 20}, {70, 20}, {5, 6, 7}, 1.0, 2.0},
        {7, {50, 10}, {50, 30}, {13, 14, 15}, 0.0, M_PI / 2},
        {4, {50, 10}, {50, 30}, {}, 0, 0},  // the same spread: no pinch
    };
    // The fingers start 20 pixels apart. In the first case they end 40 apart, a scale of 40 / 20 =
    // 2. In the second the line between them turns from pointing right to pointing down, a quarter
    // turn of pi / 2, and the distance stays 20. That is why the same movement gives no pinch in
    // the third case.
    for (const Case& c : cases) {
        reports.clear();
        void* target = placed_container(scene, 10, 60, 100, 40);
        // The fixture's widget now means the new target, so the positions made by the lambda above
        // are relative to it.
        widget = handle_widget(target);
        widget->show();
        vyr_xaml_enable_gesture(target, 1, c.kind, on_gesture);
        QTest::touchEvent(top, screen).press(1, at({40, 20}), top).press(2, at({60, 20}), top);
        QTest::touchEvent(top, screen).move(1, at(c.a), top).move(2, at(c.b), top);
        QTest::touchEvent(top, screen).release(1, at(c.a), top).release(2, at(c.b), top);
        ASSERT_EQ(phases(), c.phases) << c.kind;
        if (c.phases.empty()) continue;
        // At the start the fingers have not moved against each other: a pinch begins at scale 1
        // and a rotation at angle 0.
        EXPECT_EQ(reports[0].c, c.began);
        EXPECT_NEAR(reports[1].c, c.changed, 1e-9);
        EXPECT_NEAR(reports[2].c, c.changed, 1e-9);
        EXPECT_EQ(reports[1].a, 50) << "at the fingers' centre";
        // Taken out of the tree before it is destroyed, so the next target gets the same place to
        // itself.
        vyr_xaml_remove_child(scene.root, target);
        vyr_xaml_destroy(target);
    }
}

TEST_F(Gestures, APanThatStartsScalingEndsWithoutAFling) {
    vyr_xaml_enable_gesture(view, 2, 2, on_gesture);
    vyr_xaml_enable_gesture(view, 4, 4, on_gesture);
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    auto at = [&](QPoint p) { return widget->mapTo(top, p); };
    QTest::touchEvent(top, screen).press(1, at({40, 20}), top).press(2, at({60, 20}), top);
    QTest::touchEvent(top, screen).move(1, at({30, 20}), top).move(2, at({70, 20}), top);
    QTest::touchEvent(top, screen).move(1, at({20, 20}), top).move(2, at({80, 20}), top);
    QTest::touchEvent(top, screen).release(1, at({20, 20}), top).release(2, at({80, 20}), top);
    std::vector<int32_t> pan;
    // Both gestures report into the same list, so the pan is picked out by its token.
    for (const Report& r : reports)
        if (r.token == 2) pan.push_back(r.phase);
    // Once the fingers spread, the pan ends. It reports no change, and the later moves and the
    // release add nothing to it.
    EXPECT_EQ(pan, (std::vector<int32_t>{1, 3}));
}

TEST_F(Gestures, ADestroyedHandleLeavesNoGestureStateForItsAddress) {
    vyr_xaml_set_drag_mode(view, 1);
    vyr_xaml_set_hit_slop(view, 4, 4, 4, 4);
    EXPECT_EQ(vyr::xaml::gesture_state_of(view)->drag_mode, 1);
    // The state is found by the value of the handle. If destroying left it behind, another element
    // created at the same address would inherit the drag mode and the insets.
    vyr_xaml_destroy(view);
    // A new element whose handle lands on the same address starts clean.
    auto fresh = vyr::xaml::gesture_state_of(view);
    EXPECT_EQ(fresh->drag_mode, 0);
    EXPECT_EQ(fresh->slop_left, 0);
}

TEST_F(Gestures, HitSlopBandsTakePressesOutsideThePanel) {
    vyr_xaml_enable_gesture(view, 1, 0, on_gesture);
    vyr_xaml_set_hit_slop(view, 10, 0, 10, 0);
    auto g = vyr::xaml::gesture_state_of(view);
    auto bands = vyr::xaml::slop_bands(widget, *g);
    // The bands come in the order top, bottom, left, right, in the panel's coordinates. The top
    // and bottom ones include the corners, so they are 10 + 100 + 10 = 120 wide, and their height
    // is 0 because those insets are 0.
    EXPECT_EQ(bands[0], QRectF(-10, 0, 120, 0));
    EXPECT_EQ(bands[1], QRectF(-10, 40, 120, 0));
    EXPECT_EQ(bands[2], QRectF(-10, 0, 10, 40));
    EXPECT_EQ(bands[3], QRectF(100, 0, 10, 40));
    // A press on the parent 5 pixels left of the panel is the panel's, at x = -5.
    QWidget* parent = widget->parentWidget();
    click(parent, widget->pos() + QPointF(-5, 20));
    ASSERT_EQ(phases(), std::vector<int32_t>{0});
    EXPECT_EQ(reports[0].a, -5);
    EXPECT_EQ(reports[0].b, 20);
    // The bands follow the panel's size.
    vyr_xaml_set_geometry(view, 10, 10, 150, 40);
    EXPECT_EQ(vyr::xaml::slop_bands(widget, *g)[3], QRectF(150, 0, 10, 40));
    // A touch in the band reaches the panel too.
    reports.clear();
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    // The same spot as the click above, now in the window's coordinates, since touches are sent to
    // the window.
    QPoint band = parent->mapTo(top, (widget->pos() + QPointF(-5, 20)).toPoint());
    QTest::touchEvent(top, screen).press(3, band, top);
    QTest::touchEvent(top, screen).release(3, band, top);
    ASSERT_EQ(phases(), std::vector<int32_t>{0});
    EXPECT_EQ(reports[0].a, -5);
    // Outside the band the parent keeps its press.
    reports.clear();
    // The band reaches only 10 pixels to the left, so a press at -15 is not the panel's.
    click(parent, widget->pos() + QPointF(-15, 20));
    EXPECT_TRUE(reports.empty());
}

TEST_F(Gestures, HitSlopOverlayComesAndGoesWithTheInsets) {
    // Searches again on each call, because the overlay object is created and removed as the insets
    // change.
    auto overlay = [&] { return widget->findChild<QObject*>("vyr_slop", Qt::FindDirectChildrenOnly); };
    // Negative insets are stored as 0, and with all four at 0 there is no overlay.
    vyr_xaml_set_hit_slop(view, -4, -4, -4, -4);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(vyr::xaml::gesture_state_of(view)->slop_left, 0);
    // A single side above 0 is enough to create the overlay.
    vyr_xaml_set_hit_slop(view, 2, 0, 0, 0);
    QObject* first = overlay();
    ASSERT_NE(first, nullptr);
    vyr_xaml_set_hit_slop(view, 0, 0, 0, 0);
    EXPECT_EQ(overlay(), nullptr);
    vyr_xaml_set_hit_slop(view, 0, 3, 0, 0);
    EXPECT_NE(overlay(), nullptr);

    // A label is no panel: no effect at all.
    auto* label = new QLabel(widget);
    void* handle = vyr::xaml::make_native_handle(label);
    vyr_xaml_set_hit_slop(handle, 5, 5, 5, 5);
    EXPECT_EQ(vyr::xaml::gesture_state_of(handle)->slop_left, 0);
    EXPECT_EQ(label->findChild<QObject*>("vyr_slop"), nullptr);
    vyr_xaml_destroy(handle);
}

TEST_F(Gestures, ThePointerKindFollowsTheDeviceLastUsedInAWindow) {
    vyr_xaml_set_pointer_kind_callback(on_kind);
    EXPECT_EQ(vyr_xaml_primary_pointer(), 1) << "the offscreen platform's primary device is a mouse";
    QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* top = scene.window;
    QPoint at = widget->mapTo(top, QPoint(10, 10));
    QTest::touchEvent(top, screen).press(1, at, top);
    QTest::touchEvent(top, screen).move(1, at + QPoint(3, 0), top);
    QTest::touchEvent(top, screen).release(1, at + QPoint(3, 0), top);
    // Three touch events give a single call, because the callback runs only when the kind changes.
    // Here 0 is touch and 1 is mouse.
    EXPECT_EQ(kinds, std::vector<int32_t>{0});
    EXPECT_EQ(vyr_xaml_primary_pointer(), 0);
    // Sent to the window and not to a widget, so the move takes the same way as real mouse input.
    QTest::mouseMove(top->windowHandle(), at);
    QTest::mouseMove(top->windowHandle(), at + QPoint(4, 4));
    EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1})) << "further mouse moves call nothing";
    vyr_xaml_set_pointer_kind_callback(nullptr);
}

}  // namespace
