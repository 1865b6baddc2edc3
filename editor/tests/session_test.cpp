/*
 * Drives session start, quitting, the message catalogs and the start script against a scripted
 * page, and checks what reached the page, the stores and the person. A test first sets stored
 * preferences, flags and the page's answers, then runs one coroutine to its end, and only then
 * reads the records. The `SessionFlags` object links the stages: a successful start sets
 * `session_ready`, and the quit tests set `ever_ready` to tell a lost page from one that never
 * started. Several tests start a session repeatedly on one fixture, so they clear exactly the
 * records and flags that would blur the next check.
 */
#include "support/fixture.hpp"

#include "catalogs.hpp"
#include "session.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/prefs/store.hpp"

namespace vyr::editor::testing {
namespace {

// Supplies hooks for a start that succeeds unless a test changes one of them or scripts a failure
// on the page.
class Session : public EditorFixture {
protected:
    // The script text is arbitrary because `FakePage` records it and never executes it. The
    // payload lambda captures it by copy, since the hooks outlive this call.
    SessionHooks hooks(std::string script = "script") {
        SessionHooks h;
        h.payload = [script]() -> std::expected<std::string, std::string> { return script; };
        // Alerts raised by the session land in `alerts_`, the same list the fixture's dialogs
        // write to.
        h.alert = dialogs_->alert;
        return h;
    }
    // Returns once the session coroutine has ended, though work that it spawned separately may
    // still be pending.
    void start(SessionHooks h) { run_void(workspace_session(page_, flags_, workspace_, std::move(h))); }
};

// The page's stored appearance reaches the native menus before the page starts,
// and every later choice with the stored settings.
TEST_F(Session, ThePagesAppearanceReachesTheNativeSchemeAtStartAndOnEachChange) {
    std::vector<int> schemes;
    ASSERT_TRUE(vyr::prefs::prefs_set(kSettingsKey, R"({"appearance":"forest"})"));
    SessionHooks h = hooks();
    // Two routes feed the same list: this hook reports the scheme at start, and `follow_settings`
    // below reports it for each later settings request. The expected 1, 0, 2 are therefore forest
    // from the store, then sepia and system from the page, in that order.
    h.color_scheme = [&](std::uint8_t scheme) { schemes.push_back(scheme); };
    start(std::move(h));
    // The context is built by hand because `request()` makes a fresh one per call, which would
    // lack the `follow_settings` hook added here.
    RequestContext c = context();
    c.follow_settings = [&](const Json& settings) { schemes.push_back(color_scheme_of_settings(settings)); };
    EXPECT_EQ(run(handle_page_request(c, "settings", Json{{"appearance", "sepia"}})), PageReply(Json(nullptr)));
    EXPECT_EQ(run(handle_page_request(c, "settings", Json{{"appearance", "system"}})), PageReply(Json(nullptr)));
    EXPECT_EQ(schemes, (std::vector<int>{1, 0, 2}));
}

TEST_F(Session, StoredSettingsReachStartAsJsonOrNull) {
    struct Case {
        std::optional<std::string> stored;
        Json expected;
    } cases[] = {
        {std::nullopt, nullptr},
        {"{", nullptr},  // kept aside: see below
        {"[1,\"two\"]", Json::array({1, "two"})},
        {R"({"theme":"sepia"})", Json{{"theme", "sepia"}}},
    };
    for (const Case& c : cases) {
        page_->calls.clear();
        // The previous pass left this true, so without the reset the check below could pass on a
        // start that never finished.
        flags_->session_ready = false;
        if (c.stored) ASSERT_TRUE(vyr::prefs::prefs_set(kSettingsKey, *c.stored));
        else vyr::prefs::prefs_remove(kSettingsKey);
        start(hooks());
        ASSERT_FALSE(page_->calls.empty());
        EXPECT_EQ(page_->calls[0].method, "start");
        // Only the first call is compared, since unreadable settings such as `{` also cause an
        // `error` call after `start`.
        EXPECT_EQ(page_->calls[0].value, c.expected) << (c.stored ? *c.stored : "none");
        EXPECT_TRUE(flags_->session_ready);
        EXPECT_TRUE(alerts_.empty());
    }
}

TEST_F(Session, RecoveryTextStreamsBeforeThePendingFilesOpen) {
    fs::path a = file("a.txt", "a");
    flags_->pending_files = {a.string()};
    ASSERT_TRUE(vyr::prefs::prefs_set(kRecoveryKey, R"({"documents":[],"v":1})"));
    start(hooks());
    // Ending the session task does not prove that the pending file has been opened, so the test
    // keeps pumping until the second call, `open`, is recorded.
    settle([&] { return page_->calls.size() >= 2; });
    ASSERT_EQ(page_->streams.size(), 2u);
    EXPECT_EQ(page_->streams[0].first, "recovery");
    EXPECT_EQ(page_->streams[1].first, "open1");
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"start", "open"}));
    // Delivered files leave the list, so another start does not open them again; the second half
    // of this test relies on that.
    EXPECT_TRUE(flags_->pending_files.empty());

    // No pending file is left at this point, so the recovery text is the only thing the second
    // start could stream.
    page_->streams.clear();
    ASSERT_TRUE(vyr::prefs::prefs_set(kRecoveryKey, ""));
    start(hooks());
    EXPECT_TRUE(page_->streams.empty()) << "an empty recovery text is not sent";
}

