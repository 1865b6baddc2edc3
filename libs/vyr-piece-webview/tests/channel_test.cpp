#include <deque>
#include <string>

#include "fixture.hpp"
#include "src/channel_internal.hpp"
#include "vyr/platform/base64.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/hosts.hpp"

namespace {

using namespace vyr::webview;
using webview_test::store_into;
using webview_test::UiFixture;
using K = ChannelError::Kind;
using HostResult = std::expected<Json, ChannelError>;

// Stands between the leading 1 and the JSON in every answer that FakePage builds, so the two can
// be told apart.
constexpr char US = '\x1f';

// The page end as the host sees it: answers the install and exchange
// evaluations the way the page script does.
struct FakePage {
    // False makes the page answer the install with false, which leaves the host unconnected.
    bool install_answer = true;
    bool installed = false;
    // Set by a test to play a page that has gone: exchanges then answer null. The next install
    // clears it, as loading a new page would.
    bool closed = false;
    // Epoch of the latest install the page saw. An exchange that carries another epoch is answered
    // with null, so a host still using an old connection can't reach the new one.
    std::uint64_t generation = 0;
    std::string address = channel_page_prefix("site") + "index.html";
    // Held as text, not as Json values, so that a test can queue packets a Json object can't hold,
    // such as one with a repeated member.
    std::deque<std::string> out;    // page packets waiting, as text
    std::vector<std::string> seen;  // host packets delivered, as text
    std::vector<std::uint64_t> exchanges;
    bool ack_bytes = false;  // answer host "$bytes" calls at once

    // Tells an install from an exchange by the wake name, which closes the install text. An
    // install takes over the epoch; an exchange carries at most one host packet in and hands at
    // most one page packet back. The payload null means refused, and an empty object means that
    // nothing is waiting.
    std::string answer(const std::string& text) {
        // The guard compares the page address with its prefix first.
        auto p0 = text.find("var p=") + 6;
        // The offset 6 is the length of the marker "var p=", so the text between both markers is
        // the prefix as a JSON string literal, which the parse unquotes.
        auto p1 = text.find(";var h=");
        std::string prefix = Json::parse(text.substr(p0, p1 - p0)).get<std::string>();
        if (!address.starts_with(prefix)) return std::string("1") + US + "null";
        if (text.find(std::string(kWakeName) + "')") != std::string::npos) {
            // The epoch is the first argument after the script, so one character is skipped for
            // the opening parenthesis. The number parse stops at the comma by itself: for "(2,[]"
            // it yields 2.
            auto at = text.rfind(std::string(channel_script())) + channel_script().size() + 1;
            generation = std::stoull(text.substr(at));
            installed = install_answer;
            closed = false;
            return std::string("1") + US + (install_answer ? "true" : "false");
        }
        // The marker is 27 characters long, which leaves e0 on the first digit of the epoch.
        auto e0 = text.find("window.vyrChannel.exchange(") + 27;
        auto comma = text.find(',', e0);
        // The end is looked for by a text with a raw line break in it. A JSON string literal
        // writes line breaks escaped, so a packet that contains a closing parenthesis can't end
        // the argument early.
        auto close_at = text.find(")\n);}catch", comma);
        std::uint64_t epoch = std::stoull(text.substr(e0, comma - e0));
        std::string arg = text.substr(comma + 1, close_at - comma - 1);
        exchanges.push_back(epoch);
        if (!installed || closed || epoch != generation) return std::string("1") + US + "null";
        // The argument is either the word null, when the host has nothing to send, or a JSON
        // string whose content is the packet. Hence two parses: the first unquotes, the second
        // reads the packet.
        if (arg != "null") {
            std::string packet = Json::parse(arg).get<std::string>();
            seen.push_back(packet);
            Json j = Json::parse(packet);
            // Only stream chunks are acknowledged here. Any other host call stays pending until
            // the test queues a reply itself.
            if (ack_bytes && j["kind"] == "call" && j["method"] == "$bytes")
                out.push_back(Json{{"id", j["id"]}, {"kind", "reply"}}.dump());
        }
        if (out.empty()) return std::string("1") + US + "{}";
        std::string first = out.front();
        out.pop_front();
        return std::string("1") + US + first;
    }
};

// Attaches one channel to the site "site", whose address prefix FakePage also starts out with, and
// records connects and disconnects for the tests to compare.
class ChannelTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        mount();
        // Attaching inside owner_ ties the channel to that owner, which a later test disposes to
        // see the channel detach. The assertion leaves only this lambda when it fails, not SetUp.
        vyr::reactive::reactive_with_owner(owner_,
                                           [&] { ASSERT_TRUE(channel_attach(ch_, state_, "site", true, false)); });
        channel_on_disconnect(ch_, [this](std::uint64_t e) { disconnects_.push_back(e); });
        channel_on_connect(ch_, [this](Channel) { ++connects_; });
    }

    // Answers every evaluation the piece sent, until the loop settles.
    void serve() {
        // Answers can cause new evaluations, so it repeats until a run leaves none. The bound of
        // 1000 rounds turns an endless exchange loop into a failure instead of a hang.
        for (int i = 0; i < 1000; ++i) {
            run();
            auto evals = take_evals();
            if (evals.empty()) return;
            // Because one exchange returns a single page packet, a queue of three packets needs
            // three rounds, and the pump is scheduled again while any are left.
            for (auto& e : evals) eval_reply_deliver(e.request, page_.answer(e.text));
            // The page wakes the host again while it has packets left.
            if (!page_.out.empty()) channel_schedule_pump(ch_);
        }
        FAIL() << "the channel never settled";
    }
    // Asks for a new install and serves it, so a call on a live channel ends that connection and
    // starts the next epoch. The page must be set to accept, as the last check expects an epoch.
    void connect() {
        channel_reconnect(ch_);
        serve();
        ASSERT_TRUE(channel_epoch(ch_));
    }
    // The page calls the host and wakes it.
    void page_call(std::uint64_t id, std::string method, Json value) {
        // Queues the call without serving it, so several can be waiting before the loop runs. The
        // id is chosen by the test, since page calls are numbered apart from the host's own calls.
        page_.out.push_back(Json{{"id", id}, {"kind", "call"}, {"method", method}, {"value", value}}.dump());
        channel_schedule_pump(ch_);
    }
    Json seen(std::size_t i) { return Json::parse(page_.seen.at(i)); }
    // Page calls whose handler outlasts every time limit.
    void answer_slowly() {
        // The timer is a million milliseconds and no test here fires it, so the handler stays
        // suspended and the call ends only by timeout, cancel or reset.
        channel_on_request(ch_, [](std::string, Json) -> vyr::core::Task<Reply<Json>> {
            co_await vyr::core::UiTimer(1000000);
            co_return Json(1);
        });
    }

    Channel ch_ = channel_new();
    FakePage page_;
    std::vector<std::uint64_t> disconnects_;
    int connects_ = 0;
};

