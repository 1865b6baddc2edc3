// The host against the real engine, one test per process.
#include <QTest>
#include <QWebEngineView>

#include <sys/stat.h>

#include "engine_harness.hpp"
#include "tests/support/fresh_process.hpp"
#include "vyr/webview/host.hpp"
#include "vyr/webview/resources.hpp"

namespace {

using namespace host_test;

// The address that a view of the asset site "site" reports once its entry page has loaded.
// loaded() compares whole strings, so the tests need it exactly as the host reports it.
const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";

// Walks one view through its life: before the engine exists, on the entry page, away from the
// site, on to a second page, and after it is freed.
TEST(WebHost, EntryPageLoadsFromTheAssetsAndLeavingTheSiteIsALink) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>Entry</title><a id=a href='page2.html'>x</a>");
    assets.put("site/page2.html", "<!doctype html><title>Second</title>");
    assets.put("secret.txt", "outside the site");
    void* view = open_site(assets);
    // Before the engine's turn, an evaluation has no engine to run in.
    EXPECT_EQ(eval(view, "'x'"), std::string("0") + US + "Error" + US + "no engine");
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    EXPECT_EQ(eval(view, "document.title"), "Entry");
    // A string result comes back bare, while a failure comes as 0, the error's name and its
    // message, joined by separators. Since numbers are refused, the scripts in these tests wrap
    // values in String() or end in '' when they run only for their effect.
    EXPECT_EQ(eval(view, "1+1"), std::string("0") + US + "Error" + US + "result was not a string");

    // A page of the site navigates; a page elsewhere is cancelled and handed over as a link.
    eval(view, "location.href='https://example.com/away'; ''");
    ASSERT_TRUE(wait_for([] { return !recorded().links.empty(); }));
    // The link callback gets the token that open_site passed, 7, and the full address. The page
    // stays where it is, which lets the next script still find its anchor.
    EXPECT_EQ(recorded().links.front(), std::make_pair(std::uint64_t{7}, std::string("https://example.com/away")));
    eval(view, "document.getElementById('a').click(); ''");
    ASSERT_TRUE(wait_for([] { return loaded("vyr-resource://assets.vyr.invalid/site/page2.html"); }));
    EXPECT_EQ(eval(view, "document.title"), "Second");
    // Still the one link from before: moving inside the site is reported as an address only.
    EXPECT_EQ(recorded().links.size(), 1u);

    // Files outside the site's folder are not served.
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();"
                   "x.open('GET','vyr-resource://assets.vyr.invalid/site/../secret.txt',false);"
                   "try{x.send();return 'got '+x.responseText;}catch(e){return 'refused';}})()"),
              "refused");

    // The state text: three flags, the progress with two decimals, the address and the title.
    ASSERT_FALSE(recorded().states.empty());
    const std::string last = recorded().states.back().second;
    EXPECT_EQ(last, std::string("010") + US + "1.00" + US + "vyr-resource://assets.vyr.invalid/site/page2.html" + US +
                        "Second");
    const auto count = recorded().states.size();
    // The report must be recorded by the time the call returns, as the count is checked without
    // running the event loop.
    vyr_webview_xaml_refresh_state(view);
    ASSERT_EQ(recorded().states.size(), count + 1);
    EXPECT_EQ(recorded().states.back().second, last);
    vyr_webview_xaml_free(view);
    // A freed view still answers, with the same error as one that has no engine yet, so a caller
    // waiting for a reply is not left hanging.
    EXPECT_EQ(eval(view, "'x'"), std::string("0") + US + "Error" + US + "no engine");
}

