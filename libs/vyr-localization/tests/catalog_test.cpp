// Framework catalogs, bundle maps, negotiation and the lookup chain.
#include <cstdlib>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "vyr/l10n/catalog.hpp"
#include "vyr/process/log_capture.hpp"

namespace {

using namespace vyr::l10n;

// Formatting wraps a substituted variable in these two invisible characters, U+2068 before and
// U+2069 after, so expected texts that compare the raw result must contain them.
const std::string Fsi = "\u2068";
const std::string Pdi = "\u2069";

// Registers before formatting because a domain that was not registered yields just its bracketed
// key. The tests pass function-local statics, so the object's address stays valid after the test
// returns.
std::string tr_domain(const CatalogDomain& d, std::string_view locale, std::string_view id) {
    l10n_register_domain(d);
    return l10n_domain_format(d, locale, id, {});
}

// Builds the text a failed lookup shows: the whole key, domain prefix and attribute included,
// between U+27E8 and U+27E9, as in ⟨nope⟩.
std::string bracket(std::string_view key) { return "\u27E8" + std::string(key) + "\u27E9"; }

// Sets or clears VYR_LOCALE for one test and puts the old value back.
class EnvLocale {
public:
    explicit EnvLocale(const char* value) {
        // The value is copied into a string because a later setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("VYR_LOCALE")) old_ = old;
        // A null pointer and an empty string are different requests: null removes the variable, ""
        // leaves it set but empty. The lookup tests rely on that difference.
        if (value) setenv("VYR_LOCALE", value, 1);
        else unsetenv("VYR_LOCALE");
    }
    // Runs on every way out of the test, including an early return from a failed ASSERT, so one
    // test's locale does not leak into the next. A variable that was unset before is unset again.
    ~EnvLocale() {
        if (old_) setenv("VYR_LOCALE", old_->c_str(), 1);
        else unsetenv("VYR_LOCALE");
    }

private:
    std::optional<std::string> old_;
};

// Returns the ids in the order the parser lists them, so comparing two results checks order as
// well as content. Text that failed to parse is not among the messages and goes unnoticed here.
std::vector<std::string> message_ids(const CatalogSource& c) {
    std::vector<std::string> ids;
    auto res = FluentResource::parse(c.text);
    for (const auto& m : res->ast().messages) ids.push_back(m.id);
    return ids;
}

TEST(FrameworkCatalogsTest, SevenLocalesWithTheSameMessages) {
    const auto& cats = framework_catalogs();
    std::vector<std::string> locales;
    for (const auto& c : cats) locales.push_back(c.locale);
    // The order counts too: the code below and the next test take element 0 as the English
    // catalog.
    EXPECT_EQ(locales, (std::vector<std::string>{"en", "fr", "es", "de", "ja", "zh", "ar"}));
    const std::vector<std::string> en_ids = message_ids(cats[0]);
    // Adding or removing a framework message means changing this number. It is an ASSERT, so on a
    // mismatch the per-locale comparisons do not run.
    ASSERT_EQ(en_ids.size(), 61u);
    // Matches a plain variable placeable with a lowercase name, with or without spaces inside the
    // braces, such as {$app} or { $name }.
    const std::regex variable(R"(\{ *\$[a-z]+ *\})");
    // Collects the placeables on the first line of one message, in order. The search is for
    // newline, id, " =", so callers put a newline before the catalog text or its very first
    // message could not be found. The + 1 then skips that newline.
    auto vars = [&](const std::string& ftl, const std::string& id) {
        std::vector<std::string> found;
        std::smatch m;
        std::string line = ftl.substr(ftl.find("\n" + id + " =") + 1);
        line = line.substr(0, line.find('\n'));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), variable); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        // Each entry is the matched text itself, spaces included, so {$app} and { $app } count as
        // different.
        return found;
    };
    for (const auto& c : cats) {
        SCOPED_TRACE(c.locale);
        auto res = FluentResource::parse(c.text);
        // The parser sets broken entries aside as junk instead of failing, so this check is what
        // makes a syntax error in a catalog visible.
        EXPECT_TRUE(res->ast().junk.empty());
        EXPECT_TRUE(res->ast().terms.empty());
        EXPECT_EQ(c.text.find('\r'), std::string::npos);
        EXPECT_EQ(message_ids(c), en_ids);
        for (const auto& m : res->ast().messages) {
            EXPECT_TRUE(m.attributes.empty()) << m.id;
            // Has to be an ASSERT, because the loop below dereferences the value.
            ASSERT_TRUE(m.value) << m.id;
            for (const auto& el : m.value->elements) {
                // Elements without a placeable are skipped. The rest must be bare variable
                // references, so selectors and function calls are ruled out, which is also what
                // lets the simple pattern above describe them.
                if (el.placeable) {
                    EXPECT_EQ(el.placeable->kind, ast::ExprKind::VariableRef) << m.id;
                }
            }
            // Compares order as well as names, so a translation that swaps two variables fails
            // even though both are present.
            EXPECT_EQ(vars("\n" + c.text, m.id), vars("\n" + cats[0].text, m.id)) << m.id;
        }
    }
}