// A call without a connection ends at once with Disconnected. No evaluation is sent either, so
// nothing is left over that a later connection could deliver.
TEST_F(ChannelTest, CallsBeforeTheInstallAnsweredFailAtOnceAndQueueNothing) {
    std::optional<HostResult> r;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "start", nullptr), &r));
    run();
    EXPECT_EQ(r, HostResult(std::unexpected(ChannelError::of(K::Disconnected))));
    EXPECT_TRUE(take_evals().empty());
}

// The refused install has already used epoch 1, so the accepted one gets 2. The epoch is readable
// both from the channel and from the mirrored state, and the connect handler runs for the accepted
// install only.
TEST_F(ChannelTest, InstallConnectsOnlyOnTrueAndMirrorsTheEpoch) {
    page_.install_answer = false;
    channel_reconnect(ch_);
    serve();
    EXPECT_FALSE(channel_epoch(ch_));
    EXPECT_EQ(connects_, 0);
    page_.install_answer = true;
    channel_reconnect(ch_);
    serve();
    EXPECT_EQ(channel_epoch(ch_), std::optional<std::uint64_t>(2));
    EXPECT_EQ(state_.connection.get_untracked(), std::optional<std::uint64_t>(2));
    EXPECT_EQ(connects_, 1);
    EXPECT_TRUE(disconnects_.empty()) << "resets while installing run no handler";
    // A page on another address is never touched: the guard answers null.
    page_.address = "https://elsewhere.example/";
    // Reconnecting ends live epoch 2, which is the one entry in disconnects_. The new install then
    // fails the page's address check and is answered with null, so no epoch follows.
    channel_reconnect(ch_);
    serve();
    EXPECT_FALSE(channel_epoch(ch_));
    EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{2}));
}

// The packet text is compared byte for byte, which pins the member order as well as the content.
// The reply is queued with its members in another order, which the host has to accept.
TEST_F(ChannelTest, HostCallRoundTripWithMembersInNameOrderAndAMissingValueAsNull) {
    connect();
    std::optional<HostResult> r;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "command", Json("open")), &r));
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0], R"({"id":1,"kind":"call","method":"command","value":"open"})");
    page_.out.push_back(R"({"kind":"reply","id":1})");
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(r, HostResult(Json(nullptr)));
    // An error reply is the page's own text.
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "x", 1), &r));
    serve();
    page_.out.push_back(R"({"error":"Nope","id":2,"kind":"reply","value":null})");
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(r, HostResult(std::unexpected(ChannelError{K::Remote, "Nope"})));
}

TEST_F(ChannelTest, SixteenPendingCallsAndSixteenQueuedPacketsAreTheLimits) {
    connect();
    // Sized once and never grown, because the spawned tasks store through pointers to its elements
    // and a reallocation would leave them dangling.
    std::vector<std::optional<HostResult>> results(18);
    // Not served: all sixteen stay in the outbox.
    for (int i = 0; i < 17; ++i)
        vyr::core::spawn_on_ui(store_into(channel_request(ch_, "m", i), &results[static_cast<std::size_t>(i)]));
    // Nothing answers the page side here, so the first sixteen calls have no result yet, while the
    // seventeenth is turned away with Busy at once.
    run();
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(results[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(results[16], HostResult(std::unexpected(ChannelError::of(K::Busy))));
}

// The queue limit holds by itself: page replies alone fill it, so a host call is refused although
// no other host call is pending.
TEST_F(ChannelTest, SixteenQueuedRepliesMakeAHostCallBusyWithNothingPending) {
    connect();
    channel_on_request(ch_, [](std::string, Json v) -> vyr::core::Task<Reply<Json>> { co_return v; });
    std::uint64_t epoch = *channel_epoch(ch_);
    // Seventeen answered page calls: the pump's first exchange takes one reply, sixteen stay queued.
    auto call = [&](std::uint64_t id) {
        return channel_receive(ch_, Json{{"id", id}, {"kind", "call"}, {"method", "m"}, {"value", id}}, epoch);
    };
    // Sixteen go first because a seventeenth page call still running would reset the channel.
    // After the run they are answered: one reply is in the unanswered exchange and fifteen are
    // queued. Call 17 then adds the sixteenth.
    for (std::uint64_t id = 1; id <= 16; ++id) ASSERT_TRUE(call(id));
    run();
    ASSERT_TRUE(call(17));
    run();
    // One evaluation in total shows that the pump keeps a single exchange open and doesn't start
    // another while that one is unanswered.
    ASSERT_EQ(take_evals().size(), 1u);
    std::optional<HostResult> r;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "m", 1), &r));
    run();
    EXPECT_EQ(r, HostResult(std::unexpected(ChannelError::of(K::Busy))));
}