// A run that starts with nothing to recover forgets the files the last run
// kept; one with a recovery text, or a reload, keeps them for the page.
TEST_F(Session, KeptFilesLastOnlyWhileThereIsSomethingToRecover) {
    const FileKey key = keep_file("/d/a.txt");
    ASSERT_TRUE(vyr::prefs::prefs_set(kRecoveryKey, R"({"documents":[],"v":3})"));
    start(hooks());
    EXPECT_EQ(kept_file(key), "/d/a.txt") << "after a crash";
    // The first start set `ever_ready`, and that alone makes the next start count as a reload.
    // With the recovery text gone, the key survives only because of this flag.
    ASSERT_TRUE(vyr::prefs::prefs_remove(kRecoveryKey));
    start(hooks());
    EXPECT_EQ(kept_file(key), "/d/a.txt") << "a reload in the same run";
    // Clearing the flag imitates a fresh process. It is the only change from the start before, so
    // it is what makes the kept file be forgotten.
    flags_->ever_ready = false;
    start(hooks());
    EXPECT_FALSE(kept_file(key)) << "a new run after a clean end";
}

// Stored texts the page cannot use are moved aside, never lost, and the page
// says that recovery failed; a recovery stream that merely did not arrive stays.
TEST_F(Session, BrokenStoredTextsAreKeptAsideAndThePageIsTold) {
    const Json told = Json{{"key", "recovery_failed"}};
    ASSERT_TRUE(vyr::prefs::prefs_set(kSettingsKey, "{"));
    start(hooks());
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"start", "error"}));
    // The page still starts, with null in place of the unreadable settings, and hears of the
    // failure only afterwards.
    EXPECT_EQ(page_->calls[0].value, nullptr);
    EXPECT_EQ(page_->calls[1].value, told);
    EXPECT_FALSE(vyr::prefs::prefs_get(kSettingsKey));
    EXPECT_EQ(vyr::prefs::prefs_get("editor.settings.v1.broken"), "{");

    // The broken settings were moved away by the first start, so any `error` call from here on can
    // come only from the recovery text.
    page_->calls.clear();
    ASSERT_TRUE(vyr::prefs::prefs_set(kRecoveryKey, "{\"v\":99}"));
    // The stored text is the same in this step and the next, and only the stream error differs.
    // `Disconnected` leaves the text in place, while `kRecoveryRefused` moves it to the `.broken`
    // key.
    page_->stream_error = "Disconnected";
    start(hooks());
    EXPECT_EQ(page_->methods(), std::vector<std::string>{"start"}) << "nothing is wrong with the stored text";
    EXPECT_EQ(vyr::prefs::prefs_get(kRecoveryKey), "{\"v\":99}");

    page_->calls.clear();
    page_->stream_error = std::string(kRecoveryRefused);
    start(hooks());
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"start", "error"}));
    EXPECT_EQ(page_->calls[1].value, told);
    EXPECT_FALSE(vyr::prefs::prefs_get(kRecoveryKey));
    EXPECT_EQ(vyr::prefs::prefs_get("editor.recovery.v1.broken"), "{\"v\":99}");
    EXPECT_TRUE(flags_->session_ready);
}

