/*
 * Feeds numeric event codes with text payloads to host_event_dispatch and checks what leaves it:
 * commands recorded in sent_, addresses given to the open-url hook, and calls of the handlers
 * placed on ctx_. A test fills only the context fields it needs and then sends events through one
 * helper that passes owner_ and ctx_ along. Work that the dispatcher postpones becomes visible
 * after run(), or after fire() for a timer. The message policy is tested by direct calls instead,
 * and the unavailable view by handing commands to webview_command.
 */
#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "vyr/webview/dispatch.hpp"

namespace {

using namespace vyr::webview;
using webview_test::UiFixture;

class DispatchTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        mount();
        ctx_.target = WebCommandTarget{{3, 1}, false};
        // The lambda captures this fixture, so the hook must not outlive it; TearDown clears it
        // before the members go away.
        webview_set_open_url_hook([this](std::string url) { opened_.push_back(std::move(url)); });
    }
    void TearDown() override {
        webview_set_open_url_hook(nullptr);
        UiFixture::TearDown();
    }
    void event(double code, std::string_view payload) { host_event_dispatch(owner_, ctx_, code, payload); }
    template <class C>
    std::vector<C> sent_of() {
        // Copies the commands of one type in sending order and skips the others, so a test can
        // count replies, say, without being disturbed by unrelated traffic.
        std::vector<C> out;
        for (auto& s : sent_)
            if (auto* c = std::get_if<C>(&s.command)) out.push_back(*c);
        return out;
    }

    WebViewEventContext ctx_;
    std::vector<std::string> opened_;
};

