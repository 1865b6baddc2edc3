// Automation properties written to elements and read back, the element queries,
// tooltips and announcements.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <optional>
#include <string>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;
using vyr::xaml::make_native_handle;

namespace {

// The record with its texts copied out and released.
struct Read {
    // Once `read` returns, the text pointers in here have been freed. Use the copies below for
    // texts and `raw` for the numbers and flags.
    VyrAccessibilityFacts raw{};
    // Without a value the query returned a null text. An empty string means a text that exists but
    // is empty, and the tests tell the two apart.
    std::optional<std::string> name, status, id, value;
};

// Takes over a text allocated with malloc: copies it, then frees it. Null becomes no value and ""
// stays an empty string.
std::optional<std::string> take(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}

// Each text is taken exactly once, because a second `take` of the same pointer would free it
// twice.
Read read(void* handle) {
    Read r;
    vyr_xaml_query_texts(handle, &r.raw);
    r.name = take(r.raw.name);
    r.status = take(r.raw.status);
    r.id = take(r.raw.automation_id);
    r.value = take(r.raw.value_text);
    return r;
}

// A widget of any class placed on the canvas, named by a fresh handle.
template <class W>
std::pair<W*, void*> placed(const Scene& scene, QRect frame = {10, 10, 80, 30}) {
    // The canvas becomes the Qt parent and so owns the widget. Callers do not delete it.
    auto* widget = new W(scene.content);
    widget->setGeometry(frame);
    // A child added to a parent that is already visible stays hidden until it is shown.
    widget->show();
    return {widget, make_native_handle(widget)};
}

// The role assistive technology would see, as opposed to the role number that the query reports.
// NoRole stands for a widget without any interface.
QAccessible::Role peer_role(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr ? iface->role() : QAccessible::NoRole;
}

}  // namespace

TEST(ElementAccessibility, RolesAndHeadingLevelsReadBackByTheTable) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // Columns: role and level as set, role and level as read back, and the role Qt exposes. Roles
    // 11 and 12 reach Qt but read back as 0, and 13 changes neither. Heading levels are held to 1
    // to 9, so 0 reads back as 1 and 12 as 9. A level without the heading role reads back as 0.
    struct Case {
        uint32_t role;
        int32_t level;
        int32_t role_back, level_back;
        QAccessible::Role peer;
    } cases[] = {
        {1, 0, 1, 0, QAccessible::Button},       {2, 0, 2, 0, QAccessible::CheckBox},
        {4, 0, 4, 0, QAccessible::EditableText}, {8, 0, 8, 0, QAccessible::Grouping},
        {10, 0, 10, 0, QAccessible::TreeItem},   {11, 0, 0, 0, QAccessible::PageTab},
        {12, 0, 0, 0, QAccessible::PageTabList}, {5, 0, 5, 1, QAccessible::Heading},
        {5, 4, 5, 4, QAccessible::Heading},      {5, 12, 5, 9, QAccessible::Heading},
        {13, 0, 0, 0, QAccessible::Client},      {0, 3, 0, 0, QAccessible::Client},
    };
    for (const Case& c : cases) {
        // Each case needs a new container: setting role 0 keeps the role already there, so a
        // reused one would carry over the role of the previous case.
        void* box = placed_container(scene, 0, 0, 40, 40);
        // An interface made before the role is set is replaced by one that shows it.
        EXPECT_EQ(peer_role(handle_widget(box)), QAccessible::Client);
        vyr_xaml_set_accessibility(box, "Files", "", "", c.role, c.level, 0);
        Read r = read(box);
        EXPECT_EQ(r.raw.filled, 1);
        // The number read back and the role Qt shows are checked separately, because they differ
        // for some roles: 11 reads back as 0 while Qt shows a page tab.
        EXPECT_EQ(r.raw.role, c.role_back) << c.role;
        EXPECT_EQ(r.raw.heading_level, c.level_back) << c.role << " " << c.level;
        EXPECT_EQ(peer_role(handle_widget(box)), c.peer) << c.role;
        vyr_xaml_destroy(box);
    }
}

