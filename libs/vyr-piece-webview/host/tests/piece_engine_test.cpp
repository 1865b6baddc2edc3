// The piece built from its configuration on the real engine, through the
// renderer glue: what the page asks (dialogs, credentials, downloads, files)
// reaches the application's handlers or the framework's defaults, document
// scripts keep their flags, and a shared state outlives its view.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "hosted_piece.hpp"
#include "loopback_http.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"

namespace {

using namespace host_test;
using namespace vyr::webview;
using Json = nlohmann::json;

// The header part of a LoopbackHttp entry. Each header line carries its own CRLF, so several can
// stand one after the other, as in the download test's two-header entry; the page body is the
// entry's second field.
const std::string kHtml = "Content-Type: text/html\r\n";

// One piece on the engine, built in its own owner.
struct Hosted {
    // Hosted has no destructor, so leaving a test's scope does not dispose this owner. A test that
    // needs the piece gone disposes the key itself, as the shared-state test does.
    vyr::reactive::OwnerKey owner;
    // Optional because the state can only be made once the owner exists: the constructor fills it
    // inside reactive_with_owner. After construction it holds a value, which eval relies on when
    // it dereferences it.
    std::optional<WebViewState> state;
    ViewNode node;

    // With a shared state, the piece takes a copy of the given handle instead of making its own.
    // With a parent, its owner is a child of that one, so disposing the piece leaves whatever the
    // parent owns in place. Handlers have to be in the config before it is passed, since it is
    // moved into the builder here.
    explicit Hosted(WebViewConfig config, std::optional<WebViewState> shared = std::nullopt,
                    std::optional<vyr::reactive::OwnerKey> parent = std::nullopt) {
        host_pieces_on_engine();
        owner = parent ? vyr::reactive::reactive_create_child_owner_of(*parent)
                       : vyr::reactive::reactive_create_root_owner();
        // The state and the node are both made under this owner. The state goes into the config
        // before the move, so the tests evaluate through the same state the built view reports to.
        vyr::reactive::reactive_with_owner(owner, [&] {
            state = shared ? *shared : webview_state_new();
            config.state = *state;
            node = webview_builder(std::move(config));
        });
    }
    // The answer comes back as JSON text, so a string result arrives with its quotes:
    // document.title gives "Files" quoted, not the bare word. A failed evaluation gives text
    // starting with "error: " instead.
    std::string eval(const std::string& script, int ms = 15000) { return piece_eval(*state, script, ms); }
    // The script yields false while the document is still loading and the title once it is
    // complete, so a half-loaded page with the right title does not pass. Comparing with the
    // dumped title matches the quoted form that eval returns.
    bool shows(const std::string& title) {
        return wait_for([&] { return eval("document.readyState==='complete'&&document.title") == Json(title).dump(); });
    }
    // Looked up from the node on each call rather than stored, because the native view can go
    // before this struct does.
    QWebEngineView* web() { return engine_view(hosted_view(node)); }
};

// Leaves the handlers unset, so a test that adds none gets the framework's defaults.
WebViewConfig page_at(const std::string& url) {
    WebViewConfig config = webview_new("");
    config.start_url = url;
    return config;
}

// Clicks until the page has taken the click (a page just loaded may not be laid out yet).
bool click_until(QWebEngineView* web, const std::function<bool()>& taken) {
    // The focus proxy is the inner widget that takes the web view's input, and it does not exist
    // until the engine has made it. Clicking the outer view would not reach the page.
    if (web == nullptr || !wait_for([&] { return web->focusProxy() != nullptr; })) return false;
    // Up to five clicks, each given two seconds to show its effect. The condition has to be
    // something one taken click makes true for good, such as a counter reaching its next value, or
    // a further click would open a second chooser.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The point (50, 50) lies inside the 300 by 100 input that the chooser page pins to its
        // top left corner.
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        if (wait_for(taken, 2000)) return true;
    }
    return false;
}