// Zoom and scripts are set before the first document loads and must hold for each later one, since
// a navigation gives the page a new window object and a new root element.
TEST(WebHost, DocumentStartScriptsAndZoomSurviveANavigation) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>A</title><body>a</body>");
    assets.put("site/b.html", "<!doctype html><title>B</title><body>b</body>");
    void* view = open_site(assets);
    vyr_webview_xaml_configure(view, 1.25, 1);
    // The second script reads what the first one set, so the value 2 also shows that they run in
    // the order of the list.
    vyr_webview_xaml_set_scripts(view, 0, R"(["window.__first = 1;", "window.__second = window.__first + 1;"])");
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    EXPECT_EQ(eval(view, "String(window.__second)"), "2");
    EXPECT_EQ(eval(view, "document.documentElement.style.zoom"), "125%");
    vyr_webview_xaml_navigate(view, "vyr-resource://assets.vyr.invalid/site/b.html");
    ASSERT_TRUE(wait_for([] { return loaded("vyr-resource://assets.vyr.invalid/site/b.html"); }));
    // The new document starts without either variable, so a 2 here means that both scripts ran
    // again.
    EXPECT_EQ(eval(view, "document.title + ' ' + window.__second"), "B 2");
    EXPECT_EQ(eval(view, "document.documentElement.style.zoom"), "125%");
    // 100 % removes the zoom now and from later documents.
    vyr_webview_xaml_set_zoom(view, 1.0);
    EXPECT_EQ(eval(view, "document.documentElement.style.zoom"), "");
    vyr_webview_xaml_reload(view);
    // The address of b.html is already on record from the navigation. Without clearing it the wait
    // would end at once, before the reload had happened.
    recorded().urls.clear();
    ASSERT_TRUE(wait_for([] { return loaded("vyr-resource://assets.vyr.invalid/site/b.html"); }));
    EXPECT_EQ(eval(view, "document.documentElement.style.zoom"), "");
}

// Runs the page's chrome.webview bridge both ways: text from the page arrives with the address
// that sent it, and JSON from the host arrives as a message event.
TEST(WebHost, PageMessagesCarryTheirSourceAndRepliesReachThePage) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><script>window.got=[];"
               "chrome.webview.addEventListener('message',function(e){window.got.push(JSON.stringify(e.data));});"
               "</script>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    eval(view, R"(chrome.webview.postMessage('{"vyrMessage":"hello","id":3,"payload":"p"}'); '')");
    ASSERT_TRUE(wait_for([] { return !recorded().messages.empty(); }));
    EXPECT_EQ(recorded().messages[0].first, R"({"vyrMessage":"hello","id":3,"payload":"p"})");
    // The source is the sending page's full address, which the receiver can use to judge the
    // message.
    EXPECT_EQ(recorded().messages[0].second, kEntry);
    // Only text messages are carried.
    EXPECT_EQ(eval(view,
                   "(function(){try{chrome.webview.postMessage({a:1});return 'sent';}"
                   "catch(e){return 'refused';}})()"),
              "refused");
    vyr_webview_xaml_post_message(view, R"({"value":"r","vyrMessageReply":3})");
    ASSERT_TRUE(wait_for([&] { return eval(view, "window.got.join('|')") != ""; }));
    // The page stringifies e.data, so getting the object text back without extra quotes shows that
    // the event carried a parsed object and not a string.
    EXPECT_EQ(eval(view, "window.got.join('|')"), R"({"value":"r","vyrMessageReply":3})");
    // A script cannot speak for the bridge without its secret.
    eval(view, "new QWebChannel(qt.webChannelTransport,function(c){c.objects.vyrHost.postMessage('guess','x');}); ''");
    // A refused message leaves no trace to wait for, so the loop runs for 300 ms to give a wrongly
    // accepted one time to arrive.
    QTest::qWait(300);
    EXPECT_EQ(recorded().messages.size(), 1u);
}