// Each later failure keeps its own copy: the text an earlier one kept is never overwritten.
TEST_F(Session, EachBrokenStoredTextKeepsItsOwnCopy) {
    const std::string key(kSettingsKey);
    // Traced through: `{first` takes `.broken`, `{second` takes `.broken.2`, the repeated `{first`
    // takes nothing, and `{third`, `{4` and `{5` take `.broken.3` to `.broken.5`. There is no
    // `.broken.1`, and five copies fill every place.
    const char* broken[] = {"{first", "{second", "{first", "{third", "{4", "{5"};
    for (const char* text : broken) {
        ASSERT_TRUE(vyr::prefs::prefs_set(kSettingsKey, text));
        start(hooks());
    }
    EXPECT_EQ(vyr::prefs::prefs_get(key + ".broken"), "{first");
    EXPECT_EQ(vyr::prefs::prefs_get(key + ".broken.2"), "{second") << "the same text again takes no new place";
    EXPECT_EQ(vyr::prefs::prefs_get(key + ".broken.3"), "{third");
    EXPECT_EQ(vyr::prefs::prefs_get(key + ".broken.5"), "{5");
    EXPECT_FALSE(vyr::prefs::prefs_get(kSettingsKey));
    // A sixth distinct text finds no free place. It stays under the settings key and no earlier
    // copy is given up for it.
    ASSERT_TRUE(vyr::prefs::prefs_set(kSettingsKey, "{6"));
    start(hooks());
    EXPECT_EQ(vyr::prefs::prefs_get(kSettingsKey), "{6") << "with every place taken the text stays where it is";
    EXPECT_EQ(vyr::prefs::prefs_get(key + ".broken.5"), "{5");
}

TEST_F(Session, AFailedStartShowsTheAlertAndKeepsTheFiles) {
    struct Case {
        const char* what;
        // The evaluation result is JSON text, so `true` means started, while `"true"` with its
        // quotes is a string and counts as a failure.
        std::expected<std::string, std::string> eval;
        std::optional<PageReply> start_reply;
    } cases[] = {
        {"false", std::string("false"), std::nullopt},
        {"the string true", std::string("\"true\""), std::nullopt},
        {"a script error", std::unexpected(std::string("TypeError: x")), std::nullopt},
        {"start refused", std::string("true"), PageReply(std::unexpected(std::string("Timeout")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        page_->eval_answer = c.eval;
        // In the last case the script itself succeeds and the page's `start` call is what fails,
        // which must end in the same alert.
        if (c.start_reply) page_->answers["start"] = *c.start_reply;
        flags_->pending_files = {"/some/file"};
        start(hooks());
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0], vyr::l10n_ui::l10n_tr("unavailable"));
        EXPECT_FALSE(flags_->session_ready);
        // The files stay queued after a failed start, so a later start can still open them.
        EXPECT_EQ(flags_->pending_files, std::vector<std::string>{"/some/file"});
        // `eval_answer` is overwritten on each pass but this entry is set only for some cases, so
        // it must be cleared or it would carry over to the next one.
        page_->answers.clear();
    }
}

TEST_F(Session, AReloadDuringTheStartScriptEndsTheOldSessionQuietly) {
    // The epoch moves from 1 to 2 while the script is being evaluated. A failed evaluation with an
    // unchanged epoch raises the alert, as the test above shows; the new epoch is what keeps this
    // one silent.
    page_->during_eval = [this] { page_->current_epoch = 2; };
    page_->eval_answer = std::unexpected(std::string("gone"));
    start(hooks());
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(page_->calls.empty());
    EXPECT_FALSE(flags_->session_ready);
}

TEST_F(Session, ABrokenPackagedResourceIsShownNotOnlyLogged) {
    SessionHooks h = hooks();
    // The payload fails before there is a script to run. Unlike a failed evaluation, which shows
    // the general `unavailable` text, this alert carries the error's own words.
    h.payload = []() -> std::expected<std::string, std::string> {
        return std::unexpected(std::string("packaged editor resource workspace.css is missing"));
    };
    start(std::move(h));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("workspace.css"), std::string::npos);
    EXPECT_TRUE(page_->evaluated.empty()) << "nothing is evaluated";
    EXPECT_FALSE(flags_->session_ready);
}