// English texts: the table's, else the key's words capitalised, without a
// leading group word when more words follow.
TEST(FrameworkCatalogsTest, EnglishTextsFollowTheKeys) {
    // Holds the texts that the key-derived rule below would get wrong, for example "OK", where
    // vyr_ok would give "Ok".
    const std::map<std::string, std::string> table = {
        {"vyr_ok", "OK"},
        {"vyr_open_folder", "Choose Folder"},
        {"vyr_fullscreen", "Enter Full Screen"},
        {"vyr_about_app", "About {$app}"},
        {"vyr_quit_app", "Quit {$app}"},
        {"vyr_bring_all_front", "Bring All to Front"},
        {"vyr_settings_language", "Language"},
        {"vyr_settings_theme", "Appearance"},
        {"vyr_navigation_menu", "Navigation menu"},
        {"vyr_stepper_decrement", "Decrease"},
        {"vyr_stepper_increment", "Increase"},
        {"vyr_color", "Colors"},
        {"vyr_color_shade", "Saturation and brightness"},
        {"vyr_check_for_updates", "Check for Updates\u2026"},
        {"vyr_about_version", "Version {$version}"},
        {"vyr_about_build", "Build {$build}"},
        {"vyr_about_source", "Source Code"},
        {"vyr_about_privacy", "Privacy Policy"},
    };
    // Only element 0, the English catalog, goes into the map, so a text from another locale cannot
    // stand in for a missing English one.
    BundleMap map = bundle_map_build(std::span(framework_catalogs()).subspan(0, 1));
    FluentArgs args;
    // Each variable is given its own placeholder as its value, so the formatted message reads like
    // the table entry, "About {$app}".
    args.set("app", std::string("{$app}"));
    args.set("version", std::string("{$version}"));
    args.set("build", std::string("{$build}"));
    for (const auto& id : message_ids(framework_catalogs()[0])) {
        std::string expected;
        if (auto it = table.find(id); it != table.end()) {
            expected = it->second;
        } else {
            std::vector<std::string> words;
            // Drops the four characters of "vyr_". For vyr_cancel this leaves "cancel", one word,
            // and the expected text "Cancel".
            std::string rest = id.substr(4);
            for (std::size_t p; (p = rest.find('_')) != std::string::npos; rest.erase(0, p + 1))
                words.push_back(rest.substr(0, p));
            words.push_back(rest);
            // The size check keeps a key that consists of the group word alone. A key
            // vyr_theme_dark would give "Dark", while vyr_theme would still give "Theme".
            if (words.size() > 1 &&
                (words[0] == "theme" || words[0] == "settings" || words[0] == "about" || words[0] == "color"))
                words.erase(words.begin());
            for (auto& w : words) {
                w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
                expected += (expected.empty() ? "" : " ") + w;
            }
        }
        // The marks around variables are stripped because the table is written without them. A
        // missing message becomes "?", which shows up as a mismatch under its id.
        EXPECT_EQ(l10n_strip_isolation_marks(bundle_map_format(map, "en", id, &args).value_or("?")), expected) << id;
    }
}