// A reply must reach the callback of the request whose number is the event code, and codes that
// are fractional, out of range, not finite or not in use must have no effect.
TEST_F(DispatchTest, EvalRepliesGoToTheirRequestAndOddCodesAreIgnored) {
    std::vector<std::string> answers;
    webview_automation_eval({3, 1}, "1+1", [&](bool, std::string t) { answers.push_back(t); });
    ASSERT_EQ(take_evals().size(), 1u);
    std::vector<std::string> addresses;
    ctx_.address_binding = [&](std::string url) { addresses.push_back(std::move(url)); };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Each would be an address report, a link or a page message if it were read as its int remainder.
    const double odd[] = {
        -2,   -3,     -15,           -0.5,          0.5,           -1.5,          std::nan(""),
        -inf, -1e300, -2147483649.0, -4294967296.0, -4294967297.0, -4294967304.0, -9223372036854775808.0};
    // Worked values: -4294967297 is -2^32 - 1, which wraps to -1, the link code; -4294967304 wraps
    // to -8, the message code; -0.5 truncates to 0, the address code. Both payload shapes are sent
    // for each code, because a misread link would need the address and a misread message the JSON.
    for (double code : odd) {
        event(code, "https://example.org/");
        event(code, R"({"id":1,"name":"save","payload":"p"})");
    }
    EXPECT_TRUE(addresses.empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(sent_.empty());
    // Code 1 is the number of the evaluation requested above. The payload is status "1", the
    // separator and the value "2"; the literal is split because "\x1f2" would be read as one
    // longer hex escape.
    event(1.0,
          "1\x1f"
          "2");
    EXPECT_EQ(answers, (std::vector<std::string>{"2"}));
    // An evaluation's answer ends at its callback and must not produce a message reply to the
    // page.
    EXPECT_TRUE(sent_of<cmd::Reply>().empty());
}

TEST_F(DispatchTest, LinksFollowTheHandlersAndTheDefaultOnlyOpensWebAndMail) {
    // With no link_handler set, the file address and the custom scheme are dropped, and just the
    // https and mailto addresses reach the hook.
    event(-1, "file:///etc/passwd");
    event(-1, "x-scheme:run");
    event(-1, "https://example.org/");
    event(-1, "mailto:a@example.org");
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/", "mailto:a@example.org"}));
    opened_.clear();
    // Returning 1 keeps the link in the view: the https address becomes a Navigate command, while
    // the mailto address is neither navigated to nor opened.
    ctx_.link_handler = [](std::string_view) -> std::uint8_t { return 1; };
    event(-1, "https://example.org/next");
    event(-1, "mailto:a@example.org");
    auto navs = sent_of<cmd::Navigate>();
    ASSERT_EQ(navs.size(), 1u);
    EXPECT_EQ(navs[0].url, "https://example.org/next");
    EXPECT_TRUE(opened_.empty());
    // An application that asks for the system gets it.
    ctx_.link_handler = [](std::string_view) -> std::uint8_t { return 0; };
    event(-1, "https://example.org/x");
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/x"}));
}

TEST_F(DispatchTest, MessagesAreAnsweredAndTheWakeNameIsTheChannels) {
    int handled = 0;
    ctx_.message_handlers.emplace_back("save", [&](const MessageReport& r) -> std::optional<std::string> {
        ++handled;
        return "got " + r.payload;
    });
    // The wake name gets a handler of its own, so the test can tell an ordinary delivery of that
    // name from one the channel takes.
    ctx_.message_handlers.emplace_back(std::string(kWakeName), [&](const MessageReport&) -> std::optional<std::string> {
        ++handled;
        return "handler";
    });
    event(-8, R"({"id":1,"name":"save","payload":"p","origin":"https://a.example","main_frame":true})");
    event(-8, R"({"id":2,"name":"other","payload":"p"})");
    event(-8, R"({"id":"3","name":"save","payload":"p"})");  // undecodable: no reply
    // Without a channel the wake name is an ordinary message.
    event(-8, R"({"id":4,"name":"__vyrChannelSignal","payload":""})");
    auto replies = sent_of<cmd::Reply>();
    // Four events give three replies: id 1 gets "got p", id 2 has no handler and gets an empty
    // reply, id "3" is a string and gets none, and id 4 is answered by the wake name's handler.
    // Only ids 1 and 4 raise handled.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].value, std::optional<std::string>("got p"));
    EXPECT_EQ(replies[1].value, std::nullopt);
    EXPECT_EQ(replies[2].value, std::optional<std::string>("handler"));
    EXPECT_EQ(handled, 2);

    // Drops the earlier replies, so that the count below covers just the event sent with a channel
    // set.
    sent_.clear();
    Channel ch = channel_new();
    vyr::reactive::reactive_with_owner(owner_, [&] { channel_attach(ch, state_, "site", true, false); });
    ctx_.channel = ch;
    event(-8, R"({"id":5,"name":"__vyrChannelSignal","payload":""})");
    replies = sent_of<cmd::Reply>();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 5u);
    // The channel's wake is still answered, but without a value, and the registered handler is
    // passed over.
    EXPECT_EQ(replies[0].value, std::nullopt);
    EXPECT_EQ(handled, 2) << "no handler sees the channel's wake";
}

TEST_F(DispatchTest, TheMessagePolicyRefusesSubframesAndUnlistedOrigins) {
    MessagePolicy policy{true, std::vector<std::string>{"https://a.example"}};
    auto report = [](std::string origin, bool main) { return MessageReport{1, "n", "", std::move(origin), main}; };
    EXPECT_TRUE(message_origin_allowed(policy, report("https://a.example", true)));
    EXPECT_TRUE(message_origin_allowed(policy, report("HTTPS://A.example:443", true)));
    EXPECT_FALSE(message_origin_allowed(policy, report("https://a.example", false)));
    EXPECT_FALSE(message_origin_allowed(policy, report("https://b.example", true)));
    EXPECT_FALSE(message_origin_allowed(policy, report("", true)));
    // Once a list is given, even the resource scheme's own origin has to be on it.
    EXPECT_FALSE(message_origin_allowed(policy, report("vyr-resource://assets.vyr.invalid", true)));
    // A default policy restricts nothing, so an empty origin in a subframe passes.
    EXPECT_TRUE(message_origin_allowed(MessagePolicy{}, report("", false)));
}

// Reports that arrive within the window collapse into the last one that decodes, and a report
// equal to the current value is not delivered again.
TEST_F(DispatchTest, StateReportsAreCoalescedOverSixteenMilliseconds) {
    std::vector<WebStateReport> delivered;
    ctx_.state_binding = std::make_shared<BindingSlot<WebStateReport>>();
    ctx_.state_binding->deliver = [&](const WebStateReport& r) { delivered.push_back(r); };
    // clang-format off
    event(-5, "100\x1f" "0.1\x1fhttps://a/\x1fT");
    // Replaces the pending 0.1 report, so one delivery with progress 0.5 is expected. The literals
    // are split after "\x1f" wherever the next character is a hex digit and would join the escape.
    event(-5, "100\x1f" "0.5\x1fhttps://a/\x1fT");
    // This payload has too few fields; it must neither be delivered nor displace the good report
    // before it.
    event(-5, "10\x1f" "0.5\x1f" "bad");
    // clang-format on
    run();
    // Running the ready tasks is not enough: delivery waits for the 16 millisecond timer.
    EXPECT_TRUE(delivered.empty());
    fire(16);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].progress, 0.5);
    event(-5,
          "100\x1f"
          "0.5\x1fhttps://a/\x1fT");  // equal to the current value
    fire(16);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(DispatchTest, AddressChangesReinstallTheChannel) {
    Channel ch = channel_new();
    vyr::reactive::reactive_with_owner(owner_, [&] { channel_attach(ch, state_, "site", true, false); });
    ctx_.channel = ch;
    std::vector<std::string> addresses;
    int navigated = 0;
    ctx_.address_binding = [&](std::string a) { addresses.push_back(std::move(a)); };
    ctx_.navigated_handler = [&] { ++navigated; };
    // The address lies under the attached channel's page prefix. The one event has three effects:
    // the install script is sent, the address binding is called and the navigated handler runs.
    event(0, channel_page_prefix("site") + "index.html");
    run();
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    // Looks for the wake name inside the script to recognise the install text without comparing
    // all of it.
    EXPECT_NE(evals[0].text.find("__vyrChannelSignal')"), std::string::npos);
    EXPECT_EQ(addresses.size(), 1u);
    EXPECT_EQ(navigated, 1);
}

