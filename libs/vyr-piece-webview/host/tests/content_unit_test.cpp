// The request filter, the blocked-load backlog and the document-start scripts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

#include "vyr/process/log.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/glue.hpp"

namespace {

using namespace vyr::webview;

// Keeps a copy of every message. It reports each level as enabled, so no record is held back on
// its account.
struct Captured : vyr::process::Logger {
    std::vector<std::string> lines;
    bool enabled(vyr::process::Level, std::string_view) const override { return true; }
    void log(const vyr::process::Record& record) override { lines.push_back(std::string(record.message)); }
    void flush() override {}
};

// The process's logger can be installed once: every test shares this one.
Captured& captured_log() {
    // The logger is never deleted, so the pointer handed to set_logger stays valid until the
    // process ends.
    static Captured* captured = [] {
        auto* c = new Captured;
        vyr::process::set_logger(c);
        vyr::process::set_max_level(vyr::process::Level::Debug);
        return c;
    }();
    // Each call empties the list, so a test sees only lines logged after its own call. The
    // returned object is shared, and an earlier reference sees the same emptied list.
    captured->lines.clear();
    return *captured;
}

std::shared_ptr<RequestFilterContext> context_with(std::function<bool(const FilterRequest&)> filter,
                                                   bool with_backlog = true) {
    auto context = std::make_shared<RequestFilterContext>();
    context->filter = std::make_shared<std::function<bool(const FilterRequest&)>>(std::move(filter));
    if (with_backlog) context->backlog = std::make_shared<BlockedLoadBacklog>();
    return context;
}

// Reduces the two possible results of a take to a list. When the backlog is empty the call yields
// a waiter instead, which is dropped here and becomes an empty list.
std::vector<BlockedLoad> take(BlockedLoadBacklog& backlog) {
    auto taken = blocked_loads_take(backlog);
    auto* list = std::get_if<std::vector<BlockedLoad>>(&taken);
    return list ? *list : std::vector<BlockedLoad>{};
}

TEST(RequestFilter, BlockedLoadsAreReportedWithTheBestPageAddress) {
    std::vector<FilterRequest> seen;
    auto context = context_with([&](const FilterRequest& r) {
        seen.push_back(r);
        // True means block: here every address ending in ".png" is refused and the documents pass.
        return r.url.ends_with(".png");
    });
    // Before any document: the request's own address stands for the page.
    EXPECT_TRUE(content_filter_run(*context, {{}, {}, "https://a.test/x.png", "GET", 4, false}));
    // An allowed main-frame document becomes the tracked page.
    EXPECT_FALSE(content_filter_run(*context, {{}, {}, "https://a.test/", "GET", 0, true}));
    // This request names no page, so the address tracked from the document just allowed is filled
    // in.
    EXPECT_TRUE(content_filter_run(*context, {{}, {}, "https://a.test/y.png", "GET", 4, false}));
    // A page address that comes with the request wins over the tracked one.
    EXPECT_TRUE(content_filter_run(*context,
                                   {{}, std::string("https://a.test/frame"), "https://a.test/z.png", "GET", 4, false}));
    ASSERT_EQ(seen.size(), 4u);
    // The filter itself sees the filled-in page address, not only the report. Index 2 is the
    // request for y.png.
    EXPECT_EQ(seen[2].page_url, "https://a.test/");
    const auto reports = take(*context->backlog);
    // Four requests were filtered but only three blocked; the allowed document leaves no report.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], (BlockedLoad{"https://a.test/x.png", "https://a.test/x.png", BlockedLoadKind::Image}));
    EXPECT_EQ(reports[1].page_url, "https://a.test/");
    EXPECT_EQ(reports[2].page_url, "https://a.test/frame");
}

TEST(RequestFilter, AFilterThatFailsBlocksButStillTracksNothing) {
    Captured& captured = captured_log();
    // An exception from the filter must not escape content_filter_run. It counts as a refusal, so
    // the request is blocked.
    auto context = context_with([](const FilterRequest&) -> bool { throw std::runtime_error("broken"); });
    EXPECT_TRUE(content_filter_run(*context, {{}, {}, "https://user:pw@a.test/find?q=secret#x", "GET", 0, true}));
    // The request was for a main-frame document, but a blocked one never becomes the tracked page.
    EXPECT_EQ(context->page_url, "");
    ASSERT_FALSE(captured.lines.empty());
    // The page's path, query and credentials stay out of the log.
    EXPECT_EQ(captured.lines.back(),
              "vyr-piece-webview: a request filter panicked; blocking a request to https://a.test");
    // A block caused by a failing filter is reported like any other.
    EXPECT_EQ(take(*context->backlog).size(), 1u);
}

TEST(RequestFilter, ResourceAddressesBypassTheFilterWhenAsked) {
    int calls = 0;
    // The comma expression counts the call and then answers true, so this filter would block
    // whatever it is asked about.
    auto context = context_with([&](const FilterRequest&) { return ++calls, true; });
    context->bypass_resources = true;
    // Allowed without a call to the filter, as the unchanged count shows.
    EXPECT_FALSE(content_filter_run(*context, {{}, {}, "vyr-resource://resources.vyr.invalid/1/a", "GET", 4, false}));
    EXPECT_EQ(calls, 0);
    // The bypass covers resource addresses only: in the same context an ordinary address still
    // reaches the filter and is blocked.
    EXPECT_TRUE(content_filter_run(*context, {{}, {}, "https://a.test/a", "GET", 4, false}));
}

TEST(BlockedLoads, TheBacklogHoldsTwoThousandAndCountsTheRest) {
    Captured& captured = captured_log();
    BlockedLoadBacklog backlog;
    // An empty take hands out a waiter that the next report wakes.
    auto first = blocked_loads_take(backlog);
    auto* waiter = std::get_if<std::shared_ptr<BlockedLoadWaiter>>(&first);
    ASSERT_NE(waiter, nullptr);
    int woken = 0;
    (*waiter)->wake = [&] { ++woken; };
    // One more than the backlog holds: u0 to u1999 are kept and u2000 is dropped, so a full
    // backlog loses the newest reports and not the oldest.
    for (int i = 0; i < 2001; ++i)
        blocked_load_backlog(backlog, {"u" + std::to_string(i), "p", BlockedLoadKind::Image});
    // The waiter is woken by the first report only. Whoever waits has to take the whole list and
    // then ask for a new waiter.
    EXPECT_EQ(woken, 1);
    const auto reports = take(backlog);
    EXPECT_EQ(reports.size(), 2000u);
    EXPECT_EQ(reports.back().url, "u1999");
    ASSERT_FALSE(captured.lines.empty());
    EXPECT_EQ(captured.lines.back(), "vyr-piece-webview: 1 blocked loads not reported (backlog full)");
    // The take above emptied the backlog, so asking again gives a waiter and not an empty list.
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<BlockedLoadWaiter>>(blocked_loads_take(backlog)));
}

