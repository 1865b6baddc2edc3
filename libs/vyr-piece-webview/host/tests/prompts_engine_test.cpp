// Page prompts, notices and the page's own dialogs with the real engine: the
// host's reports go through the piece's dispatcher, and its answers come back
// through the host's entries.
#include <QDialog>
#include <QTest>
#include <QWebEnginePage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "piece_harness.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/prompts.hpp"

namespace {

using namespace host_test;
using namespace vyr::webview;

// The address at which the asset folder's site/index.html is loaded, compared as text when waiting
// for the load.
const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";
// No builder runs in these tests, so the node is a fixed value. The command sink ignores it and
// sends each command to the test's one view.
const ViewNode kNode{3, 1};

// Binds to port 0, which makes the system choose a free port, and reads the choice back before
// closing the socket. It never listens. Returns 0 if the bind or the lookup fails.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Clicks once, without repeating, so the page must already be loaded. An ASSERT that fails here
// only leaves this helper; the caller goes on and fails at its own next wait.
void click_file_input(void* view) {
    QWebEngineView* web = engine_view(view);
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(wait_for([&] { return web->focusProxy() != nullptr; }));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
}

// The same file input is used twice: first a handler answers it, then, with the handler taken
// away, the framework's dialog does. Each answer is checked by what the page finds in the input's
// file list.
TEST(WebHostPrompts, AFileInputIsAnsweredByTheHandlerElseByTheFrameworksDialog) {
    run_tasks_on_qt();
    PieceUnderTest piece;
    // The host callbacks below capture nothing and find the piece through this pointer, so it is
    // set before any of them can run.
    current_piece() = &piece;
    piece.context.target = {kNode, false};
    std::vector<prompt::Files> asked;
    vyr_webview_xaml_set_files_callback(
        [](std::uint64_t, std::uint64_t request, const char* accept, std::uint8_t multiple) {
            // The request number travels with the report, so the answer can be matched to the
            // chooser that is waiting. The accept text becomes a list of one entry, here ".txt".
            dispatch(-11, prompt_report_write(prompt::Files{request, {accept}, multiple != 0}));
        });
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><style>input{position:absolute;left:0;top:0;width:300px;height:100px}</style>"
               "<input id=f type=file accept='.txt'>");
    assets.put("one.txt", "1");
    void* view = nullptr;
    // The sink keeps the address of the variable, not its value, so it can be installed while view
    // is still null and follows the assignment on the next line.
    send_commands_to(&view);
    view = open_site(assets);
    vyr_webview_xaml_intercept_files(view, 1);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));

    // The application's handler answers with its paths.
    const std::string one = assets.root() + "/one.txt";
    piece.context.prompts.files = [&, one](const prompt::Files& report, PromptResponder responder) {
        asked.push_back(report);
        // The answer is given on a later turn of the loop, so the responder is moved into shared
        // storage that the timer holds. Dropping it at the end of the handler would count as a
        // cancel.
        auto kept = std::make_shared<PromptResponder>(std::move(responder));
        QTimer::singleShot(0, [kept, one] { kept->paths({one}); });
    };
    click_file_input(view);
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(document.getElementById('f').files.length)") == "1"; }));
    EXPECT_EQ(eval(view, "document.getElementById('f').files[0].name"), "one.txt");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].accept, std::vector<std::string>{".txt"});
    EXPECT_FALSE(asked[0].multiple);

    // Without a files handler the framework's open dialog asks the user, filtered by the accept list.
    assets.put("two.txt", "22");
    const std::string two = assets.root() + "/two.txt";
    piece.context.prompts.files = nullptr;
    std::vector<vyr::spec::DialogSpec> shown;
    vyr::core::runtime_ports().present = [&, two](std::uint64_t id, const vyr::spec::DialogSpec& spec) {
        shown.push_back(spec);
        QTimer::singleShot(0, [id, two] {
            vyr::core::present_respond(id,
                                       vyr::spec::DialogResponse{vyr::spec::DialogResponse::Paths{{"file://" + two}}});
        });
    };
    click_file_input(view);
    // The input still holds one.txt from the first half, so the wait is for the name to change and
    // not for a file to appear.
    ASSERT_TRUE(wait_for([&] { return eval(view, "document.getElementById('f').files[0].name") == "two.txt"; }));
    ASSERT_EQ(shown.size(), 1u);
    const auto& open = std::get<vyr::spec::DialogSpec::FileOpen>(shown[0].value);
    ASSERT_EQ(open.filters.size(), 1u);
    // The accept entry ".txt" becomes the extension "txt", without its dot.
    EXPECT_EQ(open.filters[0].extensions, std::vector<std::string>{"txt"});
    vyr::core::runtime_ports() = {};
    // The sink points at the local view variable, so it is removed before that variable goes out
    // of scope.
    webview_set_command_sink(nullptr);
    vyr_webview_xaml_free(view);
}