// A resolver that serves one page and one file in byte ranges, noting what it was asked.
struct Ranges final : vyr::webview::RangeSource {
    // Not owned: the vector lives in the test's body and has to outlive the registered site, whose
    // streams write to it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* asked;
    explicit Ranges(std::vector<std::pair<std::uint64_t, std::uint64_t>>* a) : asked(a) {}
    // Takes a half-open range: start 2 and end 5 return "234". The caller must keep start <= end
    // <= 10, the length announced with the stream, because the iterators are not checked here.
    std::expected<vyr::webview::Bytes, std::string> read_range(std::uint64_t start, std::uint64_t end) override {
        asked->emplace_back(start, end);
        const std::string all = "0123456789";
        return vyr::webview::Bytes(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end));
    }
};
// Paths arrive relative to the site's prefix, so the entry page is "index.html". The two pointers
// have no default and must be set before the resolver is registered.
struct Resolver final : vyr::webview::ResourceResolver {
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* asked;
    std::vector<std::string>* methods;
    vyr::webview::ResourceResponse resolve(const vyr::webview::ResourceRequest& request) override {
        methods->push_back(request.method + " " + request.path);
        vyr::webview::ResourceResponse response;
        if (request.path == "index.html") {
            response.content_type = "text/html; charset=utf-8";
            const std::string page = "<!doctype html><title>Served</title>";
            response.body = std::make_shared<const vyr::webview::Bytes>(page.begin(), page.end());
        } else if (request.path == "data.bin") {
            response.content_type = "application/octet-stream";
            // The last two numbers are the stream's length and the most that one response may read
            // from it. Here both are 10, so a single read can fetch the whole body.
            response.stream = vyr::webview::ResourceStream{std::make_shared<Ranges>(asked), 10, 10};
        } else if (request.path == "big.bin") {
            // Larger than one response may take from it.
            response.content_type = "text/plain";
            response.stream = vyr::webview::ResourceStream{std::make_shared<Ranges>(asked), 10, 4};
        } else {
            response.status = 404;
        }
        return response;
    }
};

// Serves pages from a resolver in place of an asset folder, and checks which byte ranges the host
// asks for against what the page finally receives.
TEST(WebHost, ResourceRequestsReachTheFrameworkWithMethodAndRange) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
    std::vector<std::string> methods;
    auto resolver = std::make_unique<Resolver>();
    // Filled in before the move below, after which the registration owns the resolver.
    resolver->asked = &asked;
    resolver->methods = &methods;
    auto site = vyr::webview::resource_site_register(std::move(resolver));
    const std::string base = vyr::webview::resource_site_prefix(site->number());
    const std::string entry = base + "index.html";
    AssetFolder assets;
    // A nonzero resource site makes open_site pass an empty asset site, so the folder stays empty
    // and everything comes from the resolver.
    void* view = open_site(assets, 9, site->number(), entry.c_str(), base.c_str());
    ASSERT_TRUE(wait_for([&] { return loaded(entry); }));
    EXPECT_EQ(eval(view, "document.title"), "Served");
    ASSERT_FALSE(methods.empty());
    // Only the first request is compared, as it must be the entry page; whatever the engine asks
    // for afterwards is noted too.
    EXPECT_EQ(methods.front(), "GET index.html");

    // A range request reaches the framework with its Range text. The engine cannot
    // take a partial answer: the host asks for the whole body, and the engine cuts
    // the range from it itself.
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();x.open('GET','data.bin',false);"
                   "x.setRequestHeader('Range','bytes=2-4');x.send();return x.status+' '+x.responseText;})()"),
              "206 234");
    ASSERT_EQ(asked.size(), 2u);
    // The last byte in a Range header is included, whereas read_range excludes its end: bytes=2-4
    // is asked for as 2 to 5. The second read covers the whole body, from which the engine cuts
    // "234".
    EXPECT_EQ(asked[0], std::make_pair(std::uint64_t{2}, std::uint64_t{5}));
    EXPECT_EQ(asked[1], std::make_pair(std::uint64_t{0}, std::uint64_t{10}));
    // A stream larger than one response is read in ranges the handler allows and
    // served whole, for a plain request and for a range alike.
    asked.clear();
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();x.open('GET','big.bin',false);"
                   "x.send();return x.status+' '+x.responseText;})()"),
              "200 0123456789");
    // With at most 4 bytes a read, the ten bytes take three reads or more, for example 4, 4 and 2,
    // and the page still sees one complete body.
    for (const auto& [first, end] : asked) EXPECT_LE(end - first, 4u);
    // An open range runs to the end of the body, so five of the ten bytes come back.
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();x.open('GET','big.bin',false);"
                   "x.setRequestHeader('Range','bytes=5-');x.send();return x.status+' '+x.responseText;})()"),
              "206 56789");
    // A failing status fails the load.
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();x.open('GET','missing',false);"
                   "try{x.send();return 'status '+x.status;}catch(e){return 'failed';}})()"),
              "failed");
    // Another view's site number is not served to this profile.
    EXPECT_EQ(eval(view,
                   "(function(){var x=new XMLHttpRequest();"
                   "x.open('GET','vyr-resource://resources.vyr.invalid/999/index.html',false);"
                   "try{x.send();return 'status '+x.status;}catch(e){return 'failed';}})()"),
              "failed");
    vyr_webview_xaml_free(view);
}