TEST(RequestFilter, TheHostCallbackMapsContextsToKinds) {
    std::vector<FilterRequest> seen;
    // Only subdocuments are blocked, so the answer column below is 1 in a single row and 0
    // elsewhere.
    auto context = context_with([&](const FilterRequest& r) {
        seen.push_back(r);
        return r.kind == static_cast<std::uint8_t>(BlockedLoadKind::Subdocument);
    });
    const std::uint64_t key = request_filter_register(context);
    EXPECT_EQ(xaml_request_filter(key + 1000, "https://a.test/", "", 1, 1, "GET"), 0);  // no such filter
    // Context 1 is split by the main-frame flag: with 1 it is a Document, with 0 a Subdocument.
    // Numbers without a mapping, such as 0 and 17, become Unknown, which is distinct from Other
    // for 16.
    struct Case {
        std::int32_t context;
        std::uint8_t main;
        BlockedLoadKind kind;
        std::uint8_t answer;
    } cases[] = {
        {1, 1, BlockedLoadKind::Document, 0}, {1, 0, BlockedLoadKind::Subdocument, 1},
        {10, 0, BlockedLoadKind::Xhr, 0},     {3, 0, BlockedLoadKind::Image, 0},
        {0, 0, BlockedLoadKind::Unknown, 0},  {17, 0, BlockedLoadKind::Unknown, 0},
        {16, 0, BlockedLoadKind::Other, 0},   {15, 0, BlockedLoadKind::Ping, 0},
    };
    for (const Case& c : cases) {
        seen.clear();
        EXPECT_EQ(xaml_request_filter(key, "https://a.test/r", "", c.context, c.main, ""), c.answer) << c.context;
        // The list is cleared for each row, so a size of one shows that the filter ran exactly
        // once for this call. The assertion also guards the index below.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, static_cast<std::uint8_t>(c.kind)) << c.context;
        // The calls in this loop pass an empty method, which the filter sees as "GET".
        EXPECT_EQ(seen[0].method, "GET");
    }
    request_filter_remove(key);
    EXPECT_EQ(xaml_request_filter(key, "https://a.test/", "", 1, 1, "GET"), 0);
}

