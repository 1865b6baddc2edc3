// WebRTC cannot carry anything off the page: its constructors are gone from the
// page's world, and the engine's switches keep a peer connection that still has
// them (another world, a compromised renderer) from reaching a server.

#include <QWebEnginePage>
#include <QWebEngineScript>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_harness.hpp"
#include "vyr/webview/host.hpp"

namespace {

using namespace host_test;

const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";

// A socket on 127.0.0.1 that only notes whether anything reached it.
struct Listener {
    int fd = -1;
    int port = 0;
    bool tcp = false;
    explicit Listener(bool stream) : tcp(stream) {
        fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (!stream || ::listen(fd, 8) == 0) && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    // A datagram arrived, or a connection was made.
    bool reached() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }
};

struct Servers {
    Listener stun{false}, turn_udp{false}, turn_tcp{true}, turns{true};
    std::string ice_json() const {
        auto at = [](const Listener& l) { return "127.0.0.1:" + std::to_string(l.port); };
        return "[{urls:'stun:" + at(stun) + "'},{urls:'turn:" + at(turn_udp) +
               "?transport=udp',username:'u',credential:'p'},{urls:'turn:" + at(turn_tcp) +
               "?transport=tcp',username:'u',credential:'p'},{urls:'turns:" + at(turns) +
               "',username:'u',credential:'p'}]";
    }
    std::vector<std::string> reached() const {
        std::vector<std::string> out;
        if (stun.reached()) out.emplace_back("stun");
        if (turn_udp.reached()) out.emplace_back("turn udp");
        if (turn_tcp.reached()) out.emplace_back("turn tcp");
        if (turns.reached()) out.emplace_back("turns");
        return out;
    }
};

// One peer connection per server, each gathering its candidates; window.__rtc
// ends as "complete" for each when the engine has tried everything it will.
std::string gather_script(const Servers& servers) {
    return "(function(){var P=window.RTCPeerConnection||window.webkitRTCPeerConnection;"
           "if(typeof P!=='function')return 'absent';window.__rtc=[];"
           "(" +
           servers.ice_json() +
           ").forEach(function(s,i){var pc=new P({iceServers:[s]});window.__rtc[i]='new';"
           "pc.onicegatheringstatechange=function(){window.__rtc[i]=pc.iceGatheringState;};"
           "pc.createDataChannel('x');pc.createOffer().then(function(o){return pc.setLocalDescription(o);})"
           ".catch(function(e){window.__rtc[i]='error '+e;});});return 'started';})()";
}

// Runs a script in one of the page's worlds and waits for its value as text.
std::string run_in_world(QWebEnginePage& page, const std::string& script, quint32 world) {
    std::optional<QString> value;
    page.runJavaScript(QString::fromStdString(script), world, [&](const QVariant& v) { value = v.toString(); });
    if (!wait_for([&] { return value.has_value(); })) return "<no reply>";
    return value->toStdString();
}

// Lets the engine try for a while: any packet it sends would arrive in that time.
void let_it_try(QWebEnginePage& page, quint32 world) {
    wait_for(
        [&] {
            return run_in_world(page, "String(window.__rtc[0]==='complete'&&window.__rtc[1]==='complete')", world) ==
                   "true";
        },
        8000);
    wait_for([] { return false; }, 1500);
}

TEST(WebHostWebRtc, TheSwitchesAreAddedOnceToWhatTheUserGave) {
    // The forcing switch takes the policy as its value: without one it forces nothing.
    const std::string both =
        "--webrtc-ip-handling-policy=disable_non_proxied_udp "
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    EXPECT_EQ(vyr::webview::host::with_webrtc_switches(""), both);
    EXPECT_EQ(vyr::webview::host::with_webrtc_switches("--disable-gpu"), "--disable-gpu " + both);
    EXPECT_EQ(vyr::webview::host::with_webrtc_switches("--disable-gpu " + both), "--disable-gpu " + both);
}

// The page (and automation, which runs in the page's world) finds no RTC
// constructor, in the top document or a frame of its own; nothing reaches any
// of the four kinds of server.
TEST(WebHostWebRtc, ThePageHasNoPeerConnectionAndNothingLeaves) {
    Servers servers;
    ASSERT_TRUE(servers.stun.port && servers.turn_udp.port && servers.turn_tcp.port && servers.turns.port);
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><meta http-equiv='Content-Security-Policy' content=\"connect-src 'none'\">"
               "<title>rtc</title><iframe id=f src='frame.html'></iframe>");
    assets.put("site/frame.html", "<!doctype html><title>frame</title>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    ASSERT_TRUE(wait_for([&] { return eval(view, "document.getElementById('f').contentDocument.title") == "frame"; }));

    EXPECT_EQ(
        eval(view, "typeof RTCPeerConnection + ' ' + typeof webkitRTCPeerConnection + ' ' + typeof RTCDataChannel"),
        "undefined undefined undefined");
    EXPECT_EQ(eval(view, "typeof document.getElementById('f').contentWindow.RTCPeerConnection"), "undefined");
    EXPECT_EQ(eval(view, gather_script(servers)), "absent");
    wait_for([] { return false; }, 1500);
    EXPECT_EQ(servers.reached(), std::vector<std::string>{});
    vyr_webview_xaml_free(view);
}

// With the constructors still there (another script world keeps them), only
// the engine's switches stand between a script and the servers: no UDP packet
// reaches STUN or TURN. The policy lets relays over TCP through (there is no
// proxy to hold them to), so those are stopped only by the missing constructors.
TEST(WebHostWebRtc, WithTheConstructorsPresentTheEngineSendsNoUdp) {
    Servers servers;
    ASSERT_TRUE(servers.stun.port && servers.turn_udp.port && servers.turn_tcp.port && servers.turns.port);
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>rtc</title>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    QWebEngineView* web = engine_view(view);
    ASSERT_NE(web, nullptr);
    QWebEnginePage& page = *web->page();
    const quint32 world = QWebEngineScript::UserWorld + 7;
    ASSERT_EQ(run_in_world(page, gather_script(servers), world), "started");
    let_it_try(page, world);
    EXPECT_EQ(run_in_world(page, "JSON.stringify(window.__rtc.slice(0, 2))", world), R"(["complete","complete"])")
        << "the UDP connections tried what they would";
    const std::vector<std::string> reached = servers.reached();
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "stun"), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "turn udp"), 0);
    vyr_webview_xaml_free(view);
}

}  // namespace