// The harness's content callback records each request and blocks those that the block function
// picks. The test compares what the page could load with what the filter was told.
TEST(WebHost, TheRequestFilterBlocksAndSeesContexts) {
    AssetFolder assets;
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    assets.put("site/ok.png", png);
    // Both files hold the same bytes, so only the filter can make the two images turn out
    // differently.
    assets.put("site/blocked.png", png);
    assets.put("site/index.html", "<!doctype html><img id=a src='ok.png'><img id=b src='blocked.png'>");
    recorded().block = [](const std::string& url) { return url.find("blocked") != std::string::npos; };
    void* view = open_site(assets);
    // 42 is the filter's key, which comes back with each request; null means no scripts. It has to
    // be set before the load starts, or the entry page would not pass the filter.
    vyr_webview_xaml_set_scripts(view, 42, nullptr);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    // complete is also true for an image that failed, so this wait ends for the blocked one as
    // well.
    ASSERT_TRUE(wait_for(
        [&] { return eval(view, "String(document.images[0].complete && document.images[1].complete)") == "true"; }));
    // The natural width tells the two apart: a loaded image has its real width, a failed one has
    // 0.
    EXPECT_EQ(eval(view, "document.images[0].naturalWidth + ' ' + document.images[1].naturalWidth"), "1 0");
    // The checks in the loop run only for matching addresses. These flags make the test fail if no
    // such request was seen.
    bool saw_document = false, saw_image = false;
    for (const auto& ask : recorded().filtered) {
        EXPECT_EQ(ask.key, 42u);
        if (ask.url == kEntry) {
            saw_document = true;
            // The document is reported as context 1 with main set; the image below is context 3
            // with main clear.
            EXPECT_EQ(ask.context, 1);
            EXPECT_EQ(ask.main, 1);
            EXPECT_EQ(ask.method, "GET");
        }
        if (ask.url.ends_with("/blocked.png")) {
            saw_image = true;
            EXPECT_EQ(ask.context, 3);
            EXPECT_EQ(ask.main, 0);
        }
    }
    EXPECT_TRUE(saw_document);
    EXPECT_TRUE(saw_image);
}

// Opens the chooser with a real mouse click, because browsers show one only after a user's action.
// The input is stretched over 300 by 100 pixels, so the point (50, 50) hits it.
TEST(WebHost, TheFileChooserIsAnsweredWithTwoPaths) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><style>input{position:absolute;left:0;top:0;width:300px;height:100px}</style>"
               "<input id=f type=file multiple accept='image/png, .png'>");
    assets.put("one.png", "1");
    assets.put("two.png", "2");
    const std::string paths = assets.root() + "/one.png" + US + assets.root() + "/two.png";
    // Set before the click: the files callback reads it when it is asked and sends the answer from
    // a timer.
    recorded().file_answer = paths;
    void* view = open_site(assets);
    vyr_webview_xaml_intercept_files(view, 1);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    QWebEngineView* web = engine_view(view);
    ASSERT_NE(web, nullptr);
    // The focus proxy is the inner widget that takes the page's input. It may not exist yet when
    // the page has loaded, and a click on the outer view would not reach the page.
    ASSERT_TRUE(wait_for([&] { return web->focusProxy() != nullptr; }));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(wait_for([] { return !recorded().files.empty(); }));
    const auto ask = recorded().files.front();
    EXPECT_EQ(ask.token, 7u);
    // Chooser requests are numbered from 1 in a process, so this holds only because each test has
    // a process of its own.
    EXPECT_EQ(ask.request, 1u);
    EXPECT_EQ(ask.multiple, 1);
    EXPECT_NE(ask.accept.find("image/png"), std::string::npos);
    EXPECT_NE(ask.accept.find(".png"), std::string::npos);
    ASSERT_TRUE(wait_for([&] { return eval(view, "String(document.getElementById('f').files.length)") == "2"; }));
    // The files keep the order of the answer, so the second path is the second file.
    EXPECT_EQ(eval(view, "document.getElementById('f').files[1].name"), "two.png");
    // An answer to the same request again finds nothing.
    vyr_webview_xaml_files_answer(ask.request, "");
    // The first answer used the request up, so the empty one changes nothing and the page keeps
    // its two files.
    EXPECT_EQ(eval(view, "String(document.getElementById('f').files.length)"), "2");
}

