// Image elements with pictures from web addresses, fetched from a server of the
// test's own on 127.0.0.1: what shows, what is refused, what shows meanwhile.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "element_support.hpp"
#include "elements/icons.hpp"
#include "tests/support/process_testing.hpp"

using namespace element_test;
using namespace vyr::xaml;

namespace {

// The whole image has one colour, so a test can sample a single pixel inside the element and need
// not know how the picture was scaled to fit it.
std::vector<uint8_t> solid_png(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return png_of(image);
}

// This QByteArray constructor copies the bytes, so the result stays valid when the vector passed
// in is a temporary, as it is in both tests.
QByteArray bytes_of(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// An HTTP server answering each path its own way, one request per connection.
class PictureServer {
public:
    using Route = std::function<void(QTcpSocket*)>;

    // Port 0 lets the system pick a free port, so test runs side by side do not collide. A failed
    // listen is only remembered here. The tests check listening() before they use an address.
    PictureServer() {
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal can stand for several waiting connections, so the handler takes
        // sockets until none is left.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    bool listening() const { return listening_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    // Setting a path a second time replaces its earlier answer. The handler runs later, from the
    // event loop, so whatever it captures by reference must still exist then.
    void route(const std::string& path, Route answer) { routes_[path] = std::move(answer); }
    // Paths without a route count as asked too, because serve() records the path before it looks
    // for an answer.
    bool was_asked(const std::string& path) const { return asked_.contains(path); }

    // The head of a response; a negative length declares none (the body ends
    // when the connection closes).
    static QByteArray head(const char* status, qint64 length, const QByteArray& more = {}) {
        QByteArray text = QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + more;
        // Zero is a declared length and writes "Content-Length: 0", while -1 leaves the header
        // out.
        if (length >= 0) text += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return text + "\r\n";
    }
    // With declared set to false the client learns the size only by counting what arrives until
    // the connection closes.
    static void answer(QTcpSocket* socket, const char* status, const QByteArray& body, bool declared = true,
                       const QByteArray& more = {}) {
        socket->write(head(status, declared ? body.size() : -1, more) + body);
        // disconnectFromHost() closes only after the pending bytes are written, so the body is not
        // cut short. Handlers that write to the socket themselves and skip this call keep the
        // connection open.
        socket->disconnectFromHost();
    }

private:
    void serve(QTcpSocket* socket) {
        // The buffer is shared because the lambda must keep it from one readyRead to the next. It
        // goes away with the connection that holds the lambda.
        auto request = std::make_shared<QByteArray>();
        // deleteLater() leaves the socket alive until control is back in the event loop, so it is
        // not destroyed in the middle of its own signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            // Once the head is complete, later bytes are ignored. Without this check the route
            // would run again and a second answer would be written.
            if (request->contains("\r\n\r\n")) return;
            *request += socket->readAll();
            // TCP may deliver the head in pieces, so nothing is answered before the blank line
            // that ends it has come.
            if (!request->contains("\r\n\r\n")) return;
            // "GET /good.png HTTP/1.1" splits into three parts, and part 1 is the path. A
            // malformed line with a single part gives an empty path and so the 404 answer.
            const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
            const std::string path = line.size() > 1 ? line[1].toStdString() : "";
            asked_.insert(path);
            auto it = routes_.find(path);
            // The route gets the socket itself and decides when to write and whether to close,
            // which is what lets a test stall, trickle or answer late.
            if (it != routes_.end()) it->second(socket);
            else answer(socket, "404 Not Found", {});
        });
    }

    QTcpServer server_;
    bool listening_ = false;
    std::map<std::string, Route> routes_;
    std::set<std::string> asked_;
};

// Shorter limits for the test's time, the usual ones again afterwards.
class LimitsGuard {
public:
    // The limits are shared state behind a reference, so a copy of the old values is kept here.
    // The destructor writes them back even when an ASSERT leaves the test early.
    LimitsGuard() : saved_(web_picture_limits()) {}
    ~LimitsGuard() { web_picture_limits() = saved_; }

private:
    WebPictureLimits saved_;
};

// qRgb() sets alpha to 255, so comparisons with these values demand an exact and fully opaque
// match.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
// 64 << 10 is 65,536 bytes. The tests put one picture exactly on this size and another a single
// byte above it.
constexpr std::uint64_t kLimit = 64 << 10;

}  // namespace

