/*
 * Tests how in-memory resource sites answer URL requests, first by calling resource_handler
 * directly and then through the C interface and its worker threads. A test registers a resolver
 * built from a lambda, makes a URL from the site's number and checks the status, headers and body
 * of the answer. The site has to be held for as long as it should answer, since its number answers
 * 410 once it is dropped. In the worker tests Completion gathers the answers, while Gate holds
 * resolvers inside so that the number of busy workers can be counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "vyr/webview/hosts.hpp"
#include "vyr/webview/resource_c.h"
#include "vyr/webview/resource_workers.hpp"
#include "vyr/webview/resources.hpp"

namespace {

using namespace vyr::webview;
using Headers = std::vector<std::pair<std::string, std::string>>;

class FnResolver final : public ResourceResolver {
public:
    explicit FnResolver(std::function<ResourceResponse(const ResourceRequest&)> fn) : fn_(std::move(fn)) {}
    // An exception from the function passes straight through to the caller, which the "throw"
    // request further down relies on.
    ResourceResponse resolve(const ResourceRequest& r) override { return fn_(r); }

private:
    std::function<ResourceResponse(const ResourceRequest&)> fn_;
};

// The caller has to keep the returned pointer; the registration alone does not keep the site
// answering.
std::shared_ptr<ResourceSite> site_of(std::function<ResourceResponse(const ResourceRequest&)> fn) {
    return resource_site_register(std::make_unique<FnResolver>(std::move(fn)));
}

ResourceResponse text_body(std::string body, std::uint16_t status = 200, Headers headers = {}) {
    ResourceResponse r;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::make_shared<const Bytes>(body.begin(), body.end());
    r.status = status;
    r.headers = std::move(headers);
    return r;
}

// Reads through the body pointer without a check, so even an empty answer must carry a body
// object.
std::string body_text(const ResourceResponse& r) { return std::string(r.body->begin(), r.body->end()); }

// Gives the first header whose name matches exactly, including case, or nullopt. That lets a test
// tell an absent header from an empty one.
std::optional<std::string> header(const ResourceResponse& r, std::string_view name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return std::nullopt;
}

TEST(ResourceSites, NumbersStartAtOneAndUrlsEncodeEverySegment) {
    auto a = site_of([](const ResourceRequest&) { return text_body(""); });
    auto b = site_of([](const ResourceRequest&) { return text_body(""); });
    EXPECT_GE(a->number(), 1u);
    // Holds only while nothing else registers a site between the two calls above.
    EXPECT_EQ(b->number(), a->number() + 1);
    std::string prefix =
        std::string(kReservedScheme) + std::string(kResourceHost) + "/" + std::to_string(a->number()) + "/";
    EXPECT_EQ(resource_site_url(*a, "document"), prefix + "document");
    // Slashes stay as separators and the empty segment between two of them is kept. Within a
    // segment even the dot and hyphen are encoded, and ü becomes its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(resource_site_url(*a, "a b/ü.txt//x-y"), prefix + "a%20b/%C3%BC%2Etxt//x%2Dy");
}

TEST(ResourceSites, TheRequestReachesTheResolverDecoded) {
    std::optional<ResourceRequest> seen;
    auto site = site_of([&](const ResourceRequest& r) {
        seen = r;
        return text_body("hello");
    });
    auto url = resource_site_url(*site, "dir/a b.txt") + "?x=1#frag";
    // The lambda has filled `seen` by the time this returns, because the handler runs the resolver
    // within the call.
    auto r = resource_handler(site->number(), url, "GET", "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(body_text(r), "hello");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->path, "dir/a b.txt");
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->query, std::optional<std::string>("x=1"));
    // The question mark comes after the #, so it belongs to the fragment and the request has no
    // query.
    resource_handler(site->number(), resource_site_prefix(site->number()) + "p#f?not", "GET", "");
    EXPECT_EQ(seen->query, std::nullopt);
    // `r` is still the first answer, "hello", hence the length of 5. The comparison covers the
    // order of the headers too.
    EXPECT_EQ(r.headers, (Headers{{"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Accept-Ranges", "bytes"},
                                  {"Content-Length", "5"}}));
}

TEST(ResourceSites, RefusalsAnswerTheirStatusWithoutFixedHeaders) {
    auto site = site_of([](const ResourceRequest& r) -> ResourceResponse {
        if (r.path == "throw") throw std::runtime_error("boom");
        if (r.path == "redirect") return text_body("", 302);
        if (r.path == "info") return text_body("", 150);
        if (r.path == "crlf") {
            auto x = text_body("");
            // A line break inside the type would start a new line in a CRLF header block, so the
            // whole answer becomes a 500.
            x.content_type = "text/plain\r\nX-Evil: 1";
            return x;
        }
        return text_body("ok");
    });
    const std::string p = resource_site_prefix(site->number());
    // Each row is a URL, a method and the status due. Text that is no URL or does not decode to
    // UTF-8 gives 400. A foreign host gives 403, as does a path that decodes to a dot segment, a
    // leading slash, a backslash or a NUL: "%2e%2e/secret" is judged as "../secret". Methods are
    // matched by case, so "get" is a 405. A resolver that throws or returns 150 or 302 gives 500.
    // Empty paths and empty segments are allowed.
    struct Case {
        std::string url;
        const char* method;
        std::uint16_t status;
    } cases[] = {
        {p + "ok", "GET", 200},
        {p + "a//b", "GET", 200},
        {p, "GET", 200},
        {"", "GET", 400},
        {"no scheme at all", "GET", 400},
        {p + "%FF", "GET", 400},
        {"vyr-resource://elsewhere/1/x", "GET", 403},
        {p + "%2e%2e/secret", "GET", 403},
        {p + "a/%2E/b", "GET", 403},
        {p + "..", "GET", 403},
        {p + "%2Fabs", "GET", 403},
        {p + "a%5Cb", "GET", 403},
        {p + "a%00b", "GET", 403},
        {p + "ok", "POST", 405},
        {p + "ok", "get", 405},
        {p + "ok", "", 405},
        {p + "throw", "GET", 500},
        {p + "redirect", "GET", 500},
        {p + "info", "GET", 500},
        {p + "crlf", "GET", 500},
    };
    for (const auto& c : cases) {
        auto r = resource_handler(site->number(), c.url, c.method, "");
        EXPECT_EQ(r.status, c.status) << c.url << " " << c.method;
        // A refusal is built afresh: it has a bare text/plain type without the charset, no headers
        // at all, and a body that is empty but not null.
        if (c.status != 200) {
            EXPECT_TRUE(r.headers.empty()) << c.url;
            EXPECT_EQ(r.content_type, "text/plain");
            EXPECT_TRUE(r.body->empty());
        }
    }
    // The URL is well formed and its site is alive, but the number passed in belongs to no site,
    // and that decides the answer.
    EXPECT_EQ(resource_handler(987654321, p + "ok", "GET", "").status, 410);
}

TEST(ResourceSites, ADroppedSiteAnswersGone) {
    auto site = site_of([](const ResourceRequest&) { return text_body("x"); });
    // The number and URL are saved now because the site can't be asked for them after the reset.
    std::uint64_t n = site->number();
    std::string url = resource_site_url(*site, "x");
    EXPECT_EQ(resource_handler(n, url, "GET", "").status, 200);
    // Drops the test's only reference. A strong reference kept by the registry would leave the
    // site answering 200 below.
    site.reset();
    EXPECT_EQ(resource_handler(n, url, "GET", "").status, 410);
}

TEST(ResourceSites, ResolverHeadersAreFilteredAndKeptInOrder) {
    auto site = site_of([](const ResourceRequest&) {
        // Of these ten, four survive. Names the handler sets itself are dropped whatever their
        // case, and so are an empty name and one with a space. A value may hold a tab or é
        // (U+00E9), but not DEL or the check mark U+2713, which lies outside Latin-1.
        return text_body("abc", 200,
                         {{"X-One", "1"},
                          {"content-length", "99"},
                          {"Cache-Control", "max-age=9"},
                          {"Bad Name", "x"},
                          {"X-Latin", "caf\xC3\xA9"},
                          {"X-Wide", "\xE2\x9C\x93"},
                          {"X-Del", "a\x7F"},
                          {"X-Tab", "a\tb"},
                          {"", "empty"},
                          {"X-Two", "2"}});
    });
    auto r = resource_handler(site->number(), resource_site_url(*site, "f"), "GET", "");
    // The surviving resolver headers come first in their own order, then the fixed ones.
    // Content-Length is 3, the real size of "abc", not the 99 the resolver claimed.
    EXPECT_EQ(r.headers, (Headers{{"X-One", "1"},
                                  {"X-Latin", "caf\xC3\xA9"},
                                  {"X-Tab", "a\tb"},
                                  {"X-Two", "2"},
                                  {"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Accept-Ranges", "bytes"},
                                  {"Content-Length", "3"}}));
    EXPECT_TRUE(resource_header_allowed("x!#$%&'*+-.^_|~`9", "v"));
    EXPECT_FALSE(resource_header_allowed("X-Content-Type-Options", "v"));
}

TEST(ResourceSites, RangesOnABody) {
    auto site = site_of([](const ResourceRequest& r) {
        if (r.path == "empty") return text_body("");
        if (r.path == "gone") return text_body("0123456789", 404);
        return text_body("0123456789");
    });
    std::string url = resource_site_url(*site, "ten");
    // All rows ask for parts of a ten-byte body. A suffix counts from the end, so -3 starts at 10
    // - 3 = 7, and -20 is cut back to the whole body. An end past the last byte is cut to 9, yet
    // an end too large for 64 bits is refused. Several ranges, a reversed range, a blank and a
    // capital B are refused as well, while a plus sign before a number is accepted.
    struct Case {
        std::string range;
        std::uint16_t status;
        std::string body, content_range;
    } cases[] = {
        {"bytes=0-", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=-20", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
        {"bytes=+2-+3", 206, "23", "bytes 2-3/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=0-1,3-4", 416, "", "bytes */10"},
        {"bytes=-", 416, "", "bytes */10"},
        {"bytes=3-2", 416, "", "bytes */10"},
        {"bytes= 1-2", 416, "", "bytes */10"},
        {"Bytes=1-2", 416, "", "bytes */10"},
        {"bytes=1-99999999999999999999", 416, "", "bytes */10"},
    };
    for (const auto& c : cases) {
        auto r = resource_handler(site->number(), url, "GET", c.range);
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(body_text(r), c.body) << c.range;
        EXPECT_EQ(header(r, "Content-Range"), std::optional<std::string>(c.content_range)) << c.range;
        // Counts the bytes sent, not the full size: 3 for "bytes=-3" and 0 for a 416.
        EXPECT_EQ(header(r, "Content-Length"), std::optional<std::string>(std::to_string(c.body.size())));
    }
    // An empty body has no first byte to start from, so even "0-" can't be met.
    auto empty = resource_handler(site->number(), resource_site_url(*site, "empty"), "GET", "bytes=0-");
    EXPECT_EQ(empty.status, 416);
    EXPECT_EQ(header(empty, "Content-Range"), std::optional<std::string>("bytes */0"));
    EXPECT_EQ(header(empty, "Content-Length"), std::optional<std::string>("0"));
    // HEAD and non-200 answers ignore the Range.
    auto head = resource_handler(site->number(), url, "HEAD", "bytes=0-1");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body->empty());
    // HEAD sends no bytes but still reports the length that a full GET would have.
    EXPECT_EQ(header(head, "Content-Length"), std::optional<std::string>("10"));
    auto gone = resource_handler(site->number(), resource_site_url(*site, "gone"), "GET", "bytes=0-1");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(body_text(gone), "0123456789");
    // Ranges are offered on successful answers only, so the 404 lacks this header.
    EXPECT_FALSE(header(gone, "Accept-Ranges"));
}

