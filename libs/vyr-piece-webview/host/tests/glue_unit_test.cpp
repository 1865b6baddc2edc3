// The renderer glue against the recording fake of the native interface.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vyr/webview/content.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/glue.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/xaml/fake.hpp"

namespace {

using namespace vyr::webview;
using vyr::xaml::fake;

// Collects the piece events that the glue sends, each with the key of its view, in order of
// arrival. The sink is process-wide and captures this object's address, so declare an Events as a
// local and leave it in place until the test ends.
struct Events {
    std::vector<std::pair<std::uint64_t, vyr::core::ev::Piece>> pieces;
    Events() {
        vyr::winui::install_event_sink([this](vyr::core::NativeViewKey key, vyr::core::NativeEvent event) {
            // Events of other kinds are ignored, so the counts in the tests cover piece events
            // alone.
            if (const auto* p = event.get_if<vyr::core::ev::Piece>()) pieces.emplace_back(key, *p);
        });
    }
    // Takes the sink away before the vector that it writes to is destroyed.
    ~Events() { vyr::winui::install_event_sink(nullptr); }
};

// A fresh fake host knows no callbacks: the test's first view registers them
// again, as the first view of a process does.
struct FreshHost {
    // As a member it is built before the constructor's body runs, so the reset below happens with
    // the new fake already in place.
    vyr::xaml::FakeScope scope;
    FreshHost() { webview_callbacks_reset_for_tests(); }
};

// Compares the complete list of host calls, so an added, missing or reordered call fails. The
// callbacks have to be registered ahead of vyr_webview_xaml_new, and the settings follow it
// because they need the handle that it returns.
TEST(RendererGlue, CreationCallsTheHostInOrder) {
    FreshHost host;
    WebProps props;
    // The length is given because the plain constructor would stop at the NUL. The 17 bytes are
    // the 15 of the address, the NUL and the x.
    props.start_url = std::string("https://a.test/\0x", 17);
    props.profile_key = "vyr-81c6e5760db09e9a";
    // Zoom and the JavaScript switch travel together in the one configure call, as its arguments 1
    // and 2.
    props.zoom = 1.25;
    props.javascript = false;
    // A message name is enough to cause the set_scripts call; the view without one further down
    // does not make it.
    props.content.message_names = {"__vyrChannelSignal"};
    props.menu_items = {WebMenuItem{"open", "Open", WebMenuTarget::Image, true},
                        WebMenuItem{"find", "Find", WebMenuTarget::Text, false}};
    props.navigation_scope = std::make_pair(std::string("New tab"), std::string("Background tab"));
    props.inline_site = 4;
    props.start_at_inline_site = true;
    props.keep_key = 9;
    void* handle = xaml_view_create(props, 77);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fake().names(),
              (std::vector<std::string>{
                  "vyr_webview_xaml_set_eval_callback", "vyr_webview_xaml_set_state_callback",
                  "vyr_webview_xaml_set_content_callbacks", "vyr_webview_xaml_set_files_callback",
                  "vyr_webview_xaml_set_notice_callbacks", "vyr_webview_xaml_set_prompt_callbacks",
                  "vyr_webview_xaml_set_navigation_callbacks", "vyr_webview_xaml_new", "vyr_webview_xaml_configure",
                  "vyr_webview_xaml_set_scripts", "vyr_webview_xaml_intercept_files", "vyr_webview_xaml_set_menu",
                  "vyr_webview_xaml_set_navigation_policy"}));
    // The indexes count the arguments of vyr_webview_xaml_new from 0: 1 is the token, 8 the keep
    // key, 9 the profile key, 12 the resource site and 13 its base address.
    const auto made = fake().last("vyr_webview_xaml_new");
    EXPECT_EQ(made.s(0), "");  // a start URL with a NUL byte cannot cross
    EXPECT_EQ(made.u(1), 77u);
    // The keep key is a number on this side and crosses as a pointer with that value.
    EXPECT_EQ(made.h(8), reinterpret_cast<void*>(9));
    EXPECT_EQ(made.s(9), "vyr-81c6e5760db09e9a");
    EXPECT_EQ(made.u(12), 4u);
    // The base address is derived from the site number: site 4 gives the path /4/.
    EXPECT_EQ(made.s(13), "vyr-resource://resources.vyr.invalid/4/");
    EXPECT_EQ(fake().last("vyr_webview_xaml_configure").f(1), 1.25);
    EXPECT_EQ(fake().last("vyr_webview_xaml_configure").u(2), 0u);
    // The name is searched for inside the text, because it crosses as part of a script and not as
    // a list of names.
    EXPECT_NE(fake().last("vyr_webview_xaml_set_scripts").s(2).find("__vyrChannelSignal"), std::string::npos);
    EXPECT_EQ(fake().last("vyr_webview_xaml_set_menu").s(1),
              R"([{"id":"open","label":"Open","target":"image","browser_on_web":true},)"
              R"({"id":"find","label":"Find","target":"text","browser_on_web":false}])");
    // Registration happens once.
    fake().clear_calls();
    // Default properties show which calls depend on a setting: scripts and navigation policy are
    // left out, while the menu is sent even when empty, as "[]".
    xaml_view_create(WebProps{}, 78);
    EXPECT_EQ(fake().count("vyr_webview_xaml_set_eval_callback"), 0u);
    EXPECT_EQ(fake().count("vyr_webview_xaml_set_scripts"), 0u);
    EXPECT_EQ(fake().count("vyr_webview_xaml_set_navigation_policy"), 0u);
    EXPECT_EQ(fake().last("vyr_webview_xaml_set_menu").s(1), "[]");
}