// One script raises five dialogs, and its result shows each answer as the page sees it: ok gives
// true, cancel gives false to confirm and null to prompt, and text gives the string.
TEST(WebHostPiece, ThePromptHandlerAnswersThePagesAlertConfirmAndPrompt) {
    LoopbackHttp http;
    http.put("/page", {kHtml, "<!doctype html><title>Dialogs</title>", ""});
    std::vector<prompt::Dialog> asked;
    WebViewConfig config = page_at(http.url("/page"));
    // The message "no" selects the cancel branch, whatever the kind of dialog. So confirm('no')
    // and prompt('no','x') are cancelled, while prompt('name?','def') gets "typed" rather than its
    // default.
    config.prompts.dialog = [&](const prompt::Dialog& report, PromptResponder responder) {
        asked.push_back(report);
        if (report.message == "no") responder.cancel();
        else if (report.dialog == DialogKind::Prompt) responder.text("typed");
        else responder.ok();
    };
    Hosted piece(std::move(config));
    ASSERT_TRUE(piece.shows("Dialogs"));
    // The alert's own result is dropped by the semicolon; only the array after it is returned. The
    // page blocks at each dialog, so the reports arrive in the order of the calls.
    EXPECT_EQ(piece.eval("alert('hello');[confirm('sure?'),confirm('no'),prompt('name?','def'),prompt('no','x')]"),
              R"([true,false,"typed",null])");
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].dialog, DialogKind::Alert);
    EXPECT_EQ(asked[0].message, "hello");
    EXPECT_EQ(asked[1].dialog, DialogKind::Confirm);
    EXPECT_EQ(asked[3].dialog, DialogKind::Prompt);
    EXPECT_EQ(asked[3].default_text, "def");
    // The title is made from the reporting page's address and keeps the host without its port.
    EXPECT_EQ(dialog_title(asked[0].url), std::optional<std::string>("127.0.0.1")) << asked[0].url;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "never the engine's own dialog";
}

TEST(WebHostPiece, WithoutAHandlerThePagesDialogsAreTheFrameworksDialogs) {
    LoopbackHttp http;
    http.put("/page", {kHtml, "<!doctype html><title>Defaults</title>", ""});
    std::vector<vyr::spec::DialogSpec> shown;
    // Stands in for the layer that would show the dialog. A spec with two message buttons is the
    // confirm, answered with its first button, and a prompt is answered with text; any other
    // message keeps the Cancelled response, which is enough for an alert.
    vyr::core::runtime_ports().present = [&](std::uint64_t id, const vyr::spec::DialogSpec& spec) {
        shown.push_back(spec);
        vyr::spec::DialogResponse response{vyr::spec::DialogResponse::Cancelled{}};
        if (std::holds_alternative<vyr::spec::DialogSpec::Prompt>(spec.value))
            response.value = vyr::spec::DialogResponse::Text{"from the dialog"};
        else if (std::get<vyr::spec::DialogSpec::Message>(spec.value).buttons.size() == 2)
            response.value = vyr::spec::DialogResponse::Button{0};
        // Answers on a later turn of the event loop, after present has returned, as a real dialog
        // would. The id and the response are copied because both are gone by then.
        QTimer::singleShot(0, [id, response] { vyr::core::present_respond(id, response); });
    };
    Hosted piece(page_at(http.url("/page")));
    ASSERT_TRUE(piece.shows("Defaults"));
    EXPECT_EQ(piece.eval("alert('a');[confirm('b'),prompt('c','d')]"), R"([true,"from the dialog"])");
    ASSERT_EQ(shown.size(), 3u);
    // std::get throws if the spec holds another kind, so reading it this way also checks that an
    // alert arrives as a message and, below, that prompt('c','d') arrives as a prompt with "d"
    // filled in.
    const auto& alert = std::get<vyr::spec::DialogSpec::Message>(shown[0].value);
    EXPECT_EQ(alert.message, std::optional<std::string>("a"));
    EXPECT_EQ(alert.title, "127.0.0.1");
    EXPECT_EQ(std::get<vyr::spec::DialogSpec::Prompt>(shown[2].value).text, "d");
    // The ports are global to the process and this one refers to the local vector, so it must not
    // stay installed after the test.
    vyr::core::runtime_ports() = {};
}