// Only an engine that never started looks for its helper: a fresh process.
TEST(WebHost, AMissingHelperProcessIsReportedInsteadOfStartingTheEngine) {
    vyr::process::testing::in_fresh_process([] {
        // Must be set before the view is made, since the path is looked up when the engine starts.
        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        AssetFolder assets;
        assets.put("site/index.html", "<!doctype html>");
        void* view = open_site(assets);
        std::string reply;
        // At first the reply is "no engine", as the start is still to come. Asking again lets the
        // event loop run until the start has been tried and its own error takes over.
        ASSERT_TRUE(wait_for([&] {
            reply = eval(view, "'x'");
            return reply.find("no engine") == std::string::npos;
        }));
        EXPECT_EQ(reply, std::string("0") + US + "Error" + US +
                             "web engine start failed (the web engine helper process "
                             "/nonexistent/QtWebEngineProcess is missing)");
        // No engine widget was created: the check comes before the engine is started, and the
        // failure is an ordinary reply instead of an abort.
        EXPECT_EQ(engine_view(view), nullptr);
    });
}

TEST(WebHost, TheDefaultProfileFolderIsPrivateToTheUser) {
    auto folder = vyr::webview::host::default_user_data_folder();
    ASSERT_EQ(folder.error, "");
    EXPECT_NE(folder.path.find(qgetenv("XDG_CACHE_HOME").toStdString()), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(folder.path.c_str(), &info), 0);
    // The mask leaves only the permission bits, without the file type; 0700 gives the owner full
    // access and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder left open to others is closed again; a link in its place is refused.
    ::chmod(folder.path.c_str(), 0777);
    // An empty text means success here, and anything else is the reason for a refusal.
    EXPECT_EQ(vyr::webview::host::ensure_private_folder(folder.path), "");
    ASSERT_EQ(::stat(folder.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string link = folder.path + "-link";
    // The link points to a folder that has just been made private, so a refusal can only be due to
    // the link itself.
    ASSERT_EQ(::symlink(folder.path.c_str(), link.c_str()), 0);
    EXPECT_NE(vyr::webview::host::ensure_private_folder(link), "");
}

}  // namespace

namespace {

using namespace host_test;

TEST(WebHostZoom, PercentsRoundHalfAwayFromZero) {
    struct Case {
        double factor;
        const char* text;
    } cases[] = {{1.25, "125%"}, {0.125, "13%"}, {0.004, "0%"}, {1.0, ""}, {0.996, ""}, {-0.5, "-50%"}, {2.0, "200%"}};
    // 0.125 is 12.5 percent and gives 13, where rounding to even would give 12. The empty text
    // stands for 100 percent and is chosen after rounding: 0.996 is 99.6 percent, becomes 100 and
    // so yields no zoom at all.
    for (const Case& c : cases) EXPECT_EQ(vyr::webview::host::zoom_text(c.factor), c.text) << c.factor;
    // The script applies the zoom at once and, while the document is loading, again when it is
    // parsed. At document start there may be no root element yet, which is why it tests e first.
    EXPECT_EQ(vyr::webview::host::zoom_script(1.5),
              "(()=>{const a=()=>{const e=document.documentElement;if(e)e.style.zoom='150%';};a();"
              "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',a);})()");
}

// Opening a view adds two handles to the record, the view's own and one for the engine. The test
// finds the second by comparing the record before and after.
TEST(WebHost, HandlesAreMadeCheckedAndReleasedThroughTheNativeLayersRecord) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>Record</title>");
    // A copy, not a reference, because the record itself grows when the view is opened.
    const std::set<const void*> before = handle_record().live;
    void* view = open_site(assets);
    ASSERT_TRUE(handle_record().live.contains(view));
    // The engine's own handle is the other one the host made.
    std::vector<const void*> made;
    for (const void* h : handle_record().live)
        if (!before.contains(h) && h != view) made.push_back(h);
    ASSERT_EQ(made.size(), 1u);
    QWidget* host = vyr::xaml::handle_widget(view);
    ASSERT_NE(host, nullptr);
    // The record decides liveness: a handle it no longer knows names no widget.
    handle_record().live.erase(view);
    EXPECT_EQ(vyr::xaml::handle_widget(view), nullptr);
    // Put back by hand so that the free below works on a known handle; the record's release
    // function ignores handles that it does not hold.
    handle_record().live.insert(view);
    vyr_webview_xaml_free(view);
    // Freeing the view releases the engine's handle through the record, and it is the last one
    // released.
    EXPECT_EQ(handle_record().destroyed.back(), made.front());
    EXPECT_FALSE(handle_record().live.contains(made.front()));
}

// Two views are made with the same keep key, the address of a local variable. Freeing the first
// parks its widget and page under that key, and the second call picks them up instead of building
// new ones.
TEST(WebHost, AParkedViewComesBackWithItsPageAndNewCallbacks) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>Kept</title>");
    int key = 0;
    void* first = vyr_webview_xaml_new("", 7, &on_url, "site", nullptr, assets.root().c_str(), &on_link, 0, &key,
                                       "vyr-test", "", 0, 0, "");
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    eval(first, "window.mark = 'still here'; ''");
    QWidget* host = vyr::xaml::handle_widget(first);
    vyr_webview_xaml_free(first);
    // Parking cuts the old handle off: the page lives on, but it can no longer be reached through
    // this handle.
    EXPECT_EQ(eval(first, "'x'"), std::string("0") + US + "Error" + US + "no engine");
    const auto loads = recorded().urls.size();
    // Only the token, the callbacks and the key matter for a parked view. The start address, site
    // and profile differ on purpose, to show that they do not disturb the kept page.
    void* again =
        vyr_webview_xaml_new("ignored", 8, &on_url, "other", nullptr, "", &on_link, 0, &key, "other", "", 0, 0, "");
    EXPECT_NE(again, first);
    // A new handle around the same widget.
    EXPECT_EQ(vyr::xaml::handle_widget(again), host);
    // A variable on window lasts only as long as its document, so finding it proves that the page
    // was not loaded again.
    EXPECT_EQ(eval(again, "window.mark"), "still here");
    // No new navigation; state reports go out again under the new token.
    EXPECT_EQ(recorded().urls.size(), loads);
    vyr_webview_xaml_refresh_state(again);
    ASSERT_FALSE(recorded().states.empty());
    // Reports now carry 8, the token of the second call, and no longer the 7 that the page was
    // first opened with.
    EXPECT_EQ(recorded().states.back().first, 8u);
}

}  // namespace