TEST(ResourceSites, NoContentEmptiesTheBody) {
    auto site = site_of([](const ResourceRequest&) { return text_body("ignored", 204); });
    auto r = resource_handler(site->number(), resource_site_url(*site, "x"), "GET", "");
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.body->empty());
    // The length follows the emptied body, not the seven bytes the resolver supplied.
    EXPECT_EQ(header(r, "Content-Length"), std::optional<std::string>("0"));
}

// A stream source that counts its reads and can be made to fail. Each byte it returns is the low
// eight bits of its offset, so a test can tell from the content where a read began.
class CountingSource final : public RangeSource {
public:
    std::atomic<int> reads{0};
    bool short_read = false;
    // `end` is exclusive: "bytes=10-19" has to arrive as 10 and 20 to yield ten bytes. A start of
    // 666 is the agreed signal for a read error.
    std::expected<Bytes, std::string> read_range(std::uint64_t start, std::uint64_t end) override {
        ++reads;
        if (start == 666) return std::unexpected(std::string("disk"));
        Bytes b;
        // With short_read set the loop stops one byte early, so the result is a success that holds
        // less than was asked for.
        for (std::uint64_t i = start; i < end - (short_read ? 1 : 0); ++i) b.push_back(static_cast<std::uint8_t>(i));
        return b;
    }
};