TEST(WebHostPiece, ADownloadTheApplicationDecidesLandsInItsFolderWithASafeName) {
    LoopbackHttp http;
    http.put("/page", {kHtml, "<!doctype html><title>Files</title>", ""});
    const std::string content = "the downloaded bytes";
    http.put("/file", {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                       "filename=\"report.txt\"\r\n",
                       content, ""});
    // The chosen folder sits one level below the temporary root, so a name that climbs out with
    // "../" would land in the root, where the test can look for it.
    QTemporaryDir root;
    QDir().mkpath(root.filePath("chosen"));
    const QString folder = root.filePath("chosen");
    std::vector<DownloadRequest> asked;
    WebViewConfig config = page_at(http.url("/page"));
    // The application's own choice of name may not leave its folder either.
    config.prompts.download = [&](const DownloadRequest& request, PromptResponder responder) {
        asked.push_back(request);
        // For report.txt the application asks for "../report.txt". The file is still expected
        // inside the chosen folder under its plain name.
        responder.save(folder.toStdString(), "../" + request.name);
    };
    Hosted piece(std::move(config));
    ASSERT_TRUE(piece.shows("Files"));
    // Compares the whole content, so waiting on it also waits for a file that exists but is not
    // fully written yet.
    auto saved = [&](const QString& name) {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::ReadOnly) && file.readAll().toStdString() == content;
    };
    // The trailing true gives the evaluation a plain result of its own instead of the assigned
    // address. The response is an attachment, so the navigation turns into a download.
    piece.eval("location.href='/file';true");
    ASSERT_TRUE(wait_for([&] { return saved("report.txt"); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, "report.txt");
    EXPECT_EQ(asked[0].url, http.url("/file"));
    EXPECT_EQ(asked[0].mime, "application/octet-stream");
    // The negative half of the name check: nothing was written to the parent folder.
    EXPECT_FALSE(QFile::exists(root.filePath("report.txt")));

    // A second download of the same name keeps the first file.
    piece.eval("location.href='/file';true");
    ASSERT_TRUE(wait_for([&] { return saved("report (1).txt"); }));
    EXPECT_TRUE(saved("report.txt"));
    // Exactly two files, so neither download left a partial or temporary file beside the finished
    // ones.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(piece.eval("document.title"), R"("Files")") << "the page stays";
}

// Everything written to the standard error stream while it lives.
struct StderrCapture {
    // Receives the redirected stream. Working on descriptor 2 rather than on the C++ stream also
    // catches what libraries and child processes that inherit the descriptor write.
    QTemporaryFile file;
    // A duplicate of the real standard error, kept so that take() can put it back.
    int saved = -1;
    StderrCapture() {
        file.open();
        // Flushes before the switch, so text buffered earlier goes to the real stream and not into
        // the capture.
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    // Puts the real stream back and returns the captured text. Call it exactly once: it closes the
    // saved descriptor, and nothing else restores the stream.
    std::string take() {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        // The duplicated descriptor shares its file offset with this file, so after the writes the
        // offset stands at the end and has to go back to the start before reading.
        file.seek(0);
        return file.readAll().toStdString();
    }
};

TEST(WebHostPiece, ABasicAuthRequestAnsweredByTheCredentialPromptLoadsThePage) {
    LoopbackHttp http;
    http.put("/secret", {kHtml, "<!doctype html><title>Inside</title>", "ann:s3cret-word"});
    std::vector<prompt::Auth> asked;
    WebViewConfig config = page_at(http.url("/secret"));
    // A wrong password first: the engine asks again, and says so.
    config.prompts.auth = [&](const prompt::Auth& report, PromptResponder responder) {
        asked.push_back(report);
        Answer answer;
        answer.ok = true;
        answer.user = "ann";
        // The report is already in the list here, so a size of 1 means the first request. That one
        // gets the wrong password and the next one the right one.
        answer.password = asked.size() == 1 ? "wrong-word" : "s3cret-word";
        responder.answer(std::move(answer));
    };
    // Starts before the piece is built, so it covers the whole exchange, including both answers.
    StderrCapture log;
    Hosted piece(std::move(config));
    const bool inside = piece.shows("Inside");
    // Taken before the first ASSERT, because a failing ASSERT returns at once and would leave
    // standard error redirected for the tests that follow.
    const std::string written = log.take();
    ASSERT_TRUE(inside);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].host, "127.0.0.1");
    EXPECT_EQ(asked[0].realm, "vyr test");
    EXPECT_FALSE(asked[0].proxy);
    // The count is of failures before this request: 0 on the first and 1 after the wrong password
    // was refused.
    EXPECT_EQ(asked[0].failures, 0u);
    EXPECT_EQ(asked[1].failures, 1u);
    EXPECT_EQ(written.find("s3cret-word"), std::string::npos);
    EXPECT_EQ(written.find("wrong-word"), std::string::npos);
}