TEST(ElementAccessibility, TextsOnlyEverAddAndTheNamedFlagFollowsTheLatestCall) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* box = placed_container(scene, 0, 0, 40, 40);
    auto* handle = static_cast<vyr::xaml::NativeHandle*>(box);
    // The three texts are the name, the description and the status, in that order. The numbers are
    // the role, the heading level and the hidden flag.
    vyr_xaml_set_accessibility(box, "Sidebar", "Lists the files", "3 items", 8, 0, 0);
    // The id is set by its own call, so the later calls to vyr_xaml_set_accessibility have no
    // argument that could touch it.
    vyr_xaml_set_automation_id(box, "sidebar:files");
    EXPECT_TRUE(handle->named);
    Read first = read(box);
    EXPECT_EQ(first.name, "Sidebar");
    EXPECT_EQ(first.status, "3 items");
    EXPECT_EQ(first.id, "sidebar:files");
    EXPECT_EQ(first.value, std::nullopt) << "a container has no text of its own";
    // The description is checked on the widget itself, since `Read` has no field for it.
    EXPECT_EQ(handle_widget(box)->accessibleDescription(), "Lists the files");

    // Empty and null texts and role 0 leave everything in place.
    vyr_xaml_set_accessibility(box, "", nullptr, "", 0, 0, 0);
    // `named` tells whether the latest call gave a name, not whether the element has one. It is
    // false here although "Sidebar" is still in place.
    EXPECT_FALSE(handle->named);
    Read second = read(box);
    EXPECT_EQ(second.name, "Sidebar");
    EXPECT_EQ(second.status, "3 items");
    // The role passed last was 0, so 8 is the one kept from the first call.
    EXPECT_EQ(second.raw.role, 8);
    EXPECT_EQ(handle_widget(box)->accessibleDescription(), "Lists the files");
    EXPECT_EQ(second.raw.shown, 1);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(handle_widget(box))->state().invisible);

    // Hidden takes the element out of what assistive technology reads, and the flag
    // is sent as it stands: zero brings it back, the name still in place.
    vyr_xaml_set_accessibility(box, "", "", "", 0, 0, 1);
    // Unlike the texts and the role, the hidden flag takes effect with each call. A caller who
    // updates only a text has to pass the current flag along.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(handle_widget(box))->state().invisible);
    vyr_xaml_set_accessibility(box, "", "", "", 0, 0, 0);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(handle_widget(box))->state().invisible);
    EXPECT_EQ(read(box).name, "Sidebar");

    // So for a control, which gets its own interface back.
    void* button = vyr_xaml_button_new("Save", 0, nullptr);
    // A real control is used here because its interface comes from Qt's own button class, which
    // hiding must not replace for good.
    vyr_xaml_add_child(scene.root, button);
    vyr_xaml_set_accessibility(button, "Save", "", "", 0, 0, 1);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(handle_widget(button))->state().invisible);
    vyr_xaml_set_accessibility(button, "Save", "", "", 0, 0, 0);
    // Fetched again after the flag is cleared, since the interface seen while the button was
    // hidden may not be the one in use now.
    QAccessibleInterface* again = QAccessible::queryAccessibleInterface(handle_widget(button));
    EXPECT_FALSE(again->state().invisible);
    EXPECT_EQ(again->role(), QAccessible::Button);
}