// Replies may go past the sixteen that stop host calls, up to 48. Dropping a reply would leave the
// page waiting, so the channel resets when another finds no room.
TEST_F(ChannelTest, AReplyThatFindsFortyEightQueuedResets) {
    connect();
    channel_on_request(ch_, [](std::string, Json v) -> vyr::core::Task<Reply<Json>> { co_return v; });
    std::uint64_t epoch = *channel_epoch(ch_);
    std::uint64_t id = 0;
    // The pump's first exchange stays unanswered, so replies pile up behind it.
    for (int round = 0; round < 3; ++round) {
        // Batches of sixteen stay within the limit on running page calls; the run after each batch
        // lets the handlers answer. Three batches give 48 replies, one in the open exchange and 47
        // queued. The next call makes 48, and the one after that finds the queue full.
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(
                channel_receive(ch_, Json{{"id", ++id}, {"kind", "call"}, {"method", "m"}, {"value", 1}}, epoch));
        run();
    }
    EXPECT_TRUE(channel_epoch(ch_)) << "47 queued";
    ASSERT_TRUE(channel_receive(ch_, Json{{"id", ++id}, {"kind", "call"}, {"method", "m"}, {"value", 1}}, epoch));
    run();
    EXPECT_TRUE(channel_epoch(ch_)) << "48 queued";
    ASSERT_TRUE(channel_receive(ch_, Json{{"id", ++id}, {"kind", "call"}, {"method", "m"}, {"value", 1}}, epoch));
    run();
    EXPECT_FALSE(channel_epoch(ch_));
    EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{epoch}));
}

TEST_F(ChannelTest, PacketSizeLimitIsInclusive) {
    connect();
    // Everything in the packet except the string's characters comes to 46 bytes. The letter x
    // needs no escape, so a string of kPacketLimit - 46 of them gives a packet of exactly
    // kPacketLimit. This counts on the call having the one-digit id 1, so it must be the first on
    // the connection.
    const std::size_t overhead = std::string(R"({"id":1,"kind":"call","method":"m","value":""})").size();
    std::optional<HostResult> exact, over;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "m", std::string(kPacketLimit - overhead, 'x')), &exact));
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "m", std::string(kPacketLimit - overhead + 1, 'x')), &over));
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0].size(), kPacketLimit);
    // One byte more ends in TooLarge for that call alone; the call before it still goes out.
    EXPECT_EQ(over, HostResult(std::unexpected(ChannelError::of(K::TooLarge))));
    // A value with no JSON form is refused, not sent as null.
    std::optional<HostResult> nan;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "m", Json{{"v", std::nan("")}}), &nan));
    serve();
    EXPECT_EQ(nan, HostResult(std::unexpected(ChannelError::of(K::Invalid))));
    EXPECT_EQ(page_.seen.size(), 1u);
}

// What a timeout does depends on where the call is. One still in the outbox is just taken out; one
// the page has received needs a cancel packet, so that the page can stop working on it. The limits
// 50 and 60 differ from each other and from the default, so each can be fired alone.
TEST_F(ChannelTest, TimeoutBeforeDeliveryWithdrawsSilentlyAfterDeliverySendsOneCancel) {
    connect();
    std::optional<HostResult> first, early;
    // The first call's exchange stays unanswered, so the second waits in the outbox.
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "a", 1), &first));
    vyr::core::spawn_on_ui(store_into(channel_request_with_timeout(ch_, "b", 1, 50), &early));
    run();
    fire(50);
    EXPECT_EQ(early, HostResult(std::unexpected(ChannelError::of(K::Timeout))));
    serve();
    ASSERT_EQ(page_.seen.size(), 1u) << "the page never saw the withdrawn call";
    EXPECT_EQ(seen(0)["method"], "a");

    std::optional<HostResult> late;
    vyr::core::spawn_on_ui(store_into(channel_request_with_timeout(ch_, "c", 1, 60), &late));
    serve();
    ASSERT_EQ(page_.seen.size(), 2u);
    fire(60);
    serve();
    EXPECT_EQ(late, HostResult(std::unexpected(ChannelError::of(K::Timeout))));
    ASSERT_EQ(page_.seen.size(), 3u);
    // The id is 3, as the withdrawn call had already used up 2.
    EXPECT_EQ(page_.seen[2], R"({"id":3,"kind":"cancel"})");
    // Its late reply is ignored and the channel stays up.
    page_.out.push_back(R"({"id":3,"kind":"reply","value":1})");
    channel_schedule_pump(ch_);
    serve();
    EXPECT_TRUE(channel_epoch(ch_));
}

// Covers the four ways a page call can be answered: no handler, a value, an error text from the
// handler, and a value that can't be written as JSON. None of them resets the channel.
TEST_F(ChannelTest, PageCallsReachTheRequestHandlerAndGetTheirReply) {
    connect();
    page_call(1, "nobody", 1);
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0], R"({"error":"Unhandled","id":1,"kind":"reply"})");

    std::vector<std::pair<std::string, Json>> calls;
    channel_on_request(ch_, [&](std::string m, Json v) -> vyr::core::Task<Reply<Json>> {
        calls.emplace_back(m, v);
        // Json holds a NaN without complaint, but it has no JSON form. The page gets the error
        // Invalid instead of a null it could take for a real answer.
        if (m == "nan") co_return Json{{"x", std::nan("")}};
        if (m == "fail") co_return std::unexpected(std::string("Save"));
        co_return Json{{"echo", v}};
    });
    page_call(2, "echo", Json{{"x", 1}});
    page_call(3, "fail", nullptr);
    page_call(4, "nan", nullptr);
    serve();
    ASSERT_EQ(page_.seen.size(), 4u);
    EXPECT_EQ(page_.seen[1], R"({"id":2,"kind":"reply","value":{"echo":{"x":1}}})");
    EXPECT_EQ(page_.seen[2], R"({"error":"Save","id":3,"kind":"reply"})");
    EXPECT_EQ(page_.seen[3], R"({"error":"Invalid","id":4,"kind":"reply"})");
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(channel_epoch(ch_));
}

// Both calls are running when the cancel for id 2 arrives. Firing the limit afterwards must
// produce one Timeout reply, for id 1, and none for the cancelled call.
TEST_F(ChannelTest, ASlowPageCallTimesOutAndACancelledOneSendsNothing) {
    connect();
    answer_slowly();
    page_call(1, "slow", nullptr);
    page_call(2, "slow", nullptr);
    serve();
    page_.out.push_back(R"({"id":2,"kind":"cancel"})");
    channel_schedule_pump(ch_);
    serve();
    fire(kCallTimeoutMs);
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0], R"({"error":"Timeout","id":1,"kind":"reply"})");
}