// All cases run side by side in one window. Each address gets its own element in a row, the test
// waits until no element is fetching any more, and then one grab of the window decides every case.
TEST(ImageElementWeb, PicturesFromTheWebShowOnlyWhenTheyComeWholeInTimeFromTheWeb) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    PictureServer server;
    ASSERT_TRUE(server.listening());
    LimitsGuard limits;
    const QByteArray red = bytes_of(solid_png(4, 4, QColor(255, 0, 0)));
    // A picture that a file path or another scheme would show, had it been followed.
    vyr::process::testing::TempDir roots;
    vyr::process::testing::write_file(roots.path() / "red.png", red.toStdString());
    vyr::process::testing::EnvGuard env;
    // The root must be set before the first load, so that red.png could be found if an address
    // were taken for a path.
    env.set("VYR_IMAGE_ROOT", roots.path().string());

    // The size must not be below that of the red picture, or the count of zero bytes would be
    // negative. padded(kLimit) is 65,536 bytes long in total, picture included.
    auto padded = [&](qsizetype size) { return red + QByteArray(size - red.size(), '\0'); };
    server.route("/good.png", [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", red); });
    // Bytes after the picture's end do not stop it from decoding.
    server.route("/padded.png", [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", padded(kLimit), false); });
    // No length is declared, so the 65,537th byte is the first sign that the body is too large.
    server.route("/undeclared-large.png",
                 [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", padded(kLimit + 1), false); });
    // The whole picture comes, but the length it declares is past the limit.
    server.route("/declared-large.png",
                 [&](QTcpSocket* s) { s->write(PictureServer::head("200 OK", kLimit + 1) + red); });
    server.route("/stalled.png", [&](QTcpSocket* s) {
        // The head promises the whole picture, but half of it comes and the connection stays open.
        // Only the idle limit of its case, 300 ms, can end this download.
        s->write(PictureServer::head("200 OK", red.size()) + red.left(red.size() / 2));
    });
    // A byte at a time, never quiet for long, never done.
    server.route("/trickle.png", [&](QTcpSocket* s) {
        // At one byte every 50 ms, about 14 of the 65,536 declared bytes have arrived when the 700
        // ms total limit of this case runs out. The idle limit cannot trigger, since it is 60
        // seconds there.
        s->write(PictureServer::head("200 OK", kLimit));
        // The timer is a child of the socket, so it stops and is freed with it when the client
        // hangs up.
        auto* tick = new QTimer(s);
        QObject::connect(tick, &QTimer::timeout, s, [s] { s->write("\0", 1); });
        tick->start(50);
    });
    // The inner lambda copies the target, since it runs long after the string passed in here is
    // gone.
    auto redirect = [](const std::string& to) {
        return [to](QTcpSocket* s) {
            PictureServer::answer(s, "302 Found", {}, true, QByteArray("Location: ") + to.c_str() + "\r\n");
        };
    };
    // The location is only a path, so the client has to resolve it against the address it asked
    // first.
    server.route("/to-good", redirect("/good.png"));
    server.route("/to-file", redirect("file://" + (roots.path() / "red.png").string()));
    server.route("/to-data", redirect("data:image/png;base64," + red.toBase64().toStdString()));
    server.route("/broken.png", [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", "not a picture"); });
    // The body is a picture that would decode, so the status alone must keep it from showing.
    server.route("/missing.png", [&](QTcpSocket* s) { PictureServer::answer(s, "404 Not Found", red); });
    // The answer would be a good picture, so the case would show red if the address were fetched
    // after all.
    server.route("/caps.png", [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", red); });

    // Both time limits are far beyond the 5 seconds the test waits. A refused case with these
    // limits must therefore have ended for another reason than time.
    const WebPictureLimits roomy{.max_bytes = kLimit, .idle_ms = 60'000, .total_ms = 60'000};
    struct Case {
        std::string address;
        WebPictureLimits limits;
        bool shown;
    };
    const Case cases[] = {
        {server.url("/good.png"), roomy, true},
        {server.url("/padded.png"), roomy, true},
        {server.url("/to-good"), roomy, true},
        // Refused at once for its size, long before any time-out.
        {server.url("/undeclared-large.png"), roomy, false},
        {server.url("/declared-large.png"), roomy, false},
        {server.url("/stalled.png"), {.max_bytes = kLimit, .idle_ms = 300, .total_ms = 60'000}, false},
        {server.url("/trickle.png"), {.max_bytes = kLimit, .idle_ms = 60'000, .total_ms = 700}, false},
        {server.url("/to-file"), roomy, false},
        {server.url("/to-data"), roomy, false},
        {server.url("/broken.png"), roomy, false},
        {server.url("/missing.png"), roomy, false},
        // Not an address in lower case: read as a file path, which does not exist.
        {"HTTP" + server.url("/caps.png").substr(4), roomy, false},
        {"http://", roomy, false},
    };
    std::vector<void*> elements;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The limits are global and change from case to case. The test relies on each load using
        // the values that stand when it starts, so the assignment has to come directly before it.
        web_picture_limits() = cases[i].limits;
        void* element = vyr_xaml_image_load(cases[i].address.c_str(), 2);
        ASSERT_NE(element, nullptr);
        vyr_xaml_add_child(scene.root, element);
        // The elements are 10 wide and 20 apart, so they never touch. Case 3 covers x from 60 to
        // 69 and is sampled at 65.
        vyr_xaml_set_geometry(element, static_cast<int>(i) * 20, 0, 10, 10);
        elements.push_back(element);
    }
    // The slowest case should end after about 700 ms, which leaves ample room within 5 seconds. A
    // download that never ends fails here and not as a wrong pixel later.
    ASSERT_TRUE(shell_test::spin_until(
        [&] { return std::none_of(elements.begin(), elements.end(), [](void* e) { return image_fetching(e); }); },
        5000));
    PictureOnFailure picture(scene.content, "pictures");
    const QImage image = pixels(scene.content);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(image.pixel(static_cast<int>(i) * 20 + 5, 5) == kRed, cases[i].shown) << cases[i].address;
    // The missing red pixel alone would not prove this, since a picture that was fetched and then
    // refused looks the same.
    EXPECT_FALSE(server.was_asked("/caps.png"));
    for (void* element : elements) {
        vyr_xaml_remove_child(scene.root, element);
        vyr_xaml_destroy(element);
    }
}

TEST(ImageElementWeb, ANewAddressEmptiesThePictureUntilItsOwnCame) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    PictureServer server;
    ASSERT_TRUE(server.listening());
    const QByteArray red = bytes_of(solid_png(4, 4, QColor(255, 0, 0)));
    // The 300 ms delay gives the test time to look at the element while the download is running.
    // The socket is the timer's context, so if the client disconnects first and the socket is
    // deleted, the answer is dropped.
    auto late = [&](QTcpSocket* s) {
        QTimer::singleShot(300, s, [s, red] { PictureServer::answer(s, "200 OK", red); });
    };
    server.route("/late.png", late);
    server.route("/leaving.png", late);
    server.route("/broken.png", [&](QTcpSocket* s) { PictureServer::answer(s, "200 OK", "not a picture"); });
    const std::vector<uint8_t> blue = solid_png(4, 4, QColor(0, 0, 255));
    void* element = vyr_xaml_image_from_bytes(blue.data(), static_cast<int32_t>(blue.size()), 2);
    vyr_xaml_add_child(scene.root, element);
    vyr_xaml_set_geometry(element, 0, 0, 10, 10);
    PictureOnFailure picture(scene.content, "element");
    // The point (30, 30) lies outside the 10 by 10 element, so this is the colour seen wherever no
    // picture shows.
    const QRgb behind = pixel(scene.content, 30, 30);
    // Starting from blue makes three states distinguishable: the old picture, nothing at all, and
    // the red one to come.
    ASSERT_EQ(pixel(scene.content, 5, 5), kBlue);

    // Meanwhile nothing shows, then the new picture.
    vyr_xaml_image_set_uri(element, server.url("/late.png").c_str());
    EXPECT_TRUE(image_fetching(element));
    EXPECT_EQ(pixel(scene.content, 5, 5), behind);
    EXPECT_TRUE(shell_test::spin_until([&] { return pixel(scene.content, 5, 5) == kRed; }));
    // A web picture has no bytes to tint again: it stays as it came.
    vyr_xaml_image_set_template(element, 0xFF00FF00, 1);
    EXPECT_EQ(pixel(scene.content, 5, 5), kRed);
    // Turned off again so that the blue pictures set further down are not tinted.
    vyr_xaml_image_set_template(element, 0, 0);

    // A failed picture leaves the element empty.
    vyr_xaml_image_set_uri(element, server.url("/broken.png").c_str());
    // The end of fetching is the only signal to wait for, as a failed picture changes no pixel:
    // the element was already emptied when the address was set.
    EXPECT_TRUE(shell_test::spin_until([&] { return !image_fetching(element); }));
    EXPECT_EQ(pixel(scene.content, 5, 5), behind);

    // An address that does not parse changes nothing.
    vyr_xaml_image_set_image_bytes(element, blue.data(), static_cast<int32_t>(blue.size()));
    // The bracket of the IPv6 host is never closed, so the address is invalid. The blue picture
    // was put back first, because on an empty element "unchanged" could not be told from
    // "emptied".
    vyr_xaml_image_set_uri(element, "http://[::1");
    EXPECT_FALSE(image_fetching(element));
    EXPECT_EQ(pixel(scene.content, 5, 5), kBlue);

    // A newer picture wins over a download on its way.
    vyr_xaml_image_set_uri(element, server.url("/late.png").c_str());
    vyr_xaml_image_set_image_bytes(element, blue.data(), static_cast<int32_t>(blue.size()));
    EXPECT_FALSE(image_fetching(element));
    // 600 ms is twice the server's delay, so a late answer that still counted would have painted
    // the element red by now.
    shell_test::spin_for(600);
    EXPECT_EQ(pixel(scene.content, 5, 5), kBlue);

    // An element destroyed while its picture comes is simply gone.
    void* leaving = vyr_xaml_image_load(server.url("/leaving.png").c_str(), 2);
    vyr_xaml_add_child(scene.root, leaving);
    // Waiting for the request makes sure that the download is really under way when the element is
    // destroyed.
    ASSERT_TRUE(shell_test::spin_until([&] { return server.was_asked("/leaving.png"); }));
    vyr_xaml_remove_child(scene.root, leaving);
    vyr_xaml_destroy(leaving);
    // Nothing is compared afterwards. The event loop runs past the moment of the answer, so a
    // callback into the destroyed element would have its chance to crash the test.
    shell_test::spin_for(600);
    vyr_xaml_remove_child(scene.root, element);
    vyr_xaml_destroy(element);
}