// Both notices come through one host callback and are told apart by the dispatcher, which calls
// load_error or renderer_gone. The handlers are set before the view is made, because the load
// starts with it.
TEST(WebHostPrompts, ALoadErrorAndAKilledRendererArriveAsNotices) {
    run_tasks_on_qt();
    PieceUnderTest piece;
    current_piece() = &piece;
    piece.context.target = {kNode, false};
    std::vector<notice::LoadError> errors;
    std::vector<bool> gone;
    piece.context.prompts.load_error = [&](const notice::LoadError& e) { errors.push_back(e); };
    piece.context.prompts.renderer_gone = [&](bool crashed) { gone.push_back(crashed); };
    vyr_webview_xaml_set_notice_callbacks(
        [](std::uint64_t, const char* notice) { dispatch(-12, notice); },
        [](std::uint64_t, std::uint8_t open) { dispatch(host_event_code(HostEvent::PageDialog), open ? "1" : "0"); });
    // A port just let go of: nothing listens there, so the connection is refused.
    const std::string url = "http://127.0.0.1:" + std::to_string(free_port()) + "/";
    void* view =
        vyr_webview_xaml_new(url.c_str(), 7, &on_url, "", nullptr, "", &on_link, 0, nullptr, "vyr-test", "", 0, 0, "");
    if (QWidget* host = vyr::xaml::handle_widget(view)) {
        host->resize(320, 240);
        host->show();
    }
    ASSERT_TRUE(wait_for([&] { return !errors.empty(); }));
    // The comparison is of text, so the closing slash in the address matters: an empty path is
    // written as "/" in the reported form.
    EXPECT_EQ(errors[0].url, url);
    EXPECT_EQ(errors[0].error, LoadErrorKind::Connection);
    EXPECT_NE(errors[0].code, 0);
    EXPECT_FALSE(errors[0].text.empty());

    QWebEngineView* web = engine_view(view);
    ASSERT_NE(web, nullptr);
    const qint64 pid = web->page()->renderProcessPid();
    // Must hold before the kill: a pid of 0 would send the signal to the test's own process group
    // instead of to the renderer.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the renderer ends without any chance to report it; the notice
    // has to come from the host's side.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(wait_for([&] { return !gone.empty(); }));
    EXPECT_EQ(gone.size(), 1u);
    vyr_webview_xaml_free(view);
}

TEST(WebHostPrompts, APageAlertLongerThanThePageCallLimitKeepsTheChannel) {
    run_tasks_on_qt();
    PieceUnderTest piece;
    current_piece() = &piece;
    WebViewState state = vyr::reactive::reactive_with_owner(piece.owner, [] { return webview_state_new(); });
    // Set by hand, as the builder would otherwise do it, so that commands sent through the state
    // have a target.
    state.node.set(kNode);
    Channel channel = channel_new();
    ASSERT_TRUE(vyr::reactive::reactive_with_owner(
        piece.owner, [&] { return channel_attach(channel, state, "site", true, false); }));
    piece.context.target = {kNode, false};
    // The dispatcher works on this context, so the channel has to be in it before the page's first
    // wake message arrives.
    piece.context.channel = channel;
    AssetFolder assets;
    // The page answers any request with "page:" and the method name, so "ping" gives "page:ping".
    // It sets its handler on the ready event, when window.vyrChannel is there to use.
    assets.put("site/index.html",
               "<!doctype html><script>addEventListener('vyrchannelready',function(){"
               "window.vyrChannel.onrequest=function(m,v){return 'page:'+m;};});</script>");
    void* view = nullptr;
    send_commands_to(&view);
    // Installed before the view is opened, or the page's first wake message could come with nobody
    // to take it.
    host_reports_to_dispatch();
    vyr_webview_xaml_set_notice_callbacks(nullptr, [](std::uint64_t, std::uint8_t open) {
        dispatch(host_event_code(HostEvent::PageDialog), open ? "1" : "0");
    });
    vyr_webview_xaml_set_prompt_callbacks(
        [](std::uint64_t, std::uint64_t request, std::uint8_t kind, const char* message, const char* initial,
           const char* url) {
            dispatch(-11, prompt_report_write(
                              prompt::Dialog{request, static_cast<DialogKind>(kind), message, initial, url}));
        },
        nullptr, nullptr);
    // The person answers the alert after the page-call limit has passed.
    std::shared_ptr<PromptResponder> alert;
    piece.context.prompts.dialog = [&](const prompt::Dialog&, PromptResponder responder) {
        // Kept outside the handler, because an unanswered responder that is destroyed cancels the
        // dialog at once.
        alert = std::make_shared<PromptResponder>(std::move(responder));
        // Later than the page-call limit by 1.5 seconds. The timer still fires while the alert is
        // up because the nested loop goes on handling events.
        QTimer::singleShot(kCallTimeoutMs + 1500, [&] { alert->ok(); });
    };
    view = open_channel_site(assets);
    if (QWidget* host = vyr::xaml::handle_widget(view)) host->show();
    // The connection number appears once page and host have joined up. It is kept to show later
    // that the channel was not connected anew.
    ASSERT_TRUE(wait_for([&] { return state.connection.get_untracked().has_value(); }));
    const std::uint64_t epoch = *state.connection.get_untracked();

    // While the alert is up (the host waits for its answer in a nested loop) the host calls the page.
    std::optional<std::expected<Json, ChannelError>> answer;
    bool held = false;
    // Half a second leaves time for the alert to open. The request is then made while the page is
    // blocked, with a 60000 ms limit of its own, so it can only be answered after the alert
    // closes.
    QTimer::singleShot(500, [&] {
        held = piece.context.page_dialog_hold.has_value();
        vyr::core::spawn_on_ui(store(channel_request_with_timeout(channel, "ping", Json(1), 60000), &answer));
    });
    // The alert is put off with setTimeout so that this evaluation returns first; calling it
    // directly would hold up the reply until the alert was answered.
    eval(view, "setTimeout(function(){alert('wait for me');},0); ''");
    ASSERT_TRUE(wait_for([&] { return answer.has_value(); }, 40000));
    EXPECT_TRUE(held) << "the open dialog holds the page calls' deadlines";
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ(**answer, Json("page:ping"));
    EXPECT_EQ(state.connection.get_untracked(), std::optional<std::uint64_t>(epoch)) << "the same connection";
    // The closing report, "0", has released the hold, so deadlines count again for later calls.
    EXPECT_FALSE(piece.context.page_dialog_hold.has_value());
    webview_set_command_sink(nullptr);
    vyr_webview_xaml_free(view);
}

}  // namespace
