/*
 * Drives the script server over real sockets: a test sends raw request lines and compares the
 * reply text, the steps that ran and, for the listener, the captured log. Single-connection tests
 * go through Served, while tests about several clients at once connect Client objects to the port
 * of a Listening server. The run_step callbacks run on the server's side and capture test locals
 * by reference, so those locals are declared before the server and outlive it. Limits are set on
 * the options before the server is built from them. Many checks depend on time, so sleeps and
 * polling loops fix the order in which events reach the server.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "tests/socket_client.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/script/memory.hpp"
#include "vyr/script/server.hpp"

namespace {

using namespace vyr::script;
using vyr::script::testing::Served;
namespace sp = vyr::script_protocol;

// Replies are compared as text, so the order of the JSON fields and the absence of spaces count.
// Request lines carry their own line feed, but the expected replies have none.
constexpr std::string_view kBadTokenLine =
    R"({"ok":false,"error":"bad token","retryable":false,"screenshot_unsupported":false})";

// Names of the steps that reached run_step, in order. A refused request leaves no entry, so
// comparing this list shows what really ran, which the reply alone cannot.
struct Recorded {
    std::vector<std::string> ops;
};

// The callback keeps a reference to seen, so the Recorded must live longer than the server built
// from these options. It answers ok to whatever step it gets, so an error reply in these tests
// comes from the server itself.
ServeOptions options_for(Recorded& seen, std::string token = "s3cret") {
    ServeOptions o;
    o.token = std::move(token);
    o.run_step = [&seen](const sp::Step& step) {
        seen.ops.emplace_back(sp::step_op_name(step));
        sp::ScriptResponse r;
        r.ok = true;
        return r;
    };
    return o;
}

// A constant reading makes each sample line the same text, so samples can be compared with
// kSampleLine and told apart from replies. 52428800 bytes are 50 MiB.
WorkingSetReading fixed_working_set() { return {true, 52428800}; }

// The result is 16 bits wide: 65535 is its top value, and 65536 would wrap to 0, itself an
// accepted port, so the range has to be checked before narrowing. The eleven-digit case does not
// fit in 32 bits either.
TEST(ScriptPort, ParsesOnlyAPlainDecimalWithOptionalPlus) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> port;
    } cases[] = {
        // clang-format off
        {"8080", 8080}, {"+8080", 8080}, {"0", 0}, {"65535", 65535}, {"65536", std::nullopt},
        {"-1", std::nullopt}, {" 8080", std::nullopt}, {"8080 ", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"++1", std::nullopt}, {"0x50", std::nullopt}, {"99999999999", std::nullopt},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(parse_script_port(c.text), c.port) << '"' << c.text << '"';
}

TEST(ScriptToken, EqualOnlyForTheSameBytes) {
    EXPECT_TRUE(token_equal("abc", "abc"));
    EXPECT_TRUE(token_equal("", ""));
    EXPECT_FALSE(token_equal("abc", "abd"));
    EXPECT_FALSE(token_equal("abc", "abcd"));
    EXPECT_FALSE(token_equal("abcd", "abc"));
    EXPECT_FALSE(token_equal("", "a"));
    // The length is given explicitly because the text holds a NUL. A comparison that stopped there
    // would see "a" twice and call the two equal.
    EXPECT_FALSE(token_equal(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

// All cases share one connection, so the test also shows that a malformed request does not end it.
// The case with a wrong token and the unknown op "fly" gets the parse error, which means a request
// is parsed before its token is judged. A step may be an object or an array: "tap" without its
// five elements is refused, while "id_mounted" without any is accepted.
TEST(ScriptServer, RepliesLineByLineWithTheExactTexts) {
    Recorded seen;
    Served served(options_for(seen));
    struct Case {
        std::string line;
        std::string reply;  // the whole line, or a prefix ending in '*'
    } cases[] = {
        {R"({"token":"nope","step":{"op":"wait_idle"}})", std::string(kBadTokenLine)},
        {"",
         R"({"ok":false,"error":"bad request: EOF while parsing a value at line 1 column 0","retryable":false,"screenshot_unsupported":false})"},
        {R"({"token":"s3cret","step":{"op":"wait_idle"}} {})",
         "{\"ok\":false,\"error\":\"bad request: trailing characters at line 1 column *"},
        {R"({"token":"nope","step":{"op":"fly"}})", "{\"ok\":false,\"error\":\"bad request: unknown variant *"},
        {R"(["s3cret",["tap"]])",
         "{\"ok\":false,\"error\":\"bad request: invalid length 0, expected struct variant Step::Tap with 5 elements*"},
        {R"(  {"step":{"op":"wait_idle"},"token":"s3cret"}  )",
         R"({"ok":true,"retryable":false,"screenshot_unsupported":false})"},
        {R"(["s3cret",["id_mounted"]])", R"({"ok":true,"retryable":false,"screenshot_unsupported":false})"},
    };
    for (const Case& c : cases) {
        served.send(c.line + "\n");
        auto reply = served.line();
        ASSERT_TRUE(reply) << c.line;
        // The star itself is cut off on the expected side and the reply is cut to the same length,
        // so the position or list that the parser prints after the prefix does not matter.
        if (c.reply.back() == '*')
            EXPECT_EQ(reply->substr(0, c.reply.size() - 1), c.reply.substr(0, c.reply.size() - 1)) << c.line;
        else EXPECT_EQ(*reply, c.reply) << c.line;
    }
    EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle", "id_mounted"})) << "only valid, authorised steps run";
}

// Without a line feed the request stays incomplete while the client may still send more. The half
// close ends the input but leaves the reading direction open, so the answer can still arrive
// before the server closes.
TEST(ScriptServer, ALastLineWithoutLineFeedIsAnswered) {
    Recorded seen;
    Served served(options_for(seen));
    served.send(R"({"token":"s3cret","step":["wait_idle"]})");
    EXPECT_FALSE(served.line(std::chrono::milliseconds(300))) << "no reply before the line ends";
    served.half_close();
    EXPECT_EQ(served.line(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");
    EXPECT_TRUE(served.closed_by_server());
    EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle"}));
}

TEST(ScriptServer, InvalidUtf8ClosesWithoutAReply) {
    Recorded seen;
    Served served(options_for(seen));
    // The byte 0xff never occurs in valid UTF-8. This is an ordinary string because a raw one
    // would keep the backslash escape as plain characters.
    served.send("{\"token\":\"s3cret\",\"step\":{\"op\":\"wait_idle\",\"x\":\"\xff\"}}\n");
    EXPECT_TRUE(served.closed_by_server());
    EXPECT_TRUE(seen.ops.empty());
}

// The attempt that reaches kMaxBadTokens still gets its reply; the close comes after it. The loop
// therefore reads a line each time and checks for the end only afterwards.
TEST(ScriptServer, ThirdBadTokenClosesTheConnection) {
    Recorded seen;
    Served served(options_for(seen));
    for (int i = 0; i < kMaxBadTokens; ++i) {
        served.send(R"({"token":"guess","step":["wait_idle"]})"
                    "\n");
        EXPECT_EQ(served.line(), std::string(kBadTokenLine)) << i;
    }
    EXPECT_TRUE(served.closed_by_server());
    EXPECT_TRUE(seen.ops.empty());
}

TEST(ScriptServer, AnOverlongLineIsRefusedAndTheNextOneServed) {
    Recorded seen;
    Served served(options_for(seen));
    std::string big = R"({"token":"s3cret","step":{"op":"input","id":"f","text":")";
    // The filler alone is kMaxRequestLine bytes long, so the JSON around it pushes the line over
    // the limit whatever that constant is.
    big.append(kMaxRequestLine, 'a');
    big += "\"}}\n";
    // Sending from a second thread lets this one read meanwhile. A send this large may block until
    // the server has taken in enough of it.
    std::thread writer([&] { served.send(big); });
    auto reply = served.line(std::chrono::milliseconds(20000));
    // Joined before the assertion, since ASSERT_TRUE returns on failure and destroying a thread
    // that is still joinable ends the program.
    writer.join();
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("bad request: request line longer than"), std::string::npos) << *reply;
    // This passes only if the rest of the overlong line was dropped up to its line feed. Leftover
    // bytes would otherwise become the start of this request and spoil it.
    served.send(R"({"token":"s3cret","step":["wait_idle"]})"
                "\n");
    EXPECT_EQ(served.line(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");
    EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle"}));
}

TEST(ScriptServer, EmptyTokenIsRefusedWhenTheServerIsConfigured) {
    Recorded seen;
    Served served(options_for(seen, "right"));
    served.send(R"({"token":"","step":["wait_idle"]})"
                "\n");
    EXPECT_EQ(served.line(), std::string(kBadTokenLine));
}

constexpr std::string_view kSampleLine =
    R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"memory_sample":{"bytes":52428800,"metric":"working_set"}})";
constexpr std::string_view kOkLine = R"({"ok":true,"retryable":false,"screenshot_unsupported":false})";

TEST(ScriptServer, MemoryWatchSamplesBeforeItsReplyAndStopsWithAFinalOne) {
    set_working_set_source_for_tests(&fixed_working_set);
    Recorded seen;
    Served served(options_for(seen));
    // One below and one above the allowed 100..60000. In the format string doubled braces stand
    // for single ones, so only the lone pair takes the number and the text ends in
    // "interval_ms":99}}.
    for (int interval : {99, 60001}) {
        served.send(fmt::format(R"({{"token":"s3cret","step":{{"op":"memory_watch","interval_ms":{}}}}})", interval) +
                    "\n");
        EXPECT_EQ(
            served.line(),
            R"({"ok":false,"error":"memory_watch interval must be 0 or 100..60000 ms","retryable":false,"screenshot_unsupported":false})");
    }
    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":0}})"
                "\n");
    EXPECT_EQ(served.line(), std::string(kOkLine)) << "0 without a watch only replies";

    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":100}})"
                "\n");
    EXPECT_EQ(served.line(), std::string(kSampleLine)) << "the first sample comes before the reply";
    EXPECT_EQ(served.line(), std::string(kOkLine));
    int samples = 0;
    auto start = std::chrono::steady_clock::now();
    // At one sample per 100 ms about ten fit into this second. The bounds of 7 and 12 leave room
    // for a busy machine, and a gap of 500 ms between two samples fails at once.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000)) {
        auto l = served.line(std::chrono::milliseconds(500));
        ASSERT_TRUE(l);
        EXPECT_EQ(*l, kSampleLine);
        ++samples;
    }
    EXPECT_GE(samples, 7);
    EXPECT_LE(samples, 12);

    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":0}})"
                "\n");
    // Samples already on the way, then the final one, then the reply; nothing after it.
    std::optional<std::string> l;
    // How many samples are still on the way depends on timing, so the loop swallows them and stops
    // at the first different line, which must be the reply.
    do {
        l = served.line();
        ASSERT_TRUE(l);
    } while (*l == kSampleLine);
    EXPECT_EQ(*l, kOkLine);
    // 400 ms is four intervals, long enough for a watcher that was still running to show itself.
    EXPECT_FALSE(served.line(std::chrono::milliseconds(400))) << "no sample after the stop's reply";
    EXPECT_TRUE(seen.ops.empty()) << "the server answers memory_watch itself";
}

TEST(ScriptServer, ClosingTheConnectionEndsTheWatch) {
    set_working_set_source_for_tests(&fixed_working_set);
    Recorded seen;
    Served served(options_for(seen));
    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":100}})"
                "\n");
    EXPECT_EQ(served.line(), std::string(kSampleLine));
    EXPECT_EQ(served.line(), std::string(kOkLine));
    served.close_client();
    // Polls for up to a second (50 times 20 ms), because the server notices the closed connection
    // on its own thread at some later moment.
    for (int i = 0; i < 50 && !served.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(served.finished()) << "the connection ended and its watcher thread was joined";
}

}  // namespace

namespace {

// The step is held inside run_step until release is set, which keeps the reply pending for as long
// as the test needs to look at it.
TEST(ScriptServer, AReplyIsInFlightUntilItIsWritten) {
    std::atomic<bool> release = false;
    vyr::script::ServeOptions o;
    o.token = "t";
    o.run_step = [&](const vyr::script_protocol::Step&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        vyr::script_protocol::ScriptResponse r;
        r.ok = true;
        return r;
    };
    vyr::script::testing::Served served(o);
    // An open connection without a request does not count as a reply in flight.
    EXPECT_FALSE(vyr::script::script_reply_in_flight());
    served.send(R"({"token":"t","step":["wait_idle"]})"
                "\n");
    // The server needs a moment to read the request and reach the step, so this waits for up to
    // one second (200 times 5 ms).
    for (int i = 0; i < 200 && !vyr::script::script_reply_in_flight(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The checks up to the release are EXPECT, not ASSERT: returning early would leave release
    // false and the callback looping.
    EXPECT_TRUE(vyr::script::script_reply_in_flight());
    EXPECT_FALSE(vyr::script::wait_for_reply_in_flight(std::chrono::milliseconds(50)));
    release = true;
    // The wait succeeds before the client has read anything, so a reply counts as done once it is
    // written, not once it is received.
    EXPECT_TRUE(vyr::script::wait_for_reply_in_flight(std::chrono::milliseconds(2000)));
    EXPECT_EQ(served.line(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");
}

}  // namespace

namespace {

using namespace std::chrono;
using vyr::script::testing::Client;
using vyr::script::testing::Listening;

constexpr std::string_view kGoodLine = R"({"token":"s3cret","step":["wait_idle"]})"
                                       "\n";

// Short waits keep the tests quick, and a zero pause stops wrong tokens from delaying the next
// accept. Tests that need another value override it after this call and before they build the
// server.
ServeOptions quick_limits(ServeOptions o) {
    o.limits.token_wait = milliseconds(300);
    o.limits.write_wait = milliseconds(300);
    o.limits.bad_token_pause = milliseconds(0);
    return o;
}

// Waits until the log holds the text, at most the timeout; answers how often it does.
std::size_t logged_within(const vyr::process::LogCapture& logs, std::string_view text, milliseconds timeout) {
    // The log line comes from the server's thread, so the text is polled for. The loop ends at the
    // first hit and the count is the one of that moment; after a timeout it is 0.
    auto deadline = steady_clock::now() + timeout;
    while (logs.count_containing(text) == 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    return logs.count_containing(text);
}

// Ends before the number, so it matches whatever token wait a test has set.
constexpr std::string_view kNoTokenLog = "vyr-script: no valid token within ";

TEST(ScriptListener, AClientWithoutTheTokenHoldsNobodyUpAndIsClosedInTime) {
    struct Case {
        const char* what;
        // Runs on its own thread and has to return soon after done is set, or the join at the end
        // of the case would hang.
        std::function<void(Client&, const std::atomic<bool>& done)> behave;
    } cases[] = {
        {"sends nothing", [](Client&, const std::atomic<bool>&) {}},
        {"drips one byte every 50 ms",
         [](Client& c, const std::atomic<bool>& done) {
             std::string_view line = kGoodLine;
             // Stops one short of the end, so the line feed is never sent and the correct token
             // never counts. The other 39 characters take about 1.95 s at 50 ms each, which
             // outlasts the token wait of 1 s: bytes trickling in must not extend it.
             for (std::size_t i = 0; i + 1 < line.size() && !done; ++i) {
                 if (!c.send(line.substr(i, 1))) return;
                 std::this_thread::sleep_for(milliseconds(50));
             }
         }},
        {"keeps sending bad requests",
         [](Client& c, const std::atomic<bool>& done) {
             while (!done && c.send("{}\n")) std::this_thread::sleep_for(milliseconds(20));
         }},
    };
    for (const Case& c : cases) {
        vyr::process::LogCapture logs;
        Recorded seen;
        ServeOptions o = quick_limits(options_for(seen));
        // Longer than the 300 ms of quick_limits, so that the head start below and the whole
        // exchange with the good client fit in before the other one is timed out.
        o.limits.token_wait = milliseconds(1000);
        Listening server(std::move(o));
        Client idle(server.port());
        std::atomic<bool> done = false;
        std::thread behaviour([&] { c.behave(idle, done); });
        std::this_thread::sleep_for(milliseconds(100));  // the idle one is accepted first
        Client good(server.port());
        good.send(kGoodLine);
        EXPECT_EQ(good.line(), std::string(kOkLine)) << c.what;
        // Without this check the good client might have been served only because the other one had
        // already been thrown out.
        EXPECT_EQ(logs.count_containing(kNoTokenLog), 0u) << c.what << ": served while the other still waits";
        EXPECT_EQ(logged_within(logs, "vyr-script: no valid token within 1000 ms; closing the connection", seconds(3)),
                  1u)
            << c.what;
        done = true;
        behaviour.join();
        EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle"})) << c.what;
    }
}

TEST(ScriptListener, ManyWaitingConnectionsDoNotDelayAClientWithTheToken) {
    constexpr std::string_view kGuess = R"({"token":"guess","step":["wait_idle"]})"
                                        "\n";
    struct Case {
        const char* what;
        int at_once;          // connected before the good client
        bool guess;           // each sends one wrong token first
        int one_every_50_ms;  // and these keep coming meanwhile
    } cases[] = {
        {"ten idle sockets", 10, false, 0},
        {"ten sockets that sent one wrong token each", 10, true, 0},
        {"a new idle socket every 50 ms", 0, false, 40},
    };
    for (const Case& c : cases) {
        vyr::process::LogCapture logs;
        Recorded seen;
        ServeOptions o = options_for(seen);  // the real limits: 5 s to show the token
        // The eviction counts and the log text below are worked out for a bound of 8, so a changed
        // default stops the test here instead of failing in a confusing way.
        ASSERT_EQ(o.limits.waiting_most, 8u);
        Listening server(std::move(o));
        std::vector<std::unique_ptr<Client>> others;
        for (int i = 0; i < c.at_once; ++i) {
            others.push_back(std::make_unique<Client>(server.port()));
            if (c.guess) {
                others.back()->send(kGuess);
                // Reading the reply makes sure the wrong token was judged before the next socket
                // connects.
                EXPECT_EQ(others.back()->line(), std::string(kBadTokenLine)) << c.what << " " << i;
            }
        }
        std::atomic<bool> done = false;
        std::thread arrivals([&] {
            // The sockets stay in this vector until done is set. Letting them go earlier would
            // close them and relieve the very pressure the case is meant to create.
            std::vector<std::unique_ptr<Client>> more;
            for (int i = 0; i < c.one_every_50_ms && !done; ++i) {
                more.push_back(std::make_unique<Client>(server.port()));
                std::this_thread::sleep_for(milliseconds(50));
            }
            while (!done) std::this_thread::sleep_for(milliseconds(10));
        });
        // Half of the arrivals, 50 * 40 / 2 = 1000 ms: about twenty idle sockets have come by
        // then, well past the bound of 8, and more keep coming while the good client is served.
        if (c.one_every_50_ms > 0) std::this_thread::sleep_for(milliseconds(50 * c.one_every_50_ms / 2));
        Client good(server.port());
        good.send(kGoodLine);
        EXPECT_EQ(good.line(), std::string(kOkLine)) << c.what;
        EXPECT_EQ(logs.count_containing(kNoTokenLog), 0u) << c.what << ": served before any token wait ran out";
        done = true;
        arrivals.join();
        if (c.at_once > 0) {
            // Past the bound the oldest go: with the good client eleven came, so the first three.
            EXPECT_EQ(logs.count_containing("vyr-script: more than 8 connections wait for a token; closing the oldest"),
                      3u)
                << c.what;
            // Eviction goes by age, so indexes 0 to 2 are closed while the youngest idle socket,
            // index 9, stays. Its check uses a short timeout because an open connection can only
            // be confirmed by waiting.
            for (int i : {0, 1, 2}) EXPECT_TRUE(others[i]->closed_by_server()) << c.what << " " << i;
            EXPECT_FALSE(others[9]->closed_by_server(milliseconds(100))) << c.what;
        }
        EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle"})) << c.what;
    }
}

// Neither client sends a line feed at first, so its bytes stay buffered. 30000 alone is under the
// limit of 100000, but with 80000 more the sum is 110000, and dropping the larger holder brings it
// back to 30000.
TEST(ScriptListener, WaitingConnectionsMayHoldOnlySoManyBytesTogether) {
    Recorded seen;
    ServeOptions o = options_for(seen);
    o.limits.waiting_bytes_most = 100000;
    vyr::process::LogCapture logs;
    Listening server(std::move(o));
    Client small(server.port()), big(server.port());
    small.send(std::string(30000, ' '));
    // Lets the small client's bytes arrive first, so that it is the big one that crosses the
    // limit. The choice then falls on size and not on who came first.
    std::this_thread::sleep_for(milliseconds(100));
    big.send(std::string(80000, ' '));
    EXPECT_TRUE(big.closed_by_server()) << "the one holding most goes";
    EXPECT_EQ(logs.count_containing("vyr-script: connections waiting for a token hold more than 100000 bytes"), 1u);
    // JSON allows leading spaces, so the 30000 already sent and this line together form one valid
    // request. It would fail if any part of the buffer had been damaged.
    small.send(kGoodLine);
    EXPECT_EQ(small.line(), std::string(kOkLine)) << "the other one keeps what it sent";
}

TEST(ScriptListener, OneClientIsServedAtATimeInTheOrderTheyShowTheToken) {
    std::atomic<bool> release = false;
    std::vector<std::string> order;
    std::mutex order_mutex;
    ServeOptions o;
    o.token = "s3cret";
    // Each step notes its name before it blocks, so order shows which steps have started, not
    // which have finished. The three clients use different ops to be told apart.
    o.run_step = [&](const sp::Step& step) {
        {
            std::lock_guard lock(order_mutex);
            order.emplace_back(sp::step_op_name(step));
        }
        while (!release) std::this_thread::sleep_for(milliseconds(5));
        sp::ScriptResponse r;
        r.ok = true;
        return r;
    };
    Listening server(std::move(o));
    Client first(server.port());
    first.send(R"({"token":"s3cret","step":["undo"]})"
               "\n");
    for (int i = 0; i < 200 && order.empty(); ++i) std::this_thread::sleep_for(milliseconds(5));
    Client second(server.port()), third(server.port());
    second.send(R"({"token":"s3cret","step":["redo"]})"
                "\n");
    // Fixes the order in which the two waiting clients show their token, which is the order they
    // must be served in.
    std::this_thread::sleep_for(milliseconds(50));
    third.send(R"({"token":"s3cret","step":["wait_idle"]})"
               "\n");
    EXPECT_FALSE(second.line(milliseconds(300))) << "the first client holds the slot";
    {
        // Beyond the missing reply, this shows that the second client's step has not even begun.
        std::lock_guard lock(order_mutex);
        EXPECT_EQ(order, (std::vector<std::string>{"undo"}));
    }
    release = true;
    EXPECT_EQ(first.line(), std::string(kOkLine));
    // Closing gives up the slot, and the next client's reply is read only after that.
    first.close_client();
    EXPECT_EQ(second.line(), std::string(kOkLine));
    second.close_client();
    EXPECT_EQ(third.line(), std::string(kOkLine));
    // Declared last and so destroyed first: the mutex is free again before the server is torn
    // down.
    std::lock_guard lock(order_mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"undo", "redo", "wait_idle"}));
}

// The token wait applies until a valid token has been shown. After that an idle connection may
// stay open longer than the 300 ms set here.
TEST(ScriptListener, AClientWithTheTokenMayPauseBetweenRequests) {
    Recorded seen;
    Listening server(quick_limits(options_for(seen)));
    Client client(server.port());
    client.send(kGoodLine);
    EXPECT_EQ(client.line(), std::string(kOkLine));
    std::this_thread::sleep_for(milliseconds(400));  // longer than the token wait
    client.send(kGoodLine);
    EXPECT_EQ(client.line(), std::string(kOkLine));
}

TEST(ScriptListener, AClientThatDoesNotReadItsRepliesIsClosedAndTheNextOneServed) {
    struct Case {
        const char* what;
        // At 1 KiB per 20 ms the 16 MiB reply would take 16384 reads, over five minutes. A little
        // progress must therefore not renew the 300 ms write wait, or the next client would be
        // held up all that time.
        bool trickle;  // reads 1 KiB every 20 ms instead of nothing
    } cases[] = {{"never reads", false}, {"reads a little now and then", true}};
    for (const Case& c : cases) {
        vyr::process::LogCapture logs;
        ServeOptions o = quick_limits({});
        o.token = "s3cret";
        o.run_step = [](const sp::Step& step) {
            sp::ScriptResponse r;
            // One callback serves both clients: the slow one asks for id_mounted and gets the huge
            // error text, the good one asks for wait_idle and gets a short ok.
            r.ok = sp::step_op_name(step) == "wait_idle";
            if (!r.ok) r.error = std::string(16u << 20, 'x');  // more than every socket buffer on the way holds
            return r;
        };
        Listening server(std::move(o));
        Client slow(server.port(), 4096);
        slow.send(R"({"token":"s3cret","step":["id_mounted"]})"
                  "\n");
        std::atomic<bool> done = false;
        std::thread reader([&] {
            char chunk[1024];
            // When trickle is false the loop ends at once and the slow client reads nothing at
            // all. Otherwise it ends on done or when the server closes the connection.
            while (c.trickle && !done && ::recv(slow.fd(), chunk, sizeof chunk, 0) > 0)
                std::this_thread::sleep_for(milliseconds(20));
        });
        Client good(server.port());
        good.send(kGoodLine);
        EXPECT_EQ(good.line(), std::string(kOkLine)) << c.what;
        done = true;
        reader.join();
        EXPECT_EQ(logs.count_containing("vyr-script: the client read no line within 300 ms; closing the connection"),
                  1u)
            << c.what;
    }
}

TEST(ScriptListener, TheListenQueueHoldsTwoHundredWaitingClients) {
    std::ifstream limit("/proc/sys/net/core/somaxconn");
    int somaxconn = 0;
    // Linux cuts the backlog passed to listen down to this setting, so with a smaller value the
    // queue could not hold 200 whatever the listener asks for. An unreadable setting skips the
    // test as well.
    if (!(limit >> somaxconn) || somaxconn < 200) GTEST_SKIP() << "the system caps the listen queue at " << somaxconn;
    // Port 0 lets the system choose a free port, which port_of then reads back from the socket.
    BindResult bound = bind_loopback_listener(0);  // nobody accepts
    ASSERT_GE(bound.fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(vyr::script::testing::port_of(bound.fd));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> waiting;
    for (int i = 0; i < 200; ++i) {
        // Non-blocking, so connect returns at once and all 200 handshakes run side by side; the
        // poll below finds out how they ended.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        waiting.push_back({fd, POLLOUT, 0});
    }
    // A full queue drops the handshake: such a client stays unconnected for seconds.
    auto deadline = steady_clock::now() + seconds(2);
    std::size_t connected = 0;
    while (steady_clock::now() < deadline) {
        // Counted afresh in each round, because poll reports a connected socket as writable every
        // time.
        connected = 0;
        ::poll(waiting.data(), waiting.size(), 50);
        for (pollfd& p : waiting) {
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len);
            connected += (p.revents & POLLOUT) && error == 0;
        }
        if (connected == waiting.size()) break;
    }
    EXPECT_EQ(connected, waiting.size());
    for (pollfd& p : waiting) ::close(p.fd);
    ::close(bound.fd);
}

// The pause for n bad connections in a row is 250 ms doubled n - 1 times and capped: 1 gives 250,
// 3 gives 1000, 4 reaches 2000, and 5 would give 4000 but stays at 2000. Zero and negative counts
// give no pause. The count of 1000 checks that the doubling stops at the cap, since no integer
// type here could hold that many doublings.
TEST(ScriptListener, BadTokenPauseDoublesUpToItsMost) {
    ConnectionLimits limits;
    limits.bad_token_pause = milliseconds(250);
    limits.bad_token_pause_most = milliseconds(2000);
    struct Case {
        int in_a_row;
        int pause_ms;
    } cases[] = {{-1, 0}, {0, 0}, {1, 250}, {2, 500}, {3, 1000}, {4, 2000}, {5, 2000}, {1000, 2000}};
    for (const Case& c : cases) EXPECT_EQ(bad_token_pause(limits, c.in_a_row).count(), c.pause_ms) << c.in_a_row;
}

TEST(ScriptListener, ConnectionsThatOfferOnlyBadTokensSlowTheNextAccept) {
    Recorded seen;
    ServeOptions o = quick_limits(options_for(seen));
    // Long enough that a busy machine's delays cannot pass for a pause, or hide a reset.
    constexpr milliseconds pause{400};
    o.limits.bad_token_pause = pause;
    // Above the 1600 ms that a third refusal in a row would cost, so the cap cannot hide a run
    // that was not reset.
    o.limits.bad_token_pause_most = milliseconds(5000);
    Listening server(std::move(o));
    // One bad token, its reply, then the client goes: the time of the close.
    auto guess_and_leave = [&] {
        Client c(server.port());
        c.send(R"({"token":"guess","step":["wait_idle"]})"
               "\n");
        EXPECT_EQ(c.line(), std::string(kBadTokenLine));
        c.close_client();
        return steady_clock::now();
    };
    auto served_after = [&](steady_clock::time_point since) {
        Client c(server.port());
        c.send(kGoodLine);
        EXPECT_EQ(c.line(), std::string(kOkLine));
        return steady_clock::now() - since;
    };
    auto left = guess_and_leave();
    // The system completes the handshake from the listen queue, so connecting does not show the
    // pause. It shows in how long the reply takes, since the server has to accept first.
    Client second(server.port());
    second.send(R"({"token":"guess","step":["wait_idle"]})"
                "\n");
    EXPECT_EQ(second.line(), std::string(kBadTokenLine));
    EXPECT_GE(steady_clock::now() - left, pause) << "one refused connection: one pause";
    second.close_client();
    EXPECT_GE(served_after(steady_clock::now()), 2 * pause) << "two in a row: two pauses";
    // The right token ends the run: the next refused connection pauses once again, not four times.
    auto elapsed = served_after(guess_and_leave());
    EXPECT_GE(elapsed, pause);
    // Had the run gone on, this would be the third refusal in a row, with a pause of 4 * 400 =
    // 1600 ms. After the reset it is the first again and costs 400 ms.
    EXPECT_LT(elapsed, 4 * pause);
}

TEST(ScriptListener, ASocketThatCannotBeDuplicatedStopsTheServerAndSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own, which this test takes away";
#endif
    vyr::process::LogCapture logs;
    Recorded seen;
    BindResult bound = bind_loopback_listener(0);
    ASSERT_GE(bound.fd, 0);
    // The listener and this client need descriptors too, so both are opened before the supply is
    // cut. The connection then sits in the listen queue until the server starts.
    Client waiting(vyr::script::testing::port_of(bound.fd));
    // Every descriptor below the limit is taken but one: accept gets it, the duplicate finds none.
    std::vector<int> fillers;
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    // open returns the lowest free number, so going on until one lies above the highest in use
    // fills every gap below it.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        fillers.push_back(fd);
        if (fd > highest) break;
    }
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    // The limit is one more than the highest descriptor allowed. If the last filler is 12, the
    // limit becomes 14 and only 13 is left: accept takes it and the duplicate fails.
    tight.rlim_cur = static_cast<rlim_t>(fillers.back()) + 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Optional, so the server can start under the tight limit and be destroyed before the log is
    // checked, while still living in the test's scope.
    std::optional<Listening> server;
    server.emplace(options_for(seen), bound.fd);
    for (int i = 0; i < 300 && !server->finished(); ++i) std::this_thread::sleep_for(milliseconds(10));
    ::setrlimit(RLIMIT_NOFILE, &old);
    // The limit is back and the fillers are closed before the results are checked, so the checks
    // and later tests have descriptors to work with.
    for (int fd : fillers) ::close(fd);
    EXPECT_TRUE(server->finished()) << "the server thread ended";
    server.reset();
    EXPECT_EQ(logs.count_containing("vyr-script: clone stream: "), 1u);
    EXPECT_EQ(logs.count_containing("; stopping the script server"), 1u);
}

}  // namespace