TEST(ResourceSites, StreamsAreReadOnlyForTheRangeAndCapped) {
    auto source = std::make_shared<CountingSource>();
    auto site = site_of([&](const ResourceRequest&) {
        ResourceResponse r;
        r.content_type = "video/mp4";
        // The resource is 1,000,000 bytes long, and a single answer may read at most 100 of them.
        r.stream = ResourceStream{source, 1000000, 100};
        return r;
    });
    std::string url = resource_site_url(*site, "movie");
    auto part = resource_handler(site->number(), url, "GET", "bytes=10-19");
    EXPECT_EQ(part.status, 206);
    ASSERT_EQ(part.body->size(), 10u);
    EXPECT_EQ((*part.body)[0], 10);
    EXPECT_EQ(header(part, "Content-Range"), std::optional<std::string>("bytes 10-19/1000000"));
    // The cap applies to the bytes to be sent: the ten-byte range above passes, the full million
    // does not.
    EXPECT_EQ(resource_handler(site->number(), url, "GET", "").status, 413) << "whole resource over the cap";
    EXPECT_EQ(resource_handler(site->number(), url, "GET", "bytes=666-667").status, 500);
    source->short_read = true;
    // Nine bytes come back where ten were asked for. That must fail, since the answer would
    // otherwise promise a length it does not have.
    EXPECT_EQ(resource_handler(site->number(), url, "GET", "bytes=0-9").status, 500);
    // The counter already holds the earlier reads, so only its change across the HEAD request
    // matters.
    int before = source->reads;
    auto head = resource_handler(site->number(), url, "HEAD", "");
    // HEAD is not held to the cap, as it reports the length without reading.
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(header(head, "Content-Length"), std::optional<std::string>("1000000"));
    EXPECT_EQ(source->reads, before) << "HEAD reads nothing";
}