// Holds are counted by lifetime, not switched on and off: the limit stays stopped until the last
// one is gone. Only the deadline stops, so handlers still run and their answers still go out.
TEST_F(ChannelTest, DeadlineHoldsStopThePageCallLimitUntilTheLastIsReleased) {
    connect();
    channel_on_request(ch_, [](std::string m, Json) -> vyr::core::Task<Reply<Json>> {
        if (m == "slow") co_await vyr::core::UiTimer(1000000);
        co_return Json(m);
    });
    page_call(1, "slow", nullptr);
    serve();
    CallDeadlineHold first = channel_hold_call_deadlines(ch_);
    CallDeadlineHold second = channel_hold_call_deadlines(ch_);
    serve();
    fire(kCallTimeoutMs);
    serve();
    EXPECT_TRUE(page_.seen.empty()) << "the limit ran out while held";

    // Answers still go out at once while held.
    page_call(2, "quick", nullptr);
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0], R"({"id":2,"kind":"reply","value":"quick"})");

    // One of two holds is released, so firing the limit again must still do nothing.
    first.release();
    serve();
    fire(kCallTimeoutMs);
    serve();
    EXPECT_EQ(page_.seen.size(), 1u) << "one hold is still alive";

    // Assigning an empty hold gives up the old one, as release would. After it, the slow call gets
    // the whole limit again and not the remainder, so one more fire is needed before the Timeout
    // reply.
    second = CallDeadlineHold();
    serve();
    EXPECT_EQ(page_.seen.size(), 1u) << "the limit starts again whole at the release";
    fire(kCallTimeoutMs);
    serve();
    ASSERT_EQ(page_.seen.size(), 2u);
    EXPECT_EQ(page_.seen[1], R"({"error":"Timeout","id":1,"kind":"reply"})");
}

// The hold comes and goes between two turns of the loop, so a call that only checked whether a
// hold exists now would miss it. The limit has to start afresh all the same.
TEST_F(ChannelTest, AHoldTakenAndReleasedWithinTheLimitRestartsIt) {
    connect();
    answer_slowly();
    page_call(1, "slow", nullptr);
    serve();
    // Every timer armed so far, the call's own limit among them.
    std::size_t before = poster_->delayed_count();
    // The hold is a temporary that is released at once; nothing runs while it exists.
    channel_hold_call_deadlines(ch_).release();
    serve();
    ASSERT_GT(poster_->delayed_count(), before) << "a fresh limit was armed";
    // The timers armed before the hold fire; they no longer count.
    for (std::size_t i = before; i-- > 0;)
        if (poster_->delayed_ms(i) == kCallTimeoutMs) poster_->fire_delayed(i);
    serve();
    EXPECT_TRUE(page_.seen.empty());
    fire(kCallTimeoutMs);
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    EXPECT_EQ(page_.seen[0], R"({"error":"Timeout","id":1,"kind":"reply"})");
}

// Guards against a waiter list that grows with the life of the connection. The count must follow
// the calls that are waiting now, whether a call leaves by reply, by timeout or by reset.
TEST_F(ChannelTest, DeadlineWaitersAreOnePerWaitingCallAndLeaveWithIt) {
    connect();
    // Each chunk is taken on a later turn, as a write to a file would be.
    channel_on_bytes(
        ch_,
        [](std::string, std::vector<std::uint8_t>, std::uint64_t, std::uint64_t, bool) -> vyr::core::Task<Reply<void>> {
            co_await vyr::core::UiTimer(0);
            co_return Reply<void>();
        });
    // A stream of forty chunks leaves nothing behind.
    for (std::uint64_t i = 0; i < 40; ++i) {
        // Four base64 characters without padding carry three bytes, so the offsets run 0, 3, 6 and
        // so on up to 117.
        Json block{{"data", "YWJj"}, {"end", false}, {"method", "s"}, {"offset", i * 3}, {"stream", 1}};
        page_call(i + 1, "$bytes", block);
        serve();
    }
    ASSERT_EQ(page_.seen.size(), 40u);
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 0u);

    // Waiting calls keep one each across hold changes; a timed-out one leaves.
    answer_slowly();
    for (std::uint64_t id = 100; id < 103; ++id) page_call(id, "slow", nullptr);
    serve();
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 3u);
    for (int i = 0; i < 5; ++i) {
        // Each round wakes all three waiting calls. If they registered anew without leaving the
        // list first, five rounds would bring the count to 18 instead of 3.
        channel_hold_call_deadlines(ch_).release();
        serve();
    }
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 3u);
    fire(kCallTimeoutMs);
    serve();
    // Forty chunk acknowledgements and three Timeout replies.
    EXPECT_EQ(page_.seen.size(), 43u);
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 0u);

    // A reset drops the waiters of the calls it ends.
    page_call(200, "slow", nullptr);
    page_call(201, "slow", nullptr);
    serve();
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 2u);
    // The count is checked without running the loop, so the reset must drop the waiters itself and
    // not leave it to the calls as they unwind.
    channel_disconnect(ch_);
    EXPECT_EQ(channel_deadline_waiter_count(ch_), 0u);
}

// A packet that breaks the protocol ends the whole connection, not just one call: the pending host
// call fails with Disconnected and the handler runs once with the epoch that was lost.
TEST_F(ChannelTest, ProtocolErrorsResetTheChannelOnceWithTheOldEpoch) {
    struct Case {
        const char* name;
        std::string packet;
    } cases[] = {
        {"no numeric id", R"({"id":"1","kind":"reply"})"},
        {"unknown kind", R"({"id":1,"kind":"shout"})"},
        {"call without method", R"({"id":1,"kind":"call"})"},
        {"a repeated member", R"({"id":1,"id":2,"kind":"cancel"})"},
        {"not an object", R"(null)"},
    };
    for (const auto& c : cases) {
        disconnects_.clear();
        connect();
        // Read beforehand, because the channel has no epoch left to ask for after the reset.
        std::uint64_t epoch = *channel_epoch(ch_);
        std::optional<HostResult> pending;
        vyr::core::spawn_on_ui(store_into(channel_request(ch_, "wait", 1), &pending));
        serve();
        page_.out.push_back(c.packet);
        channel_schedule_pump(ch_);
        serve();
        EXPECT_FALSE(channel_epoch(ch_)) << c.name;
        EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{epoch})) << c.name;
        EXPECT_EQ(pending, HostResult(std::unexpected(ChannelError::of(K::Disconnected)))) << c.name;
    }
}

