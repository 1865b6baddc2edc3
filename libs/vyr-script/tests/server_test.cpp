#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/socket_client.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/script/memory.hpp"
#include "vyr/script/server.hpp"

namespace {

using namespace vyr::script;
using vyr::script::testing::Served;
namespace sp = vyr::script_protocol;

constexpr std::string_view bad_token_line =
    R"({"ok":false,"error":"bad token","retryable":false,"screenshot_unsupported":false})";

struct Recorded {
    std::vector<std::string> ops;
};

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

WorkingSetReading fixed_working_set() { return {true, 52428800}; }

TEST(ScriptPort, ParsesOnlyAPlainDecimalWithOptionalPlus) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"8080", 8080}, {"+8080", 8080}, {"0", 0}, {"65535", 65535}, {"65536", std::nullopt},
        {"-1", std::nullopt}, {" 8080", std::nullopt}, {"8080 ", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"++1", std::nullopt}, {"0x50", std::nullopt}, {"99999999999", std::nullopt},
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
    EXPECT_FALSE(token_equal(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

TEST(ScriptTrim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode_space(" \t{\"a\":1}\r\n"), "{\"a\":1}");
    EXPECT_EQ(trim_unicode_space("\u00A0\u3000x\u2029"), "x");
    EXPECT_EQ(trim_unicode_space("a b"), "a b");
    EXPECT_EQ(trim_unicode_space("\u2003"), "");
}

TEST(ScriptServer, RepliesLineByLineWithTheExactTexts) {
    Recorded seen;
    Served served(options_for(seen));
    struct Case {
        std::string line;
        std::string reply;  // the whole line, or a prefix ending in '*'
    } cases[] = {
        {R"({"token":"nope","step":{"op":"wait_idle"}})", std::string(bad_token_line)},
        {"", R"({"ok":false,"error":"bad request: EOF while parsing a value at line 1 column 0","retryable":false,"screenshot_unsupported":false})"},
        {R"({"token":"s3cret","step":{"op":"wait_idle"}} {})", "{\"ok\":false,\"error\":\"bad request: trailing characters at line 1 column *"},
        {R"({"token":"nope","step":{"op":"fly"}})", "{\"ok\":false,\"error\":\"bad request: unknown variant *"},
        {R"(["s3cret",["tap"]])", "{\"ok\":false,\"error\":\"bad request: invalid length 0, expected struct variant Step::Tap with 5 elements*"},
        {R"(  {"step":{"op":"wait_idle"},"token":"s3cret"}  )", R"({"ok":true,"retryable":false,"screenshot_unsupported":false})"},
        {R"(["s3cret",["id_mounted"]])", R"({"ok":true,"retryable":false,"screenshot_unsupported":false})"},
    };
    for (const Case& c : cases) {
        served.send(c.line + "\n");
        auto reply = served.line();
        ASSERT_TRUE(reply) << c.line;
        if (c.reply.back() == '*') EXPECT_EQ(reply->substr(0, c.reply.size() - 1), c.reply.substr(0, c.reply.size() - 1)) << c.line;
        else EXPECT_EQ(*reply, c.reply) << c.line;
    }
    EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle", "id_mounted"})) << "only valid, authorised steps run";
}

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
    served.send("{\"token\":\"s3cret\",\"step\":{\"op\":\"wait_idle\",\"x\":\"\xff\"}}\n");
    EXPECT_TRUE(served.closed_by_server());
    EXPECT_TRUE(seen.ops.empty());
}

TEST(ScriptServer, ThirdBadTokenClosesTheConnection) {
    Recorded seen;
    Served served(options_for(seen));
    for (int i = 0; i < max_bad_tokens; ++i) {
        served.send(R"({"token":"guess","step":["wait_idle"]})" "\n");
        EXPECT_EQ(served.line(), std::string(bad_token_line)) << i;
    }
    EXPECT_TRUE(served.closed_by_server());
    EXPECT_TRUE(seen.ops.empty());
}

