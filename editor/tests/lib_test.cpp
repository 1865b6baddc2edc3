/*
 * Compares the editor's app descriptor, menus, web view configuration, drop target and color
 * scheme with literal expected values. The menu tests run on EditorFixture, whose page_ records
 * the calls it gets; a test runs poster_->run_pending() before it reads page_->calls, so that
 * posted commands have arrived. The drop test needs no page and records into local vectors through
 * the callbacks it passes in. The edit command hook and the web view's command sink are set
 * through free functions, so the test that installs them also clears them.
 */
#include "support/fixture.hpp"

#include "drops.hpp"
#include "lib.hpp"
#include "session.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/webview/edit.hpp"

namespace vyr::editor::testing {
namespace {

using vyr::pieces::MenuPieceAction;
using vyr::pieces::MenuPieceItem;
using vyr::pieces::MenuPieceSeparator;
using vyr::pieces::MenuPieceSubmenu;

TEST(Descriptor, EditorValuesOverTheFrameworkDefaults) {
    vyr::core::AppDescriptor d = app_descriptor();
    EXPECT_EQ(d.min_size, (vyr::core::WindowSize{320, 400}));
    EXPECT_EQ(d.default_size, (vyr::core::WindowSize{1136, 756}));
    EXPECT_EQ(d.app_version, "0.1.1");
    EXPECT_EQ(d.default_locale, "en");
    ASSERT_EQ(d.catalogs.size(), 2u);
    EXPECT_EQ(d.catalogs[0].first, "en");
    EXPECT_EQ(d.catalogs[1].first, "fr");
    // Only the presence of the callback is checked; it is not called here.
    EXPECT_TRUE(static_cast<bool>(d.title_callback));
    EXPECT_EQ(d.window_title, "Vyr");
    // These three have to stay unset, so a descriptor that starts to fill one of them fails here
    // even if the value looks reasonable.
    EXPECT_FALSE(d.max_size);
    EXPECT_FALSE(d.app_name);
    EXPECT_FALSE(d.frame_key);
}

// One row per entry: "label key|shortcut key|modifiers", "-" for a separator, "role N" for a role.
std::vector<std::string> rows(const MenuPieceSubmenu& menu) {
    std::vector<std::string> out;
    for (const MenuPieceItem& item : menu.items) {
        if (std::holds_alternative<MenuPieceSeparator>(item.value)) {
            out.push_back("-");
            continue;
        }
        // An entry that is neither a separator nor an action, such as a nested submenu, makes
        // std::get throw, so the test fails instead of silently losing a row.
        const auto& a = std::get<MenuPieceAction>(item.value);
        // The role is looked at before the label and shortcut, so a role entry shows nothing but
        // its number.
        if (a.role) {
            out.push_back("role " + std::to_string(static_cast<int>(*a.role)));
            continue;
        }
        // An action without a shortcut ends in a bare "|". With one, the key and modifiers follow:
        // Save As gives its label, then "|s|257".
        out.push_back(a.label.read() + "|" +
                      (a.shortcut ? a.shortcut->key + "|" + std::to_string(a.shortcut->modifiers) : ""));
    }
    return out;
}

using Menus = EditorFixture;

TEST_F(Menus, FileEditAndViewCarryTheCommandsAndRoles) {
    // file, edit and view below are references into this vector, so it has to stay alive and
    // unchanged until the last callback has run.
    auto menus = editor_menus(page_);
    ASSERT_EQ(menus.size(), 3u);
    const auto& file = std::get<MenuPieceSubmenu>(menus[0].value);
    const auto& edit = std::get<MenuPieceSubmenu>(menus[1].value);
    const auto& view = std::get<MenuPieceSubmenu>(menus[2].value);
    // No catalogs installed here: labels show their keys in the missing form.
    auto k = [](const char* key) { return "\u27e8" + std::string(key) + "\u27e9"; };
    EXPECT_EQ(file.title.read(), k("file_menu"));
    // Marked as the standard menus, so the bar never adds its own beside them.
    EXPECT_EQ(file.kind, vyr::core::MenuKind::File);
    EXPECT_EQ(edit.kind, vyr::core::MenuKind::Edit);
    EXPECT_EQ(view.kind, vyr::core::MenuKind::View);
    EXPECT_EQ(rows(file), (std::vector<std::string>{k("new_doc") + "|n|1", k("open") + "|o|1", "-", k("save") + "|s|1",
                                                    k("save_as") + "|s|257", "-", k("close") + "|w|1",
                                                    k("reopen") + "|t|257", "role 11"}));
    EXPECT_EQ(rows(edit), (std::vector<std::string>{k("undo") + "|z|1", k("redo") + "|z|257", "-", "role 0", "role 1",
                                                    "role 2", "role 3", "-", k("find") + "|f|1", k("go_to") + "|l|1"}));
    EXPECT_EQ(rows(view), (std::vector<std::string>{k("sidebar") + "|b|257", k("settings") + "|,|1"}));

    // Each choice asks the page to carry out its command, once per choice.
    std::vector<std::string> sent;
    // Separators fail the get_if and entries without a callback are skipped. The role entries add
    // nothing to the expected list, so the page gets no command for them.
    for (const auto* menu : {&file, &edit, &view})
        for (const MenuPieceItem& item : menu->items)
            if (const auto* a = std::get_if<MenuPieceAction>(&item.value); a && a->callback) a->callback();
    // The index counts separators too: new_doc 0, open 1, separator 2, save 3, save_as 4. Choosing
    // it a second time shows that a callback can be used again, and accounts for the last
    // "save_as" in the expected list.
    const auto& save_as = std::get<MenuPieceAction>(file.items[4].value);
    save_as.callback();
    poster_->run_pending();
    for (const auto& c : page_->calls) {
        EXPECT_EQ(c.method, "command");
        sent.push_back(c.value.get<std::string>());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"new_doc", "open", "save", "save_as", "close", "reopen", "undo", "redo",
                                              "find", "go_to", "sidebar", "settings", "save_as"}));
}

