// The current-locale signal and localized texts, each test on a thread of its
// own so that it gets fresh reactive and catalog state.
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"

namespace {

using namespace vyr::l10n_ui;
namespace reactive = vyr::reactive;

// Runs one test body on a new thread with VYR_LOCALE preset. The variable is set before the thread
// starts, so code that first reads it there sees the wanted value. Null removes the variable,
// which differs from "", where it stays set but empty. The join comes before the cleanup and keeps
// whatever the body captured by reference alive.
template <class F>
void on_fresh_thread(const char* vyr_locale, F&& body) {
    if (vyr_locale) setenv("VYR_LOCALE", vyr_locale, 1);
    else unsetenv("VYR_LOCALE");
    // An exception that left the thread function would end the process, so it is carried over the
    // join and thrown again on the test's own thread.
    std::exception_ptr failure;
    std::thread t([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    t.join();
    unsetenv("VYR_LOCALE");
    if (failure) std::rethrow_exception(failure);
}

// The order matters: tests that take only the first two entries drop "ar". Only "en" defines
// count, and "ar" has nothing but app_title.
const std::vector<CatalogSource>& app_catalogs() {
    static const std::vector<CatalogSource> cats{
        {"en",
         "app_title = Vyr Editor\ncount = { $n ->\n    [one] one file\n   *[other] { $n } files\n}\n"
         "hello = Hello { $name }\n"},
        {"fr", "app_title = Éditeur Vyr\nhello = Bonjour { $name }\n"},
        {"ar", "app_title = محرر\n"},
    };
    return cats;
}

// Bundles isolate placeables by default, so resolved arguments can carry invisible marks that
// would break a comparison with plain text.
std::string bare(const std::string& s) { return l10n_strip_isolation_marks(s); }

TEST(CurrentLocaleTest, StartsFromVyrLocaleOrEnglish) {
    on_fresh_thread("fr_CA", [] { EXPECT_EQ(l10n_current_locale().get(), "fr-CA"); });
    on_fresh_thread(nullptr, [] { EXPECT_EQ(l10n_current_locale().get(), "en"); });
    // An empty variable still counts as set, so the locale is empty and does not become "en".
    on_fresh_thread("", [] { EXPECT_EQ(l10n_current_locale().get(), ""); });
}

TEST(CurrentLocaleTest, BeforeInstallTheFrameworkCatalogsFollowVyrLocale) {
    on_fresh_thread("fr_CA", [] {
        // "fr-CA" has no framework catalog of its own; its language part "fr" selects one.
        EXPECT_EQ(l10n_tr("vyr_cancel"), "Annuler");
        EXPECT_EQ(l10n_tr("app_title"), "\u27E8app_title\u27E9");
    });
}

TEST(CurrentLocaleTest, TextsInEffectsFollowTheInstalledLocale) {
    on_fresh_thread("fr_CA", [] {
        std::vector<std::string> shown;
        // The effect already runs on creation, before the catalogs exist, which is why the first
        // recorded text is the missing-key marker.
        reactive::reactive_create_effect([&] { shown.push_back(l10n_tr("app_title")); });
        l10n_install_app_catalogs(app_catalogs(), "en");
        reactive::reactive_drain();
        EXPECT_EQ(shown, (std::vector<std::string>{"\u27E8app_title\u27E9", "Éditeur Vyr"}));
        // The published locale is the request with its region, although the catalog that matched
        // is "fr".
        EXPECT_EQ(l10n_current_locale().get_untracked(), "fr-CA");
    });
}

TEST(CurrentLocaleTest, UnmatchedRequestFallsToTheDefaultLocale) {
    on_fresh_thread("de", [] {
        // Leaves "en" and "fr", so "de" matches neither. The framework does have a "de" catalog,
        // yet its texts follow the negotiated "en" too.
        l10n_install_app_catalogs(std::vector<CatalogSource>(app_catalogs().begin(), app_catalogs().begin() + 2), "en");
        EXPECT_EQ(l10n_current_locale().get(), "en");
        EXPECT_EQ(l10n_tr("vyr_cancel"), "Cancel");
    });
}

TEST(LocalizedTextTest, SignalArgumentsRerenderTheirView) {
    on_fresh_thread(nullptr, [] {
        l10n_install_app_catalogs(app_catalogs(), "en");
        TextSignal name = reactive::signal_new_core_a(std::string("Ann"));
        IntSignal count = reactive::signal_new_core_a(std::int64_t{1});
        LocalizedText hello = l10n_text_new("hello").arg("name", name);
        LocalizedText files = l10n_text_new("count").arg("n", count);
        std::vector<std::string> shown;
        // Resolving both texts inside the effect subscribes it to both signals. Each set is
        // drained separately so that each gives its own entry: 1 selects the [one] variant, 1234
        // the default one with a grouping comma.
        reactive::reactive_create_effect(
            [&] { shown.push_back(bare(l10n_text_resolve(hello)) + "/" + bare(l10n_text_resolve(files))); });
        name.set("Bob");
        reactive::reactive_drain();
        count.set(1234);
        reactive::reactive_drain();
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"Hello Ann/one file", "Hello Bob/one file", "Hello Bob/1,234 files"}));
    });
}