TEST(ResourceSites, InlineSiteServesOnlyItsCurrentDocument) {
    auto inline_site = std::make_shared<InlineSite>();
    {
        // The query and the document are set together under the lock, and the closing brace
        // releases it before any request is made.
        std::unique_lock lock(inline_site->lock);
        inline_site->expected_query = "vyr-document-id=7";
        inline_site->document = std::make_shared<const std::string>("<!doctype html><p>hi");
    }
    auto site = resource_site_register(inline_site_resolver(inline_site));
    std::string doc = resource_site_url(*site, "document");
    auto ok = resource_handler(site->number(), doc + "?vyr-document-id=7", "GET", "");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(body_text(ok), "<!doctype html><p>hi");
    // An older document id is answered as gone, and so is a URL with no id at all, whereas an
    // unknown path is a 404.
    EXPECT_EQ(resource_handler(site->number(), doc + "?vyr-document-id=6", "GET", "").status, 410);
    EXPECT_EQ(resource_handler(site->number(), doc, "GET", "").status, 410);
    EXPECT_EQ(resource_handler(site->number(), resource_site_url(*site, "other"), "GET", "").status, 404);
}

TEST(ResourceSites, UrlKinds) {
    const std::string res = std::string(kResourceHost);
    // The part of the resource host before its first dot, used to build the http form of the
    // address.
    const std::string label = res.substr(0, res.find('.'));
    // No URL here counts as both kinds. The http form needs digits after the "p": "p12" is a
    // resource, while a bare "p" is an ordinary web host. A URL with user details, or one on the
    // asset host, is neither kind, though its scheme is https.
    struct Case {
        std::string url;
        bool resource, web;
    } cases[] = {
        {"vyr-resource://x/1/a", true, false},       {"https://" + res + "/1/a", true, false},
        {"http://" + label + ".p12/x", true, false}, {"http://" + label + ".p/x", false, true},
        {"https://example.org/a", false, true},      {"HTTP://Example.org", false, true},
        {"https://user@example.org/", false, false}, {"https://" + std::string(kAssetHost) + "/site/", false, false},
        {"ftp://example.org/", false, false},        {"mailto:a@b.c", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resource_url_kind(c.url), c.resource) << c.url;
        EXPECT_EQ(web_url_test(c.url), c.web) << c.url;
    }
}

