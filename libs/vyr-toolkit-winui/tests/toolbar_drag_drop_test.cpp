// Toolbar records and commands, and drag-and-drop callbacks, on the recording fake.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/drag_drop.hpp"

namespace vyr::winui {
namespace {

using vyr::core::ToolbarItemKind;
using vyr::core::ToolbarItemSpec;
using vyr::xaml::fake;
namespace t = vyr::core::toolbar;

// The action is fixed at 9, which is why every expected record below has "9" as its third field.
// Everything not set here keeps the default of the spec type until a test overrides it.
ToolbarItemSpec spec(ToolbarItemKind kind, std::string id, std::string title) {
    ToolbarItemSpec item;
    item.kind = kind;
    item.id = std::move(id);
    item.title = std::move(title);
    item.action = 9;
    return item;
}

// Splits at each tab and keeps empty fields, so a line with n tabs gives n + 1 fields and
// positions stay comparable. "X\t", for example, gives "X" and "".
std::vector<std::string> fields_of(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        fields.emplace_back(line.substr(start, tab - start));
    // The rest after the last tab is added even when it is empty. A line without tabs comes back
    // whole, so the result has at least one element.
    fields.emplace_back(line.substr(start));
    return fields;
}

// Each item is written out alone. The first line of its text is compared field by field, and the
// lines after it, which only the segmented and menu items have, are compared unsplit.
TEST(ToolbarRecords, EachKindWritesFifteenFieldsAndItsExtraLines) {
    vyr::process::testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "geometry");
    std::filesystem::create_directories(dir.path() / "images");
    // The geometry has line breaks and a tab of its own, which are also what separates lines and
    // fields in a record. The expected value therefore carries \x1f for each newline and \x1e for
    // the tab.
    vyr::process::testing::write_file(dir.path() / "geometry" / "bolt.xamlgeom",
                                      "V 16 16\nP #FF000000 0 none 0\tM 0 0 L 9 0 Z\n");
    // Only the file name "bolt.png" shows up in the expected records, so the content need not be a
    // valid image.
    vyr::process::testing::write_file(dir.path() / "images" / "bolt.png", "not read here");
    // Both scopes are declared after the directory, so they are destroyed first and the variables
    // are restored before the directory object goes.
    test::EnvScope vectors("VYR_VECTOR_XAML_ROOT", (dir.path() / "geometry").string());
    test::EnvScope images("VYR_IMAGE_ROOT", (dir.path() / "images").string());
    const std::string bolt_geometry = "V 16 16\x1fP #FF000000 0 none 0\x1eM 0 0 L 9 0 Z\x1f";

    // The tab in the title must come out as a space, or it would split the title into two fields.
    // With no tooltip set, the ninth field repeats the title.
    ToolbarItemSpec toggle = spec(ToolbarItemKind::Toggle, "wrap", "Wrap\tlines");
    toggle.toggled = true;
    toggle.icon = vyr::core::ToolbarIcon{std::uint32_t{0}};
    toggle.display = vyr::core::ToolbarDisplay::IconOnly;
    // The newline in the placeholder becomes a space for the same reason as the tab above. The two
    // suggestions share one field, joined by \x1f, and the tooltip set here replaces the title in
    // the ninth field.
    ToolbarItemSpec search = spec(ToolbarItemKind::SearchField, "find", "Find");
    search.search_text = "abc";
    search.placeholder = "Search\nhere";
    search.suggestions = {"a", "b"};
    search.tooltip = "Look up";
    search.placement = vyr::core::kToolbarPlacementContent;
    ToolbarItemSpec group = spec(ToolbarItemKind::Segmented, "view", "View");
    group.segments = {{"Add", vyr::core::ToolbarIcon{std::uint32_t{2}}},
                      {"Bolt", vyr::core::ToolbarIcon{std::string("bolt")}},
                      {"Plain", std::nullopt}};
    group.selected = 1;
    // A bare number is used instead of a named constant: 5 is expected to be written as
    // "secondary", while the button's 2 comes out as "content".
    group.placement = 5;
    ToolbarItemSpec button = spec(ToolbarItemKind::Button, "go", "Go");
    button.enabled = false;
    button.icon = vyr::core::ToolbarIcon{std::string("bolt")};
    button.display = vyr::core::ToolbarDisplay::TitleOnly;
    button.placement = 2;
    ToolbarItemSpec menu = spec(ToolbarItemKind::Menu, "more", "More");
    vyr::core::MenuAction open;
    open.label = "Open";
    open.action = 41;
    open.icon = vyr::core::MenuIcon{std::uint32_t{6}};
    menu.menu = {vyr::core::MenuItem{open}};
    menu.placement = vyr::core::kToolbarPlacementSecondary;
    ToolbarItemSpec label = spec(ToolbarItemKind::Label, "note", "Note");
    // No file of this name exists in either directory. The record is still written, with its
    // glyph, image and geometry fields all empty.
    label.icon = vyr::core::ToolbarIcon{std::string("missing")};
    label.placement = vyr::core::kToolbarPlacementPrimary;

