// The page channel end to end: the piece's channel and page script with the
// real engine, through the host's evaluation and message bridge.
#include <QTimer>

#include <memory>

#include "engine_harness.hpp"
#include "vyr/core/task.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/reports.hpp"
#include "vyr/webview/state.hpp"

namespace {

using namespace host_test;
using namespace vyr::webview;

// The UI thread's posters on the Qt loop, as the native layer's post queue runs them.
void install_qt_posters() {
    vyr::reactive::install_main_poster([](vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(qApp, [shared] { (*shared)(); }, Qt::QueuedConnection);
    });
    vyr::reactive::install_delayed_poster([](std::uint32_t ms, vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(
            qApp, [ms, shared] { QTimer::singleShot(ms, qApp, [shared] { (*shared)(); }); }, Qt::QueuedConnection);
    });
}

// What the renderer glue does with the host's reports, for this one view.
struct Piece {
    vyr::reactive::OwnerKey owner{};
    WebViewEventContext context;
};
Piece* piece = nullptr;

void dispatch(double code, std::string_view payload) { host_event_dispatch(piece->owner, piece->context, code, payload); }

template <class T>
vyr::core::Task<void> store(vyr::core::Task<T> task, std::optional<T>* out) {
    *out = co_await std::move(task);
}

TEST(WebHostChannel, CallsBothWaysStreamsAndAReconnectWithANewEpoch) {
    install_qt_posters();
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><script>window.log=[];"
               "addEventListener('vyrchannelready',function(){var c=window.vyrChannel;"
               "c.onrequest=function(m,v){return {page:m,v:v};};"
               "c.onbytes=function(name,bytes,info){window.log.push(name+':'+bytes.length+':'+info.end);};});"
               "</script>");
    Piece p;
    piece = &p;
    p.owner = vyr::reactive::reactive_create_root_owner();
    WebViewState state = vyr::reactive::reactive_with_owner(p.owner, [] { return webview_state_new(); });
    const ViewNode node{3, 1};
    state.node.set(node);
    Channel channel = channel_new();
    channel_on_request(channel, [](std::string method, Json value) -> vyr::core::Task<Reply<Json>> {
        co_return Json{{"host", method}, {"v", value}};
    });
    std::vector<std::string> uploads;
    channel_on_bytes(channel, [&](std::string method, std::vector<std::uint8_t> bytes, std::uint64_t, std::uint64_t,
                                  bool end) -> vyr::core::Task<Reply<void>> {
        uploads.push_back(method + ":" + std::to_string(bytes.size()) + ":" + (end ? "end" : "more"));
        co_return Reply<void>{};
    });
    ASSERT_TRUE(vyr::reactive::reactive_with_owner(p.owner, [&] { return channel_attach(channel, state, "site", true, false); }));
    p.context.target = {node, false};
    p.context.channel = channel;

    void* view = nullptr;
    webview_set_command_sink([&](ViewNode, WebCommand command) {
        if (auto* e = std::get_if<cmd::Eval>(&command)) vyr_webview_xaml_eval(view, e->request, e->text.c_str());
        if (auto* r = std::get_if<cmd::Reply>(&command)) {
            Json reply{{"vyrMessageReply", r->id}, {"value", r->value ? Json(*r->value) : Json(nullptr)}};
            vyr_webview_xaml_post_message(view, reply.dump().c_str());
        }
    });
    vyr_webview_xaml_set_eval_callback(
        [](std::uint64_t, std::uint64_t request, const char* reply) {
            // The test's own evaluations are numbered from 1001; the piece's from 1.
            recorded().evals[request] = reply;
            dispatch(static_cast<double>(request), reply);
        });
    vyr_webview_xaml_set_content_callbacks(nullptr, [](std::uint64_t, const char* text, const char* source) {
        auto envelope = envelope_read(text);
        ASSERT_TRUE(envelope) << text;
        recorded().messages.emplace_back(text, source);
        dispatch(-8, message_report_write({envelope->id, envelope->vyrMessage, envelope->payload,
                                           "vyr-resource://assets.vyr.invalid", true}));
    });
    ScriptConfig config;
    config.handler_names = {std::string(kWakeName)};
    const std::string scripts = document_scripts_json(bridge_script(config, false));
    view = vyr_webview_xaml_new("", 7, [](std::uint64_t, const char* url) { dispatch(0, url); }, "site", nullptr,
                                assets.root().c_str(), &on_link, 0, nullptr, "vyr-test", "", 0, 0, "");
    vyr_webview_xaml_set_scripts(view, 0, scripts.c_str());

    auto connected = [&] { return state.connection.get_untracked(); };
    ASSERT_TRUE(wait_for([&] { return connected().has_value(); }));
    const std::uint64_t first_epoch = *connected();

    // Host to page.
    std::optional<std::expected<Json, ChannelError>> answer;
    vyr::core::spawn_on_ui(store(channel_request(channel, "ping", Json(5)), &answer));
    ASSERT_TRUE(wait_for([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ(**answer, (Json{{"page", "ping"}, {"v", 5}}));

    // Page to host: the page's wake goes through the message bridge.
    eval(view, "window.vyrChannel.request('echo',{a:1}).then(function(r){window.r=JSON.stringify(r);}); ''");
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(window.r)") != "undefined"; }));
    EXPECT_EQ(eval(view, "window.r"), R"({"host":"echo","v":{"a":1}})");
    ASSERT_FALSE(recorded().messages.empty());
    EXPECT_EQ(recorded().messages.front().second, "vyr-resource://assets.vyr.invalid/site/index.html");

    // Streams both ways, in chunks.
    std::optional<std::expected<void, ChannelError>> sent;
    vyr::core::spawn_on_ui(store(channel_send_bytes(channel, "blob", std::vector<std::uint8_t>(30000, 7)), &sent));
    ASSERT_TRUE(wait_for([&] { return sent.has_value(); }));
    EXPECT_TRUE(sent->has_value());
    EXPECT_EQ(eval(view, "window.log.join(',')"), "blob:24576:false,blob:5424:false,blob:0:true");
    eval(view, "window.vyrChannel.sendBytes('up',new Uint8Array([1,2,3])).then(function(){window.up=1;}); ''");
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(window.up)") == "1"; }));
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.front(), "up:3:more");

    // A reload is a new document: the channel comes back with a new epoch.
    vyr_webview_xaml_reload(view);
    ASSERT_TRUE(wait_for([&] { return connected() && *connected() != first_epoch; }));
    answer.reset();
    vyr::core::spawn_on_ui(store(channel_request(channel, "again", Json("x")), &answer));
    ASSERT_TRUE(wait_for([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ(**answer, (Json{{"page", "again"}, {"v", "x"}}));
    webview_set_command_sink(nullptr);
}

}  // namespace