// Sixteen running page calls are allowed and one more is a protocol error. So is an id that a
// running call already has, since a reply could not say which of the two it answers.
TEST_F(ChannelTest, TheSeventeenthRunningPageCallOrARepeatedIdResets) {
    connect();
    answer_slowly();
    for (std::uint64_t i = 1; i <= 16; ++i) page_call(i, "hang", nullptr);
    serve();
    EXPECT_TRUE(channel_epoch(ch_));
    page_call(17, "hang", nullptr);
    serve();
    EXPECT_FALSE(channel_epoch(ch_));

    connect();
    page_call(1, "hang", nullptr);
    page_call(1, "hang", nullptr);
    serve();
    EXPECT_FALSE(channel_epoch(ch_));
    EXPECT_EQ(disconnects_.size(), 2u);
}

// Two ways to lose a page: an exchange answered with null, and a reconnect while a call is
// waiting. Both fail the pending call and report the old epoch.
TEST_F(ChannelTest, AClosedPageEndResetsAndAReloadGivesTheNextEpoch) {
    connect();
    std::optional<HostResult> pending;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "quit", nullptr), &pending));
    serve();
    page_.closed = true;  // the page left: exchanges answer null
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(pending, HostResult(std::unexpected(ChannelError::of(K::Disconnected))));
    EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{1}));
    connect();
    // After epoch 1 was lost through the null answer, the next connection is 3, not 2. Epochs rise
    // but may skip a number, so code must compare them and not count on steps of one. The reload
    // below goes straight from 3 to 4.
    EXPECT_EQ(channel_epoch(ch_), std::optional<std::uint64_t>(3));

    // A reload while a call waits.
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "wait", nullptr), &pending));
    serve();
    channel_reconnect(ch_);
    serve();
    EXPECT_EQ(pending, HostResult(std::unexpected(ChannelError::of(K::Disconnected))));
    EXPECT_EQ(channel_epoch(ch_), std::optional<std::uint64_t>(4));
    EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{1, 3}));
}

// Data is cut into pieces of 24576 bytes, and a last empty chunk marks the end at the total
// length. So 50000 bytes go as 24576, 24576 and 848, then the end at 50000; an exact multiple gets
// no extra data chunk, and an empty stream is the end chunk alone.
TEST_F(ChannelTest, StreamsGoInAcknowledgedChunks) {
    connect();
    page_.ack_bytes = true;
    struct Case {
        std::size_t size;
        std::vector<std::pair<std::uint64_t, bool>> chunks;
    } cases[] = {
        {50000, {{0, false}, {24576, false}, {49152, false}, {50000, true}}},
        {24576, {{0, false}, {24576, true}}},
        {24577, {{0, false}, {24576, false}, {24577, true}}},
        {0, {{0, true}}},
    };
    for (const auto& c : cases) {
        page_.seen.clear();
        std::vector<std::uint8_t> bytes(c.size);
        // A changing byte pattern, so that chunks swapped or cut at the wrong place would show in
        // the joined result.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        std::optional<std::expected<void, ChannelError>> r;
        // Both entries stream alike: from a vector of their own, or from shared text.
        if (c.size % 2 == 0) vyr::core::spawn_on_ui(store_into(channel_send_bytes(ch_, "recovery", bytes), &r));
        else
            vyr::core::spawn_on_ui(store_into(
                channel_send_shared(ch_, "recovery", std::make_shared<const std::string>(bytes.begin(), bytes.end())),
                &r));
        serve();
        ASSERT_TRUE(r && *r) << c.size;
        ASSERT_EQ(page_.seen.size(), c.chunks.size()) << c.size;
        std::vector<std::uint8_t> joined;
        std::uint64_t stream = 0;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            Json call = seen(i);
            EXPECT_EQ(call["method"], "$bytes");
            const Json& v = call["value"];
            EXPECT_EQ(v["method"], "recovery");
            EXPECT_EQ(v["offset"], c.chunks[i].first);
            EXPECT_EQ(v["end"], c.chunks[i].second);
            // The number itself is the channel's choice; what matters is that all chunks of one
            // stream share it.
            if (i == 0) stream = v["stream"].get<std::uint64_t>();
            EXPECT_EQ(v["stream"], stream) << "one stream number";
            auto part = vyr::platform::base64_decode(v["data"].get<std::string>());
            joined.insert(joined.end(), part->begin(), part->end());
        }
        EXPECT_EQ(joined, bytes);
    }
}

// The next chunk is built while one is in flight and goes out with the acknowledgement;
// a stream that ends before that (its time ran out, its task was dropped) sends no
// further chunk and withdraws the one the page holds.
// A stream's chunk in flight has the whole call timeout counted from the
// acknowledgement of the chunk before it, though one timer serves the chunks
// in turn: when it fires after acknowledgements it waits out the rest of the
// time of the chunk in flight, and a chunk that waits the whole of it ends the stream.
TEST_F(ChannelTest, AStreamTimesOutOnlyAChunkThatWaitedTheWholeTimeout) {
    connect();
    auto fire_limits = [&] {
        // Runs from the last index down, so that an entry leaving the list when fired would not
        // shift those still to be visited.
        for (std::size_t i = poster_->delayed_count(); i-- > 0;)
            if (poster_->delayed_ms(i) == kCallTimeoutMs) poster_->fire_delayed(i);
        serve();
    };
    // Eight chunks, so the stream is still far from its end after the three acknowledgements
    // below.
    auto text = std::make_shared<const std::string>(8 * kChunkSize, 'a');
    std::optional<std::expected<void, ChannelError>> r;
    vyr::core::spawn_on_ui(store_into(channel_send_shared(ch_, "s", text), &r));
    serve();
    // Each round acknowledges the chunk in flight and lets the next go out. After three rounds the
    // fourth chunk is waiting and the limit armed for an earlier one is still pending.
    for (std::size_t chunk = 1; chunk <= 3; ++chunk) {
        ASSERT_EQ(page_.seen.size(), chunk);
        page_.out.push_back(Json{{"id", seen(chunk - 1)["id"]}, {"kind", "reply"}}.dump());
        channel_schedule_pump(ch_);
        serve();
    }
    fire_limits();
    EXPECT_FALSE(r) << "the chunk in flight was sent well within its time";
    // What is left of its time, as one more timer.
    std::size_t rest = poster_->delayed_count();
    for (std::size_t i = 0; i < poster_->delayed_count(); ++i)
        if (poster_->delayed_ms(i) <= kCallTimeoutMs && poster_->delayed_ms(i) > kCallTimeoutMs - 5000) rest = i;
    ASSERT_LT(rest, poster_->delayed_count());
    poster_->fire_delayed(rest);
    serve();
    EXPECT_EQ(r, (std::expected<void, ChannelError>(std::unexpected(ChannelError::of(K::Timeout)))));
}