TEST(BundleMapTest, TagChainChoosesOneBundle) {
    BundleMap map = bundle_map_build(std::vector<CatalogSource>{{"en", "m = en\nonly-en = yes\n"},
                                                                {"fr", "m = fr\n"},
                                                                {"fr-CA", "m = fr-CA\n"},
                                                                {"zh-CN", "m = zh-CN\n"},
                                                                {"zh-TW", "m = zh-TW\n"}});
    // Covers an exact tag, a dropped -u- extension, a region cut back to its language (fr-BE to
    // fr), and the Chinese aliases: zh-Hant leads to zh-TW, zh-Hans and zh-SG to zh-CN. The
    // lowercase zh-hant finds nothing, so the alias match depends on case.
    struct Case {
        const char* tag;
        std::optional<std::string> text;
    } cases[] = {
        {"fr-CA", "fr-CA"},      {"fr-CA-u-nu-latn", "fr-CA"}, {"fr-BE", "fr"},         {"fr-u-ca-gregory", "fr"},
        {"zh-Hant-TW", "zh-TW"}, {"zh-Hant", "zh-TW"},         {"zh-Hans-CN", "zh-CN"}, {"zh-SG", "zh-CN"},
        {"zh-Hans", "zh-CN"},    {"zh-hant", std::nullopt},    {"de", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bundle_map_format(map, c.tag, "m", nullptr), c.text) << c.tag;
    // The chosen bundle lacks the message: nothing, not the next key.
    EXPECT_EQ(bundle_map_format(map, "fr", "only-en", nullptr), std::nullopt);
    EXPECT_EQ(bundle_map_format(BundleMap{}, "en", "m", nullptr), std::nullopt);
}

TEST(BundleMapTest, AttributesAndMessagesWithoutValue) {
    BundleMap map = bundle_map_build(
        std::vector<CatalogSource>{{"en", "dialog = Dialog\n    .title = Title\nbare =\n    .label = Label\n"}});
    EXPECT_EQ(bundle_map_format(map, "en", "dialog.title", nullptr), "Title");
    EXPECT_EQ(bundle_map_format(map, "en", "dialog", nullptr), "Dialog");
    EXPECT_EQ(bundle_map_format(map, "en", "dialog.nope", nullptr), std::nullopt);
    // The message exists but has no value of its own, so the bare id gives nothing while its
    // attribute below still formats.
    EXPECT_EQ(bundle_map_format(map, "en", "bare", nullptr), std::nullopt);
    EXPECT_EQ(bundle_map_format(map, "en", "bare.label", nullptr), "Label");
    EXPECT_EQ(bundle_map_format(map, "en", "nope", nullptr), std::nullopt);
}

TEST(BundleMapTest, LaterSourceWithTheSameTagWins) {
    BundleMap map = bundle_map_build(std::vector<CatalogSource>{{"en", "m = one\n"}, {"en", "m = two\n"}});
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(bundle_map_format(map, "en", "m", nullptr), "two");
}

TEST(BundleMapTest, UnparsableTagGetsAnEnglishBundleUnderItsOwnKey) {
    BundleMap map =
        bundle_map_build(std::vector<CatalogSource>{{"??", "m = { $n ->\n    [one] one\n   *[other] other\n}\n"}});
    const FluentBundle* b = map.find("??");
    // An ASSERT, since the bundle is dereferenced on the next line.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->locale(), "en");
    FluentArgs args;
    // The default variant is "other", so getting "one" for 1 shows that English plural rules are
    // at work under the odd key.
    args.set("n", fluent_number(1));
    EXPECT_EQ(bundle_map_format(map, "??", "m", &args), "one");
}

TEST(BundleMapTest, SyntaxErrorsLogOneWarningAndKeepTheRest) {
    // The capture must exist before the build, because the warning is logged while the bundles are
    // made.
    vyr::process::LogCapture capture(vyr::process::Level::Warn);
    // Two entries are broken: the unclosed brace, and the id with a space in it. They share one
    // warning, the entries around them survive, and the "en" source adds no warning.
    BundleMap map = bundle_map_build(
        std::vector<CatalogSource>{{"fr", "ok = bien\nbad = {\nalso bad = x\nfine = encore\n"}, {"en", "m = clean\n"}});
    EXPECT_EQ(capture.messages("vyr_localization"),
              (std::vector<std::string>{"vyr-localization: fr: 2 syntax error(s)"}));
    EXPECT_EQ(bundle_map_format(map, "fr", "ok", nullptr), "bien");
    EXPECT_EQ(bundle_map_format(map, "fr", "fine", nullptr), "encore");
}

TEST(BundleMapTest, EachBrokenAttributeLineCountsAsOneSyntaxError) {
    vyr::process::LogCapture capture(vyr::process::Level::Warn);
    // Here .a lacks its equals sign and .c lacks a value, which makes two errors. The message's
    // value, the good attribute between them and the next message are all kept.
    BundleMap map = bundle_map_build(
        std::vector<CatalogSource>{{"de", "key = Wert\n    .a\n    .b = gut\n    .c =\nnext = weiter\n"}});
    EXPECT_EQ(capture.messages("vyr_localization"),
              (std::vector<std::string>{"vyr-localization: de: 2 syntax error(s)"}));
    EXPECT_EQ(bundle_map_format(map, "de", "key", nullptr), "Wert");
    EXPECT_EQ(bundle_map_format(map, "de", "key.b", nullptr), "gut");
    EXPECT_EQ(bundle_map_format(map, "de", "key.a", nullptr), std::nullopt);
    EXPECT_EQ(bundle_map_format(map, "de", "next", nullptr), "weiter");
}

TEST(BundleMapTest, NoWarningWhenTheLevelRefusesIt) {
    vyr::process::LogCapture capture(vyr::process::Level::Error);
    bundle_map_build(std::vector<CatalogSource>{{"fr", "bad = {\n"}});
    EXPECT_TRUE(capture.records().empty());
}

TEST(NegotiationTest, FirstAcceptableRequestedTagElseDefault) {
    BundleMap app =
        bundle_map_build(std::vector<CatalogSource>{{"en", "m = x\n"}, {"fr", "m = x\n"}, {"zh-TW", "m = x\n"}});
    // The result is the requested tag, not the catalog's key: fr_CA is accepted through "fr" but
    // comes back as fr-CA, and extensions are kept. A tag ending in -XA is accepted without a
    // matching catalog, even with nothing before it, but XA alone is not.
    struct Case {
        std::vector<std::string> requested;
        const char* expected;
    } cases[] = {
        {{"fr_CA"}, "fr-CA"},
        {{"de"}, "en"},
        {{"de", "fr-u-nu-arab"}, "fr-u-nu-arab"},
        {{"zh-TW-u-ca-roc"}, "zh-TW-u-ca-roc"},
        {{"zh-Hant-TW"}, "en"},  // aliases take no part
        {{"de-XA"}, "de-XA"},
        {{"-XA"}, "-XA"},
        {{"XA"}, "en"},
        {{""}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) EXPECT_EQ(locale_negotiate(c.requested, app, "en"), c.expected) << c.expected;
    // The default is returned as given, even though no catalog exists for it.
    EXPECT_EQ(locale_negotiate(std::vector<std::string>{"de"}, BundleMap{}, "ja"), "ja");
}

TEST(TextHelpersTest, PseudoMarksAndDirection) {
    // Vowels and y change in both cases; other letters and the isolation marks stay. No suffix is
    // added here, unlike in the pseudo-locale lookups further down.
    EXPECT_EQ(
        pseudo_accent("AEIOUY aeiouy xyz \u2068Bob\u2069"),
        "\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD \u00E1\u00E9\u00ED\u00F3\u00FA\u00FD x\u00FDz \u2068B\u00F3b\u2069");
    // Only U+2068 and U+2069 are removed; the other isolate, U+2067, stays.
    EXPECT_EQ(l10n_strip_isolation_marks("About \u2068Vyr\u2069 \u2067x"), "About Vyr \u2067x");
    // The first subtag decides, in either case and with either separator. "ara" and "fr-ar" below
    // show that neither a prefix nor a later subtag is enough.
    for (const char* rtl : {"ar", "AR-eg", "he_IL", "fa", "iw", "yi", "ur-PK", "ug", "dv", "ku", "ps", "sd"})
        EXPECT_TRUE(language_is_rtl(rtl)) << rtl;
    for (const char* ltr : {"en", "", "ara", "fr-ar", "-ar"}) EXPECT_FALSE(language_is_rtl(ltr)) << ltr;
    EXPECT_EQ(locale_strip_unicode_extension("en-US-u-ca-buddhist"), "en-US");
    EXPECT_EQ(locale_strip_unicode_extension("en"), "en");
}

// The gaps are deliberate inputs to the tests: French has no vyr_ok, the Chinese catalogs have
// only the title, and there is no German. Filling one changes expected results below.
const std::vector<CatalogSource>& app_catalogs() {
    static const std::vector<CatalogSource> cats{
        {"en", "app_title = Vyr Editor\nvyr_ok = Okay\nopened = Opened { $name }\n"},
        {"fr", "app_title = Éditeur Vyr\nopened = { $name } ouvert\n"},
        {"zh-CN", "app_title = 简体\n"},
        {"zh-TW", "app_title = 繁體\n"},
    };
    return cats;
}

TEST(LookupTest, FrCaUsesTheFrenchApplicationAndFrameworkCatalogs) {
    // Must come before the install call, which reads VYR_LOCALE to choose the locale.
    EnvLocale env("fr_CA");
    std::string locale = l10n_install_catalogs(app_catalogs(), "en");
    EXPECT_EQ(locale, "fr-CA");
    EXPECT_EQ(l10n_lookup("app_title", locale, {}), "Éditeur Vyr");
    EXPECT_EQ(l10n_lookup("vyr_cancel", locale, {}), "Annuler");
    // The application's default locale comes before the framework's catalogs.
    EXPECT_EQ(l10n_lookup("vyr_ok", locale, {}), "Okay");
    FluentArgs args;
    args.set("name", std::string("a.txt"));
    EXPECT_EQ(l10n_lookup("opened", locale, args), Fsi + "a.txt" + Pdi + " ouvert");
}

TEST(LookupTest, GermanIsNotNegotiatedAgainstEnglishAndFrenchCatalogs) {
    EnvLocale env("de");
    std::string locale = l10n_install_catalogs(app_catalogs(), "en");
    EXPECT_EQ(locale, "en");
    EXPECT_EQ(l10n_lookup("vyr_cancel", locale, {}), "Cancel");
    // Negotiation weighed only the application's catalogs, but a lookup that names "de" directly
    // still reaches the framework's German text.
    EXPECT_EQ(l10n_lookup("vyr_cancel", "de", {}), "Abbrechen");
}

TEST(LookupTest, PseudoLocaleAccentsFoundTextsOnly) {
    EnvLocale env("de-XA");
    std::string locale = l10n_install_catalogs(app_catalogs(), "en");
    EXPECT_EQ(locale, "de-XA");
    const std::string suffix = " \u30FB\u30ED\u30F3\u30B0";
    // No German application catalog: the default locale's text, accented.
    EXPECT_EQ(l10n_lookup("app_title", locale, {}), "Výr Édítór" + suffix);
    EXPECT_EQ(l10n_lookup("vyr_cancel", locale, {}), "Ábbréchén" + suffix);
    // The bracketed key gets neither accents nor suffix, so a missing message stays searchable.
    EXPECT_EQ(l10n_lookup("missing_key", locale, {}), bracket("missing_key"));
    FluentArgs args;
    args.set("name", std::string("Eve"));
    // The accents go on after formatting, so the variable's value changes too: "Eve" becomes
    // "Évé".
    EXPECT_EQ(l10n_lookup("opened", locale, args), "Ópénéd " + Fsi + "Évé" + Pdi + suffix);
}

TEST(LookupTest, EmptyOrMissingVyrLocaleGivesTheDefault) {
    {
        EnvLocale env("");
        EXPECT_EQ(l10n_install_catalogs(app_catalogs(), "fr"), "fr");
        // An empty variable is reported as it is, while the install call treats it as no request
        // and uses the default.
        EXPECT_EQ(l10n_initial_locale(), "");
    }
    {
        EnvLocale env(nullptr);
        // With the variable unset, preferred languages are consulted. This result therefore needs
        // none to have been set earlier in the process that the catalogs would accept.
        EXPECT_EQ(l10n_install_catalogs(app_catalogs(), "en"), "en");
        EXPECT_EQ(l10n_initial_locale(), "en");
    }
    {
        // The bytes FF and FE cannot occur in UTF-8.
        EnvLocale env("\xFF\xFE");  // not UTF-8: as if unset
        EXPECT_EQ(l10n_initial_locale(), "en");
        EXPECT_EQ(l10n_install_catalogs(app_catalogs(), "fr"), "fr");
    }
}

TEST(LookupTest, PreferredLanguagesAreUsedWithoutVyrLocale) {
    EnvLocale env(nullptr);
    l10n_set_preferred_languages(std::vector<std::string>{"de", "fr-BE", "de"});
    // The second call adds to the list rather than replacing it. The repeated de and fr-BE are
    // dropped and es goes to the end.
    l10n_set_preferred_languages(std::vector<std::string>{"fr-BE", "es"});
    EXPECT_EQ(l10n_preferred_languages(), (std::vector<std::string>{"de", "fr-BE", "es"}));
    // "de" comes first but has no application catalog, so the next entry, fr-BE, is accepted
    // through "fr".
    EXPECT_EQ(l10n_install_catalogs(app_catalogs(), "en"), "fr-BE");
    // Without application catalogs the framework's are the candidates.
    EXPECT_EQ(l10n_install_catalogs({}, "en"), "de");
}

TEST(LookupTest, MessageWithoutValueFallsToTheNextCatalog) {
    EnvLocale env(nullptr);
    // The application overrides vyr_ok with an attribute only. The plain id falls through to the
    // framework's "OK", while the attribute is found here.
    const std::vector<CatalogSource> cats{{"en", "vyr_ok =\n    .title = Confirm\n"}};
    l10n_install_catalogs(cats, "en");
    EXPECT_EQ(l10n_lookup("vyr_ok", "en", {}), "OK");
    EXPECT_EQ(l10n_lookup("vyr_ok.title", "en", {}), "Confirm");
    EXPECT_EQ(l10n_lookup("vyr_ok.nope", "en", {}), bracket("vyr_ok.nope"));
}

TEST(LookupTest, TraditionalChineseAlias) {
    EnvLocale env(nullptr);
    l10n_install_catalogs(app_catalogs(), "en");
    // Aliases do apply in lookup, although negotiation ignores them.
    EXPECT_EQ(l10n_lookup("app_title", "zh-Hant-TW", {}), "繁體");
    EXPECT_EQ(l10n_lookup("app_title", "zh-SG", {}), "简体");
}

TEST(LookupTest, MissingMessagesShowTheirKey) {
    EnvLocale env(nullptr);
    l10n_install_catalogs({}, "en");
    EXPECT_EQ(l10n_lookup("nope", "fr", {}), bracket("nope"));
    EXPECT_EQ(l10n_lookup("vyr_ok", "fr", {}), "OK");
    EXPECT_EQ(l10n_lookup("vyr_cancel", "xx", {}), "Cancel");
    // No argument is passed for the variable, so its placeholder appears in the text, still
    // between the isolation marks.
    EXPECT_EQ(l10n_lookup("vyr_about_app", "ja", {}), Fsi + "{$app}" + Pdi + " について");
}

TEST(DomainTest, DomainKeysResolveOnlyAgainstRegisteredDomains) {
    // The domain name itself contains "::", so in a::b::c the message id is the part after the
    // last separator.
    static const CatalogDomain picker{"a::b", "en", {{"en", "c = See\nd = Dee\n"}, {"fr", "c = Voir\n"}}};
    // Must run before the first tr_domain call, which registers the domain and makes the same key
    // resolve.
    EXPECT_EQ(l10n_lookup("a::b::c", "fr", {}), bracket("a::b::c"));
    EXPECT_EQ(tr_domain(picker, "fr", "c"), "Voir");
    EXPECT_EQ(l10n_lookup("a::b::c", "fr", {}), "Voir");
    EXPECT_EQ(l10n_lookup("a::b::d", "fr-CA", {}), "Dee");  // the domain's default locale
    EXPECT_EQ(l10n_lookup("a::b::e", "fr", {}), bracket("a::b::e"));
    EXPECT_EQ(tr_domain(picker, "fr-XA", "c"), "Vóír \u30FB\u30ED\u30F3\u30B0");
    // A domain has no framework fallback.
    EXPECT_EQ(tr_domain(picker, "fr", "vyr_ok"), bracket("a::b::vyr_ok"));
}

TEST(DomainTest, TwoDomainsWithOneNameAreAmbiguous) {
    static const CatalogDomain first{"twin", "en", {{"en", "m = first\n"}}};
    static const CatalogDomain second{"twin", "en", {{"en", "m = second\n"}}};
    EXPECT_EQ(tr_domain(first, "en", "m"), "first");
    EXPECT_EQ(l10n_lookup("twin::m", "en", {}), "first");
    // Registering the second domain here is what turns the shared name ambiguous; the lookup just
    // above still found "first".
    EXPECT_EQ(tr_domain(second, "en", "m"), "second");
    EXPECT_EQ(l10n_lookup("twin::m", "en", {}), bracket("twin::m"));
    // Passing the domain object avoids the search by name, so the clash does not affect it.
    EXPECT_EQ(l10n_domain_format(first, "en", "m", {}), "first");
}

TEST(DomainTest, UnregisteredDomainFormatsAsItsKey) {
    // Uses a name that no other test here registers, and calls l10n_domain_format directly because
    // tr_domain would register it.
    static const CatalogDomain lone{"lone", "en", {{"en", "m = x\n"}}};
    EXPECT_EQ(l10n_domain_format(lone, "en", "m", {}), bracket("lone::m"));
}

}  // namespace