TEST_F(Session, ThemeChangesAreSentAsTheirFlag) {
    run_void(follow_system_theme(page_, true));
    run_void(follow_system_theme(page_, false));
    ASSERT_EQ(page_->calls.size(), 2u);
    EXPECT_EQ(page_->calls[0].method, "theme");
    EXPECT_EQ(page_->calls[0].value, Json(true));
    EXPECT_EQ(page_->calls[1].value, Json(false));
}

// ---- quitting ----------------------------------------------------------------------

class Quit : public EditorFixture {
protected:
    QuitHooks hooks() {
        QuitHooks h;
        h.close = [this] { ++closed_; };
        h.ask = [this]() -> vyr::core::Task<bool> {
            ++asked_;
            co_return ask_answer_;
        };
        // `settle` fires delays under 60000 ms from the test poster at once, so a wait of 300 ms
        // costs the test no real time.
        h.reconnect_ms = 300;
        return h;
    }
    void quit(bool ready) { run_void(confirm_quit(page_, flags_, ready, hooks())); }
    int closed_ = 0;
    int asked_ = 0;
    bool ask_answer_ = false;
};

// The reply must be the JSON boolean true; the string `"true"` and the number 1 do not count.
// `Timeout` and `Busy` keep the window open without asking the person, because the page is still
// connected.
TEST_F(Quit, OnlyThePagesTrueCloses) {
    struct Case {
        PageReply reply;
        int closes;
    } cases[] = {
        // clang-format off
        {Json(true), 1}, {Json(false), 0}, {Json("true"), 0}, {Json(1), 0},
        {std::unexpected(std::string("Timeout")), 0}, {std::unexpected(std::string("Busy")), 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        closed_ = 0;
        page_->calls.clear();
        page_->answers["quit"] = c.reply;
        quit(true);
        ASSERT_EQ(page_->methods(), std::vector<std::string>{"quit"});
        EXPECT_EQ(page_->calls[0].value, Json(nullptr));
        EXPECT_EQ(closed_, c.closes);
        // The counter is not reset between cases, so this holds for every reply tried so far.
        EXPECT_EQ(asked_, 0);
    }
}

TEST_F(Quit, APageThatNeverStartedClosesAtOnce) {
    quit(false);
    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(page_->calls.empty());
}

TEST_F(Quit, ALostPageIsNeverClosedUnasked) {
    // A session ran, then the channel failed: the page may hold unsaved work.
    flags_->ever_ready = true;
    // An empty epoch means no connection. No `on_reconnect` hook is set, so the single reconnect
    // changes nothing and the decision falls to the person.
    page_->current_epoch = std::nullopt;
    quit(false);
    EXPECT_EQ(page_->reconnects, 1);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(closed_, 0) << "the person said no";
    // The page is still lost on this second attempt; only the person's answer differs, and it
    // alone leads to the close.
    ask_answer_ = true;
    quit(false);
    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(page_->calls.empty());
}

TEST_F(Quit, AReconnectedPageIsAskedAgain) {
    flags_->ever_ready = true;
    page_->current_epoch = std::nullopt;
    // The reconnect brings a new epoch and a ready session. Although `quit` was called with false,
    // the page is then asked, so readiness must be read again from the flags after the reconnect.
    page_->on_reconnect = [this] {
        page_->current_epoch = 3;
        flags_->session_ready = true;
    };
    page_->answers["quit"] = Json(true);
    quit(false);
    EXPECT_EQ(page_->methods(), std::vector<std::string>{"quit"});
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(closed_, 1);
}

TEST_F(Quit, ADisconnectDuringTheQuestionFallsBackToThePerson) {
    flags_->ever_ready = true;
    // `Disconnected` is handled apart from `Timeout` and `Busy`: the page can no longer answer for
    // its unsaved work, so the person is asked, and their default no keeps the window open.
    page_->answers["quit"] = std::unexpected(std::string("Disconnected"));
    page_->current_epoch = std::nullopt;
    quit(true);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(closed_, 0);
}

// ---- labels and the start script -----------------------------------------------------

TEST(Catalogs, BothHoldTheSameKeysInFluentLines) {
    const auto& messages = editor_messages();
    std::set<std::string_view> keys;
    for (const Message& m : messages) {
        EXPECT_FALSE(m.key.starts_with("vyr_")) << m.key;
        EXPECT_FALSE(m.en.empty()) << m.key;
        EXPECT_FALSE(m.fr.empty()) << m.key;
        // In Fluent, braces open a placeable and a line break can end the message, so plain label
        // text must contain neither.
        for (std::string_view t : {m.en, m.fr}) EXPECT_EQ(t.find_first_of("{}\r\n"), std::string_view::npos) << m.key;
        keys.insert(m.key);
    }
    // The set drops repeats, so equal sizes prove that the keys are unique.
    EXPECT_EQ(keys.size(), messages.size()) << "no key twice";
    EXPECT_EQ(messages.front().key, "app_title");
    EXPECT_EQ(messages[kCatalogCount - 1].key, "download_started");
    for (const std::string& text : {english_catalog(), french_catalog()}) {
        EXPECT_TRUE(text.starts_with("# "));
        // The catalog opens with a comment, and the blank line after it keeps that comment apart
        // from the first message.
        EXPECT_NE(text.find("\r\n\r\napp_title = "), std::string::npos);
        EXPECT_TRUE(text.ends_with("\r\n"));
        // The first `\n` must sit directly after the first `\r`. For `# x\r\n` the positions are 4
        // and 3 + 1, whereas a bare `\n` earlier in the text would break the equality.
        EXPECT_EQ(text.find("\n", 0), text.find("\r\n") + 1);
    }
    // The no-break space before the question mark is part of the expected text, so an ordinary
    // space there fails this check.
    EXPECT_NE(french_catalog().find("confirm_close = Enregistrer les modifications avant de fermer\u00a0?\r\n"),
              std::string::npos);
    EXPECT_NE(english_catalog().find("open = Open\u2026\r\n"), std::string::npos);
}

TEST(Catalogs, FrenchLabelsResolveThroughTheFrameworkAndTheTitleStays) {
    ::setenv("VYR_LOCALE", "fr", 1);
    std::vector<vyr::l10n::CatalogSource> sources{{"en", english_catalog()}, {"fr", french_catalog()}};
    vyr::l10n_ui::l10n_install_app_catalogs(sources, "en");
    // The locale variable must still be set while the labels are resolved; it is removed straight
    // afterwards so that later tests do not inherit French.
    Json labels = label_table();
    ::unsetenv("VYR_LOCALE");
    EXPECT_EQ(labels.size(), kMessageCount);
    EXPECT_EQ(labels["file_menu"], "Fichier");
    EXPECT_EQ(labels["edit_menu"], "Édition");
    EXPECT_EQ(labels["view_menu"], "Présentation");
    // The title is the same in both languages, unlike the menu labels above.
    EXPECT_EQ(labels["app_title"], "Vyr Editor");
    EXPECT_EQ(labels["save_limit"], "Le document dépasse la limite de 32\u00a0Mio.");
    // A label that could not be resolved begins with the bracket U+27E8, so this loop catches any
    // key absent from the installed catalogs.
    for (const auto& [key, text] : labels.items())
        EXPECT_FALSE(text.get<std::string>().starts_with("\u27e8")) << key << " is missing";
}

// Gives each test a private asset folder holding a complete, valid set of resources, from which a
// test can then spoil one file.
class StartScript : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        fs::create_directories(dir_ / "assets");
        ::setenv("VYR_ASSET_ROOT", (dir_ / "assets").c_str(), 1);
        // The build's own assets beside the test program must not stand in for a missing file.
        old_exe_ = vyr::platform::exchange_executable_dir_for_tests(dir_ / "no-exe");
        reset();
    }
    // Rewrites every file, including one an earlier case removed, so that each case has exactly
    // one fault.
    void reset() {
        put("workspace.js", "return true;");
        put("workspace.css", "");
        put("icons.json", "null");
        put("field_notes.md", "# Blue \"hour\"");
        put("tide.rs", "fn main() {}\n");
        // Deliberately invalid JSON: this file is passed on as example text and must not be
        // parsed, unlike `icons.json`.
        put("shots.json", "{ not json");
    }
    void TearDown() override {
        ::unsetenv("VYR_ASSET_ROOT");
        // Puts back the directory saved in `SetUp`, since the replacement would otherwise still
        // apply to later tests.
        vyr::platform::exchange_executable_dir_for_tests(old_exe_);
        EditorFixture::TearDown();
    }
    void put(const char* name, std::string_view text) { spit(dir_ / "assets" / name, text); }
    std::optional<fs::path> old_exe_;
};