TEST(ElementAccessibility, AControlKeepsItsOwnInterfaceAndReportsItsState) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    auto [button, handle] = placed<QPushButton>(scene);
    button->setText("Save");
    // Being checkable gives the button a toggle state to report, and makes Qt present it as a
    // check box.
    button->setCheckable(true);
    button->setChecked(true);
    button->setEnabled(false);
    vyr_xaml_set_accessibility(handle, "Save file", "", "", 8, 0, 0);
    EXPECT_EQ(peer_role(button), QAccessible::CheckBox) << "the checkable button's own interface stays";
    Read r = read(handle);
    EXPECT_EQ(r.name, "Save file");
    // The role passed in is stored and read back as 8, yet the interface above still says check
    // box. On a container the same number does change the interface.
    EXPECT_EQ(r.raw.role, 8);
    EXPECT_EQ(r.value, "Save");
    // `toggled` and `enabled` have three values: 1, 0, and -1 for an element that has no such
    // state. The container below reads -1 for both.
    EXPECT_EQ(r.raw.toggled, 1);
    EXPECT_EQ(r.raw.enabled, 0);
    EXPECT_EQ(r.raw.has_number, 0);

    void* box = placed_container(scene, 0, 0, 10, 10);
    Read plain = read(box);
    EXPECT_EQ(plain.raw.toggled, -1);
    EXPECT_EQ(plain.raw.enabled, -1) << "a container is no control";
    EXPECT_EQ(plain.raw.role, 0);
}

TEST(ElementAccessibility, ValueTextsAndNumbersOfEachKind) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    auto [label, label_h] = placed<QLabel>(scene);
    label->setText("<b>Bold</b> and plain");
    // The value is the text a user sees, so the markup is gone.
    EXPECT_EQ(read(label_h).value, "Bold and plain");
    label->setText("");
    // An empty label gives "" and not a missing value, which would mean a kind of element that has
    // no text.
    EXPECT_EQ(read(label_h).value, "") << "an empty label still has a text";
    EXPECT_EQ(read(label_h).raw.enabled, -1);

    auto [field, field_h] = placed<QLineEdit>(scene);
    // Character 13 is a carriage return and 11 a vertical tab. Both come back as a newline, so a
    // reader has one kind of line break to deal with.
    field->setText(QString("a") + QChar(13) + "b" + QChar(11) + "c");
    Read f = read(field_h);
    EXPECT_EQ(f.value, "a\nb\nc");
    EXPECT_EQ(f.raw.enabled, 1);

    auto [slider, slider_h] = placed<QSlider>(scene);
    slider->setRange(0, 100);
    slider->setValue(42);
    Read s = read(slider_h);
    EXPECT_EQ(s.raw.has_number, 1);
    // A slider reports its plain position, 42 on a range of 0 to 100, and not a fraction.
    EXPECT_EQ(s.raw.number, 42);

    auto [bar, bar_h] = placed<QProgressBar>(scene);
    bar->setRange(0, 1000);
    bar->setValue(250);
    Read b = read(bar_h);
    EXPECT_EQ(b.raw.has_number, 1);
    // A progress bar reports its share of the range: 250 of 1000 is 0.25.
    EXPECT_DOUBLE_EQ(b.raw.number, 0.25);
    bar->setRange(0, 100);
    EXPECT_EQ(read(bar_h).raw.has_number, 0) << "only a bar on 0..1000 is a fraction";

    auto [combo, combo_h] = placed<QComboBox>(scene);
    combo->addItems({"Plain", "Markdown"});
    combo->setCurrentIndex(1);
    // The value is the text of the chosen item, not its index.
    EXPECT_EQ(read(combo_h).value, "Markdown");
}

