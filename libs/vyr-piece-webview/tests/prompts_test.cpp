/*
 * Checks the way of a page's prompt from its JSON report to the answer sent back, along with the
 * helpers that clean names and titles. The first tests call plain functions: reading and writing
 * reports and answers, turning accept lists into filters, and claiming download files on disk.
 * PromptDispatchTest then feeds reports to prompt_dispatch while a recording port stands in for
 * the dialogs; respond answers the newest dialog, and answers() reads the result from the
 * fixture's command sink. Both dispatch and respond run the UI loop until it settles, so results
 * can be checked right after them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "fixture.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/webview/prompts.hpp"

namespace {

using namespace vyr::webview;
using vyr::spec::DialogResponse;
using vyr::spec::DialogSpec;
using webview_test::UiFixture;

TEST(PromptReport, ReadsAnyOrderWithDefaultsAndRefusesWhatIsMissingOrUnknown) {
    // Absent optional fields get defaults, such as -1 for a download's size, and an unknown field
    // like "extra" is skipped. A repeated field, a missing id or kind, text after the closing
    // brace and a failures value of 4294967296, one more than 32 bits hold, are refused.
    struct Case {
        const char* json;
        std::optional<PromptReport> report;
        // An empty part is found in any text, so such a case checks the refusal alone.
        const char* error;  // a part of the error text
    } cases[] = {
        {R"({"kind":"files","id":7})", prompt::Files{7, {}, false}, nullptr},
        {R"({"id":7,"kind":"download"})", prompt::Download{7, "", "", "", -1}, nullptr},
        {R"({"kind":"auth","id":2,"host":"h","failures":3,"extra":1})", prompt::Auth{2, "h", "", false, 3}, nullptr},
        {R"({"kind":"dialog","id":1,"dialog":"prompt","default_text":"d"})",
         prompt::Dialog{1, DialogKind::Prompt, "", "d", ""}, nullptr},
        {R"({"kind":"dialog","id":1})", std::nullopt, "missing field `dialog`"},
        {R"({"kind":"dialog","id":1,"dialog":"beep"})", std::nullopt, "unknown variant `beep`"},
        {R"({"id":1})", std::nullopt, "missing field `kind`"},
        {R"({"kind":"sound","id":1})", std::nullopt, "`dialog`, `auth`, `files`, `download`"},
        {R"({"kind":"files","id":1,"id":2})", std::nullopt, "duplicate field `id`"},
        {R"({"kind":"files"})", std::nullopt, "missing field `id`"},
        {R"({"kind":"auth","id":1,"failures":4294967296})", std::nullopt, "failures"},
        {R"({"kind":"files","id":1} x)", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto read = prompt_report_read(c.json);
        if (c.report) {
            ASSERT_TRUE(read) << c.json << ": " << read.error();
            EXPECT_EQ(*read, *c.report) << c.json;
            // Every report written reads back as itself.
            EXPECT_EQ(prompt_report_read(prompt_report_write(*read)), read) << c.json;
        } else {
            ASSERT_FALSE(read) << c.json;
            EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
        }
    }
    // The kind is written first, and the size is written even when it is the default -1.
    EXPECT_EQ(prompt_report_write(prompt::Download{4, "u", "n", "m", -1}),
              R"({"kind":"download","id":4,"url":"u","name":"n","mime":"m","size":-1})");
}

TEST(Answer, WritesOnlyWhatIsSetInOrderAndReadsStrictly) {
    Answer ok;
    ok.ok = true;
    EXPECT_EQ(answer_write(ok), R"({"ok":true})");
    // ok is written even when false; unset fields and an empty path list are left out.
    EXPECT_EQ(answer_write(Answer{}), R"({"ok":false})");
    Answer full;
    full.ok = true;
    full.name = "n";
    full.paths = {"/a"};
    full.password = "p\"w";
    Answer odd;
    odd.ok = true;
    // A backslash, a newline, a control byte, a two-byte character and a quote must all come
    // through the JSON escaping unchanged.
    odd.password = "a\\b\n\x01\xc3\xa9\"";
    auto odd_back = answer_read(answer_write(odd));
    ASSERT_TRUE(odd_back) << answer_write(odd);
    EXPECT_EQ(odd_back->password, odd.password);
    odd.password = "\xff";  // not UTF-8: still a JSON text
    // The bad byte comes back as U+FFFD, so a password that is not UTF-8 does not survive the
    // round trip byte for byte.
    EXPECT_EQ(answer_read(answer_write(odd))->password, "\xef\xbf\xbd");
    full.user = "u";
    // Set but empty is not the same as unset: this field is written as "text":"".
    full.text = "";
    full.folder = "/d";
    const std::string json = answer_write(full);
    EXPECT_EQ(json, R"({"ok":true,"text":"","user":"u","password":"p\"w","paths":["/a"],"name":"n","folder":"/d"})");
    auto back = answer_read(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password, "p\"w");
    EXPECT_EQ(back->paths, std::vector<std::string>{"/a"});
    EXPECT_EQ(back->folder, std::optional<std::string>("/d"));

    // For the optional texts null reads as absent. The path list is stricter: null is refused
    // there, as the first bad case below shows.
    auto nulls = answer_read(R"({"ok":true,"text":null,"name":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->text);
    EXPECT_FALSE(nulls->name);
    // ok must be present, boolean and given once, and the paths must be an array of strings.
    for (const char* bad : {R"({"ok":true,"paths":null})", R"({"ok":true,"ok":false})", R"({"text":"x"})",
                            R"({"ok":"yes"})", R"({"ok":true,"paths":[1]})"})
        EXPECT_FALSE(answer_read(bad)) << bad;

    // What the native host is handed for a file chooser.
    struct PathsCase {
        // The paths are joined with \x1f. A false ok, missing paths, a repeated key and broken
        // JSON all give empty text, so the host cannot tell these cases apart.
        const char* json;
        std::string text;
    } paths[] = {
        {R"({"ok":true,"paths":["/a","/b"]})", std::string("/a") + '\x1f' + "/b"},
        {R"({"ok":false,"paths":["/a"]})", ""},
        {R"({"ok":true})", ""},
        {R"({"ok":true,"paths":["/a"],"paths":["/b"]})", ""},
        {"not json", ""},
    };
    for (const auto& c : paths) EXPECT_EQ(answer_paths_text(c.json), c.text) << c.json;
}

TEST(PromptHelpers, AcceptEntriesBecomeOneFilterOrNone) {
    // Entries are split at commas, trimmed, lower-cased and merged without duplicates: image/jpeg
    // gives jpg and jpeg, and .jpg adds nothing. One entry that is not understood empties the
    // whole result, because a filter built from the rest would hide files the page accepts. That
    // is why "image/png, .exe" gives nothing and not png.
    struct Case {
        std::vector<std::string> accept;
        std::vector<std::string> extensions;
    } cases[] = {
        {{"image/png, .PDF"}, {"png", "pdf"}},
        {{"image/png, .exe"}, {}},
        {{"IMAGE/*"}, {"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp", "svg"}},
        {{}, {}},
        {{"image/jpeg", ".jpg", " , "}, {"jpg", "jpeg"}},
        {{"text/html"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accept_to_extensions(c.accept), c.extensions) << ::testing::PrintToString(c.accept);
}

TEST(PromptHelpers, DownloadNamesStayInsideTheirFolder) {
    // What follows the last slash or backslash is kept, then forbidden and control characters are
    // dropped and dots and blanks are trimmed at the ends. "a\b/c:d.txt" is first cut to "c:d.txt"
    // and then becomes "cd.txt". A name with nothing left becomes "download", and so does a
    // Windows device name in either case, with or without an extension. "console.log" merely
    // starts like one and is kept.
    struct Case {
        const char* suggested;
        const char* name;
    } cases[] = {
        {"../report?.txt", "report.txt"},
        {" .. ", "download"},
        {"", "download"},
        {"a\\b/c:d.txt", "cd.txt"},
        {"..\\..\\.bashrc", "bashrc"},
        {"CON.txt", "download"},
        {"com1", "download"},
        {"console.log", "console.log"},
        {"\x01report\x7f.pdf. ", "report.pdf"},
        {"r\xc2\x85sum\xc3\xa9.doc", "rsum\xc3\xa9.doc"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_name(c.suggested), c.name) << c.suggested;
}

// Names longer than a file system takes are cut as browsers cut them: the
// extension kept, within the byte limit, never inside a character.
TEST(PromptHelpers, LongDownloadNamesAreCutToFitKeepingTheExtension) {
    const std::string e_acute = "\xc3\xa9";
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += e_acute;  // 300 bytes
    // The expected names stop at 255 bytes: 251 letters and ".txt" fill that exactly. An ending of
    // 101 bytes is too long to be kept as an extension, so that name is cut plainly at 255, which
    // leaves 200 c, the dot and 54 x.
    struct Case {
        std::string suggested, expected;
    } cases[] = {
        {std::string(300, 'a') + ".txt", std::string(251, 'a') + ".txt"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {"b" + accented + ".md", "b" + accented.substr(0, 250) + ".md"},  // 1 + 250 + 3: one byte short, not half an é
        {std::string(200, 'c') + "." + std::string(100, 'x'),
         (std::string(200, 'c') + "." + std::string(100, 'x')).substr(0, 255)},
        {std::string(255, 'd'), std::string(255, 'd')},
    };
    for (const Case& c : cases) {
        const std::string name = download_name(c.suggested);
        EXPECT_EQ(name, c.expected) << c.suggested.size();
        EXPECT_LE(name.size(), kDownloadNameMax);
        // A cut inside a two-byte character would leave a lone lead byte, which this check
        // catches.
        EXPECT_TRUE(vyr::process::utf8_valid(name));
    }
}

TEST(PromptHelpers, ATakenDownloadNameIsNumberedBeforeItsLastExtension) {
    vyr::process::testing::TempDir folder;
    // These names are taken before the first claim; their content shows later whether a claim
    // touched them.
    for (const char* name : {"report.txt", "report (1).txt", "notes", "a.b.c", ".profile"})
        vyr::process::testing::write_file(folder.path() / name, "kept");
    // A link that leads nowhere is taken too: writing through it would land elsewhere.
    std::filesystem::create_symlink(folder.path() / "gone", folder.path() / "link.md");
    // The number goes before the last dot, so "a.b.c" becomes "a.b (1).c", but a leading dot
    // starts no extension and ".profile" gets it at the end. Order matters in this table: the
    // first long name claims its file, so the second finds it taken. " (1)" needs four bytes, so
    // the 251 letters shrink to 247 and the name stays at 255.
    struct Case {
        std::string name;
        std::string free;
    } cases[] = {
        {"fresh.txt", "fresh.txt"},
        {"report.txt", "report (2).txt"},
        {"notes", "notes (1)"},
        {"a.b.c", "a.b (1).c"},
        {".profile", ".profile (1)"},
        {"link.md", "link (1).md"},
        {std::string(251, 'l') + ".txt", std::string(251, 'l') + ".txt"},
        {std::string(251, 'l') + ".txt", std::string(247, 'l') + " (1).txt"},  // the number fits too
    };
    for (const auto& c : cases) {
        // Claiming creates the file, so the claims of earlier cases count as taken for later ones.
        const auto claimed = download_claim_name(folder.path(), c.name);
        ASSERT_TRUE(claimed) << c.name << ": " << claimed.error().message();
        EXPECT_EQ(*claimed, c.free) << c.name;
        EXPECT_EQ(vyr::process::testing::read_file(folder.path() / *claimed), "") << "made empty: " << c.name;
    }
    // The claim for the same name went to "report (2).txt" and left this file's content alone.
    EXPECT_EQ(vyr::process::testing::read_file(folder.path() / "report.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone")) << "the link is never written through";
}

// Downloads that start together each take their own file: the name is made, not looked for.
TEST(PromptHelpers, DownloadsOfOneNameEachClaimTheirOwnFile) {
    vyr::process::testing::TempDir folder;
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        // The file of each round stays in the folder, so the same request gets a new number every
        // time.
        const auto claimed = download_claim_name(folder.path(), "copy.txt");
        ASSERT_TRUE(claimed);
        names.insert(*claimed);
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"copy.txt", "copy (1).txt", "copy (2).txt", "copy (3).txt", "copy (4).txt"}));
    for (const std::string& name : names) EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / name)) << name;

    ::chmod(folder.path().c_str(), 0500);
    // The folder has lost its write permission. The result is kept and checked after the
    // permission is back, because a failing ASSERT returns at once and would leave a folder that
    // cannot be emptied.
    const auto refused = download_claim_name(folder.path(), "other.txt");
    ::chmod(folder.path().c_str(), 0700);
    // Root is not bound by the mode bits, so the refusal can be expected from other users alone.
    // It must come back as an error and not be mistaken for a taken name, which would lead to
    // trying further numbers.
    if (::geteuid() != 0) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), std::errc::permission_denied);
    }
}

TEST(PromptHelpers, DialogTitlesAreTheAskingHost) {
    // User, port, path and query are left out, and the host is lower-cased.
    EXPECT_EQ(dialog_title("https://User@Example.org:8080/a?b"), std::optional<std::string>("example.org"));
    EXPECT_EQ(dialog_title("vyr-resource://assets.vyr.invalid/site/"),
              std::optional<std::string>("assets.vyr.invalid"));
    // The brackets stay, and the colons inside them are not taken for the start of a port.
    EXPECT_EQ(dialog_title("http://[::1]:80/"), std::optional<std::string>("[::1]"));
    // A URL that names no host gives no title, and neither does empty text.
    EXPECT_EQ(dialog_title("about:blank"), std::nullopt);
    EXPECT_EQ(dialog_title("file:///tmp/x"), std::nullopt);
    EXPECT_EQ(dialog_title(""), std::nullopt);
}

// Adds a recording dialog port to the UI thread fixture. A dialog stays unanswered until a test
// calls respond, so the state between question and answer can be checked too.
class PromptDispatchTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ::unsetenv("VYR_TEST_DIALOGS");
        vyr::core::present_reset_for_tests();
        vyr::core::runtime_ports() = {};
        // Records the dialog under its id and shows nothing; respond needs that id to reach the
        // waiting prompt.
        vyr::core::runtime_ports().present = [this](std::uint64_t id, const DialogSpec& spec) {
            shown_.emplace_back(id, spec);
        };
    }
    void TearDown() override {
        // The port captures this test object, so it is taken out before the base class runs the
        // remaining jobs.
        vyr::core::runtime_ports() = {};
        UiFixture::TearDown();
    }
    // Sends one report for view {3, 1} with the current handlers. The loop runs before this
    // returns, so an answer that needs no dialog is already in sent_.
    void dispatch(std::string_view payload, bool unavailable = false) {
        vyr::reactive::reactive_with_owner(owner_, [&] {
            prompt_dispatch(handlers_, payload, WebCommandTarget{{3, 1}, unavailable});
        });
        run();
    }
    // The answers sent so far, as (prompt id, answer JSON).
    std::vector<std::pair<std::uint64_t, std::string>> answers() {
        std::vector<std::pair<std::uint64_t, std::string>> out;
        for (auto& s : sent_)
            if (auto* f = std::get_if<cmd::Answer>(&s.command)) out.emplace_back(f->request, f->answer);
        return out;
    }
    // Answers the dialog shown last. The ASSERT leaves this helper only; the calling test goes on
    // after a failure.
    void respond(DialogResponse response) {
        ASSERT_FALSE(shown_.empty());
        vyr::core::present_respond(shown_.back().first, std::move(response));
        run();
    }

    PromptHandlers handlers_;
    // Grows over a whole test and is not emptied with sent_, so an index counts from the test's
    // first dialog.
    std::vector<std::pair<std::uint64_t, DialogSpec>> shown_;
};

TEST_F(PromptDispatchTest, HandlersGetTheirKindAndAnUnansweredResponderCancels) {
    std::optional<prompt::Dialog> dialog;
    std::optional<PromptResponder> kept;
    // The responder is moved out of the handler. Left inside, it would be destroyed on return and
    // send a cancel, as the download handler below shows.
    handlers_.dialog = [&](const prompt::Dialog& d, PromptResponder r) {
        dialog = d;
        kept.emplace(std::move(r));
    };
    std::optional<DownloadRequest> download;
    handlers_.download = [&](const DownloadRequest& d, PromptResponder) { download = d; };
    dispatch(R"({"kind":"dialog","id":5,"dialog":"confirm","message":"Leave?"})");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->message, "Leave?");
    EXPECT_TRUE(answers().empty()) << "a kept responder answers later";
    // The first answer wins. Neither the ok() after it nor the release of the responder sends
    // anything more.
    kept->text("x");
    kept->ok();  // a second answer is not sent
    kept.reset();
    EXPECT_EQ(answers(), (std::vector<std::pair<std::uint64_t, std::string>>{{5, R"({"ok":true,"text":"x"})"}}));

    sent_.clear();
    // The handler gets a cleaned request: the name is cut to its last part, and the size -1
    // arrives as no size.
    dispatch(R"({"kind":"download","id":6,"url":"https://a/x","name":"../../etc/passwd","size":-1})");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->name, "passwd");
    EXPECT_FALSE(download->size);
    // The handler let its responder go without answering: cancel.
    EXPECT_EQ(answers(), (std::vector<std::pair<std::uint64_t, std::string>>{{6, R"({"ok":false})"}}));

    sent_.clear();
    dispatch(R"({"kind":"auth","id":7,"host":"h"})");  // no handler: cancelled at once
    dispatch(R"({"kind":"nothing","id":8})");          // undecodable: no answer at all
    dispatch(R"({"kind":"download","id":9})", true);   // unavailable view: dropped
    EXPECT_EQ(answers(), (std::vector<std::pair<std::uint64_t, std::string>>{{7, R"({"ok":false})"}}));
}

TEST_F(PromptDispatchTest, TheDialogDefaultUsesTheFrameworksDialogs) {
    // Each case shows one dialog, so shown_[i] below belongs to case i. Closing an alert still
    // answers ok, since it asks nothing, while closing a confirm or prompt answers false. An empty
    // text typed into a prompt is an answer and not a cancel.
    struct Case {
        const char* report;
        DialogResponse response;
        const char* answer;
    } cases[] = {
        {R"({"kind":"dialog","id":1,"dialog":"alert","message":"Hi","url":"https://Host.test/p"})",
         DialogResponse{DialogResponse::Cancelled{}}, R"({"ok":true})"},
        {R"({"kind":"dialog","id":2,"dialog":"confirm","message":"Sure?"})", DialogResponse{DialogResponse::Button{0}},
         R"({"ok":true})"},
        {R"({"kind":"dialog","id":3,"dialog":"confirm","message":"Sure?"})",
         DialogResponse{DialogResponse::Cancelled{}}, R"({"ok":false})"},
        {R"({"kind":"dialog","id":4,"dialog":"prompt","message":"Name?","default_text":"x"})",
         DialogResponse{DialogResponse::Text{""}}, R"({"ok":true,"text":""})"},
        {R"({"kind":"dialog","id":5,"dialog":"prompt"})", DialogResponse{DialogResponse::Cancelled{}},
         R"({"ok":false})"},
    };
    for (const auto& c : cases) {
        sent_.clear();
        dispatch(c.report);
        respond(c.response);
        auto got = answers();
        ASSERT_EQ(got.size(), 1u) << c.report;
        EXPECT_EQ(got[0].second, c.answer) << c.report;
    }
    // The first dialog was titled with the asking host; the prompt started with its default text.
    const auto& alert = std::get<DialogSpec::Message>(shown_[0].second.value);
    EXPECT_EQ(alert.title, "host.test");
    EXPECT_EQ(alert.message, std::optional<std::string>("Hi"));
    EXPECT_EQ(alert.buttons.size(), 1u);
    // A confirm has two buttons; button 0, pressed in the second case, is the one that accepts.
    EXPECT_EQ(std::get<DialogSpec::Message>(shown_[1].second.value).buttons.size(), 2u);
    const auto& prompt = std::get<DialogSpec::Prompt>(shown_[3].second.value);
    EXPECT_EQ(prompt.text, "x");
    EXPECT_EQ(prompt.message, std::optional<std::string>("Name?"));
}

TEST_F(PromptDispatchTest, TheFilesDefaultFiltersByTheAcceptListAndKeepsOnePathUnlessMultiple) {
    dispatch(R"({"kind":"files","id":1,"accept":["image/png, .PDF"],"multiple":false})");
    ASSERT_EQ(shown_.size(), 1u);
    // This reference points into shown_, which may move its elements when the next dialog is
    // added, so it is not used after the next dispatch.
    const auto& open = std::get<DialogSpec::FileOpen>(shown_[0].second.value);
    EXPECT_FALSE(open.multiple);
    ASSERT_EQ(open.filters.size(), 1u);
    // The filter's label is the accept text as the page sent it, while its extensions are the
    // normalized ones.
    EXPECT_EQ(open.filters[0], (vyr::spec::FileFilter{"image/png, .PDF", {"png", "pdf"}}));
    // A dialog may return file URLs or plain paths. The URL form is turned into a path, and
    // without multiple the first of the two is kept.
    respond(DialogResponse{DialogResponse::Paths{{"file:///tmp/a.png", "/tmp/b.pdf"}}});
    EXPECT_EQ(answers(),
              (std::vector<std::pair<std::uint64_t, std::string>>{{1, R"({"ok":true,"paths":["/tmp/a.png"]})"}}));

    sent_.clear();
    dispatch(R"({"kind":"files","id":2,"accept":["text/html"],"multiple":true})");
    const auto& many = std::get<DialogSpec::FileOpen>(shown_.back().second.value);
    EXPECT_TRUE(many.multiple);
    EXPECT_TRUE(many.filters.empty()) << "an unknown type leaves the chooser unfiltered";
    // %20 in a file URL is decoded to a blank; the plain path beside it goes through unchanged.
    respond(DialogResponse{DialogResponse::Paths{{"/tmp/a", "file:///tmp/b%20c"}}});
    EXPECT_EQ(
        answers(),
        (std::vector<std::pair<std::uint64_t, std::string>>{{2, R"({"ok":true,"paths":["/tmp/a","/tmp/b c"]})"}}));

    sent_.clear();
    dispatch(R"({"kind":"files","id":3})");
    // A cancelled chooser answers ok false without a paths field, not with an empty list.
    respond(DialogResponse{DialogResponse::Cancelled{}});
    EXPECT_EQ(answers(), (std::vector<std::pair<std::uint64_t, std::string>>{{3, R"({"ok":false})"}}));
}

TEST(Notices, EachKindReachesItsHandler) {
    PromptHandlers handlers;
    std::vector<notice::LoadError> errors;
    std::vector<bool> gone;
    handlers.load_error = [&](const notice::LoadError& e) { errors.push_back(e); };
    handlers.renderer_gone = [&](bool crashed) { gone.push_back(crashed); };
    notice_dispatch(handlers, R"({"kind":"load-error","url":"http://x/","error":"connection","code":-102,"text":"t"})");
    notice_dispatch(handlers, R"({"kind":"renderer-gone","crashed":true})");
    // An error kind that is not known drops the notice, so errors stays at one entry.
    notice_dispatch(handlers, R"({"kind":"load-error","error":"melted"})");
    // With no handler set, the notice passes without a call.
    notice_dispatch(PromptHandlers{}, R"({"kind":"renderer-gone"})");
    EXPECT_EQ(errors, (std::vector<notice::LoadError>{{"http://x/", LoadErrorKind::Connection, -102, "t"}}));
    EXPECT_EQ(gone, std::vector<bool>{true});
}

}  // namespace