TEST_F(StartScript, WrapsThePageScriptAroundTheSortedConfiguration) {
    auto script = start_payload_with([] { return true; });
    ASSERT_TRUE(script) << script.error();
    const std::string head = "((config) => {\nreturn true;\n})(";
    ASSERT_TRUE(script->starts_with(head));
    ASSERT_TRUE(script->ends_with(")"));
    // Cuts out the argument between the head and the closing parenthesis. The head is 31
    // characters long, so the text starts at index 31 and ends one character before the script
    // does.
    std::string config_text = script->substr(head.size(), script->size() - head.size() - 1);
    Json config = Json::parse(config_text);
    // Parsing and dumping again must reproduce the text exactly, so a stray space or a different
    // key order at any depth would show up here.
    EXPECT_EQ(config.dump(), config_text) << "compact, keys in ascending order";
    std::vector<std::string> order;
    for (const auto& [key, value] : config.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"css", "dark", "examples", "icons", "labels", "web"}));
    EXPECT_TRUE(config_text.starts_with("{\"css\":\"\",\"dark\":true,"));
    EXPECT_EQ(config["icons"], nullptr);
    EXPECT_EQ(config["web"], true);
    // `field_notes.md` appears under the name `Blue Hour.md`, while the other two keep their file
    // names. The array order is part of the expectation.
    EXPECT_EQ(config["examples"], (Json::array({Json{{"name", "Blue Hour.md"}, {"text", "# Blue \"hour\""}},
                                                Json{{"name", "tide.rs"}, {"text", "fn main() {}\n"}},
                                                Json{{"name", "shots.json"}, {"text", "{ not json"}}})));
    EXPECT_EQ(config["labels"].size(), kMessageCount);
}

TEST_F(StartScript, BrokenResourcesNameTheirFault) {
    struct Case {
        const char* file;
        std::string content;  // empty name: remove
        // This flag alone selects removal, and `content` is not used when it is set.
        bool remove;
        const char* begins;
    } cases[] = {
        {"workspace.css", "", true, "packaged editor resource"},
        {"icons.json", "{", false, "icon paths"},
        {"tide.rs", "\xff", false, "text resource"},
        {"workspace.js", "", true, "packaged editor resource"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reset();
        if (c.remove) fs::remove(dir_ / "assets" / c.file);
        else put(c.file, c.content);
        auto script = start_payload_with([] { return false; });
        // Reading `error()` is only defined when there is no value, so the test must stop here if
        // a script was built.
        ASSERT_FALSE(script);
        EXPECT_TRUE(script.error().starts_with(c.begins)) << script.error();
    }
}

}  // namespace
}  // namespace vyr::editor::testing
