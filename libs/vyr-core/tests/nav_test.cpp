/*
 * Covers route text and navigation without any navigator: parsing and building deep links, queued
 * URLs, the launch link and system back. A posted URL waits in a queue until it is drained on a
 * main-thread turn; handlers are asked first, and what none of them takes becomes the pending
 * link, which a further posted task opens. TestPoster holds those tasks until run_pending, so the
 * tests can look at the state between the steps.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/platform/launch_url.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

using vyr::core::DeepLink;

TEST(RouteTextTest, Parse) {
    struct Case {
        const char* text;
        DeepLink link;
    } cases[] = {
        {"a//b/?x=1&&y", {{"a", "b"}, {{"x", "1"}, {"y", ""}}}},
        {"%2Fa%zz", {{"/a%zz"}, {}}},
        {"%e2%82%ac", {{"\xE2\x82\xAC"}, {}}},
        {"%ff", {{"\xEF\xBF\xBD"}, {}}},
        {"x%", {{"x%"}, {}}},
        {"?k=v=w", {{}, {{"k", "v=w"}}}},
        {"", {{}, {}}},
    };
    // Splitting comes before decoding, so %2F ends up inside a segment. Empty segments and empty
    // query pairs vanish, and a key without a value gets an empty one. Only the first equals sign
    // splits a pair. A broken escape stays as text, while a decoded byte that is not UTF-8 becomes
    // the replacement character.
    for (const auto& c : cases) EXPECT_EQ(vyr::core::deep_link_parse(c.text), c.link) << c.text;
}

TEST(RouteTextTest, BuildEscapesTheFiveReservedCharactersOnly) {
    EXPECT_EQ(vyr::core::route_build({"a/b"}, {{"k", "v=w"}}), "a%2Fb?k=v%3Dw");
    EXPECT_EQ(vyr::core::route_build({"\xC3\xA9", "100%"}, {}), "\xC3\xA9/100%25");
    EXPECT_EQ(vyr::core::route_build({}, {{"a&b", "?"}}), "?a%26b=%3F");
    // Building then parsing gives the pieces back.
    DeepLink link{{"x/y", "z?"}, {{"q=", "&"}}};
    // Each piece contains a separator, so this holds only if building escapes it.
    EXPECT_EQ(vyr::core::deep_link_parse(vyr::core::route_build(link.segments, link.query)), link);
}

TEST(RouteTextTest, QuotedForLog) {
    EXPECT_EQ(vyr::core::quoted_for_log("settings"), "\"settings\"");
    EXPECT_EQ(vyr::core::quoted_for_log("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u{1}\"");
}

class NavTest : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        // Runs tasks left by an earlier test first, so that whatever they change is undone by the
        // reset that follows.
        poster_->run_pending();
        vyr::core::nav_reset();
        (void)vyr::platform::launch_url_take();
        ::unsetenv("VYR_DEEPLINK");
    }
    vyr::reactive::testing::TestPoster* poster_ = nullptr;
};

TEST_F(NavTest, WithoutNavigatorsNoPathMatchesAndTheObserverStaysQuiet) {
    vyr::process::LogCapture capture;
    int observed = 0;
    vyr::core::nav_watch_route([&](std::string_view) { ++observed; });
    EXPECT_FALSE(vyr::core::nav_current_route());
    vyr::core::nav_open_url_path("settings?x=1");
    EXPECT_EQ(capture.messages("vyr_core::nav"),
              (std::vector<std::string>{"requested route \"settings?x=1\" did not match"}));
    // The observer hears nothing of a request that matched no route.
    EXPECT_EQ(observed, 0);
    // The query parameters are still replaced.
    EXPECT_EQ(vyr::core::nav_query_parameters(), (std::vector<std::pair<std::string, std::string>>{{"x", "1"}}));
}

TEST_F(NavTest, UrlWithoutHandlerBecomesThePendingDeepLinkAndWarnsOneTurnLater) {
    vyr::process::LogCapture capture;
    vyr::core::post_url("");
    // An empty URL is dropped at once: nothing is queued and no drain is posted.
    EXPECT_EQ(vyr::core::urls_queued(), 0u);
    EXPECT_EQ(poster_->main_count(), 0u);

    vyr::core::post_url("editor://settings/theme?x=1");
    EXPECT_EQ(poster_->main_count(), 1u);
    poster_->run_pending();  // drain, then the posted open of the pending link
    EXPECT_FALSE(vyr::platform::launch_url_peek());
    EXPECT_EQ(capture.messages("vyr_core::nav"),
              (std::vector<std::string>{"requested route \"settings/theme?x=1\" did not match"}));
}

TEST_F(NavTest, UrlPathRules) {
    struct Case {
        const char* url;
        std::optional<std::string> pending;
    } cases[] = {
        {"settings", "settings"},
        {"editor://", std::nullopt},
        {"a://b://c", "b://c"},
    };
    for (const auto& c : cases) {
        (void)vyr::platform::launch_url_take();
        vyr::core::post_url(c.url);
        // Drain without running the posted open of the link.
        vyr::core::drain_urls();
        EXPECT_EQ(vyr::platform::launch_url_peek(), c.pending) << c.url;
        // Clears the tasks this URL posted before the next case begins.
        poster_->run_pending();
    }
}

TEST_F(NavTest, HandlersAreAskedMostRecentFirstAndStopTheChain) {
    std::vector<std::string> asked;
    vyr::core::urls_register_handler([&](std::string_view u) {
        asked.push_back("first:" + std::string(u));
        return true;
    });
    vyr::core::urls_register_handler([&](std::string_view u) {
        asked.push_back("second:" + std::string(u));
        return u == "taken";
    });
    vyr::core::post_url("taken");
    vyr::core::post_url("other");
    poster_->run_pending();
    // The second handler takes "taken", so the first never sees it. It declines "other", which
    // then reaches the first.
    EXPECT_EQ(asked, (std::vector<std::string>{"second:taken", "second:other", "first:other"}));
    EXPECT_FALSE(vyr::platform::launch_url_peek());
}

TEST_F(NavTest, LaunchDeepLinkOrder) {
    ::setenv("VYR_DEEPLINK", "", 1);
    vyr::platform::launch_url_set("from-url");
    // An environment variable that is set but empty does not hide the launch URL.
    EXPECT_EQ(vyr::core::launch_deep_link(), "from-url");
    ::setenv("VYR_DEEPLINK", "env", 1);
    EXPECT_EQ(vyr::core::launch_deep_link(), "env");
    ::setenv("VYR_DEEPLINK", "en\xc3v", 1);  // not UTF-8: falls through
    EXPECT_EQ(vyr::core::launch_deep_link(), "from-url");
    ::unsetenv("VYR_DEEPLINK");
    (void)vyr::platform::launch_url_take();
    vyr::core::nav_set_launch_url("own");
    // With the variable unset and the platform's URL taken, the link set on the navigation side is
    // used.
    EXPECT_EQ(vyr::core::launch_deep_link(), "own");
    vyr::core::nav_set_launch_url("");
    EXPECT_FALSE(vyr::core::launch_deep_link());
}

TEST_F(NavTest, SystemBackWithoutHandlersIsReleasedAndLoggedEachTime) {
    vyr::process::LogCapture capture;
    EXPECT_FALSE(vyr::core::nav_system_back());
    vyr::core::nav_release_back();
    vyr::core::nav_release_back();
    // Two releases give two records; nav_system_back only reports false and does not log this
    // message.
    EXPECT_EQ(capture.count_containing("vyr: system back with no enabled handler; releasing it"), 2u);
}

}  // namespace