namespace {

using namespace host_test;

// Frees a view while the engine is still inside the request for files. Deleting the page at that
// moment would pull it away from under the engine's own call, so the host has to put the deletion
// off.
TEST(WebHost, AViewFreedWhileItsChooserWaitsGoesAwayAfterTheChooser) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><style>input{position:absolute;left:0;top:0;width:300px;height:100px}</style>"
               "<input id=f type=file>");
    void* view = open_site(assets);
    vyr_webview_xaml_intercept_files(view, 1);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    // A QPointer turns null when its object is deleted, which is how the test sees the deletion
    // without touching a dead pointer.
    QPointer<QWebEngineView> web = engine_view(view);
    ASSERT_TRUE(web);
    ASSERT_TRUE(wait_for([&] { return web->focusProxy() != nullptr; }));
    // The zero timer fires on a later turn of the loop, while the chooser is still waiting. No
    // file_answer is set, so nothing but the freeing can end that wait.
    recorded().on_file_ask = [view](std::uint64_t) { QTimer::singleShot(0, [view] { vyr_webview_xaml_free(view); }); };
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(wait_for([] { return !recorded().files.empty(); }));
    // The page is deleted once the chooser has returned to the engine.
    ASSERT_TRUE(wait_for([&] { return web.isNull(); }));
    EXPECT_EQ(eval(view, "'x'"), std::string("0") + US + "Error" + US + "no engine");
    // A late answer finds no request to settle and must simply return; reaching the end of the
    // test is the check.
    vyr_webview_xaml_files_answer(recorded().files.front().request, "/tmp/x");
}

}  // namespace