TEST(ElementAccessibility, EveryKindOfElementReadsBackItsValueToggleEnabledAndId) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // The helpers return the handle they were given, so an element can be created and set up
    // inside its table row.
    auto disabled = [](void* handle) {
        vyr_xaml_set_enabled(handle, 0);
        return handle;
    };
    // Pickers are switched off through a function of their own, so they cannot use `disabled`.
    auto picker_off = [](void* handle) {
        vyr_picker_xaml_set_enabled(handle, 0);
        return handle;
    };
    // Calling this at all gives the button a toggle state: 1 or 0 as passed. A button that never
    // had the call reads -1, as the first row shows.
    auto prominent = [](void* handle, int32_t on) {
        vyr_xaml_button_set_prominent(handle, on);
        return handle;
    };
    auto with_id = [](void* handle, const char* id) {
        vyr_xaml_set_automation_id(handle, id);
        return handle;
    };
    // Filled in by vyr_xaml_scroll_new while the table is being built. Elements of a braced list
    // are evaluated in order, so the "scroll content" row has to stay after the "scroll view" row,
    // or it would hold a null handle.
    void* content = nullptr;
    // The -1 that the query reports for a toggle or enabled state the element does not have.
    constexpr int kNone = -1;
    // Two picker rows are easy to misread. With options but none chosen (index -1) it has no value
    // yet still counts as an enabled control. Without any options it has no enabled state either.
    struct Case {
        const char* kind;
        void* handle;
        std::optional<std::string> value;
        int32_t toggled, enabled;
        std::optional<std::string> id;
    } cases[] = {
        {"button", vyr_xaml_button_new("Save", 0, nullptr), "Save", kNone, 1, std::nullopt},
        {"button, prominent", prominent(vyr_xaml_button_new("Save", 0, nullptr), 1), "Save", 1, 1, std::nullopt},
        {"button, not prominent", prominent(vyr_xaml_button_new("Save", 0, nullptr), 0), "Save", 0, 1, std::nullopt},
        {"button, disabled", disabled(vyr_xaml_button_new("Save", 0, nullptr)), "Save", kNone, 0, std::nullopt},
        {"check box", vyr_xaml_checkbox_new(1, 0, nullptr), std::nullopt, 1, 1, std::nullopt},
        {"toggle switch", vyr_xaml_toggle_new(0, 0, nullptr), std::nullopt, 0, 1, std::nullopt},
        {"slider", vyr_xaml_slider_new(3, 0, 10, 1, 0, nullptr), std::nullopt, kNone, 1, std::nullopt},
        {"progress bar", vyr_xaml_progress_new(1, 250), std::nullopt, kNone, 1, std::nullopt},
        {"progress ring", vyr_progress_ring_xaml_new(0, 1), std::nullopt, kNone, 1, std::nullopt},
        {"drop-down picker", vyr_picker_xaml_new(0, "Plain\nMarkdown", 1, 0, nullptr), "Markdown", kNone, 1,
         std::nullopt},
        {"drop-down picker, disabled", picker_off(vyr_picker_xaml_new(0, "Plain\nMarkdown", 0, 0, nullptr)), "Plain",
         kNone, 0, std::nullopt},
        {"segmented picker", vyr_picker_xaml_new(1, "Day\nWeek\nMonth", 1, 0, nullptr), "Week", kNone, 1, std::nullopt},
        {"segmented picker, disabled", picker_off(vyr_picker_xaml_new(1, "Day\nWeek", 0, 0, nullptr)), "Day", kNone, 0,
         std::nullopt},
        {"segmented picker, none chosen", vyr_picker_xaml_new(1, "Day\nWeek", -1, 0, nullptr), std::nullopt, kNone, 1,
         std::nullopt},
        {"radio picker", vyr_picker_xaml_new(2, "Small\nLarge", 1, 0, nullptr), "Large", kNone, 1, std::nullopt},
        {"radio picker, disabled", picker_off(vyr_picker_xaml_new(2, "Small\nLarge", 0, 0, nullptr)), "Small", kNone, 0,
         std::nullopt},
        {"picker without options", vyr_picker_xaml_new(1, "", 0, 0, nullptr), std::nullopt, kNone, kNone, std::nullopt},
        {"text field", vyr_xaml_text_field_new("typed", "", 0, nullptr), "typed", kNone, 1, std::nullopt},
        {"label", vyr_xaml_label_new("Title", 0), "Title", kNone, kNone, std::nullopt},
        {"container", vyr_xaml_container_new(), std::nullopt, kNone, kNone, std::nullopt},
        {"container with an id", with_id(vyr_xaml_container_new(), "sidebar::files"), std::nullopt, kNone, kNone,
         "sidebar::files"},
        // The drawing canvas and the scroll view are controls; what the scroll view holds is a panel.
        {"canvas", vyr_xaml_canvas_new(0, nullptr, nullptr, nullptr), std::nullopt, kNone, 1, std::nullopt},
        {"scroll view", vyr_xaml_scroll_new(&content, 0), std::nullopt, kNone, 1, std::nullopt},
        {"scroll content", content, std::nullopt, kNone, kNone, std::nullopt},
        {"image", vyr_xaml_image_with_name("none", 0, 0, 2), std::nullopt, kNone, kNone, std::nullopt},
        {"window root", scene.root, std::nullopt, kNone, kNone, std::nullopt},
        {"button with an id", with_id(vyr_xaml_button_new("Go", 0, nullptr), "editor::go"), "Go", kNone, 1,
         "editor::go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Stops at a null handle, which would otherwise show up as several misleading mismatches
        // further down.
        ASSERT_NE(c.handle, nullptr);
        const Read r = read(c.handle);
        EXPECT_EQ(r.raw.filled, 1);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.raw.toggled, c.toggled);
        EXPECT_EQ(r.raw.enabled, c.enabled);
        EXPECT_EQ(r.id, c.id);
    }
    // An id set to nothing reads back as none.
    void* cleared = with_id(with_id(vyr_xaml_container_new(), "a::b"), "");
    // The id was "a::b" before, so this shows that an empty id clears the old one, whereas an
    // empty name leaves the old name in place.
    EXPECT_EQ(read(cleared).id, std::nullopt);
    for (const Case& c : cases)
        if (c.handle != scene.root && c.handle != content) vyr_xaml_destroy(c.handle);
    // The scroll content has a handle of its own. The loop passes over it, so it is released
    // exactly once, here after the scroll view. The window root is not destroyed by this test.
    vyr_xaml_destroy(content);
    vyr_xaml_destroy(cleared);
}

