/*
 * Drives webview_builder without a tree: hooks stand in for it and capture the kind, the props and
 * the event handler that the builder hands over. Tests then play the host by calling that handler
 * with a code and a payload, or play the application by setting signals and draining the reactive
 * graph. What comes back is read from the recorded commands, the pending evaluations and the
 * configuration's own handlers. One test stands apart and runs the generated media script under
 * node.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fixture.hpp"
// The filter record only: its functions live with the native host.
#include "host/include/vyr/webview/content.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/webview/webview.hpp"

namespace {

using namespace vyr::webview;
using vyr::reactive::signal_new_core_a;
using webview_test::UiFixture;

// Every build gets the same node, {9, 1}, and overwrites the captured kind, props and handler. A
// test with two views must therefore copy what it needs from the first before it builds the
// second.
class BuilderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        webview_set_tree_hooks(
            [this](std::string_view kind, std::shared_ptr<const WebProps> props) -> std::optional<ViewNode> {
                kind_ = std::string(kind);
                props_ = std::move(props);
                return ViewNode{9, 1};
            },
            [this](ViewNode, std::function<void(double, std::string_view)> handler) { handler_ = std::move(handler); });
    }
    // The hooks capture this, so they are cleared before the fixture goes; a build in a later test
    // would otherwise call into a destroyed object.
    void TearDown() override {
        webview_set_tree_hooks(nullptr, nullptr);
        UiFixture::TearDown();
    }
    ViewNode build(WebViewConfig config) {
        ViewNode v{};
        vyr::reactive::reactive_with_owner(owner_, [&] { v = webview_builder(std::move(config)); });
        return v;
    }
    // Copies the commands of one type and leaves sent_ as it is, so a second call counts the same
    // commands again. Tests that need a fresh count clear sent_ themselves.
    template <class C>
    std::vector<C> sent_of() {
        std::vector<C> out;
        for (auto& s : sent_)
            if (auto* c = std::get_if<C>(&s.command)) out.push_back(*c);
        return out;
    }

    std::string kind_;
    std::shared_ptr<const WebProps> props_;
    std::function<void(double, std::string_view)> handler_;
};

TEST_F(BuilderTest, PropsCarryTheNormalisedOptionsAndOneWakeName) {
    WebViewConfig c = webview_new("/vyr-piece-document-editor/");
    c.zoom = Source<double>(7.0);
    // The wake name is given twice and a channel is attached as well, yet the props must hold it
    // once, after the application's own names: {wake, "x", wake} becomes {"x", wake}.
    c.content.message_names = {std::string(kWakeName), "x", std::string(kWakeName)};
    c.state = state_;
    c = webview_set_channel(std::move(c), channel_new());
    ViewNode v = build(std::move(c));
    EXPECT_EQ(v, (ViewNode{9, 1}));
    EXPECT_EQ(kind_, "vyr.piece.webview");
    ASSERT_TRUE(props_);
    // The slashes around the name are dropped. The site and its entry page travel as fields of
    // their own, while start_url stays blank.
    EXPECT_EQ(props_->site_name, "vyr-piece-document-editor");
    EXPECT_EQ(props_->entry_page, "index.html");
    EXPECT_EQ(props_->start_url, "about:blank");
    // The 7.0 asked for is cut to the upper limit of 5.0 before it reaches the props.
    EXPECT_EQ(props_->zoom, 5.0);
    EXPECT_TRUE(props_->javascript);
    EXPECT_EQ(props_->profile_key, "vyr-81c6e5760db09e9a");
    EXPECT_EQ(props_->content.message_names, (std::vector<std::string>{"x", std::string(kWakeName)}));
    EXPECT_EQ(state_.node.get_untracked(), std::optional<ViewNode>(ViewNode{9, 1}));
    run();
    EXPECT_EQ(sent_of<cmd::RefreshState>().size(), 1u);
}

// Each version of the inline text gets its own document id in the URL: 1 at the build, 2 after the
// change. A change is shown by navigating to the new id, and the old URL then answers 410.
TEST_F(BuilderTest, InlineHtmlIsServedByItsSiteAndShownByNavigation) {
    WebViewConfig c = webview_new("");
    auto html = signal_new_core_a(std::string("<p>one"));
    c.html = Source<std::string>(html);
    c.html_base_url = "https://app.example/";
    c.navigation_observer = [](const NavigationRecord&) {};
    build(std::move(c));
    ASSERT_TRUE(props_);
    ASSERT_NE(props_->inline_site, 0u);
    EXPECT_TRUE(props_->start_url.ends_with("/document?vyr-document-id=1")) << props_->start_url;
    // Fetched before the text changes, because the same URL is expected to be gone afterwards.
    auto first = resource_handler(props_->inline_site, props_->start_url, "GET", "");
    EXPECT_EQ(first.status, 200);
    html.set("<p>two");
    vyr::reactive::reactive_drain();
    auto navs = sent_of<cmd::Navigate>();
    ASSERT_EQ(navs.size(), 1u);
    EXPECT_TRUE(navs[0].url.ends_with("vyr-document-id=2"));
    auto second = resource_handler(props_->inline_site, navs[0].url, "GET", "");
    // The charset and the base element made from html_base_url are put ahead of the application's
    // text, so relative links resolve against that address.
    EXPECT_EQ(std::string(second.body->begin(), second.body->end()),
              "<!doctype html><meta charset=\"utf-8\"><base href=\"https://app.example/\"><p>two");
    EXPECT_EQ(resource_handler(props_->inline_site, props_->start_url, "GET", "").status, 410);
    // The site goes with the piece.
    std::uint64_t site = props_->inline_site;
    // The id and the URL are copied out because the next step drops the props. The test's own
    // reference goes along with the owner, so nothing here keeps the piece alive when the site is
    // asked again.
    std::string url = navs[0].url;
    props_.reset();
    vyr::reactive::reactive_dispose_owner(owner_);
    EXPECT_EQ(resource_handler(site, url, "GET", "").status, 410);
}

TEST_F(BuilderTest, EffectsSendOnlyChanges) {
    WebViewConfig c = webview_new("site");
    auto zoom = signal_new_core_a(2.0);
    auto js = signal_new_core_a(true);
    auto menu = signal_new_core_a(std::vector<WebMenuItem>{{"a", "A", WebMenuTarget::Link, false}});
    c.zoom = Source<double>(zoom);
    c.javascript = Source<bool>(js);
    c.menu = Source<std::vector<WebMenuItem>>(menu);
    c.state = state_;
    Channel ch = channel_new();
    c = webview_set_channel(std::move(c), ch);
    build(std::move(c));
    vyr::reactive::reactive_drain();
    EXPECT_TRUE(sent_of<cmd::Zoom>().empty()) << "nothing on creation";
    std::vector<double> zooms;
    // Traced from the starting 2.0: 0.0 is not usable and becomes 1.0, 10.0 is cut to 5.0, 8.0 is
    // cut to the same 5.0 and sends nothing, and NaN becomes 1.0. Four settings thus give three
    // commands, as the comparison is made on the normalised factor.
    for (double z : {0.0, 10.0, 8.0, std::nan("")}) {
        zoom.set(z);
        vyr::reactive::reactive_drain();
    }
    for (auto& z : sent_of<cmd::Zoom>()) zooms.push_back(z.factor);
    EXPECT_EQ(zooms, (std::vector<double>{1.0, 5.0, 1.0}));
    // A new vector with equal items counts as no change, so the menu is compared by value.
    menu.set(std::vector<WebMenuItem>{{"a", "A", WebMenuTarget::Link, false}});
    vyr::reactive::reactive_drain();
    EXPECT_TRUE(sent_of<cmd::Menu>().empty());
    js.set(false);
    vyr::reactive::reactive_drain();
    auto jss = sent_of<cmd::JavaScript>();
    ASSERT_EQ(jss.size(), 1u);
    EXPECT_FALSE(jss[0].enabled);
    channel_reconnect(ch);
    run();
    EXPECT_TRUE(take_evals().empty()) << "scripts off: the channel does not install";
}

TEST_F(BuilderTest, HostEventsReachTheDispatcherUntilTheOwnerGoes) {
    WebViewConfig c = webview_new("site");
    c.state = state_;
    Channel ch = channel_new();
    c = webview_set_channel(std::move(c), ch);
    build(std::move(c));
    ASSERT_TRUE(handler_);
    handler_(0, channel_page_prefix("site") + "index.html");
    run();
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u) << "the address report installs the channel";
    vyr::reactive::reactive_dispose_owner(owner_);
    // The test still holds the handler after the owner is gone, as a late report from the host
    // would find it. The call must be harmless and must not start another install.
    handler_(0, channel_page_prefix("site") + "index.html");
    run();
    EXPECT_TRUE(take_evals().empty());
}

TEST_F(BuilderTest, MenuChoicesPromptsAndTheRequestFilterReachTheApplication) {
    WebViewConfig c = webview_new("");
    c.start_url = "https://example.org/";
    c.menu = Source<std::vector<WebMenuItem>>(std::vector<WebMenuItem>{{"save", "Save", WebMenuTarget::Image, false}});
    std::vector<WebMenuAction> chosen;
    c.menu_handler = [&](const WebMenuAction& a) { chosen.push_back(a); };
    // The responder is answered inside the handler, so the Answer command can be checked right
    // after the event, without running pending work.
    c.prompts.files = [](const prompt::Files&, PromptResponder responder) { responder.paths({"/tmp/a"}); };
    auto filter = std::make_shared<RequestFilterContext>();
    c.content.request_filter = filter;
    build(std::move(c));
    ASSERT_TRUE(props_);
    EXPECT_TRUE(props_->intercept_files) << "a prompt handler takes the page's file choosers";
    EXPECT_EQ(props_->content.request_filter, filter);

    WebMenuAction action{"save", "https://example.org/a.png", "https://example.org/"};
    handler_(-13, web_menu_action_write(action));
    // No menu item has the id "other", so this choice is dropped and chosen keeps the single
    // action from the line before.
    handler_(-13, web_menu_action_write(WebMenuAction{"other", "https://example.org/a.png", ""}));
    EXPECT_EQ(chosen, std::vector<WebMenuAction>{action});

    // The id in the request comes back as the request number of the answer, which is how the host
    // matches the two.
    handler_(-11, R"({"kind":"files","id":1,"accept":[],"multiple":false})");
    auto files = sent_of<cmd::Answer>();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].request, 1u);
    EXPECT_EQ(files[0].answer, R"({"ok":true,"paths":["/tmp/a"]})");

    // Without a prompt handler the engine keeps its own file chooser.
    build(webview_new("site"));
    EXPECT_FALSE(props_->intercept_files);
    EXPECT_FALSE(props_->content.request_filter);
}

TEST_F(BuilderTest, TheConfigurationsHandlersHearTheirEvents) {
    WebViewConfig c = webview_new("");
    c.start_url = "https://example.org/";
    std::vector<std::string> heard;
    c.navigation_observer = [&](const NavigationRecord& r) {
        heard.push_back("record " + std::to_string(int(r.event.kind)));
    };
    c.address_handler = [&](std::string a) { heard.push_back("address " + a); };
    c.navigated_handler = [&] { heard.push_back("navigated"); };
    std::vector<WebNumbers> numbers;
    c.numbers_handler = [&](const WebNumbers& n) { numbers.push_back(n); };
    c.rules_error_handler = [&](const ContentRulesError& e) { heard.push_back("rules " + e.id); };
    c.navigation_handler = [&](const NavigationEvent& e) { heard.push_back("loaded " + e.url); };
    c.history_handler = [&](const std::vector<HistoryEntry>& h) {
        heard.push_back("history " + std::to_string(h.size()));
    };
    build(std::move(c));
    ASSERT_TRUE(handler_);

    handler_(0, "https://example.org/a");
    // The literals are split because a hex escape takes in every hex digit that follows: "\x1f0"
    // in one piece would be read as a single, too large character. The same holds for the payloads
    // below.
    handler_(host_event_code(HostEvent::Navigation),
             "1\x1f"
             "0\x1fhttps://example.org/a\x1f");
    // Six fields, three for each entry, so the handler hears a history of 2.
    handler_(host_event_code(HostEvent::History),
             "https://example.org/\x1f\x1f"
             "0\x1fhttps://example.org/a\x1f\x1f"
             "1");
    // A payload that cannot be read adds nothing to heard, neither a record nor a call of the
    // handler.
    handler_(host_event_code(HostEvent::History), "broken");
    handler_(-9, R"({"id":"list","message":"bad rule"})");
    // The tracker records each report before the handler hears it.
    EXPECT_EQ(heard, (std::vector<std::string>{"record 2", "address https://example.org/a", "navigated", "record 3",
                                               "loaded https://example.org/a", "record 5", "history 2", "rules list"}));

    // Numeric reports within 16 ms reach the handler as the last one, and only when it changed.
    // clang-format off
    handler_(-6, "1\x1f" "2\x1f" "3\x1f" "0");
    // Arrives before the 16 ms are over and replaces the report above, so 1, 2, 3 never reaches
    // the handler. The third report repeats these values and is held back as unchanged, which
    // leaves one entry in numbers.
    handler_(-6, "4\x1f" "5\x1f" "6\x1f" "1");
    // clang-format on
    fire(16);
    handler_(-6,
             "4\x1f"
             "5\x1f"
             "6\x1f"
             "1");
    fire(16);
    EXPECT_EQ(numbers, (std::vector<WebNumbers>{{4, 5, 6, true}}));
}

// A channel stays with the view that took it first. The second view is built without it, and
// neither its page reports nor its script switch may disturb the first.
TEST_F(BuilderTest, AChannelAttachedToAnotherViewIsLetGo) {
    Channel ch = channel_new();
    WebViewConfig a = webview_new("site");
    a.state = state_;
    build(webview_set_channel(std::move(a), ch));
    // The next build overwrites handler_, so the first view's handler is kept here to report its
    // page later.
    auto first = handler_;
    auto js = signal_new_core_a(true);
    WebViewConfig b = webview_new("site");
    b.javascript = Source<bool>(js);
    build(webview_set_channel(std::move(b), ch));
    run();
    // Throws away whatever the two builds evaluated, so the checks below see only what the reports
    // cause.
    take_evals();
    // The second view's page reports and switches leave the first view's channel alone.
    handler_(0, channel_page_prefix("site") + "index.html");
    run();
    EXPECT_TRUE(take_evals().empty()) << "the second view has no channel to install";
    // Turning scripts off in the second view must not count for the channel, which the install
    // through the first view then shows.
    js.set(false);
    vyr::reactive::reactive_drain();
    first(0, channel_page_prefix("site") + "index.html");
    run();
    EXPECT_EQ(take_evals().size(), 1u) << "the first view's channel still installs";
}

// Asking for a private profile together with the renderer switch leaves the view unavailable here:
// the given address is replaced by a blank page, and availability becomes 1.
TEST_F(BuilderTest, AViewWithItsOwnProfileAndNoRendererIsUnavailable) {
    WebViewConfig c = webview_new("site");
    c.renderer_switch = true;
    c.private_mode = true;
    c.start_url = "https://example.org/";
    c.state = state_;
    c = webview_set_channel(std::move(c), channel_new());
    build(std::move(c));
    EXPECT_EQ(props_->start_url, "about:blank");
    EXPECT_EQ(state_.availability.get_untracked(), 1);
    std::vector<std::pair<bool, std::string>> answers;
    // Answered within the call, as no pending work is run before the check. The flag is true and
    // the text is the reason, so a caller is not left waiting for a page that will not reply.
    webview_automation_eval({9, 1}, "1", [&](bool f, std::string t) { answers.emplace_back(f, t); });
    EXPECT_EQ(answers,
              (std::vector<std::pair<bool, std::string>>{{true, "javascript evaluation is unsupported here"}}));
}

}  // namespace

namespace {

TEST_F(BuilderTest, MediaSuspensionRunsTheMediaScriptAndIsRecorded) {
    WebViewConfig c = webview_new("site");
    auto suspended = signal_new_core_a(false);
    c.media_suspended = suspended;
    c.state = state_;
    std::vector<NavigationRecord> records;
    c.navigation_observer = [&](const NavigationRecord& r) { records.push_back(r); };
    build(std::move(c));
    run();
    // Drops the evaluations of the start, so that the next batch holds only what the suspension
    // causes.
    take_evals();
    suspended.set(true);
    vyr::reactive::reactive_drain();
    run();
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals[0].text, eval_wrap_script(media_script(true)));
    // The Controls record is looked for only after the page has answered, since it reports what
    // the script did and not what was asked for.
    eval_reply_deliver(evals[0].request, "1\x1ftrue");
    run();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().event.kind, NavigationEventKind::Controls);
    EXPECT_TRUE(records.back().event.flag);
    // A new document is suspended too.
    handler_(0, "https://example.org/next");
    run();
    evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals[0].text, eval_wrap_script(media_script(true)));
    // A run whose value was superseded records nothing.
    std::size_t before = records.size();
    suspended.set(false);
    vyr::reactive::reactive_drain();
    run();
    // This answers the run started for the new document, which asked for suspension, after the
    // value has gone back to false. Records may still be added, but none with the flag set.
    eval_reply_deliver(evals[0].request, "1\x1ftrue");
    run();
    for (std::size_t i = before; i < records.size(); ++i) EXPECT_FALSE(records[i].event.flag);
}

// Runs the script on stub elements: a is playing, b is already paused, and c starts only after the
// suspension, through the listener the script added. Suspending pauses a once and leaves b alone;
// the listener pauses c. Resuming plays a, which the script had paused, but not b, and takes the
// listener away. Hence "true,1,0,true,1,0,0,true", where c is still paused as the stub's
// querySelectorAll never returns it.
TEST(MediaScript, PausesAndResumesUnderNode) {
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    // A writable array, because mkstemp puts the real name in place of the X's; the same array is
    // then used to run and to remove the file.
    char path[] = "/tmp/vyr-webview-mediaXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string js =
        "function media(paused){return {paused:paused,ended:false,isConnected:true,pauses:0,plays:0,"
        "pause(){this.paused=true;this.pauses++;},play(){this.paused=false;this.plays++;return Promise.resolve();},"
        "matches(){return true;}};}\n"
        "var a=media(false), b=media(true); var listeners=[];\n"
        "globalThis.document={querySelectorAll(s){return s==='iframe'?[]:[a,b];},"
        "addEventListener(t,l,c){listeners.push(l);},removeEventListener(t,l){listeners=listeners.filter(x=>x!==l);}};"
        "\n"
        "var r1=" +
        media_script(true) +
        ";\n"
        "var c=media(false); listeners.forEach(l=>l({target:c}));\n"
        "var r2=" +
        media_script(false) +
        ";\n"
        "process.stdout.write([r1,a.pauses,b.pauses,c.paused,a.plays,b.plays,listeners.length,r2].join(','));\n";
    ASSERT_EQ(write(fd, js.data(), js.size()), static_cast<ssize_t>(js.size()));
    close(fd);
    // Error output is joined to the result, so a script that throws shows its message in the
    // failed comparison.
    FILE* p = popen((std::string("node ") + path + " 2>&1").c_str(), "r");
    char buf[2048] = {};
    std::size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    std::remove(path);
    EXPECT_EQ(std::string(buf, n), "true,1,0,true,1,0,0,true");
}

TEST_F(BuilderTest, BlockedLoadsReachTheApplicationInBatchesAtMostTenASecond) {
    WebViewConfig c = webview_new("");
    c.start_url = "https://example.org/";
    auto filter = std::make_shared<RequestFilterContext>();
    c.content.request_filter = filter;
    std::vector<std::vector<BlockedLoad>> batches;
    c.blocked_load_handler = [&](std::vector<BlockedLoad> b) { batches.push_back(std::move(b)); };
    build(std::move(c));
    run();
    // The builder fills in the backlog of the context it was given, and the test reaches it
    // through its own reference to the same object.
    ASSERT_TRUE(filter->backlog) << "the filter reports into the piece's backlog";
    const BlockedLoad a{"https://t.test/a.js", "https://example.org/", BlockedLoadKind::Script};
    const BlockedLoad b{"https://t.test/b.png", "https://example.org/", BlockedLoadKind::Image};
    // A report wakes the drain, which gathers for 100 ms before it hands over a batch.
    blocked_load_backlog(*filter->backlog, a);
    run();
    EXPECT_TRUE(batches.empty());
    fire(100);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], std::vector<BlockedLoad>{a});
    // A host report (code -7) joins the same backlog.
    blocked_load_backlog(*filter->backlog, b);
    handler_(-7, R"({"url":"https://t.test/c","page_url":"p","kind":"fetch"})");
    // A payload that is no report is dropped without harm to the one before it: the next batch
    // holds b and the fetch, in order of arrival, and nothing third.
    handler_(-7, "not a report");
    run();
    EXPECT_EQ(batches.size(), 1u) << "at most one batch per 100 ms";
    fire(100);
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[1].size(), 2u);
    EXPECT_EQ(batches[1][0], b);
    EXPECT_EQ(batches[1][1].kind, BlockedLoadKind::Fetch);
    // The piece's owner ends the drain.
    vyr::reactive::reactive_dispose_owner(owner_);
    // The filter context outlives the piece, so a load can still be put in the backlog, but with
    // the drain ended no batch follows.
    blocked_load_backlog(*filter->backlog, a);
    fire(100);
    EXPECT_EQ(batches.size(), 2u);
}

TEST_F(BuilderTest, TheSourceTriggerLoadsTheSourceAgain) {
    auto trigger = signal_new_core_a(std::uint64_t{0});
    WebViewConfig c = webview_new("");
    c.start_url = "https://example.org/start";
    c.refresh_source = trigger;
    build(std::move(c));
    run();
    // Leaves out the commands of the build, so only the navigations caused by the trigger are
    // counted.
    sent_.clear();
    trigger.set(1);
    // Drained after each setting, so the two changes are seen apart and each gives its own
    // navigation, though the address stays the same.
    vyr::reactive::reactive_drain();
    trigger.set(2);
    vyr::reactive::reactive_drain();
    auto navs = sent_of<cmd::Navigate>();
    ASSERT_EQ(navs.size(), 2u);
    EXPECT_EQ(navs[1].url, "https://example.org/start");

    auto html_trigger = signal_new_core_a(std::uint64_t{0});
    WebViewConfig d = webview_new("");
    d.html = Source<std::string>(std::string("<p>fixed"));
    d.refresh_source = html_trigger;
    build(std::move(d));
    sent_.clear();
    html_trigger.set(1);
    vyr::reactive::reactive_drain();
    navs = sent_of<cmd::Navigate>();
    ASSERT_EQ(navs.size(), 1u);
    // The text never changed, yet the trigger still navigates, and the URL it sends must be one
    // that the inline site serves.
    auto served = resource_handler(props_->inline_site, navs[0].url, "GET", "");
    EXPECT_EQ(served.status, 200);
}

}  // namespace
