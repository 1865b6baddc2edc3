/*
 * Checks how loads are numbered, reported and matched to the document they belong to. The string
 * cases pin how a document number is written into a URL and read back. The tracker cases drive a
 * NavigationTracker through begin, URL and state calls and then look at the records its observer
 * collected. These calls share the tracker's counter, current URL and navigating flag, so their
 * order inside a test decides which records appear.
 */
#include <gtest/gtest.h>

#include "vyr/webview/navigation.hpp"

namespace {

using namespace vyr::webview;
using E = NavigationEventKind;

// The number goes in front of the first '#', joined with '&' when there is a query and with '?'
// when there is none. A '?' after the '#' belongs to the fragment, so "#f?x" does not count as a
// query.
TEST(DocumentIds, AppendKeepsTheFragmentLast) {
    EXPECT_EQ(document_id_append("https://a/p?x=1#top", 7), "https://a/p?x=1&vyr-document-id=7#top");
    EXPECT_EQ(document_id_append("https://a/p", 7), "https://a/p?vyr-document-id=7");
    EXPECT_EQ(document_id_append("https://a/p#f?x", 7), "https://a/p?vyr-document-id=7#f?x");
    // Zero stands for no number and leaves the URL as it was.
    EXPECT_EQ(document_id_append("https://a/p", 0), "https://a/p");
}

TEST(DocumentIds, OnlyTheLastQueryPartCounts) {
    // The fragment is cut first, then the last '&' part alone is read. A leading plus is accepted.
    // An empty value, trailing letters or 18446744073709551616, one more than 64 bits hold, gives
    // no id instead of a partial or wrapped one.
    struct Case {
        const char* url;
        std::optional<std::uint64_t> id;
    } cases[] = {
        {"u?vyr-document-id=7", 7},
        {"u?x=1&vyr-document-id=+12#frag", 12},
        {"u?vyr-document-id=7&", std::nullopt},
        {"u?vyr-document-id=", std::nullopt},
        {"u?vyr-document-id=7&x=1", std::nullopt},
        {"u?vyr-document-id=7x", std::nullopt},
        {"u?vyr-document-id=18446744073709551616", std::nullopt},
        {"u#vyr-document-id=7", std::nullopt},
        {"u", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(document_id_param(c.url), c.id) << c.url;
}

TEST(Helpers, PathsAndSlashes) {
    EXPECT_EQ(verbatim_path_display("\\\\?\\UNC\\server\\share"), "\\\\server\\share");
    EXPECT_EQ(verbatim_path_display("\\\\?\\C:\\dir"), "C:\\dir");
    EXPECT_EQ(verbatim_path_display("/usr/share/vyr"), "/usr/share/vyr");
    EXPECT_EQ(trim_slashes("//a/b/"), "a/b");
    EXPECT_EQ(trim_slashes("///"), "");
}

class Tracker : public ::testing::Test {
protected:
    std::vector<NavigationRecord> records;
    // The observer writes to records, so records is declared first and is destroyed after the
    // tracker.
    NavigationTracker tracker{[this](const NavigationRecord& r) { records.push_back(r); }};
    std::vector<E> kinds() const {
        std::vector<E> out;
        for (const auto& r : records) out.push_back(r.event.kind);
        return out;
    }
};

TEST(TrackerWithoutObserver, ReportsEveryUrlAndNumbersNothing) {
    NavigationTracker t;
    // With no observer, begin hands out 0, so the id 3 below is not compared with anything and the
    // URL is reported as it came.
    EXPECT_EQ(navigation_begin(t, "https://base/", true), 0u);
    EXPECT_EQ(navigation_on_url(t, "vyr-resource://x/1/document?vyr-document-id=3"),
              std::optional<std::string>("vyr-resource://x/1/document?vyr-document-id=3"));
}

TEST_F(Tracker, DocumentModeDropsStaleDocumentsAndReportsTheBaseUrl) {
    EXPECT_EQ(navigation_begin(tracker, "https://base/", true), 1u);
    EXPECT_EQ(navigation_begin(tracker, "https://base/", true), 2u);
    // The second begin made 2 the current number, so a URL that carries 1 belongs to the replaced
    // document.
    EXPECT_FALSE(navigation_on_url(tracker, "site/document?vyr-document-id=1"));
    EXPECT_EQ(navigation_on_url(tracker, "site/document?vyr-document-id=2"),
              std::optional<std::string>("https://base/"));
    EXPECT_EQ(kinds(), (std::vector<E>{E::Started, E::Started, E::UrlChanged}));
    EXPECT_EQ(records.back().url, "https://base/");
    EXPECT_EQ(records.back().counter, 2u);
    EXPECT_GE(records.back().elapsed, 0.0);
    // A reload of the current document restarts; a stale report is dropped.
    navigation_on_state(tracker, true, "site/document?vyr-document-id=2");
    EXPECT_EQ(kinds().back(), E::Started);
    // Counted after the restart, so a record added by the stale report would show up as a
    // difference.
    std::size_t n = records.size();
    navigation_reported(tracker, NavigationEvent{E::Reported, "site/document?vyr-document-id=1", "t", 5, true, {}});
    EXPECT_EQ(records.size(), n);
    navigation_reported(tracker, NavigationEvent{E::Reported, "site/document?vyr-document-id=2", "t", 5, true, {}});
    EXPECT_EQ(records.back().event.value, 5u);
    EXPECT_FALSE(tracker.state().navigating);
}

TEST_F(Tracker, PlainModeFollowsPageNavigationsAndRedirects) {
    navigation_on_state(tracker, true, "https://a/");  // the page started one itself
    EXPECT_EQ(tracker.state().counter, 1u);
    navigation_on_state(tracker, true, "https://a/");  // same URL while navigating: nothing
    // Another URL while still navigating is a redirect of the same navigation, not a second start.
    navigation_on_state(tracker, true, "https://b/");
    // Neither this call, with its false flag, nor the next one, with an empty URL, adds a record.
    navigation_on_state(tracker, false, "https://c/");
    navigation_on_state(tracker, true, "");
    EXPECT_EQ(navigation_on_url(tracker, "https://b/#x"), std::optional<std::string>("https://b/#x"));
    EXPECT_EQ(kinds(), (std::vector<E>{E::Started, E::Redirected, E::UrlChanged}));
    EXPECT_EQ(records[1].url, "https://b/");
    // Restarting sets navigating again but takes no new number: the last record still carries 1.
    navigation_restart(tracker);
    EXPECT_TRUE(tracker.state().navigating);
    EXPECT_EQ(records.back().counter, 1u);
}

TEST_F(Tracker, AnObserverMayStartANavigation) {
    // The lambda needs the tracker's address before the tracker exists, so self is filled in after
    // construction and before the first call.
    NavigationTracker* self = nullptr;
    int depth = 0;
    NavigationTracker t([&](const NavigationRecord& r) {
        records.push_back(r);
        if (r.event.kind == E::UrlChanged && depth++ == 0) navigation_begin(*self, "https://next/", false);
    });
    self = &t;
    // The nested begin runs before this call returns. The current URL must still end as the nested
    // one, so the outer call may not write its own URL back after telling the observer.
    navigation_on_url(t, "https://first/");
    EXPECT_EQ(kinds(), (std::vector<E>{E::UrlChanged, E::Started}));
    EXPECT_EQ(t.state().current_url, "https://next/");
}

}  // namespace