TEST(LocalizedTextTest, ArgumentsConvertByKindAndLaterNamesWin) {
    on_fresh_thread(nullptr, [] {
        FloatSignal ratio = reactive::signal_new_core_a(0.5);
        // Four arguments go in as b, a, b, c. Conversion replaces the first "b" with the second
        // and sorts by name, leaving a, b, c; the signal contributes its current value, 0.5.
        LocalizedText t =
            l10n_text_new("k").arg("b", "first").arg("a", 2.0).arg("b", std::string("second")).arg("c", ratio);
        ASSERT_EQ(t.arguments.size(), 4u);  // appended as given
        vyr::l10n::FluentArgs args = l10n_convert_args(t.arguments);
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(std::get<std::string>(*args.get("b")), "second");
        EXPECT_EQ(std::get<vyr::l10n::FluentNumber>(*args.get("a")).value, 2.0);
        EXPECT_EQ(std::get<vyr::l10n::FluentNumber>(*args.get("c")).value, 0.5);
        std::vector<std::string> names;
        for (const auto& [n, v] : args) names.push_back(n);
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    });
}

TEST(LocalizedTextTest, DomainTextsUseTheirDomain) {
    // Static because a domain is identified by its address; it also lets the lambda use it without
    // a capture.
    static const CatalogDomain picker{
        "vyr.picker", "en", {{"en", "title = Pick { $what }\n"}, {"fr", "title = Choisir { $what }\n"}}};
    on_fresh_thread("fr", [] {
        LocalizedText t = l10n_text_domain(picker, "title").arg("what", "x");
        EXPECT_EQ(bare(l10n_text_resolve(t)), "Choisir x");
        // A qualified key finds its domain by name among those registered on this thread, so it
        // relies on the domain text used just above.
        EXPECT_EQ(bare(l10n_tr_args("fr", "vyr.picker::title", {{"what", std::string("y")}})), "Choisir y");
        // Neither "de" nor the domain's default "en" has this id, and the marker shows the key
        // with its domain name.
        EXPECT_EQ(l10n_tr_domain(picker, "de", "nope", {}), "\u27E8vyr.picker::nope\u27E9");
    });
}

TEST(StartupTest, DirectionFollowsTheNegotiatedLocale) {
    // With two catalogs "ar" is no candidate, so negotiation falls to "en" and the direction is
    // left to right despite the request.
    struct Case {
        const char* env;
        std::size_t catalogs;
        bool rtl;
    } cases[] = {{"ar", 3, true}, {"ar", 2, false}, {"fr", 3, false}, {nullptr, 3, false}};
    for (const auto& c : cases) {
        on_fresh_thread(c.env, [&] {
            // Starts empty so that a hook that is never called fails the comparison, even where
            // false is expected.
            std::optional<bool> flag;
            l10n_set_rtl_flag_hook([&](bool rtl) { flag = rtl; });
            l10n_startup(std::vector<CatalogSource>(app_catalogs().begin(), app_catalogs().begin() + c.catalogs), "en");
            EXPECT_EQ(flag, c.rtl) << (c.env ? c.env : "unset") << " " << c.catalogs;
        });
    }
}

TEST(StartupTest, SubscribesNothing) {
    on_fresh_thread("fr", [] {
        l10n_set_rtl_flag_hook([](bool) {});
        int runs = 0;
        reactive::reactive_create_effect([&] {
            ++runs;
            // Startup happens in the first run only, so an unwanted subscription would show as a
            // second run and not as repeated startups. The later install gives such a subscription
            // the chance to fire.
            if (runs == 1) l10n_startup(app_catalogs(), "en");
        });
        reactive::reactive_drain();
        l10n_install_app_catalogs(app_catalogs(), "en");
        reactive::reactive_drain();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(l10n_tr("app_title"), "Éditeur Vyr");
    });
}

TEST(StartupTest, MissingDirectionHookIsReportedOnce) {
    on_fresh_thread(nullptr, [] {
        // The capture must exist before the first startup. No direction hook is set on this
        // thread, and two startups must still log a single warning.
        vyr::process::LogCapture capture(vyr::process::Level::Warn);
        l10n_startup(app_catalogs(), "en");
        l10n_startup(app_catalogs(), "en");
        EXPECT_EQ(capture.count_containing("not built yet"), 1u);
    });
}

}  // namespace