// The page writes each event it sees into a list, so the checks cover the order and number of
// events as well as their kind. The document's listener shows that cancel bubbles, as the event of
// a real chooser does.
TEST(WebHostPiece, ACancelledChooserReachesThePageAsCancel) {
    LoopbackHttp http;
    http.put("/page", {kHtml,
                       "<!doctype html><title>Choose</title>"
                       "<style>input{position:absolute;left:0;top:0;width:300px;height:100px}</style>"
                       "<input id=f type=file><script>window.log=[];var f=document.getElementById('f');"
                       "f.addEventListener('cancel',function(e){log.push('cancel:'+e.target.id);});"
                       "f.addEventListener('change',function(){log.push('change:'+f.files.length);});"
                       "document.addEventListener('cancel',function(){log.push('bubbled');});</script>",
                       ""});
    QTemporaryDir folder;
    const QString one = folder.filePath("one.txt");
    // Creates the file empty; the page only reports how many files it was given.
    QFile(one).open(QIODevice::WriteOnly);
    bool choose = false;
    int asked = 0;
    WebViewConfig config = page_at(http.url("/page"));
    config.prompts.files = [&](const prompt::Files&, PromptResponder responder) {
        ++asked;
        if (choose) responder.paths({one.toStdString()});
        // Otherwise the responder goes unanswered: cancel.
    };
    Hosted piece(std::move(config));
    ASSERT_TRUE(piece.shows("Choose"));
    auto log = [&] { return piece.eval("log.join(',')"); };

    ASSERT_TRUE(click_until(piece.web(), [&] { return asked == 1; }));
    // The whole log is compared, so a stray change event beside the cancel would fail the wait.
    ASSERT_TRUE(wait_for([&] { return log() == R"("cancel:f,bubbled")"; })) << log();
    choose = true;
    ASSERT_TRUE(click_until(piece.web(), [&] { return asked == 2; }));
    ASSERT_TRUE(wait_for([&] { return log() == R"("cancel:f,bubbled,change:1")"; })) << log();
    // A key opens the chooser too. Cancelling empties the input, which the engine tells itself.
    choose = false;
    // Focus goes to the input first, since a key, unlike a click, acts on the focused element.
    piece.eval("f.focus();true");
    QTest::keyClick(piece.web()->focusProxy(), Qt::Key_Space);
    ASSERT_TRUE(wait_for([&] { return asked == 3; }));
    ASSERT_TRUE(wait_for([&] { return log() == R"("cancel:f,bubbled,change:1,change:0,cancel:f,bubbled")"; })) << log();
}

// Each script notes its phase, the path of its document and what was already parsed. The element
// with id last closes each page, so finding it means that the parser has reached the end.
TEST(WebHostPiece, ADocumentReadyTopFrameScriptRunsOnceInTheTopFrameOnly) {
    LoopbackHttp http;
    http.put("/page", {kHtml, "<!doctype html><title>Frames</title><iframe src='/frame'></iframe><p id=last>", ""});
    http.put("/frame", {kHtml, "<!doctype html><p id=last>", ""});
    WebViewConfig config = page_at(http.url("/page"));
    // Both documents come from the same origin, so the frame may write to the top window.
    // Whichever script runs first makes the list.
    const std::string push = "(window.top.runs=window.top.runs||[]).push(";
    config.content.user_scripts = {
        {push + "'ready:'+location.pathname+':'+!!document.getElementById('last'));", true, true},
        {push + "'start:'+location.pathname+':'+!!document.body);", false, false},
    };
    Hosted piece(std::move(config));
    ASSERT_TRUE(piece.shows("Frames"));
    // The frame's entry is only certain to be there once its document has finished, so the list is
    // read after that.
    ASSERT_TRUE(wait_for(
        [&] { return piece.eval("document.querySelector('iframe').contentDocument.readyState") == R"("complete")"; }));
    const Json runs = Json::parse(piece.eval("window.runs"));
    // The plain script ran at the start of both documents (before their bodies); the
    // other once, in the top document, once it was parsed.
    std::vector<std::string> sorted = runs.get<std::vector<std::string>>();
    // The order between the two documents is not part of what is tested, so the entries are sorted
    // before comparing.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"ready:/page:true", "start:/frame:false", "start:/page:false"}))
        << runs.dump();
}

