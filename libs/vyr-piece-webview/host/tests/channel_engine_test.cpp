// The page channel end to end: the piece's channel and page script with the
// real engine, through the host's evaluation and message bridge.
#include <QTimer>

#include <memory>

#include "piece_harness.hpp"
#include "vyr/core/runtime/task.hpp"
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

TEST(WebHostChannel, CallsBothWaysStreamsAndAReconnectWithANewEpoch) {
    run_tasks_on_qt();
    AssetFolder assets;
    // The page sets its handlers on the ready event, when window.vyrChannel is there to take them.
    // A reload runs the script again, which is why the "again" request below finds a handler in
    // the new document.
    assets.put("site/index.html",
               "<!doctype html><script>window.log=[];"
               "addEventListener('vyrchannelready',function(){var c=window.vyrChannel;"
               "c.onrequest=function(m,v){return {page:m,v:v};};"
               "c.onbytes=function(name,bytes,info){window.log.push(name+':'+bytes.length+':'+info.end);};});"
               "</script>");
    PieceUnderTest p;
    current_piece() = &p;
    WebViewState state = vyr::reactive::reactive_with_owner(p.owner, [] { return webview_state_new(); });
    const ViewNode node{3, 1};
    state.node.set(node);
    Channel channel = channel_new();
    // The reply wraps both the method and the value, so the echo check further down shows that
    // each arrived unchanged.
    channel_on_request(channel, [](std::string method, Json value) -> vyr::core::Task<Reply<Json>> {
        co_return Json{{"host", method}, {"v", value}};
    });
    std::vector<std::string> uploads;
    channel_on_bytes(channel,
                     [&](std::string method, std::vector<std::uint8_t> bytes, std::uint64_t, std::uint64_t,
                         bool end) -> vyr::core::Task<Reply<void>> {
                         uploads.push_back(method + ":" + std::to_string(bytes.size()) + ":" + (end ? "end" : "more"));
                         co_return Reply<void>{};
                     });
    ASSERT_TRUE(vyr::reactive::reactive_with_owner(
        p.owner, [&] { return channel_attach(channel, state, "site", true, false); }));
    p.context.target = {node, false};
    p.context.channel = channel;

    void* view = nullptr;
    // The sink gets the address of view, not its value, because the view is only opened two steps
    // later.
    send_commands_to(&view);
    host_reports_to_dispatch();
    view = open_channel_site(assets);

    auto connected = [&] { return state.connection.get_untracked(); };
    ASSERT_TRUE(wait_for([&] { return connected().has_value(); }));
    // Kept so that the reload below can be told from the connection that is already there.
    const std::uint64_t first_epoch = *connected();

    // Host to page.
    std::optional<std::expected<Json, ChannelError>> answer;
    // The answer has two layers: the optional is filled when the task ends, and the expected
    // inside says whether it succeeded. Hence the two checks and the double dereference.
    vyr::core::spawn_on_ui(store(channel_request(channel, "ping", Json(5)), &answer));
    ASSERT_TRUE(wait_for([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ(**answer, (Json{{"page", "ping"}, {"v", 5}}));

    // Page to host: the page's wake goes through the message bridge.
    eval(view, "window.vyrChannel.request('echo',{a:1}).then(function(r){window.r=JSON.stringify(r);}); ''");
    // The request is answered asynchronously, so the page parks the result in window.r and the
    // test polls it. String() turns the unset variable into the text "undefined".
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(window.r)") != "undefined"; }));
    EXPECT_EQ(eval(view, "window.r"), R"({"host":"echo","v":{"a":1}})");
    ASSERT_FALSE(recorded().messages.empty());
    EXPECT_EQ(recorded().messages.front().second, "vyr-resource://assets.vyr.invalid/site/index.html");

    // Streams both ways, in chunks.
    std::optional<std::expected<void, ChannelError>> sent;
    vyr::core::spawn_on_ui(store(channel_send_bytes(channel, "blob", std::vector<std::uint8_t>(30000, 7)), &sent));
    ASSERT_TRUE(wait_for([&] { return sent.has_value(); }));
    EXPECT_TRUE(sent->has_value());
    // 30000 bytes arrive as 24576 and then 5424, both marked as not the end. A last chunk of 0
    // bytes carries the end mark, so a receiver must not take a short chunk for the end.
    EXPECT_EQ(eval(view, "window.log.join(',')"), "blob:24576:false,blob:5424:false,blob:0:true");
    EXPECT_GE(recorded().wakes, 3) << "each acknowledgement wakes the host over the bridge's own wake";
    // The closing '' makes an empty string the value of the script instead of the promise.
    eval(view, "window.vyrChannel.sendBytes('up',new Uint8Array([1,2,3])).then(function(){window.up=1;}); ''");
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(window.up)") == "1"; }));
    ASSERT_FALSE(uploads.empty());
    // The same rule holds upwards: the three bytes come first with "more", although they are the
    // whole upload.
    EXPECT_EQ(uploads.front(), "up:3:more");

    // A reload is a new document: the channel comes back with a new epoch.
    vyr_webview_xaml_reload(view);
    // The connection may be empty for a while during the reload, so it is tested before it is
    // dereferenced. Comparing epochs keeps the old connection from ending the wait.
    ASSERT_TRUE(wait_for([&] { return connected() && *connected() != first_epoch; }));
    // Without the reset the next wait would end at once on the answer to "ping".
    answer.reset();
    vyr::core::spawn_on_ui(store(channel_request(channel, "again", Json("x")), &answer));
    ASSERT_TRUE(wait_for([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error().text();
    EXPECT_EQ(**answer, (Json{{"page", "again"}, {"v", "x"}}));
    // The sink still holds the address of the local view, so it is taken out before that variable
    // goes away.
    webview_set_command_sink(nullptr);
}

}  // namespace