// Follows a filter through its whole life. The glue files it under a key and hands that key to the
// host, the host asks with the key, and freeing the view removes the entry.
TEST(RendererGlue, AViewsRequestFilterIsAskedByItsKeyUntilTheViewGoes) {
    FreshHost host;
    std::vector<std::string> asked;
    auto context = std::make_shared<RequestFilterContext>();
    context->filter = std::make_shared<std::function<bool(const FilterRequest&)>>([&](const FilterRequest& r) {
        asked.push_back(r.url);
        return r.url.ends_with(".js");
    });
    WebProps props;
    props.content.request_filter = context;
    props.intercept_files = true;
    void* view = xaml_view_create(props, 6);
    ASSERT_EQ(fake().count("vyr_webview_xaml_set_scripts"), 1u) << "a filter alone sends the scripts call";
    const auto scripts = fake().last("vyr_webview_xaml_set_scripts");
    // Read back from the recorded call, as the host would learn it. It must not be 0, which the
    // host tests pass for a view without a filter.
    const std::uint64_t key = scripts.u(1);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(scripts.s(2), "[]");
    EXPECT_EQ(fake().last("vyr_webview_xaml_intercept_files").u(1), 1u);
    // 1 blocks the request and 0 lets it through. The filter returns true for addresses ending in
    // .js, so the script is blocked and the image is not.
    EXPECT_EQ(xaml_request_filter(key, "https://a.test/x.js", "", 6, 0, "GET"), 1);
    EXPECT_EQ(xaml_request_filter(key, "https://a.test/x.png", "", 3, 0, "GET"), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"https://a.test/x.js", "https://a.test/x.png"}));
    xaml_view_free(view);
    EXPECT_EQ(fake().count("vyr_webview_xaml_free"), 1u);
    EXPECT_FALSE(request_filter_find(key)) << "the key goes with the view";
    // A request that is still under way when the view goes gets 0, and the filter itself is not
    // run: asked stays at two entries.
    EXPECT_EQ(xaml_request_filter(key, "https://a.test/y.js", "", 6, 0, "GET"), 0);
    EXPECT_EQ(asked.size(), 2u);
}