// The Edit menu's standard items reach the web view as the keys of its edit actions.
TEST_F(Menus, EditRolesActOnTheWebView) {
    vyr::reactive::OwnerKey owner = vyr::reactive::reactive_create_root_owner();
    vyr::webview::WebViewState state;
    // The state is made under the root owner created above, which is disposed at the end of the
    // test.
    vyr::reactive::reactive_with_owner(owner, [&] { state = vyr::webview::webview_state_new(); });
    std::vector<std::pair<vyr::webview::ViewNode, vyr::webview::WebCommand>> sent;
    vyr::webview::webview_set_command_sink(
        [&](vyr::webview::ViewNode view, vyr::webview::WebCommand command) { sent.emplace_back(view, command); });
    state.node.set(vyr::webview::ViewNode{4, 1});
    install_edit_commands(state);
    // The roles come out of order to show that the number picks the key, not the position: 3 gives
    // "a", 0 "x", 2 "v" and 1 "c". Role 7 has no edit action and sends nothing, so four chords
    // make the 8 commands counted below.
    for (std::uint8_t role : {3, 0, 2, 1, 7}) vyr::core::edit_command_hook_call(role);
    // Each as the person's chord: primary and the key, pressed and let go.
    std::vector<std::string> chords;
    for (const auto& [view, command] : sent) {
        EXPECT_EQ(view, (vyr::webview::ViewNode{4, 1}));
        const auto* key = std::get_if<vyr::webview::cmd::Key>(&command);
        ASSERT_NE(key, nullptr);
        // Only the press is collected by name; the matching release shows up just in the total.
        if (key->phase == 0 && key->modifiers == 2) chords.push_back(key->name);
    }
    EXPECT_EQ(chords, (std::vector<std::string>{"a", "x", "v", "c"}));
    EXPECT_EQ(sent.size(), 8u) << "each chord goes down and up";
    // The sink holds a reference to the local vector sent, so it must be gone before this function
    // returns.
    vyr::core::edit_command_hook_set(nullptr);
    vyr::webview::webview_set_command_sink(nullptr);
    vyr::reactive::reactive_dispose_owner(owner);
}

TEST(WebViewConfig, TheEditorSiteAndNoLinkLeavesIt) {
    auto config = editor_webview_config();
    EXPECT_EQ(config.site_name, "vyr-piece-document-editor");
    EXPECT_EQ(config.entry_page, "index.html");
    for (const char* url : {"https://example.com/", "mailto:someone@example.com", "file:///etc/passwd"}) {
        // Both handlers have to be set before the calls below. Each URL goes to both of them,
        // whatever its scheme, so web, mail and file links must get the same answer from either
        // one.
        ASSERT_TRUE(config.link_handler && config.other_scheme_link_handler);
        EXPECT_EQ(config.link_handler(url), 2);
        EXPECT_EQ(config.other_scheme_link_handler(url), 2);
    }
}

// The text area's own menu: the engine's edit actions and the page's find, in
// place of the browser's; only find reaches the page, as its command.
TEST_F(Menus, TheTextMenuHoldsTheEditActionsAndFindsThroughThePage) {
    auto config = editor_webview_config();
    ASSERT_TRUE(config.menu);
    const auto& items = std::get<std::vector<vyr::webview::WebMenuItem>>(*config.menu);
    std::vector<std::string> ids, labels;
    for (const auto& item : items) {
        EXPECT_EQ(item.target, vyr::webview::WebMenuTarget::Text) << item.id;
        ids.push_back(item.id);
        labels.push_back(item.label);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"cut", "copy", "paste", "select_all", "find"}));
    // The framework's own catalog names the edit actions; the editor's (not installed here) the rest.
    auto k = [](const char* key) { return "\u27e8" + std::string(key) + "\u27e9"; };
    EXPECT_EQ(labels, (std::vector<std::string>{"Cut", "Copy", "Paste", k("select_all"), k("find")}));
    // Three ids go in and one call comes out: an id the handler does not know is dropped, not
    // passed on to the page as a command.
    for (const char* id : {"cut", "find", "unknown"})
        editor_text_menu_chosen(page_, vyr::webview::WebMenuAction{id, "", ""});
    poster_->run_pending();
    ASSERT_EQ(page_->calls.size(), 1u);
    EXPECT_EQ(page_->calls[0].method, "command");
    EXPECT_EQ(page_->calls[0].value, "find");
}