TEST(ElementAccessibility, ShownAndBoundsFollowTheAncestorsUpToTheWindowRoot) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // The two containers are placed at different offsets so that the sum can be told from either
    // one alone.
    void* outer = placed_container(scene, 20, 30, 200, 100);
    void* inner = vyr_xaml_container_new();
    vyr_xaml_add_child(outer, inner);
    vyr_xaml_set_geometry(inner, 5, 7, 50, 40);
    Read r = read(inner);
    EXPECT_EQ(r.raw.shown, 1);
    ASSERT_EQ(r.raw.has_bounds, 1);
    // Bounds are counted from the window root: 20 + 5 = 25 across and 30 + 7 = 37 down. The size
    // is the element's own.
    EXPECT_EQ(r.raw.x, 25);
    EXPECT_EQ(r.raw.y, 37);
    EXPECT_EQ(r.raw.width, 50);
    EXPECT_EQ(r.raw.height, 40);

    // Only the outer container is hidden. The inner one is never told, so `shown` has to be worked
    // out from its ancestors.
    vyr_xaml_set_visible(outer, 0);
    Read hidden = read(inner);
    EXPECT_EQ(hidden.raw.shown, 0);
    // A hidden element reports no bounds at all, so check `has_bounds` before using x, y, width or
    // height.
    EXPECT_EQ(hidden.raw.has_bounds, 0);

    void* loose = vyr_xaml_container_new();
    // Outside a window the answer is -1 for unknown, not 0 for hidden. The record is still filled
    // in, as the next check shows.
    EXPECT_EQ(read(loose).raw.shown, -1) << "not inside a window";
    EXPECT_EQ(read(loose).raw.filled, 1);
}