// Sends one command of each listed kind through xaml_command_apply and checks which host function
// it ends in. Commands with a null entry must pass without touching the host.
TEST(RendererGlue, EachCommandReachesItsEntry) {
    FreshHost host;
    void* handle = xaml_view_create(WebProps{}, 5);
    struct Case {
        WebCommand command;
        const char* entry;  // null: nothing is called
    } cases[] = {
        {cmd::Navigate{"https://a.test/"}, "vyr_webview_xaml_navigate"},
        {cmd::LoadHtml{"about:blank", "<p>"}, nullptr},
        {cmd::Back{}, "vyr_webview_xaml_go_back"},
        {cmd::Forward{}, "vyr_webview_xaml_go_forward"},
        {cmd::Stop{}, "vyr_webview_xaml_stop"},
        {cmd::Reload{}, "vyr_webview_xaml_reload"},
        {cmd::ForceReload{}, "vyr_webview_xaml_force_reload"},
        {cmd::Eval{7, "1"}, "vyr_webview_xaml_eval"},
        {cmd::RefreshState{}, "vyr_webview_xaml_refresh_state"},
        {cmd::Zoom{1.5}, "vyr_webview_xaml_set_zoom"},
        {cmd::Flag{true}, nullptr},
        {cmd::JavaScript{false}, "vyr_webview_xaml_set_javascript"},
        {cmd::Menu{}, nullptr},
        {cmd::Reply{3, std::nullopt}, "vyr_webview_xaml_post_message"},
        {cmd::Media{1, true}, nullptr},
        {cmd::Key{"a", std::nullopt, 0, 2}, "vyr_webview_xaml_key"},
        {cmd::Answer{2, R"({"ok":true,"paths":["/a","/b"]})"}, "vyr_webview_xaml_prompt_answer"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so names() holds this command's calls alone and a command that
        // made two calls would fail.
        fake().clear_calls();
        xaml_command_apply(handle, c.command);
        if (c.entry == nullptr) {
            EXPECT_TRUE(fake().names().empty()) << int(web_command_kind(c.command));
        } else {
            EXPECT_EQ(fake().names(), std::vector<std::string>{c.entry}) << int(web_command_kind(c.command));
        }
    }
    // Every kind of answer reaches the host field by field; an unset field is null.
    const auto paths = fake().last("vyr_webview_xaml_prompt_answer");
    // The prompt answer is the last row of the table, so its call is still recorded after the
    // loop.
    EXPECT_EQ(paths.u(0), 2u);
    EXPECT_EQ(paths.u(1), 1u);
    // Several paths cross as one text joined by the unit separator, so "/a" and "/b" become
    // "/a\x1f/b".
    EXPECT_EQ(paths.s(5), std::string("/a\x1f/b"));
    for (std::size_t field : {2u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(paths.is_null(field)) << field;
    xaml_command_apply(
        handle, cmd::Answer{4, R"({"ok":true,"user":"ann","password":"s\u0000e","name":"a.txt","folder":"/d"})"});
    const auto login = fake().last("vyr_webview_xaml_prompt_answer");
    EXPECT_EQ(login.s(3), "ann");
    // The password was given, so its field is not null even though its content is dropped. The
    // host can tell an empty password from an absent one.
    EXPECT_FALSE(login.is_null(4));
    EXPECT_EQ(login.s(4), "") << "a password with a NUL cannot cross: it goes empty, not cut short";
    EXPECT_TRUE(login.is_null(5));
    EXPECT_EQ(login.s(6), "a.txt");
    EXPECT_EQ(login.s(7), "/d");
    // Unreadable JSON must still produce a call with the request number, since otherwise the
    // host's prompt would go on waiting.
    xaml_command_apply(handle, cmd::Answer{5, "not json"});
    EXPECT_EQ(fake().last("vyr_webview_xaml_prompt_answer").u(0), 5u);
    EXPECT_EQ(fake().last("vyr_webview_xaml_prompt_answer").u(1), 0u) << "an answer that does not read cancels";
    xaml_command_apply(handle, cmd::Reply{3, std::nullopt});
    // A reply without a value is sent as an explicit JSON null beside the number of the message
    // that it answers.
    EXPECT_EQ(fake().last("vyr_webview_xaml_post_message").s(1), R"({"value":null,"vyrMessageReply":3})");
    xaml_command_apply(handle, cmd::Eval{7, "2"});
    EXPECT_EQ(fake().last("vyr_webview_xaml_eval").u(1), 7u);
}

// A key reaches the host with its name, its text (null for none) and the host's
// modifier word: the primary key and control are both ctrl here.
TEST(RendererGlue, KeysCarryTheirNameTextAndModifierWord) {
    FreshHost host;
    void* handle = xaml_view_create(WebProps{}, 5);
    // The word is built from the key's last two numbers. The final one gives the low bits, where 8
    // (primary) turns into 2 (ctrl); the one before it moves up eight bits. For Enter, 2 and 8
    // give 0x200 | 2; for ArrowUp, 1 and 1 | 4 give 0x100 | 1 | 4.
    struct Case {
        cmd::Key key;
        std::optional<std::string> text;
        std::int64_t word;
    } cases[] = {
        {{"a", "a", 0, 0}, "a", 0},
        {{"a", std::nullopt, 0, 2}, std::nullopt, 2},
        {{"Enter", std::nullopt, 2, 8}, std::nullopt, 2 | 0x200},
        {{"ArrowUp", std::nullopt, 1, 1 | 4}, std::nullopt, 1 | 4 | 0x100},
    };
    for (const Case& c : cases) {
        xaml_command_apply(handle, c.key);
        const auto& call = fake().last("vyr_webview_xaml_key");
        EXPECT_EQ(call.h(0), handle);
        EXPECT_EQ(call.s(1), c.key.name);
        // No text crosses as null and not as an empty string.
        EXPECT_EQ(call.is_null(2), !c.text) << c.key.name;
        if (c.text) {
            EXPECT_EQ(call.s(2), *c.text);
        }
        EXPECT_EQ(call.i(3), c.word) << c.key.name;
    }
}

// Calls the registered callbacks with host-side values and reads the resulting events. Fifteen
// reports go in and eleven events come out: the null state, the null notice, the page message "{}"
// and the unknown dialog kind produce none.
TEST(RendererGlue, HostReportsBecomePieceEvents) {
    FreshHost host;
    Events events;
    void* view = xaml_view_create(WebProps{}, 5);
    // 0 picks the address callback given to vyr_webview_xaml_new and 1 the link callback. The byte
    // 0xFF is never valid in UTF-8, so the event must carry U+FFFD (EF BF BD) in its place.
    ASSERT_TRUE(fake().fire<VyrWebUrlFn>("vyr_webview_xaml_new", view, 0, "https://a.test/\xff"));
    ASSERT_TRUE(fake().fire<VyrWebUrlFn>("vyr_webview_xaml_new", view, 1, "https://b.test/"));
    ASSERT_TRUE(fake().call<VyrWebEvalFn>("vyr_webview_xaml_set_eval_callback", nullptr, 0, std::uint64_t{5},
                                          std::uint64_t{7}, "1\x1ftrue"));
    ASSERT_TRUE(fake().call<VyrWebStateFn>("vyr_webview_xaml_set_state_callback", nullptr, 0, std::uint64_t{5},
                                           static_cast<const char*>(nullptr)));
    ASSERT_TRUE(fake().call<VyrWebFilesFn>("vyr_webview_xaml_set_files_callback", nullptr, 0, std::uint64_t{5},
                                           std::uint64_t{1}, " image/* , ,.png", std::uint8_t{1}));
    ASSERT_TRUE(fake().call<VyrWebMessageFn>("vyr_webview_xaml_set_content_callbacks", nullptr, 1, std::uint64_t{5},
                                             "{}", "https://a.test/"));
    ASSERT_TRUE(fake().call<VyrWebNoticeFn>("vyr_webview_xaml_set_notice_callbacks", nullptr, 0, std::uint64_t{5},
                                            R"({"kind":"renderer-gone","crashed":true})"));
    ASSERT_TRUE(fake().call<VyrWebNoticeFn>("vyr_webview_xaml_set_notice_callbacks", nullptr, 0, std::uint64_t{5},
                                            static_cast<const char*>(nullptr)));
    ASSERT_TRUE(fake().call<VyrWebDialogFn>("vyr_webview_xaml_set_notice_callbacks", nullptr, 1, std::uint64_t{5},
                                            std::uint8_t{1}));
    const char* prompts = "vyr_webview_xaml_set_prompt_callbacks";
    // Dialog kind 2 is the one with a text field and is reported as "prompt".
    ASSERT_TRUE(fake().call<VyrWebDialogPromptFn>(prompts, nullptr, 0, std::uint64_t{5}, std::uint64_t{2},
                                                  std::uint8_t{2}, "Name?", "ann", "https://a.test"));
    ASSERT_TRUE(fake().call<VyrWebDialogPromptFn>(prompts, nullptr, 0, std::uint64_t{5}, std::uint64_t{3},
                                                  std::uint8_t{3}, "", "", ""));  // no such dialog: nothing
    ASSERT_TRUE(fake().call<VyrWebAuthPromptFn>(prompts, nullptr, 1, std::uint64_t{5}, std::uint64_t{4}, "a.test",
                                                "vyr", std::uint8_t{1}, std::uint32_t{2}));
    // A size of -1 is passed on unchanged.
    ASSERT_TRUE(fake().call<VyrWebDownloadPromptFn>(prompts, nullptr, 2, std::uint64_t{5}, std::uint64_t{5},
                                                    "https://a.test/f", "f.txt", "text/plain", std::int64_t{-1}));
    const char* loads = "vyr_webview_xaml_set_navigation_callbacks";
    ASSERT_TRUE(fake().call<VyrWebNavigationFn>(loads, nullptr, 0, std::uint64_t{5}, "https://a.test/", "gone",
                                                std::uint64_t{404}, std::uint8_t{0}));
    // The literal is cut after each \x1f because a hex escape takes in every hex digit that
    // follows; joined up, "\x1fA" would be read as one larger number.
    ASSERT_TRUE(fake().call<VyrWebHistoryFn>(loads, nullptr, 1, std::uint64_t{5},
                                             "https://a.test/\x1f"
                                             "A\x1f"
                                             "1"));
    ASSERT_EQ(events.pieces.size(), 11u);
    EXPECT_EQ(events.pieces[0].first, 5u);
    EXPECT_EQ(events.pieces[0].second, (vyr::core::ev::Piece{"https://a.test/\xEF\xBF\xBD", "webview:url", 0}));
    EXPECT_EQ(events.pieces[1].second, (vyr::core::ev::Piece{"https://b.test/", "webview:link", -1}));
    // For an evaluation the event's number is the request, here 7, which ties the reply to its
    // asker. Reports of other kinds put a fixed code there, such as 0 for an address and -1 for a
    // link.
    EXPECT_EQ(events.pieces[2].second, (vyr::core::ev::Piece{"1\x1ftrue", "webview:eval", 7}));
    EXPECT_EQ(events.pieces[3].second.value, R"({"kind":"files","id":1,"accept":["image/*",".png"],"multiple":true})");
    EXPECT_EQ(events.pieces[4].second,
              (vyr::core::ev::Piece{R"({"kind":"renderer-gone","crashed":true})", "webview:notice", -12}));
    EXPECT_EQ(events.pieces[5].second,
              (vyr::core::ev::Piece{"1", "webview:page-dialog", host_event_code(HostEvent::PageDialog)}));
    EXPECT_EQ(
        events.pieces[6].second,
        (vyr::core::ev::Piece{
            R"({"kind":"dialog","id":2,"dialog":"prompt","message":"Name?","default_text":"ann","url":"https://a.test"})",
            "webview:prompt", -11}));
    EXPECT_EQ(events.pieces[7].second.value,
              R"({"kind":"auth","id":4,"host":"a.test","realm":"vyr","proxy":true,"failures":2})");
    EXPECT_EQ(events.pieces[8].second.value,
              R"({"kind":"download","id":5,"url":"https://a.test/f","name":"f.txt","mime":"text/plain","size":-1})");
    // The fields are reordered on the way: the flag comes first, then the status, the address and
    // the error text, so an address and a message stay at fixed places.
    EXPECT_EQ(events.pieces[9].second,
              (vyr::core::ev::Piece{"0\x1f"
                                    "404\x1fhttps://a.test/\x1fgone",
                                    "webview:navigation", host_event_code(HostEvent::Navigation)}));
    EXPECT_EQ(events.pieces[10].second, (vyr::core::ev::Piece{"https://a.test/\x1f"
                                                              "A\x1f"
                                                              "1",
                                                              "webview:history", host_event_code(HostEvent::History)}));
}

TEST(RendererGlue, AMalformedSequenceFromTheHostBecomesOneReplacementCharacter) {
    FreshHost host;
    Events events;
    void* view = xaml_view_create(WebProps{}, 5);
    // A cut euro sign, then a surrogate (three maximal subparts, as the page's decoder reads it).
    ASSERT_TRUE(fake().fire<VyrWebUrlFn>("vyr_webview_xaml_new", view, 0, "https://a.test/\xE2\x82/\xED\xA0\x80"));
    ASSERT_EQ(events.pieces.size(), 1u);
    // E2 82 is the valid start of a longer character, so the pair gives one replacement. After ED
    // the byte A0 is not allowed, so ED, A0 and 80 give one each: four in all.
    EXPECT_EQ(events.pieces[0].second.value, "https://a.test/\xEF\xBF\xBD/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