TEST(DocumentScripts, TheListFollowsTheConfiguration) {
    ScriptConfig config;
    config.user_styles = {"body{color:red}"};
    config.user_scripts = {{"user();", true, true}};
    // No handler names: no bridge, and the user scripts still run.
    auto scripts = bridge_script(config, false);
    // One entry for the style and one for the user script. The style text goes in as a quoted JSON
    // string, as the check on the quotes shows.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].text.find("data-vyr-user-style"), std::string::npos);
    EXPECT_NE(scripts[0].text.find("\"body{color:red}\""), std::string::npos);
    EXPECT_EQ(scripts[1], (DocumentScript{"user();", true, true}));
    config.handler_names = {"save", "__vyrChannelSignal"};
    scripts = bridge_script(config, true);
    // Still two entries, now with the bridge first, although the configuration holds the same
    // style and user script as before.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].text.find(R"(["save","__vyrChannelSignal"])"), std::string::npos);
    // The opening guard makes a second run in the same document do nothing, so the bridge is not
    // installed over itself.
    EXPECT_TRUE(scripts[0].text.starts_with("(function(){if(window.vyrMessage)return;"));
    // The wake is part of the bridge only while "__vyrChannelSignal" is among the handler names.
    // The list with just "save" below leaves it out.
    EXPECT_NE(scripts[0].text.find("__vyrChannelWake"), std::string::npos) << "the channel's own wake";
    config.handler_names = {"save"};
    EXPECT_EQ(bridge_script(config, true)[0].text.find("__vyrChannelWake"), std::string::npos);
    // A plain script goes as its text; one with flags carries them for the host.
    EXPECT_EQ(document_scripts_json({{"a\"b", false, false}, {"c", true, false}, {"d", false, true}}),
              R"(["a\"b",{"source":"c","wait_for_document":true,"top_frame_only":false},)"
              R"({"source":"d","wait_for_document":false,"top_frame_only":true}])");
}

TEST(RendererGlue, HostTextsBecomeThePiecePayloads) {
    // A missing value becomes JSON null, while a present one becomes a string. The page can
    // therefore tell no reply text from an empty one.
    EXPECT_EQ(reply_message_json(5, std::nullopt), R"({"value":null,"vyrMessageReply":5})");
    EXPECT_EQ(reply_message_json(5, std::string("x")), R"({"value":"x","vyrMessageReply":5})");
    // The list is split at commas, each part is trimmed and blank parts are dropped: three parts
    // go in and two come out.
    EXPECT_EQ(accept_list_parse(" image/* ,  ,.png"), (std::vector<std::string>{"image/*", ".png"}));
    // A null pointer is accepted and means no restrictions were listed.
    EXPECT_TRUE(accept_list_parse(nullptr).empty());
    EXPECT_EQ(prompt_event(3, "a, b", 1).value, R"({"kind":"files","id":3,"accept":["a","b"],"multiple":true})");
    EXPECT_EQ(prompt_event(3, "a", 0).code, -11);

    // An origin keeps only scheme, host and a port that is not the default. In the second row the
    // letters are lowered and 443 is dropped for https; in the third the user name goes but 8080
    // stays. An address without a host, like about:blank, gives an empty text.
    struct OriginCase {
        const char* url;
        const char* origin;
    } origins[] = {
        {"vyr-resource://assets.vyr.invalid/site/index.html", "vyr-resource://assets.vyr.invalid"},
        {"HTTPS://Example.COM:443/a?b", "https://example.com"},
        {"http://user@h.test:8080/", "http://h.test:8080"},
        {"about:blank", ""},
        {"", ""},
    };
    for (const auto& c : origins) EXPECT_EQ(url_origin(c.url), c.origin) << c.url;

    // Starts as true so that the check after the first call proves that message_event writes false
    // itself and does not merely leave the variable alone.
    bool raised = true;
    message_event("not an envelope", "https://a.test/", raised);
    EXPECT_FALSE(raised);
    // The channel's wake is a bare message of its own; a look-alike is nothing.
    EXPECT_EQ(message_event(R"({"vyrChannelWake":true})", "https://a.test/", raised).code, -14);
    EXPECT_TRUE(raised);
    // The wake must be the boolean true; the number 1 is not accepted in its place.
    message_event(R"({"vyrChannelWake":1})", "https://a.test/", raised);
    EXPECT_FALSE(raised);
    auto piece = message_event(R"({"vyrMessage":"save","id":4,"payload":"p"})", "https://a.test/x", raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(piece.code, -8);
    EXPECT_EQ(piece.key, "webview:message");
    auto report = message_report_read(piece.value);
    // The reader's result can be empty, so it is asserted before it is dereferenced.
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (MessageReport{4, "save", "p", "https://a.test", true}));
}

}  // namespace