    struct Case {
        ToolbarItemSpec item;
        std::vector<std::string> first;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {toggle,
         {"T", "wrap", "9", "1", "1", "E710", "", "Wrap lines", "Wrap lines", "", "", "", "", "automatic", "icon"},
         {}},
        {search,
         {"F", "find", "9", "1", "0", "", "", "Find", "Look up", "abc", "Search here",
          "a\x1f"
          "b",
          "", "content", ""},
         {}},
        // Segments: title, image file name, glyph.
        {group,
         {"G", "view", "9", "1", "1", "", "", "View", "View", "", "", "", "", "secondary", ""},
         {"g\tAdd\t\tE74D", "g\tBolt\tbolt.png\t", "g\tPlain\t\t", "X\t"}},
        // clang-format off
        {button, {"B", "go", "9", "0", "0", "", "bolt.png", "Go", "Go", "", "", "", bolt_geometry, "content", "title"}, {}},
        {menu, {"M", "more", "9", "1", "0", "", "", "More", "More", "", "", "", "", "secondary", ""},
         // clang-format on
         {"A\t41\t-1\t0\t0\t1\tOpen\tE74E\t-1", "X\t"}},
        {label, {"L", "note", "9", "1", "0", "", "", "Note", "Note", "", "", "", "", "primary", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.id);
        std::string text = toolbar_record_text({c.item});
        ASSERT_FALSE(text.empty());
        // The loop below collects only lines that end in a newline, so an unterminated tail would
        // be dropped unnoticed without this check. The emptiness check must come first because
        // back() on an empty string is undefined.
        ASSERT_EQ(text.back(), '\n');
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(fields_of(lines.front()), c.first);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.extra);
    }
}

using BackendShellTest = test::BackendTest;

// Edits are expected in the order given, followed by a single sync for the whole batch.
// Single-item commands go straight to one native entry each, with no sync.
TEST_F(BackendShellTest, ToolbarEditsRebuildThenSyncAndCommandsMapToTheirEntries) {
    EXPECT_EQ(backend.set_toolbar_items(native_view(nullptr), {}), 0) << "no window, nothing to do";
    make_main();
    using Change = std::variant<t::Insert, t::Remove>;
    vyr::core::ToolbarChanges changes;
    // The alternatives are chosen by index, 1 for Remove and 0 for Insert, so the static_assert
    // below pins their order in the variant.
    changes.changes.emplace_back(std::in_place_index<1>, t::Remove{"old"});
    changes.changes.emplace_back(std::in_place_index<0>, t::Insert{2, spec(ToolbarItemKind::Button, "go", "Go")});
    static_assert(std::is_same_v<Change, decltype(changes.changes)::value_type>);
    EXPECT_EQ(backend.set_toolbar_items(native_view(backend.main_root), changes), 1);
    EXPECT_EQ(fake().names(), (std::vector<std::string>{"vyr_xaml_toolbar_remove", "vyr_xaml_toolbar_insert",
                                                        "vyr_xaml_toolbar_sync"}));
    // The caller passes the root view, yet the native call receives the window that owns it. The
    // position 2 and the record text arrive unchanged.
    auto insert = fake().last("vyr_xaml_toolbar_insert");
    EXPECT_EQ(insert.h(0), backend.main_window);
    EXPECT_EQ(insert.i(1), 0);
    EXPECT_EQ(insert.i(2), 2);
    EXPECT_EQ(insert.s(3), toolbar_record_text({spec(ToolbarItemKind::Button, "go", "Go")}));

    struct Case {
        vyr::core::ToolbarUpdate update;
        const char* entry;
    };
    const Case cases[] = {
        {{t::Focus{"go"}}, "vyr_xaml_toolbar_focus_item"},
        {{t::Text{"go", "abc"}}, "vyr_xaml_toolbar_set_text"},
        {{t::Toggled{"go", true}}, "vyr_xaml_toolbar_set_checked"},
        {{t::Selected{"go", 2}}, "vyr_xaml_toolbar_set_selected"},
        {{t::Enabled{"go", false}}, "vyr_xaml_toolbar_set_item_enabled"},
        {{t::Suggestions{"go", {"x", "y"}}}, "vyr_xaml_toolbar_set_suggestions"},
        {{t::Label{"go", "Run", std::nullopt}}, "vyr_xaml_toolbar_set_label"},
    };
    // Calls are cleared for each case so that the name list holds exactly what one command caused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        fake().clear_calls();
        backend.toolbar_command(native_view(backend.main_root), c.update);
        ASSERT_EQ(fake().names(), std::vector<std::string>{c.entry});
        EXPECT_EQ(fake().last(c.entry).s(1), "go");
    }
    // This reads the call left by the last case, so the Label update must stay at the end of the
    // table.
    EXPECT_EQ(fake().last("vyr_xaml_toolbar_set_label").is_null(3), true) << "no tooltip keeps the old one";
    fake().clear_calls();
    backend.toolbar_command(native_view(backend.main_root), {t::Suggestions{"go", {"x", "y"}}});
    EXPECT_EQ(fake().last("vyr_xaml_toolbar_set_suggestions").s(2), "x\x1fy");
}