// ---- the workers and the C interface ---------------------------------------------

struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<VyrResourceResponse*> responses;
    // Static so that it fits the C callback type; the object itself travels as the `pending`
    // pointer.
    static void done(void* pending, VyrResourceResponse* r) {
        auto* self = static_cast<Completion*>(pending);
        std::lock_guard lock(self->mutex);
        self->responses.push_back(r);
        // Notifying with the mutex still held means a waiter can't return and destroy this object
        // until the callback has finished with `cv`.
        self->cv.notify_all();
    }
    // Gives up after ten seconds and returns false, so a lost answer fails the test instead of
    // hanging it.
    bool wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return responses.size() >= n; });
    }
    // Takes no lock, which relies on the test having waited for all of its answers first.
    ~Completion() {
        for (auto* r : responses) vyr_resource_response_free(r);
    }
};

// A resolver that holds every request until the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Counts entries and is not lowered when a request leaves, so it is a total and not the number
    // held at the moment.
    int inside = 0;
    bool open = false;
    // The entry is counted before the wait, which lets a test see requests that are stuck here.
    // The wait checks `open` first, so a request arriving after release() goes straight through.
    ResourceResponse pass() {
        std::unique_lock lock(mutex);
        ++inside;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        return text_body("done");
    }
    bool wait_inside(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= n; });
    }
    int count() {
        std::lock_guard lock(mutex);
        return inside;
    }
    // The gate stays open from here on; requests still in the queue are not held when they reach
    // it.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(ResourceWorkers, TheCResponseCarriesStatusTypeHeaderBlockAndBody) {
    auto site = site_of([](const ResourceRequest&) { return text_body("0123456789", 200, {{"X-A", "1"}}); });
    Completion c;
    std::string url = resource_site_url(*site, "f");
    vyr_webview_resource_request(site->number(), url.c_str(), "GET", "bytes=2-4", &c, &Completion::done);
    // A null Range means no range, so this is the plain 200.
    vyr_webview_resource_request(site->number(), url.c_str(), "GET", nullptr, &c, &Completion::done);
    // A null URL and a method that is not valid UTF-8 still get answers through the callback: the
    // 400 and the 405 expected below.
    vyr_webview_resource_request(site->number(), nullptr, "GET", nullptr, &c, &Completion::done);
    vyr_webview_resource_request(site->number(), url.c_str(), "G\xFF", nullptr, &c, &Completion::done);
    ASSERT_TRUE(c.wait_for(4));
    std::vector<std::uint16_t> statuses;
    for (auto* r : c.responses) statuses.push_back(vyr_resource_response_status(r));
    // Several workers answer in no fixed order, so the statuses are sorted before they are
    // compared.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::uint16_t>{200, 206, 400, 405}));
    // All four callbacks have stored their answers by now, so the list can be read without the
    // lock.
    for (auto* r : c.responses) {
        if (vyr_resource_response_status(r) != 206) continue;
        EXPECT_STREQ(vyr_resource_response_content_type(r), "text/plain; charset=utf-8");
        // One string holds all the headers, each line ended by CRLF including the last.
        // "bytes=2-4" covers offsets 2, 3 and 4, hence the length of 3.
        EXPECT_STREQ(vyr_resource_response_headers(r),
                     "X-A: 1\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                     "Accept-Ranges: bytes\r\nContent-Range: bytes 2-4/10\r\nContent-Length: 3\r\n");
        ASSERT_EQ(vyr_resource_response_body_len(r), 3u);
        // The body comes as a pointer and a length, so the string is built from exactly three
        // bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(vyr_resource_response_body(r)), 3), "234");
    }
    // Freeing null has to be harmless.
    vyr_resource_response_free(nullptr);
}

