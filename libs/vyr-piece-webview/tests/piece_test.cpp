/*
 * Pins the functions behind the web view's keys, zoom, text payloads, link rules and download
 * names, mostly as tables of input and expected result. The payload tests share one text form,
 * fields split by \x1f, in which malformed text yields no value at all. The inline document tests
 * follow a longer path: inline_site_document builds the page, stores it in the site's slot and
 * returns a numbered URL, which resource_handler then serves or refuses. The slot is shared state,
 * so the tests read it under its lock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vyr/webview/piece.hpp"

namespace {

using namespace vyr::webview;

// The hashed text is the name, the optional directory and the flag joined by colons. A missing
// directory is written as None, so the defaults hash ":None:false".
TEST(Profile, KeyIsFnv1aOfTheThreeOptions) {
    EXPECT_EQ(webview_profile_key("", std::nullopt, false), "vyr-81c6e5760db09e9a");
    // FNV-1a of ":None:false" by hand, to pin the algorithm and not only its output.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // FNV-1a xors the byte in before it multiplies; the other order is a different hash. Taking
    // the characters as unsigned keeps bytes above 0x7f from being sign-extended into the high
    // bits.
    for (unsigned char c : std::string(":None:false")) h = (h ^ c) * 0x100000001b3ull;
    // Room for sixteen hex digits and the terminator; the zero padding below keeps the key's
    // length fixed.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(webview_profile_key("", std::nullopt, false), std::string("vyr-") + hex);
    std::uint64_t g = 0xcbf29ce484222325ull;
    // The directory is hashed in quoted and escaped form: C:\data "x" becomes Some("C:\\data
    // \"x\""). Hashing the raw path would give other keys for paths with backslashes or quotes.
    for (unsigned char c : std::string("work:Some(\"C:\\\\data \\\"x\\\"\"):true")) g = (g ^ c) * 0x100000001b3ull;
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(g));
    EXPECT_EQ(webview_profile_key("work", std::string("C:\\data \"x\""), true), std::string("vyr-") + hex);
    EXPECT_NE(webview_profile_key("", std::nullopt, true), webview_profile_key("", std::nullopt, false));
}

TEST(Profile, KeepKeyFoldsOnlyForViewsWithTheirOwnProfile) {
    // A missing keep key and a zero one both give 0, before the profile options are looked at.
    EXPECT_EQ(webview_keep_key(std::nullopt, "p", std::nullopt, true), 0u);
    EXPECT_EQ(webview_keep_key(0, "p", std::nullopt, true), 0u);
    // With default options the key passes through unfolded.
    EXPECT_EQ(webview_keep_key(42, "", std::nullopt, false), 42u);
    // Folding goes on with the FNV-1a step from the keep key itself, not from the usual start
    // value, over the bytes of the profile key's text, "vyr-" included.
    std::uint64_t k = 42;
    for (unsigned char b : webview_profile_key("p", std::nullopt, false)) k = (k ^ b) * 0x100000001b3ull;
    EXPECT_EQ(webview_keep_key(42, "p", std::nullopt, false), k);
    EXPECT_NE(webview_keep_key(42, "", std::nullopt, true), webview_keep_key(42, "", std::string("/d"), false));
}

TEST(Zoom, NonPositiveOrNonFiniteIsOneElseClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    // Finite positive values are held between 0.25 and 5. Infinity is not clamped to 5 but falls
    // back to 1, like NaN, zero and negative values.
    struct Case {
        std::optional<double> in;
        double out;
    } cases[] = {{std::nullopt, 1.0}, {0.0, 1.0}, {-1.0, 1.0}, {inf, 1.0}, {std::nan(""), 1.0},
                 {0.1, 0.25},         {7.0, 5.0}, {10.0, 5.0}, {1.5, 1.5}, {0.25, 0.25}};
    for (const auto& c : cases) EXPECT_EQ(webview_zoom_normalize(c.in), c.out);
}

TEST(StateText, Parsing) {
    // The fields are three flag digits, progress, URL and title. The first three separators split
    // the text, so a later one stays in the title. Progress is rounded to two decimals: 0.456
    // becomes 0.46.
    auto r = web_state_parse(
        "101\x1f"
        "0.456\x1fhttps://a/\x1fTitle\x1fwith separator");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (WebStateReport{true, false, true, 0.46, "https://a/", "Title\x1fwith separator"}));
    // Blanks around the number are skipped, 1.5 is capped at 1, and the title field may be left
    // out.
    EXPECT_EQ(web_state_parse("000\x1f 1.5 \x1fu")->progress, 1.0);
    // clang-format off
    EXPECT_EQ(web_state_parse("000\x1f" "0.123\x1fu")->progress, 0.12);
    // 0.125 is exact in binary, so this is a true tie: 12.5 hundredths go to 13, where rounding
    // half to even would give 12.
    EXPECT_EQ(web_state_parse("000\x1f" "0.125\x1fu")->progress, 0.13) << "halves away from zero";
    // A flag character other than '1' reads as false instead of failing, and progress below zero
    // is raised to 0.
    EXPECT_EQ(web_state_parse("0x0\x1f-2\x1fu\x1f"), (WebStateReport{false, false, false, 0, "u", ""}));
    // Four or two flags, a progress that is empty, not finite or written with a comma, and a
    // missing URL each refuse the whole text. Literals are split after \x1f where a hex digit
    // follows, because the escape would otherwise swallow it.
    for (std::string_view bad : {"1010\x1f" "1\x1fu", "10\x1f" "1\x1fu", "101\x1finf\x1fu", "101\x1fnan\x1fu",
                                 "101\x1f" "1", "101\x1f\x1fu", "101\x1f" "1,5\x1fu"})
        // clang-format on
        EXPECT_FALSE(web_state_parse(bad)) << bad;
}

TEST(StateText, NumbersPayload) {
    // clang-format off
    EXPECT_EQ(web_numbers_parse(" 1\x1f-2.5\x1f" "3e2\x1f" "1"), (WebNumbers{1, -2.5, 300, true}));
    // Three finite numbers and a closing 0 or 1 are needed. A missing fourth field, a fifth one,
    // even if empty, or a flag of 2 refuses the text.
    for (std::string_view bad : {"1\x1f" "2\x1f" "3", "1\x1f" "2\x1f" "3\x1f" "2", "1\x1f" "2\x1finf\x1f" "0",
                                 "1\x1f" "2\x1f" "3\x1f" "0\x1f", "a\x1f" "2\x1f" "3\x1f" "0"})
        // clang-format on
        EXPECT_FALSE(web_numbers_parse(bad)) << bad;
}

TEST(StateText, NavigationReportsAndHistoryEntries) {
    const NavigationEvent loaded{NavigationEventKind::Reported, "https://a/x", "", 0, true, {}};
    // The fields are flag, value, URL and text. An empty text still leaves its separator at the
    // end.
    EXPECT_EQ(navigation_report_write(loaded),
              "1\x1f"
              "0\x1fhttps://a/x\x1f");
    auto back = navigation_report_parse(navigation_report_write(loaded));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, NavigationEventKind::Reported);
    EXPECT_EQ(std::tie(back->url, back->text, back->value, back->flag),
              std::tie(loaded.url, loaded.text, loaded.value, loaded.flag));
    auto failed = navigation_report_parse(
        "0\x1f"
        "105\x1fhttps://b/\x1fnot\x1f found");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->value, 105u);
    EXPECT_FALSE(failed->flag);
    EXPECT_EQ(failed->text, "not\x1f found") << "the text runs to the end";
    // clang-format off
    EXPECT_EQ(navigation_report_parse("1\x1f" "0\x1fu")->text, "");
    // The flag must be a single 0 or 1, the value a whole number without a sign, and the URL field
    // present. The text is the one field that may be missing, as the line above shows.
    for (std::string_view bad : {"", "2\x1f" "0\x1fu", "11\x1f" "0\x1fu", "1\x1f\x1fu", "1\x1f-1\x1fu",
                                 "1\x1f" "1x\x1fu", "1\x1f" "0"})
        // clang-format on
        EXPECT_FALSE(navigation_report_parse(bad)) << bad;

    // Entries lie flat, three fields each: URL, title and a 0 or 1. An empty title keeps its
    // separators, or the fields after it would shift.
    EXPECT_EQ(history_entries_parse("https://a/\x1f"
                                    "A\x1f"
                                    "0\x1fhttps://b/\x1f\x1f"
                                    "1"),
              (std::vector<HistoryEntry>{{"https://a/", "A", false}, {"https://b/", "", true}}));
    // Empty text is an empty history, not a failure.
    EXPECT_EQ(history_entries_parse(""), std::vector<HistoryEntry>{});
    // Two fields, a flag that is neither 0 nor 1, and four fields are refused; an incomplete group
    // is not dropped quietly.
    for (std::string_view bad : {"u\x1ft", "u\x1ft\x1fyes",
                                 "u\x1ft\x1f"
                                 "1\x1f"})
        EXPECT_FALSE(history_entries_parse(bad)) << bad;
}

TEST(Links, LoadableSchemesAndTheHandlerThatDecides) {
    // Schemes compare without regard to case. Text without a scheme, or with an empty one as in
    // ":odd", counts as loadable too.
    for (std::string_view url :
         {"http://a", "HTTPS://a", "blob:x", "data:,x", "file:///x", "about:blank", "chrome://x", "javascript:1",
          "view-source:x", "vyr-tab:1", "vyr-resource://x", "relative/path", ":odd"})
        EXPECT_TRUE(in_view_scheme(url)) << url;
    for (std::string_view url : {"mailto:a@b", "ftp://x", "ms-settings:x", "tel:1"}) EXPECT_FALSE(in_view_scheme(url));

    LinkHandler none;
    // The counters show which handler was asked. A handler's 1 asks to load the link here and 0
    // hands it to the system; the 7 further down ends as Nothing.
    int asked_link = 0, asked_other = 0;
    // clang-format off
    auto here = [&](std::string_view) -> std::uint8_t { ++asked_link; return 1; };
    auto external = [&](std::string_view) -> std::uint8_t { ++asked_other; return 0; };
    // clang-format on
    EXPECT_EQ(link_decide(none, none, "file:///etc/passwd"), LinkAction::OpenWithSystem);
    EXPECT_EQ(link_decide(here, none, "mailto:a@b"), LinkAction::Nothing) << "Here only for loadable links";
    EXPECT_EQ(link_decide(here, none, "https://x"), LinkAction::Navigate);
    EXPECT_EQ(link_decide(none, external, "https://x"), LinkAction::OpenWithSystem);
    EXPECT_EQ(asked_other, 0) << "a loadable link is not the other-scheme handler's";
    // With a handler of its own, the mailto link is decided by that handler's 0 and no longer by
    // the link handler's 1.
    EXPECT_EQ(link_decide(here, external, "mailto:a@b"), LinkAction::OpenWithSystem);
    EXPECT_EQ(asked_other, 1);
    auto ignore = [](std::string_view) -> std::uint8_t { return 7; };
    EXPECT_EQ(link_decide(ignore, none, "https://x"), LinkAction::Nothing);
    // The default opening is only for what the launcher may safely get.
    for (std::string_view ok : {"http://a", "HTTPS://a", "mailto:x@y"}) EXPECT_TRUE(system_open_allowed(ok));
    for (std::string_view no : {"file:///etc/passwd", "javascript:1", "smb://h/s", "x-app:run", "relative"})
        EXPECT_FALSE(system_open_allowed(no)) << no;
}

TEST(DownloadNames, FilterKeepsLettersAndSlashes) {
    // Some names hold raw bytes. The third is seven bytes of control characters, with U+0080 and
    // U+009F as two bytes each, while U+00A0 just past them is kept. A cut-off sequence such as E2
    // 82 becomes one U+FFFD, and the ':' after it is still filtered. C0 BA would decode to ':' if
    // overlong forms were allowed; instead each of its bytes becomes U+FFFD.
    struct Case {
        std::string_view name, kept;
    } cases[] = {
        {"a<b>:c?.txt", "abc.txt"},
        {"dir/sub\\r\xC3\xA9sum\xC3\xA9 \"x\"*|.pdf", "dir/sub\\r\xC3\xA9sum\xC3\xA9 x.pdf"},
        {std::string_view("\x01\x1f\x7f\xC2\x80\xC2\x9f", 7), ""},
        {"\xC2\xA0ok", "\xC2\xA0ok"},
        {"\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80.png"},
        // A stray lead byte is not a character and swallows nothing after it.
        // clang-format off
        {"a\xC3:b", "a\xEF\xBF\xBD" "b"},
        {"a\xC3\"b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82:x", "\xEF\xBF\xBD" "x"},
        {"\xF0\x9F\x98|y", "\xEF\xBF\xBD" "y"},
        // clang-format on
        {"\xC3", "\xEF\xBF\xBD"},
        {"\x80?\xFF*", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // An overlong form of a forbidden character is malformed, never the character.
        {"\xC0\xBA.txt", "\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(download_name_filter(c.name), c.kept) << testing::PrintToString(c.name);
}

TEST(InlineDocuments, WithAnInlineSiteTheViewNavigatesToTheNumberedDocument) {
    std::vector<NavigationRecord> records;
    NavigationTracker tracker([&](const NavigationRecord& r) { records.push_back(r); });
    InlineSiteRecord site = inline_site_new();
    InlineContentConfig config{"https://app.example/base?x=1", std::nullopt, &tracker, &site};
    // The byte order mark, the blanks and the page's own doctype are all gone from the stored
    // document, which begins with one doctype, the charset and the base element.
    InlineContent c = inline_site_document(config, "\xEF\xBB\xBF  \n<!DOCTYPE HTML><p>a&b</p>");
    auto* nav = std::get_if<content::Navigate>(&c);
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->url, resource_site_url(*site.site, "document") + "?vyr-document-id=1");
    {
        // The braces release the shared lock before the handler and the next load are called.
        std::shared_lock lock(site.slot->lock);
        EXPECT_EQ(*site.slot->document,
                  "<!doctype html><meta charset=\"utf-8\"><base href=\"https://app.example/base?x=1\"><p>a&b</p>");
        // The slot keeps the query that the current URL carries; a request for an older number no
        // longer matches it after the next load.
        EXPECT_EQ(site.slot->expected_query, std::optional<std::string>("vyr-document-id=1"));
    }
    auto served = resource_handler(site.site->number(), nav->url, "GET", "");
    EXPECT_EQ(served.status, 200);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].event.kind, NavigationEventKind::Started);

    // A second load: the old document number is stale.
    InlineContent again = inline_site_document(config, "<BASE href=\"/x\"><p>2");
    // The site's URL path is the same for both loads, so the number alone tells them apart. The
    // first URL is answered with 410 and not with the second page.
    auto old = resource_handler(site.site->number(), nav->url, "GET", "");
    EXPECT_EQ(old.status, 410);
    auto* nav2 = std::get_if<content::Navigate>(&again);
    ASSERT_TRUE(nav2);
    std::shared_lock lock(site.slot->lock);
    EXPECT_EQ(*site.slot->document, "<!doctype html><meta charset=\"utf-8\"><BASE href=\"/x\"><p>2")
        << "an existing base element is kept";
}

TEST(InlineDocuments, FrameSourcesAndTheLoadHtmlForms) {
    NavigationTracker quiet;
    InlineContentConfig plain{"https://b/", std::nullopt, &quiet, nullptr};
    auto c = inline_site_document(plain, "<p>x");
    auto* html = std::get_if<content::LoadHtml>(&c);
    ASSERT_TRUE(html);
    EXPECT_EQ(*html->base_url, "https://b/") << "no observer: no document number";
    // With neither frame sources nor a site, the page passes through unchanged, without an added
    // doctype or charset.
    EXPECT_EQ(*html->html, "<p>x");
    // An empty frame source list differs from a missing one: it becomes frame-src 'none', which
    // forbids frames, while a missing list adds no policy.
    InlineContentConfig framed{"https://b/\"<&", std::string(""), &quiet, nullptr};
    auto f = inline_site_document(framed, "<p>y");
    EXPECT_EQ(*std::get<content::LoadHtml>(f).html,
              "<!doctype html><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"frame-src 'none'\"><p>y");
    InlineSiteRecord site = inline_site_new();
    // The base URL lands inside a quoted attribute, so its quote, '<' and '&' must be escaped or
    // they would end the attribute or change the markup.
    InlineContentConfig escaped{"https://b/\"<&", std::nullopt, &quiet, &site};
    inline_site_document(escaped, "<p>z");
    std::shared_lock lock(site.slot->lock);
    EXPECT_EQ(*site.slot->document,
              "<!doctype html><meta charset=\"utf-8\"><base href=\"https://b/&quot;&lt;&amp;\"><p>z");
    // The tracker has no observer, so the document has no number and the slot asks for no query.
    EXPECT_FALSE(site.slot->expected_query);
}

TEST(InlineDocuments, SitesAreNumberedFromOneSoTheFirstIsNeverNoSite) {
    InlineSiteRecord site = inline_site_new();
    EXPECT_NE(site.site->number(), 0u);
}

}  // namespace