// A drop of files gives their paths, in order; text alone, or a list with
// something other than local files, is no drop of files.
TEST(Drops, OnlyFileListsAreTakenAndTheirPathsGoToTheOpenRoutine) {
    // Puts all the entries into a single item; a payload of several items is put together by hand
    // further down.
    auto payload = [](std::vector<std::pair<std::string, std::string>> entries) {
        vyr::spec::TransferItem item;
        for (auto& [mime, text] : entries)
            item.entries.push_back(vyr::spec::TransferEntry::make(mime, std::string_view(text)));
        return vyr::spec::TransferPayload{{item}};
    };
    std::vector<std::vector<std::string>> opened;
    std::vector<std::string> refusals;
    auto target = file_drop_target([&](std::vector<std::string> paths) { opened.push_back(std::move(paths)); },
                                   [&](std::string_view key) { refusals.emplace_back(key); });
    // An offer carries the types but not the data, so hovering can be judged by type alone and the
    // content is first seen on delivery.
    vyr::spec::DropOffer files{{"text/uri-list"}, {1}, 0, 0, 0};
    vyr::spec::DropOffer text{{"text/plain"}, {1}, 0, 0, 0};
    EXPECT_EQ(vyr::spec::transfer_drop_hover(*target, text), 0) << "dropped text is the page's";
    EXPECT_EQ(vyr::spec::transfer_drop_hover(*target, files), 1);
    // The list has one URL per line, each ended by CR LF. The paths come out without the scheme
    // and with escapes decoded, so "two%20words.md" becomes "two words.md".
    EXPECT_EQ(vyr::spec::transfer_drop_deliver(
                  *target, files,
                  payload({{"text/uri-list", "file:///home/a/one.txt\r\nfile:///home/a/two%20words.md\r\n"}})),
              1);
    // The offer's type is right and only the content shows that this is no local file. The drop is
    // declined with 0, nothing opens, and no refusal is reported either.
    EXPECT_EQ(
        vyr::spec::transfer_drop_deliver(*target, files, payload({{"text/uri-list", "https://example.com/x\r\n"}})), 0);
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"/home/a/one.txt", "/home/a/two words.md"}}));
    EXPECT_TRUE(refusals.empty());

    // One drop takes 256 files at most, in one list or over several: more opens none and says why.
    auto list = [](int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i) text += "file:///home/a/" + std::to_string(i) + ".txt\r\n";
        return text;
    };
    opened.clear();
    EXPECT_EQ(vyr::spec::transfer_drop_deliver(*target, files, payload({{"text/uri-list", list(0, 256)}})), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].size(), 256u);
    EXPECT_TRUE(refusals.empty());
    // 200 files in one item and 57 in the next make 257, so the limit has to be counted over the
    // whole payload; each item alone would pass.
    const vyr::spec::TransferPayload split{
        {payload({{"text/uri-list", list(0, 200)}}).items[0], payload({{"text/uri-list", list(200, 57)}}).items[0]}};
    for (const vyr::spec::TransferPayload& many : {payload({{"text/uri-list", list(0, 257)}}), split}) {
        EXPECT_EQ(vyr::spec::transfer_drop_deliver(*target, files, many), 0);
        // The one entry is still the drop of 256 from before; a drop over the limit does not open
        // its first 256 files.
        EXPECT_EQ(opened.size(), 1u) << "none of them opens";
    }
    // One message for each refused drop, not one for each file too many.
    EXPECT_EQ(refusals, (std::vector<std::string>{"drop_limit", "drop_limit"}));
}

// The settings are free JSON from the page, so a value of the wrong type (3), a missing key and
// null must all give 2, the same as "system", without throwing.
TEST(ColorScheme, ThePagesAppearanceChoosesTheNativeScheme) {
    struct Case {
        Json settings;
        std::uint8_t scheme;
    } cases[] = {
        // clang-format off
        {Json{{"appearance", "midnight"}}, 1}, {Json{{"appearance", "forest"}}, 1},
        {Json{{"appearance", "daylight"}}, 0}, {Json{{"appearance", "sepia"}}, 0},
        {Json{{"appearance", "system"}}, 2},   {Json{{"appearance", 3}}, 2},
        {Json::object(), 2},                   {nullptr, 2},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(color_scheme_of_settings(c.settings), c.scheme) << c.settings.dump();
}

}  // namespace
}  // namespace vyr::editor::testing