// Two page loads, with the observer and both handlers set on one config, show that each of them is
// served by the same piece.
TEST(WebHostPiece, LoadsAndTheHistoryReachTheNavigationAndHistoryHandlers) {
    LoopbackHttp http;
    http.put("/one", {kHtml, "<!doctype html><title>One</title>", ""});
    http.put("/two", {kHtml, "<!doctype html><title>Two</title>", ""});
    std::vector<NavigationEvent> loads;
    std::vector<std::vector<HistoryEntry>> histories;
    std::vector<NavigationEventKind> recorded_kinds;
    WebViewConfig config = page_at(http.url("/one"));
    config.navigation_observer = [&](const NavigationRecord& r) { recorded_kinds.push_back(r.event.kind); };
    config.navigation_handler = [&](const NavigationEvent& e) { loads.push_back(e); };
    config.history_handler = [&](const std::vector<HistoryEntry>& h) { histories.push_back(h); };
    Hosted piece(std::move(config));
    ASSERT_TRUE(piece.shows("One"));
    piece.eval("location.href='/two';true");
    ASSERT_TRUE(piece.shows("Two"));
    // The handlers can lag behind the page's title, so the test waits for the two-entry history
    // and not just for the second page. The histories are checked for being empty before back() is
    // called.
    ASSERT_TRUE(wait_for([&] { return loads.size() >= 2 && !histories.empty() && histories.back().size() == 2; }));
    EXPECT_EQ(loads[0].url, http.url("/one"));
    EXPECT_TRUE(loads[0].flag);
    EXPECT_EQ(loads.back().url, http.url("/two"));
    // clang-format off
    EXPECT_EQ(histories.back(), (std::vector<HistoryEntry>{{http.url("/one"), "One", false}, {http.url("/two"), "Two", true}}));
    // Looks for the kinds instead of comparing the full list, because how many records a load
    // makes is not fixed here.
    EXPECT_NE(std::find(recorded_kinds.begin(), recorded_kinds.end(), NavigationEventKind::Reported), recorded_kinds.end());
    EXPECT_NE(std::find(recorded_kinds.begin(), recorded_kinds.end(), NavigationEventKind::Entries), recorded_kinds.end());
    // clang-format on
}

TEST(WebHostPiece, AViewDestroyedWhileSharedReportsGone) {
    LoopbackHttp http;
    http.put("/page", {kHtml, "<!doctype html><title>Shared</title>", ""});
    // The state belongs to this outer owner and the piece to a child of it, so the piece can be
    // disposed while the state stays readable.
    const vyr::reactive::OwnerKey outer = vyr::reactive::reactive_create_root_owner();
    const WebViewState shared = vyr::reactive::reactive_with_owner(outer, [] { return webview_state_new(); });
    auto piece = std::make_unique<Hosted>(page_at(http.url("/page")), shared, outer);
    ASSERT_TRUE(piece->shows("Shared"));
    EXPECT_EQ(shared.availability.get_untracked(), static_cast<std::uint8_t>(Availability::Available));
    void* handle = hosted_view(piece->node);
    ASSERT_NE(handle, nullptr);

    // An evaluation still running when the view goes is answered too.
    std::optional<EvalResult> pending;
    // The script keeps the page busy for 1500 ms, and the owner is disposed after about 200 ms, so
    // the evaluation has begun but cannot have finished. The result is written through the
    // pointer, so pending must outlive the task.
    vyr::core::spawn_on_ui(eval_into(shared, "var t=Date.now();while(Date.now()-t<1500){}1", &pending));
    QTest::qWait(200);
    vyr::reactive::reactive_dispose_owner(piece->owner);
    // Read straight after the dispose with no wait between, so the state has to be updated during
    // the dispose itself.
    EXPECT_EQ(shared.availability.get_untracked(), static_cast<std::uint8_t>(Availability::Gone));
    EXPECT_EQ(shared.node.get_untracked(), std::nullopt);
    EXPECT_EQ(hosted_view(piece->node), nullptr) << "the native view went with its owner";
    // The outer optional tells whether an answer came, the inner one whether it was a value. Here
    // an answer must come, and it must be the Gone error.
    ASSERT_TRUE(wait_for([&] { return pending.has_value(); }));
    ASSERT_FALSE(pending->has_value());
    EXPECT_EQ(pending->error().kind, EvalError::Kind::Gone);
    // An evaluation begun after the view has gone gets the same error instead of waiting for a
    // reply.
    EXPECT_EQ(piece_eval(shared, "1"), "error: " + EvalError::gone().display());
    // Last, since the checks above still read the state this owner holds.
    vyr::reactive::reactive_dispose_owner(outer);
}

}  // namespace