// Each exchange is raced against the limit, but a stream of many chunks leaves
// a handful of pending timers behind, not one per exchange or per chunk.
TEST_F(ChannelTest, AStreamsExchangesShareTheirTimeLimits) {
    connect();
    page_.ack_bytes = true;
    const std::size_t before = poster_->delayed_count();
    auto text = std::make_shared<const std::string>(40 * kChunkSize, 'a');
    std::optional<std::expected<void, ChannelError>> r;
    vyr::core::spawn_on_ui(store_into(channel_send_shared(ch_, "s", text), &r));
    serve();
    ASSERT_EQ(r, (std::expected<void, ChannelError>()));
    // Forty data chunks and the empty end chunk.
    ASSERT_EQ(page_.seen.size(), 41u);
    // The difference is unsigned, so it would wrap to a huge number if fewer timers were pending
    // than at the start. The limit of 4 leaves room for a few shared timers while ruling out one
    // per chunk.
    EXPECT_LE(poster_->delayed_count() - before, 4u);
}

// Both ends run on one connection with no reconnect between them, so the second round also shows
// that a withdrawn stream and its late acknowledgement leave the channel usable.
TEST_F(ChannelTest, AStreamEndingEarlyWithdrawsItsChunkAndSendsNoMore) {
    connect();
    enum class End { TimedOut, Dropped };
    for (End end : {End::TimedOut, End::Dropped}) {
        page_.seen.clear();
        auto text = std::make_shared<const std::string>(3 * kChunkSize, 'a');
        std::optional<std::expected<void, ChannelError>> r;
        auto task = vyr::core::spawn_on_ui(store_into(channel_send_shared(ch_, "s", text), &r));
        serve();
        ASSERT_EQ(page_.seen.size(), 1u);
        std::uint64_t in_flight = seen(0)["id"];
        if (end == End::Dropped) {
            // The first chunk is acknowledged so that the drop hits the stream in its middle, with
            // the second chunk in flight. The cancel must then name the second call's id, not the
            // first.
            page_.out.push_back(Json{{"id", in_flight}, {"kind", "reply"}}.dump());
            channel_schedule_pump(ch_);
            serve();
            ASSERT_EQ(page_.seen.size(), 2u);
            EXPECT_EQ(seen(1)["value"]["offset"], kChunkSize);
            in_flight = seen(1)["id"];
            vyr::core::task_cancel(task);
        } else {
            fire(kCallTimeoutMs);
            EXPECT_EQ(r, (std::expected<void, ChannelError>(std::unexpected(ChannelError::of(K::Timeout)))));
        }
        serve();
        ASSERT_FALSE(page_.seen.empty());
        // The cancel is the last packet the page got, so no further data chunk and no end chunk
        // followed it.
        EXPECT_EQ(seen(page_.seen.size() - 1), (Json{{"id", in_flight}, {"kind", "cancel"}}));
        // A late acknowledgement starts nothing.
        const std::size_t before = page_.seen.size();
        page_.out.push_back(Json{{"id", in_flight}, {"kind", "reply"}}.dump());
        channel_schedule_pump(ch_);
        serve();
        EXPECT_EQ(page_.seen.size(), before);
    }
}

// Call packets and stream chunks are written as their values dump: compact, members in
// name order, the method escaped (and bad UTF-8 replaced) the same way.
TEST_F(ChannelTest, HostPacketsAreWrittenAsTheirValuesDump) {
    connect();
    page_.ack_bytes = true;
    // Chosen for what a writer can get wrong: quotes, a backslash and a slash, control characters,
    // multi-byte characters, and a byte that isn't valid UTF-8. In a new entry, a hex escape must
    // not be followed by a hex digit, as the compiler would read it as part of the escape.
    const std::string names[] = {"recovery", "q\"b\\s/", "tab\tnl\n\x01", "\xC3\xA9\xE2\x9C\x93\xE2\x80\xA8",
                                 "bad\xFFutf8"};
    // The reference form: no indentation, non-ASCII text left as it is, and invalid UTF-8
    // replaced, where the default handler would throw.
    auto dump = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    std::size_t size = 24577;  // the short chunk takes turns at one and two bytes
    for (const auto& name : names) {
        page_.seen.clear();
        // The second chunk is thus one or two bytes long, which gives both kinds of base64
        // padding. The first, at 24576 bytes, is a multiple of three and has none.
        size = size == 24577 ? 24578 : 24577;
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
        std::optional<std::expected<void, ChannelError>> sent;
        vyr::core::spawn_on_ui(store_into(channel_send_bytes(ch_, name, bytes), &sent));
        serve();
        ASSERT_TRUE(sent && *sent) << name;
        ASSERT_EQ(page_.seen.size(), 3u) << name;
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            Json call = seen(i);
            std::size_t len = i == 0 ? 24576 : i == 1 ? size - 24576 : 0;
            // Ids and the stream number are copied from the packet itself, as they go on rising
            // from name to name. The comparison is about the writing, not about those numbers.
            Json block{{"data", vyr::platform::base64_encode(std::span(bytes).subspan(offset, len))},
                       {"end", i == 2},
                       {"method", name},
                       {"offset", offset},
                       {"stream", call["value"]["stream"]}};
            EXPECT_EQ(page_.seen[i],
                      dump(Json{{"id", call["id"]}, {"kind", "call"}, {"method", "$bytes"}, {"value", block}}))
                << name << " chunk " << i;
            offset += len;
        }
        page_.seen.clear();
        // Listed out of name order and with the name inside the value too, so ordering and
        // escaping are checked below the top level as well.
        const Json value{{"z", 1.5}, {"a", Json::array({"x\"y", nullptr, true})}, {"m", name}};
        std::optional<HostResult> answer;
        vyr::core::spawn_on_ui(store_into(channel_request(ch_, name, value), &answer));
        serve();
        ASSERT_EQ(page_.seen.size(), 1u) << name;
        Json call = seen(0);
        EXPECT_EQ(page_.seen[0], dump(Json{{"id", call["id"]}, {"kind", "call"}, {"method", name}, {"value", value}}))
            << name;
        page_.out.push_back(Json{{"id", call["id"]}, {"kind", "reply"}, {"value", 1}}.dump());
        channel_schedule_pump(ch_);
        serve();
        EXPECT_EQ(answer, HostResult(Json(1))) << name;
    }
}