TEST(ElementAccessibility, DeadHandlesAndNullRecordsLeaveTheRecordAsPromised) {
    VyrAccessibilityFacts facts{};
    // A value the query would not write itself, so the 0 below shows that the record was reset and
    // not simply left alone.
    facts.filled = 7;
    vyr_xaml_query_texts(nullptr, &facts);
    EXPECT_EQ(facts.filled, 0);
    // The states read -1 for "none" even though the record began zeroed. Zero would claim that the
    // element is off, disabled or hidden.
    EXPECT_EQ(facts.toggled, -1);
    EXPECT_EQ(facts.enabled, -1);
    EXPECT_EQ(facts.shown, -1);
    EXPECT_EQ(facts.name, nullptr);
    // Without a record there is nowhere to write. The call has only to return without crashing.
    vyr_xaml_query_texts(nullptr, nullptr);
    VyrElementFacts element{};
    // The result is a set of bits for the facts that were filled in, so 0 means nothing in the
    // record may be used.
    EXPECT_EQ(vyr_xaml_query_element(nullptr, &element), 0);
    // Writers on a dead handle do nothing.
    vyr_xaml_set_accessibility(nullptr, "x", "y", "z", 1, 0, 1);
    vyr_xaml_set_automation_id(nullptr, "x");
    vyr_xaml_set_tooltip(nullptr, "x");
}

TEST(ElementQuery, PlacementTranslationOpacityAndBackground) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* outer = placed_container(scene, 20, 30, 200, 100);
    void* inner = vyr_xaml_container_new();
    vyr_xaml_add_child(outer, inner);
    vyr_xaml_set_geometry(inner, 5, 7, 50, 40);
    VyrElementFacts plain{};
    // Bit 8 stands for the background and bit 4 for the position. Bits 1 and 2 cover opacity and
    // translation, which even an element outside a window has.
    EXPECT_EQ(vyr_xaml_query_element(inner, &plain), 1 | 2 | 4) << "no background set";
    EXPECT_EQ(plain.opacity, 1);
    EXPECT_EQ(plain.translate_x, 0);
    EXPECT_EQ(plain.x, 25);
    EXPECT_EQ(plain.y, 37);
    EXPECT_EQ(plain.width, 50);
    EXPECT_EQ(plain.height, 40);

    // The translation is 3 across and -4 down. It must show up in translate_x and translate_y and
    // leave x at 25, not 28.
    vyr_xaml_set_transform(inner, 3, -4, 1, 1, 0, nullptr);
    vyr_xaml_set_opacity(inner, 0.5, nullptr);
    // The colour is packed as alpha, red, green, blue. 0x80FF0000 is full red at alpha 0x80, which
    // is 128 of 255 or about 0.502.
    vyr_xaml_container_set_background(inner, 0x80FF0000);
    VyrElementFacts styled{};
    ASSERT_EQ(vyr_xaml_query_element(inner, &styled), 1 | 2 | 4 | 8);
    EXPECT_EQ(styled.opacity, 0.5);
    EXPECT_EQ(styled.translate_x, 3);
    EXPECT_EQ(styled.translate_y, -4);
    EXPECT_EQ(styled.x, 25) << "the position is the placement, without the translation";
    EXPECT_DOUBLE_EQ(styled.red, 1);
    EXPECT_DOUBLE_EQ(styled.green, 0);
    EXPECT_NEAR(styled.alpha, 128 / 255.0, 1e-6);

    // Never added to a parent, so there is no window root to measure a position from and bit 4
    // stays clear.
    void* loose = vyr_xaml_container_new();
    VyrElementFacts outside{};
    EXPECT_EQ(vyr_xaml_query_element(loose, &outside), 1 | 2) << "no window root: no position";
}

TEST(ElementAccessibility, TooltipIsSetAndRemoved) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* box = placed_container(scene, 0, 0, 10, 10);
    vyr_xaml_set_tooltip(box, "Close the tab");
    EXPECT_EQ(handle_widget(box)->toolTip(), "Close the tab");
    // An empty tooltip removes the one that is set, whereas an empty name in
    // vyr_xaml_set_accessibility changes nothing.
    vyr_xaml_set_tooltip(box, "");
    EXPECT_TRUE(handle_widget(box)->toolTip().isEmpty());
}