TEST(ResourceWorkers, FourRunAtOnceAndTheFifthWaits) {
    Gate gate;
    auto site = site_of([&](const ResourceRequest&) { return gate.pass(); });
    Completion c;
    std::string url = resource_site_url(*site, "slow");
    for (int i = 0; i < 5; ++i)
        vyr_webview_resource_request(site->number(), url.c_str(), "GET", "", &c, &Completion::done);
    // Waits until four requests are held, so the count below is not taken while workers are still
    // starting on them.
    ASSERT_TRUE(gate.wait_inside(4));
    // Gives the fifth request time to enter, which it would do if a fifth worker existed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(gate.count(), 4) << "the fifth request waits for a free worker";
    gate.release();
    ASSERT_TRUE(c.wait_for(5));
    EXPECT_EQ(gate.count(), 5);
}

TEST(ResourceWorkers, AHostCallbackThatThrowsCostsNoWorker) {
    struct Throwing {
        std::atomic<int> calls{0};
        static void done(void* pending, VyrResourceResponse* r) {
            // The callback owns the response, so it frees it before throwing.
            vyr_resource_response_free(r);
            // Counted before the throw, as nothing after the throw would run.
            ++static_cast<Throwing*>(pending)->calls;
            throw std::runtime_error("host failure");
        }
    } throwing;
    auto site = site_of([](const ResourceRequest&) { return text_body("x"); });
    std::string url = resource_site_url(*site, "f");
    // Eight requests are twice the number of workers. If each throw cost a worker, only four would
    // be answered.
    for (int i = 0; i < 8; ++i)
        vyr_webview_resource_request(site->number(), url.c_str(), "GET", "", &throwing, &Throwing::done);
    // Polls for up to 1000 × 10 ms, about ten seconds, and ends early once all eight calls are in.
    for (int i = 0; i < 1000 && throwing.calls < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(throwing.calls, 8) << "each request is answered once, never again after the host threw";

    // All four workers are still there: four held requests are inside at once.
    Gate gate;
    auto slow = site_of([&](const ResourceRequest&) { return gate.pass(); });
    Completion c;
    std::string slow_url = resource_site_url(*slow, "slow");
    for (int i = 0; i < 4; ++i)
        vyr_webview_resource_request(slow->number(), slow_url.c_str(), "GET", "", &c, &Completion::done);
    // With even one worker lost, only three requests could be inside and this would time out.
    EXPECT_TRUE(gate.wait_inside(4));
    gate.release();
    ASSERT_TRUE(c.wait_for(4));
}

TEST(ResourceWorkers, AFullQueueRefusesInsteadOfGrowing) {
    Gate gate;
    auto site = site_of([&](const ResourceRequest&) { return gate.pass(); });
    Completion c;
    std::string url = resource_site_url(*site, "slow");
    for (int i = 0; i < 4; ++i)
        vyr_webview_resource_request(site->number(), url.c_str(), "GET", "", &c, &Completion::done);
    // The first four must have left the queue before it is filled; any still waiting there would
    // take up places and bring the refusal too early.
    ASSERT_TRUE(gate.wait_inside(4));
    // Fills the queue exactly to its bound, with all workers held at the gate.
    for (std::size_t i = 0; i < resource_queue_bound(); ++i)
        vyr_webview_resource_request(site->number(), url.c_str(), "GET", "", &c, &Completion::done);
    {
        // Nothing has been refused or finished yet, so the single answer seen later must belong to
        // the extra request.
        std::lock_guard lock(c.mutex);
        EXPECT_TRUE(c.responses.empty());
    }
    vyr_webview_resource_request(site->number(), url.c_str(), "GET", "", &c, &Completion::done);
    {
        std::lock_guard lock(c.mutex);
        // Checked without waiting: the refusal has to reach the callback before the request call
        // returns, as all the workers are busy.
        ASSERT_EQ(c.responses.size(), 1u) << "answered at once";
        EXPECT_EQ(vyr_resource_response_status(c.responses[0]), 503);
    }
    gate.release();
    // Four held, a full queue and the one refused make the bound plus five answers.
    ASSERT_TRUE(c.wait_for(resource_queue_bound() + 5));
}

}  // namespace