// Without the error, 30000 bytes would go as 24576, 5424 and an end chunk. An error reply to the
// first must stop both that follow, and its text becomes the result of the stream.
TEST_F(ChannelTest, AFailedChunkEndsTheStream) {
    connect();
    std::optional<std::expected<void, ChannelError>> r;
    vyr::core::spawn_on_ui(store_into(channel_send_bytes(ch_, "s", std::vector<std::uint8_t>(30000, 1)), &r));
    serve();
    ASSERT_EQ(page_.seen.size(), 1u);
    page_.out.push_back(Json{{"error", "Full"}, {"id", seen(0)["id"]}, {"kind", "reply"}}.dump());
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(r, (std::expected<void, ChannelError>(std::unexpected(ChannelError{K::Remote, "Full"}))));
    EXPECT_EQ(page_.seen.size(), 1u) << "no end chunk after a failure";
}

// A chunk is validated in full before the handler sees it, and a bad one costs only an Invalid
// reply, not the connection. The handler may therefore rely on decoded data, a length of at most
// kChunkSize and an end chunk without data.
TEST_F(ChannelTest, PageChunksAreCheckedBeforeTheBytesHandler) {
    connect();
    auto block = [](std::string data, bool end, std::uint64_t offset = 0) {
        return Json{{"data", data}, {"end", end}, {"method", "save"}, {"offset", offset}, {"stream", 1}};
    };
    page_call(1, "$bytes", Json("garbage"));
    serve();
    EXPECT_EQ(page_.seen.back(), R"({"error":"Unhandled","id":1,"kind":"reply"})")
        << "no handler is checked before the value";

    std::vector<std::tuple<std::string, std::size_t, std::uint64_t, std::uint64_t, bool>> got;
    channel_on_bytes(ch_,
                     [&](std::string m, std::vector<std::uint8_t> b, std::uint64_t s, std::uint64_t o,
                         bool end) -> vyr::core::Task<Reply<void>> {
                         got.emplace_back(m, b.size(), s, o, end);
                         co_return Reply<void>();
                     });
    // Some refusals in numbers: an offset of UINT64_MAX - 1 plus three bytes runs past the range.
    // In "YWJ=" the J stands for 001001, whose low two bits belong to no byte and must be zero.
    // The array form is accepted, with its members as method, stream, offset, end and data.
    struct Case {
        const char* name;
        Json value;
        bool valid;
    } cases[] = {
        {"a chunk", block(vyr::platform::base64_encode(std::string(10, 'a')), false, 5), true},
        {"the end", block("", true, 15), true},
        {"array form", Json::array({"save", 1, 0, false, "YWJj"}), true},
        {"too long", block(vyr::platform::base64_encode(std::string(kChunkSize + 1, 'a')), false), false},
        {"empty non-end", block("", false), false},
        {"end with data", block("YWJj", true), false},
        {"missing padding", block("YWI", false), false},
        {"stray bits", block("YWJ=", false), false},
        {"blanks", block("YW Jj", false), false},
        {"negative offset", Json{{"data", "YWJj"}, {"end", false}, {"method", "s"}, {"offset", -1}, {"stream", 1}},
         false},
        {"missing member", Json{{"data", "YWJj"}, {"end", false}, {"method", "s"}, {"stream", 1}}, false},
        {"overflowing offset", block("YWJj", false, UINT64_MAX - 1), false},
    };
    std::uint64_t id = 10;
    for (const auto& c : cases) {
        page_call(++id, "$bytes", c.value);
        serve();
        Json reply = Json::parse(page_.seen.back());
        EXPECT_EQ(reply["id"], id);
        if (c.valid) EXPECT_TRUE(reply.contains("value") && reply["value"].is_null()) << c.name << " " << reply.dump();
        else EXPECT_EQ(reply["error"], "Invalid") << c.name;
    }
    // Just the three valid cases reached the handler; the refused ones were answered without it.
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_tuple(std::string("save"), std::size_t{10}, 1ull, 5ull, false));
    // A repeated member inside a chunk makes it invalid too.
    page_.out.push_back(
        R"({"id":99,"kind":"call","method":"$bytes","value":{"data":"","data":"","end":true,"method":"s","offset":0,"stream":1}})");
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(page_.seen.back(), R"({"error":"Invalid","id":99,"kind":"reply"})");
}