// The offscreen platform has no accessibility bridge, so no event reaches a
// handler here; the AT-SPI client test hears them.
TEST(ElementAccessibility, AnnouncementsBecomeTheNameOfOneAnnouncer) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // Searches the tree afresh at each call, so a second announcer created by a later announcement
    // would be counted.
    auto announcers = [&] { return scene.window->root->findChildren<QLabel*>("vyr-announce"); };
    vyr_xaml_announce("Saved", 0);
    // Neither the empty nor the null text may overwrite "Saved" or add a label. A wiped name would
    // show in the check below.
    vyr_xaml_announce("", 1);
    vyr_xaml_announce(nullptr, 0);
    ASSERT_EQ(announcers().size(), 1);
    EXPECT_EQ(announcers().front()->accessibleName(), "Saved") << "empty texts say nothing";
    vyr_xaml_announce("Closed", 1);
    // Still one: a new announcement renames the existing label, whatever the second argument was.
    ASSERT_EQ(announcers().size(), 1);
    QLabel* announcer = announcers().front();
    EXPECT_EQ(announcer->accessibleName(), "Closed");
    EXPECT_FALSE(announcer->isHidden()) << "assistive technology skips hidden widgets";
    // The label exists only to carry a name, so keyboard focus must not be able to land on it.
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
}

TEST(ElementAccessibility, TheHostWindowIsAWindowToAssistiveTechnology) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(scene.window);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    // The name is compared with the window's current title rather than a fixed text, so the test
    // holds for any title open_scene gives.
    EXPECT_EQ(iface->text(QAccessible::Name), scene.window->windowTitle());
}

TEST(EngineFlags, TheRendererIsAccessibleOnlyWhenAsked) {
    // Given flags come first and the added ones follow, with no leading space when nothing was
    // given. The accessibility switch is added only if the given text does not already settle the
    // matter: an explicit "--disable-renderer-accessibility" wins over the request, and
    // "--force-renderer-accessibility" is not repeated.
    struct Case {
        std::string given;
        bool accessible;
        std::string flags;
    } cases[] = {
        {"", false, "--log-level=3"},
        {"", true, "--log-level=3 --force-renderer-accessibility"},
        {"--disable-renderer-accessibility", true, "--disable-renderer-accessibility --log-level=3"},
        {"--force-renderer-accessibility", true, "--force-renderer-accessibility --log-level=3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyr::xaml::engine_flags(c.given, false, false, c.accessible), c.flags) << c.given;
}

// How the automation driver's focus step moves keyboard focus into a view that
// hosts a focusable one (the web view's page) and out of it again.
TEST(ElementAccessibility, FocusGoesToWhatAHostHoldsAndLeavesItAgain) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* host = placed_container(scene, 0, 0, 100, 100);
    // Created before the visible field, so it comes first among the children. A search that simply
    // took the first child that can hold focus would pick this one.
    auto* hidden = new QLineEdit(handle_widget(host));
    hidden->hide();
    auto* inner = new QLineEdit(handle_widget(host));
    inner->show();
    // Passing 1 moves focus to what the host holds, and 0 takes it away again.
    vyr_xaml_cover_capture_focus(host, 1);
    // Focus may arrive only after some events have been handled, so the check waits up to 2000 ms
    // instead of looking once.
    ASSERT_TRUE(shell_test::spin_until([&] { return inner->hasFocus(); }, 2000)) << "a hidden field is passed over";
    vyr_xaml_cover_capture_focus(host, 0);
    EXPECT_FALSE(inner->hasFocus());
    // Focus does not just vanish: it goes to the window's own holder widget, so the window still
    // has a focus widget.
    EXPECT_EQ(QApplication::focusWidget(), scene.window->focus_holder);
}