TEST_F(DispatchTest, MediaIsDeniedWithoutHandlerAndRendererLossResetsTheChannel) {
    // With no media handler set, the request is still answered under its own id, and the answer is
    // a refusal.
    event(-10, R"({"id":9,"origin":"https://a","camera":true,"microphone":false})");
    auto media = sent_of<cmd::Media>();
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].id, 9u);
    EXPECT_FALSE(media[0].allow);

    std::vector<NavigationRecord> records;
    ctx_.tracker = std::make_shared<NavigationTracker>([&](const NavigationRecord& r) { records.push_back(r); });
    int notices = 0;
    // Adding 1 or 100 checks count and flag together: a total of 1 means exactly one notice, with
    // crashed true.
    ctx_.prompts.renderer_gone = [&](bool crashed) { notices += crashed ? 1 : 100; };
    Channel ch = channel_new();
    ctx_.channel = ch;
    event(-12, R"({"kind":"renderer-gone","crashed":true})");
    // Text that does not parse adds neither a record nor a notice, so both counts below stay at
    // one.
    event(-12, "not json");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].event.kind, NavigationEventKind::Engine);
    EXPECT_TRUE(records[0].event.flag);
    EXPECT_EQ(notices, 1);
}

// Commands for an unavailable target are never sent. An evaluation fails through its callback
// during the call itself, which is why no run() is needed, and a reload simply disappears.
TEST_F(DispatchTest, AnUnavailableViewAnswersEvaluationsAtOnce) {
    ctx_.target.unavailable = true;
    std::vector<std::pair<bool, std::string>> answers;
    webview_automation_eval({3, 1}, "1", [&](bool f, std::string t) { answers.emplace_back(f, t); });
    // Takes the queued evaluation out by hand, so it can be passed to webview_command with the
    // unavailable target under the same request number.
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    webview_command(ctx_.target, cmd::Eval{evals[0].request, evals[0].text});
    webview_command(ctx_.target, cmd::Reload{});
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(answers,
              (std::vector<std::pair<bool, std::string>>{{true, "Unsupported: private browsing unavailable"}}));
}

TEST_F(DispatchTest, ContextMenuChoicesNeedAKnownItemAndAWebAddress) {
    std::vector<std::string> chosen;
    ctx_.native_menu = {{"save-image", "Save", WebMenuTarget::Image, false},
                        {"dl", "Download", WebMenuTarget::DownloadImage, false}};
    ctx_.menu_handler = [&](const WebMenuAction& a) { chosen.push_back(a.id); };
    // Only this event reaches menu_handler. The next names a known item, but its DownloadImage
    // target does not go to the handler; the third has an address that is not a web one; the
    // fourth has an unknown id.
    event(-13, R"({"id":"save-image","url":"https://a.example/i.png","document":"d"})");
    event(-13, R"({"id":"dl","url":"https://a.example/i.png","document":"d"})");
    event(-13, R"({"id":"save-image","url":"vyr-resource://resources.vyr.invalid/1/x","document":"d"})");
    event(-13, R"({"id":"nope","url":"https://a.example/","document":"d"})");
    EXPECT_EQ(chosen, (std::vector<std::string>{"save-image"}));
}

// An item of the text menu acts on the page's own text: it has no address.
TEST_F(DispatchTest, TextMenuChoicesNeedOnlyAKnownItem) {
    std::vector<std::string> chosen;
    ctx_.native_menu = {{"find", "Find", WebMenuTarget::Text, false},
                        {"save-image", "Save", WebMenuTarget::Image, false}};
    ctx_.menu_handler = [&](const WebMenuAction& a) { chosen.push_back(a.id); };
    // The empty url is accepted because the item's target is Text, whereas the same empty url
    // stops the image item in the next event.
    event(-13, R"({"id":"find","url":"","document":"vyr-resource://assets.vyr.invalid/editor/index.html"})");
    event(-13, R"({"id":"save-image","url":"","document":"d"})");
    event(-13, R"({"id":"replace","url":"","document":"d"})");
    EXPECT_EQ(chosen, (std::vector<std::string>{"find"}));
}

}  // namespace