TEST(ScriptServer, AnOverlongLineIsRefusedAndTheNextOneServed) {
    Recorded seen;
    Served served(options_for(seen));
    std::string big = R"({"token":"s3cret","step":{"op":"input","id":"f","text":")";
    big.append(max_request_line, 'a');
    big += "\"}}\n";
    std::thread writer([&] { served.send(big); });
    auto reply = served.line(std::chrono::milliseconds(20000));
    writer.join();
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("bad request: request line longer than"), std::string::npos) << *reply;
    served.send(R"({"token":"s3cret","step":["wait_idle"]})" "\n");
    EXPECT_EQ(served.line(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");
    EXPECT_EQ(seen.ops, (std::vector<std::string>{"wait_idle"}));
}

TEST(ScriptServer, EmptyTokenIsRefusedWhenTheServerIsConfigured) {
    Recorded seen;
    Served served(options_for(seen, "right"));
    served.send(R"({"token":"","step":["wait_idle"]})" "\n");
    EXPECT_EQ(served.line(), std::string(bad_token_line));
}

constexpr std::string_view sample_line =
    R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"memory_sample":{"bytes":52428800,"metric":"working_set"}})";
constexpr std::string_view ok_line = R"({"ok":true,"retryable":false,"screenshot_unsupported":false})";

TEST(ScriptServer, MemoryWatchSamplesBeforeItsReplyAndStopsWithAFinalOne) {
    set_working_set_source_for_tests(&fixed_working_set);
    Recorded seen;
    Served served(options_for(seen));
    for (int interval : {99, 60001}) {
        served.send(fmt::format(R"({{"token":"s3cret","step":{{"op":"memory_watch","interval_ms":{}}}}})", interval) + "\n");
        EXPECT_EQ(served.line(),
                  R"({"ok":false,"error":"memory_watch interval must be 0 or 100..60000 ms","retryable":false,"screenshot_unsupported":false})");
    }
    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":0}})" "\n");
    EXPECT_EQ(served.line(), std::string(ok_line)) << "0 without a watch only replies";

    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":100}})" "\n");
    EXPECT_EQ(served.line(), std::string(sample_line)) << "the first sample comes before the reply";
    EXPECT_EQ(served.line(), std::string(ok_line));
    int samples = 0;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000)) {
        auto l = served.line(std::chrono::milliseconds(500));
        ASSERT_TRUE(l);
        EXPECT_EQ(*l, sample_line);
        ++samples;
    }
    EXPECT_GE(samples, 7);
    EXPECT_LE(samples, 12);

    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":0}})" "\n");
    // Samples already on the way, then the final one, then the reply; nothing after it.
    std::optional<std::string> l;
    do {
        l = served.line();
        ASSERT_TRUE(l);
    } while (*l == sample_line);
    EXPECT_EQ(*l, ok_line);
    EXPECT_FALSE(served.line(std::chrono::milliseconds(400))) << "no sample after the stop's reply";
    EXPECT_TRUE(seen.ops.empty()) << "the server answers memory_watch itself";
}

TEST(ScriptServer, ClosingTheConnectionEndsTheWatch) {
    set_working_set_source_for_tests(&fixed_working_set);
    Recorded seen;
    Served served(options_for(seen));
    served.send(R"({"token":"s3cret","step":{"op":"memory_watch","interval_ms":100}})" "\n");
    EXPECT_EQ(served.line(), std::string(sample_line));
    EXPECT_EQ(served.line(), std::string(ok_line));
    served.close_client();
    for (int i = 0; i < 50 && !served.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(served.finished()) << "the connection ended and its watcher thread was joined";
}

TEST(ScriptStart, EmptyTokenStartsNoServerAndSaysSo) {
    vyr::process::LogCapture logs;
    BindResult probe = bind_loopback_listener(0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(probe.fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::uint16_t port = ntohs(addr.sin_port);
    ::close(probe.fd);
    ::setenv("VYRSCRIPT_PORT", std::to_string(port).c_str(), 1);
    ::setenv("VYRSCRIPT_TOKEN", "", 1);
    start_script_server();
    EXPECT_EQ(logs.count_containing("VYRSCRIPT_TOKEN is empty; the script server is not started"), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    BindResult again = bind_loopback_listener(port);
    EXPECT_GE(again.fd, 0) << "nothing listens on the port";
    if (again.fd >= 0) ::close(again.fd);
}

}  // namespace

namespace {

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
    EXPECT_FALSE(vyr::script::script_reply_in_flight());
    served.send(R"({"token":"t","step":["wait_idle"]})" "\n");
    for (int i = 0; i < 200 && !vyr::script::script_reply_in_flight(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(vyr::script::script_reply_in_flight());
    EXPECT_FALSE(vyr::script::wait_for_reply_in_flight(std::chrono::milliseconds(50)));
    release = true;
    EXPECT_TRUE(vyr::script::wait_for_reply_in_flight(std::chrono::milliseconds(2000)));
    EXPECT_EQ(served.line(), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");
}

}  // namespace