// One view acts as both source and target: the blob encoded by the drag start is reused as the
// input of every drop below, so it must stay allocated until the end.
TEST_F(BackendShellTest, DragStartEncodesTheProvidersPayloadAndDropsDecodeIt) {
    make_main();
    void* view = vyr_xaml_container_new();
    auto source = std::make_shared<vyr::core::DragSource>();
    // A negative x stands for a point where nothing can be dragged, which lets one provider cover
    // both outcomes.
    source->provide = [](double x, double) -> std::optional<vyr::spec::TransferPayload> {
        if (x < 0) return std::nullopt;
        vyr::spec::TransferPayload payload;
        payload.items.push_back({{vyr::spec::TransferEntry::make("text/plain", std::string_view("hi"))}});
        return payload;
    };
    backend.set_drag_source(native_view(view), source);
    EXPECT_EQ(fake().count("vyr_xaml_drag_source"), 1u);

    std::uint64_t length = 0;
    std::uint8_t* blob = on_drag_start(view, 1, 1, &length);
    ASSERT_NE(blob, nullptr);
    auto decoded = vyr::spec::transfer_payload_decode(std::span<const std::uint8_t>(blob, length));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->items.at(0).entries.at(0).mime, "text/plain");
    // The call shares length with the first blob. The later drops still pass that variable, so
    // they rely on a refused start leaving it unchanged.
    EXPECT_EQ(on_drag_start(view, -1, 0, &length), nullptr) << "no payload, no drag";

    int enters = 0, leaves = 0;
    std::vector<std::string> dropped;
    auto target = std::make_shared<vyr::core::DropTarget>();
    target->accepted_types = {"text/plain"};
    target->on_enter = [&](const vyr::spec::DropOffer&) { ++enters; };
    target->on_leave = [&] { ++leaves; };
    target->on_drop = [&](vyr::spec::TransferPayload p, double, double, std::uint8_t, std::uint8_t) {
        dropped.push_back(p.items.at(0).entries.at(0).mime);
        return std::uint8_t{1};
    };
    backend.set_drop_target(native_view(view), target);
    // The offered types arrive as one newline-separated list, here with a trailing newline, and a
    // single accepted type among them is enough.
    EXPECT_EQ(on_drop_query(view, 0, 0, "image/png\ntext/plain\n", 0), 1);
    EXPECT_EQ(on_drop_query(view, 0, 0, "text/plain", 0), 1);
    EXPECT_EQ(enters, 1) << "two hovers enter once";
    // The refused offer also ends the hover begun above, so on_leave runs here and the explicit
    // leave that follows finds nothing to end.
    EXPECT_EQ(on_drop_query(view, 0, 0, "image/png", 0), 0) << "types are compared whole";
    EXPECT_EQ(leaves, 1);
    on_drop_leave(view);
    EXPECT_EQ(leaves, 1) << "a leave without a hover tells nothing";
    // The hover is already over, so a drop is accepted without a query just before it. The result
    // 1 is what the target's on_drop returns.
    EXPECT_EQ(on_drop(view, 0, 0, blob, length, 0), 1);
    EXPECT_EQ(dropped, std::vector<std::string>{"text/plain"});
    EXPECT_EQ(on_drop(view, 0, 0, blob, 5, 0), 0) << "a cut blob is refused";
    // The stated length goes beyond what the blob holds, so the size limit has to be checked
    // before any byte is read.
    EXPECT_EQ(on_drop(view, 0, 0, blob, vyr::spec::kTransferMaxBytes + 1, 0), 0) << "too large before decoding";

    // A view rebuilt in place keeps both; a destroyed one is forgotten.
    void* rebuilt = vyr_xaml_container_new();
    // Source and target both move to the new handle. The old one stops answering at once, and the
    // native registrations are repeated for the new one.
    drag_drop_move(view, rebuilt);
    EXPECT_EQ(on_drop_query(view, 0, 0, "text/plain", 0), 0);
    EXPECT_EQ(on_drop_query(rebuilt, 0, 0, "text/plain", 0), 1);
    EXPECT_EQ(fake().last("vyr_xaml_drop_target").h(0), rebuilt);
    EXPECT_EQ(fake().last("vyr_xaml_drag_source").h(0), rebuilt);
    backend.destroy_native_view(native_view(rebuilt));
    EXPECT_EQ(on_drop(rebuilt, 0, 0, blob, length, 0), 0);
    // The blob is released with the length it was returned with, after the last drop that reads
    // it.
    on_drag_free(blob, length);
}

}  // namespace
}  // namespace vyr::winui