// A command without a target fits any target, and one with a target needs the same text. For open
// on a file the first open entry is passed over because it wants a link. A choice that fits no
// command, or lacks members, is answered with Invalid and doesn't reach the handler.
TEST_F(ChannelTest, MenuChoicesMatchTheFirstCommandForTheirTarget) {
    std::vector<std::string> chosen;
    channel_set_context_menu(ch_,
                             {{"copy", "Copy", std::nullopt}, {"open", "Open", "link"}, {"open", "Open 2", "file"}},
                             [&](const DocumentAction& a) { chosen.push_back(a.id + "@" + a.target); });
    // Connects after the menu is set, because the menu travels to the page inside the install
    // text.
    connect();
    auto action = [](std::string id, std::string target) {
        return Json{{"id", id}, {"selection", "x"}, {"target", target}, {"truncated", false}, {"x", 1.5}, {"y", 2}};
    };
    page_call(1, "$menu", action("copy", "anything"));
    page_call(2, "$menu", action("open", "file"));
    page_call(3, "$menu", action("open", "image"));
    page_call(4, "$menu", Json{{"id", "copy"}});
    serve();
    EXPECT_EQ(chosen, (std::vector<std::string>{"copy@anything", "open@file"}));
    ASSERT_EQ(page_.seen.size(), 4u);
    EXPECT_EQ(page_.seen[2], R"({"error":"Invalid","id":3,"kind":"reply"})");
    EXPECT_EQ(page_.seen[3], R"({"error":"Invalid","id":4,"kind":"reply"})");
}

// Pins the text form that FakePage depends on: the epoch straight after the script's opening
// parenthesis and the quoted wake name at the end. A command without a target is written with
// null, not left out.
TEST_F(ChannelTest, TheInstallTextCarriesTheEpochMenuAndWakeName) {
    channel_set_context_menu(ch_, {{"copy", "Copy", std::nullopt}}, nullptr);
    channel_reconnect(ch_);
    run();
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    std::string expected =
        std::string(channel_script()) + R"((1,[{"id":"copy","label":"Copy","target":null}],'__vyrChannelSignal'))";
    EXPECT_NE(evals[0].text.find(expected), std::string::npos);
    EXPECT_TRUE(evals[0].text.starts_with("/*vyr-channel*/"));
    EXPECT_EQ(channel_install_text(7, "[]"), std::string(channel_script()) + "(7,[],'__vyrChannelSignal')");
}

TEST_F(ChannelTest, DisposingTheOwnerDetachesAndDisconnects) {
    connect();
    // Takes effect before the loop runs again: the epoch is gone and the channel detached as soon
    // as the call returns.
    vyr::reactive::reactive_dispose_owner(owner_);
    EXPECT_FALSE(channel_epoch(ch_));
    EXPECT_FALSE(channel_is_attached(ch_));
    std::optional<HostResult> r;
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "x", 1), &r));
    run();
    EXPECT_EQ(r, HostResult(std::unexpected(ChannelError::of(K::Disconnected))));
    EXPECT_EQ(disconnects_, (std::vector<std::uint64_t>{1}));
}

// Three separate reasons to refuse: an empty site, the last argument being true, and a channel
// that is already attached.
TEST_F(ChannelTest, AttachIsRefusedWithoutSiteWithTheRendererSwitchOrTwice) {
    auto other = channel_new();
    EXPECT_FALSE(channel_attach(other, state_, "", true, false));
    EXPECT_FALSE(channel_attach(other, state_, "site", true, true));
    EXPECT_FALSE(channel_attach(ch_, state_, "site", true, false));
    EXPECT_EQ(channel_page_prefix("vyr-piece-document-editor"),
              std::string(kReservedScheme) + std::string(kAssetHost) + "/vyr-piece-document-editor/");
    std::vector<std::string> names{"a", std::string(kWakeName), "b", std::string(kWakeName)};
    // Every earlier copy of the reserved name is removed and one is put at the end; the other
    // names keep their order.
    reserve_channel_signal_name(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", std::string(kWakeName)}));
}

// Turning it off resets at once, and a reconnect while it is off sends nothing. The test asks for
// a reconnect after turning it on again, and the channel connects.
TEST_F(ChannelTest, TurningScriptsOffResetsAndKeepsTheChannelFromInstalling) {
    connect();
    channel_set_enabled(ch_, false);
    EXPECT_FALSE(channel_epoch(ch_));
    channel_reconnect(ch_);
    run();
    EXPECT_TRUE(take_evals().empty()) << "no install while scripts are off";
    EXPECT_FALSE(channel_epoch(ch_));
    channel_set_enabled(ch_, true);
    channel_reconnect(ch_);
    serve();
    EXPECT_TRUE(channel_epoch(ch_));
}

TEST_F(ChannelTest, AnExchangeThePagesOwnDialogHoldsUpKeepsTheConnectionWhileHeld) {
    connect();
    const auto epoch = channel_epoch(ch_);
    std::optional<HostResult> r;
    // Ten times the normal limit, so that firing timers of kCallTimeoutMs below touches the
    // exchange's limit and not the call's own.
    vyr::core::spawn_on_ui(store_into(channel_request_with_timeout(ch_, "ping", Json(1), 10 * kCallTimeoutMs), &r));
    // The page is inside its dialog: the exchange gets no answer until it closes.
    std::optional<CallDeadlineHold> dialog(channel_hold_call_deadlines(ch_));
    run();
    auto stuck = take_evals();
    ASSERT_EQ(stuck.size(), 1u);
    fire(kCallTimeoutMs);
    EXPECT_TRUE(disconnects_.empty()) << "a held exchange does not run out of time";
    dialog.reset();
    run();
    // Answers the evaluation taken before the timers fired. The channel must still accept it,
    // which shows that the exchange stayed open during the hold. The pong is queued afterwards and
    // so comes with a later exchange.
    eval_reply_deliver(stuck[0].request, page_.answer(stuck[0].text));
    page_.out.push_back(R"({"id":1,"kind":"reply","value":"pong"})");
    channel_schedule_pump(ch_);
    serve();
    EXPECT_EQ(r, HostResult(Json("pong")));
    EXPECT_EQ(channel_epoch(ch_), epoch);

    // Without a hold, an exchange that never comes back resets the channel.
    vyr::core::spawn_on_ui(store_into(channel_request(ch_, "again", nullptr), &r));
    run();
    // The evaluation is taken and never answered. With no hold, the limit resets the connection,
    // as the host can't tell whether the page still exists.
    ASSERT_EQ(take_evals().size(), 1u);
    fire(kCallTimeoutMs);
    EXPECT_EQ(disconnects_.size(), 1u);
}

}  // namespace
