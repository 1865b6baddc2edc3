// The web view host: view records, the queued engine start, the engine's
// events and the vyr_webview_xaml_* entries.

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "host_internal.hpp"
#include "native_handle.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/hosts.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::webview::host {

namespace {

// Text handed to vyr_webview_xaml_eval that starts with this is not run as a script: what follows
// the prefix goes to data_operation, and its reply comes back on the same callback.
constexpr std::string_view kDataPrefix = "vyr-web-data:";
// apply_zoom finds its earlier script by this name, so the name used to insert and the name used
// to find must stay the same.
const QString kZoomScriptName = QStringLiteral("vyr-zoom");

// A null pointer and an empty string both give a text whose isEmpty() is true, so callers need
// only that test. Where the two differ, as for entry_page, the caller looks at the pointer first.
QString text_in(const char* text) { return text == nullptr ? QString() : QString::fromUtf8(text); }
std::string text_out(const QString& text) { return text.toUtf8().toStdString(); }

// The reply's characters belong to the string passed in, so the callback has to copy what it wants
// to keep. With no callback set, the reply is dropped.
void send_eval_reply(std::uint64_t token, std::uint64_t request, const std::string& reply) {
    if (VyrWebEvalFn callback = state().eval) callback(token, request, reply.c_str());
}

// The line is put together first and written in one call, then flushed, so it is out even if the
// process ends right after.
void diagnostic(const std::string& text) {
    std::string line = "vyr-piece-webview: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The page end of the message bridge: window.chrome.webview in the top document,
// carried by the web channel, every message signed with the page's secret.
QString shim_script(const QString& key) {
    // In the script, k is the key, q holds messages posted before the channel is up, h is the
    // connected host object and ls the listeners. connect() tries again every 10 ms for about two
    // seconds, then gives up and the queue stays unsent. On connection h is set and the queue goes
    // out in the order it was posted. The key is written as a JSON array and loses its first and
    // last character, so ["ab12"] becomes "ab12", a quoted script string.
    return QStringLiteral(
               "(function(){if(window.top!==window)return;"
               "if(window.chrome&&window.chrome.webview)return;"
               "var k=%1,q=[],h=null,ls=[];"
               "function deliver(t){var d;try{d=JSON.parse(t);}catch(e){return;}"
               "var ev={type:'message',data:d};ls.slice().forEach(function(f){try{f(ev);}catch(e){}});}"
               "var wv=Object.freeze({"
               "postMessage:function(m){if(typeof m!=='string')throw new TypeError('messages are strings');"
               "if(h)h.postMessage(k,m);else q.push(m);},"
               "addEventListener:function(t,f){if(t==='message'&&typeof f==='function')ls.push(f);},"
               "removeEventListener:function(t,f){var i=ls.indexOf(f);if(i>=0)ls.splice(i,1);}});"
               "var c=window.chrome;if(!c){c={};Object.defineProperty(window,'chrome',{value:c});}"
               "Object.defineProperty(c,'webview',{value:wv});"
               "var tries=0;function connect(){"
               "if(typeof QWebChannel!=='function'||!window.qt||!qt.webChannelTransport){"
               "if(++tries<200)setTimeout(connect,10);return;}"
               "new QWebChannel(qt.webChannelTransport,function(ch){var o=ch.objects.vyrHost;"
               "o.message.connect(deliver);h=o;q.splice(0).forEach(function(m){o.postMessage(k,m);});"
               "(%2)(function(t){o.announce(k,t);});});}"
               "connect();})();")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
             live_region_watcher());
}

// If the resource cannot be opened the script is empty; the bridge then finds no QWebChannel
// function and stops after its tries, with no error to the application.
QString web_channel_library() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The defaults suit scripts the page itself must see: its own world, before the document has
// content. A caller that wants the script hidden from the page passes another world, as the
// chooser recorder does.
QWebEngineScript document_script(const QString& name, const QString& source, bool sub_frames,
                                 QWebEngineScript::InjectionPoint point = QWebEngineScript::DocumentCreation,
                                 QWebEngineScript::ScriptWorldId world = QWebEngineScript::MainWorld) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    script.setWorldId(world);
    script.setRunsOnSubFrames(sub_frames);
    return script;
}

// The label is made on the first call and reused after that. It shows the start address until the
// engine's view takes its place in the stack, or a failure text, which is wrapped because it can
// be long.
void set_placeholder_text(ViewRecord& record, const QString& text, bool error) {
    if (!record.host) return;
    if (!record.placeholder) {
        auto* label = new QLabel(record.host);
        label->setMargin(8);
        auto* effect = new QGraphicsOpacityEffect(label);
        effect->setOpacity(0.6);
        label->setGraphicsEffect(effect);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        record.stack->addWidget(label);
        record.placeholder = label;
    }
    record.placeholder->setText(text);
    record.placeholder->setWordWrap(error);
    record.stack->setCurrentWidget(record.placeholder);
}

// An empty address loads nothing, so a view created without one keeps a blank page until it is
// told where to go.
void navigate(ViewRecord& record, const QString& url) {
    if (record.page && !url.isEmpty()) record.page->load(QUrl(url));
}

// Runs once for a page, from engine_ready. The request filter, the channel and the scripts all go
// in before the first load at the end, because a script for document creation has no effect on a
// document that already exists.
void install_content(ViewRecord& record) {
    HostPage* page = record.page;
    if (page == nullptr) return;
    // From here on vyr_webview_xaml_set_scripts takes only a new content key; scripts handed over
    // later are ignored.
    record.content_installed = true;
    page->setUrlRequestInterceptor(new RequestFilter(record.engine_handle, page));
    auto* channel = new QWebChannel(page);
    // The name must match the ch.objects.vyrHost that the bridge script reads. The bridge lives
    // under the page, which is where vyr_webview_xaml_post_message looks for it.
    channel->registerObject(QStringLiteral("vyrHost"), new HostBridge(record.engine_handle, page));
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    auto& scripts = page->scripts();
    // Before any script of the page's, in every frame.
    scripts.insert(document_script(QStringLiteral("vyr-no-webrtc"), QString::fromUtf8(webrtc_removal_script()), true));
    // The library goes in ahead of the bridge that needs it. Neither runs in subframes, and the
    // bridge script also returns at once when it is not in the top window.
    scripts.insert(document_script(QStringLiteral("vyr-webchannel"), web_channel_library(), false));
    scripts.insert(document_script(QStringLiteral("vyr-message-bridge"), shim_script(record.bridge_key), false));
    // A page whose own controls cannot tell a screen reader everything (a code
    // editor's caret) may offer it another way; the engine reads the
    // accessibility status once, so a page can read it once too.
    follow_text_changes();
    if (QAccessible::isActive())
        scripts.insert(document_script(QStringLiteral("vyr-assistive"),
                                       QStringLiteral("Object.defineProperty(window,'vyrAssistive',{value:true});"),
                                       false));
    // Out of the page's reach: which file input opened a chooser, so that a cancel reaches it.
    scripts.insert(document_script(QStringLiteral("vyr-chooser"), chooser_recorder_script(), false,
                                   QWebEngineScript::DocumentCreation, QWebEngineScript::ApplicationWorld));
    // Gives each script a name of its own in the order received: vyr-page-script-1,
    // vyr-page-script-2 and so on. The record says "top frame only" while the engine asks "also in
    // subframes", hence the negation.
    int n = 0;
    for (const ViewRecord::PageScript& page_script : record.page_scripts)
        scripts.insert(document_script(
            QStringLiteral("vyr-page-script-%1").arg(++n), page_script.source, !page_script.top_only,
            page_script.when_ready ? QWebEngineScript::DocumentReady : QWebEngineScript::DocumentCreation));
    // Kept last so that the first document already meets the filter, the channel and the scripts.
    // The address is the one given at creation, or the latest one vyr_webview_xaml_navigate stored
    // while there was no page.
    navigate(record, record.start_url);
}

// Handles both ends of a load. A start only marks the record and reports its state. Any other
// status ends the load and reports in a fixed order: the address, the state, the result of the
// navigation, then the history.
void on_loading(void* engine, const QWebEngineLoadingInfo& info) {
    ViewRecord* record = record_of_engine(engine);
    if (record == nullptr || !record->page) return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        record->loading = true;
        // A small value straight away shows that something is happening; the loadProgress handler
        // raises it from there, and the end of the load sets 1.0.
        record->progress = 0.1;
        report_state(*record);
        return;
    }
    record->loading = false;
    const std::string url = text_out(record->page->url().toString(QUrl::FullyEncoded));
    // A load that was stopped takes the same path as a failed one below, but only a failure is
    // written to the error stream.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        diagnostic("navigation failed (error " + std::to_string(info.errorCode()) +
                   "): " + text_out(info.url().toString(QUrl::FullyEncoded)));
    // A token of 0 marks a view its owner has let go of while the record lives on, so nothing may
    // be reported for it. The same test stands before the other callbacks that carry a token.
    if (record->url_callback != nullptr && record->token != 0) record->url_callback(record->token, url.c_str());
    record = record_of_engine(engine);  // the callback may have freed the view
    if (record == nullptr) return;
    record->progress = 1.0;
    report_state(*record);
    if (VyrWebNavigationFn navigation = state().navigation; navigation != nullptr && record->token != 0) {
        const bool loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        const std::string address = text_out(info.url().toString(QUrl::FullyEncoded));
        const std::string text = loaded ? std::string() : text_out(info.errorString());
        // The engine's error codes are negative while this argument is unsigned, so the sign is
        // dropped: -105 goes out as 105. A successful load gives 0 and an empty error text.
        const auto value = static_cast<std::uint64_t>(loaded ? 0 : std::abs(info.errorCode()));
        navigation(record->token, address.c_str(), text.c_str(), value, loaded ? 1 : 0);
        record = record_of_engine(engine);
        if (record == nullptr) return;
    }
    // While the load ran, the urlChanged handler held the history back because loading was set;
    // this call makes up for it once the load has ended.
    report_history(*record);
}

// With a policy callback the application decides, and the 0 is the same number the first link
// entry of the context menu sends. Without one, only a view bound to a site passes the address on,
// as an outside link. In the remaining case the request is simply not opened.
void on_new_window(void* engine, QWebEngineNewWindowRequest& request) {
    ViewRecord* record = record_of_engine(engine);
    if (record == nullptr || record->token == 0) return;
    const std::string url = text_out(request.requestedUrl().toString(QUrl::FullyEncoded));
    // Not opening the request drops the window.
    if (record->policy_callback != nullptr) record->policy_callback(record->token, url.c_str(), 0);
    else if (!record->site_base.isEmpty() && record->link_callback != nullptr)
        record->link_callback(record->token, url.c_str());
}

// Connects the page's signals before install_content starts the first load, so the start of that
// load is seen too. The handlers capture the engine handle, not the record, and look the record up
// on each event, because the view may be gone by then. The page is the context object, so the
// connections end with it.
void engine_ready(ViewRecord& record) {
    HostPage* page = record.page;
    void* engine = record.engine_handle;
    if (record.transparent) page->setBackgroundColor(Qt::transparent);
    QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                     [engine](QWebEngineNewWindowRequest& request) { on_new_window(engine, request); });
    QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                     [engine](const QWebEngineLoadingInfo& info) { on_loading(engine, info); });
    QObject::connect(page, &QWebEnginePage::loadProgress, page, [engine](int percent) {
        ViewRecord* r = record_of_engine(engine);
        // Progress that arrives after the load has ended is ignored; otherwise it would pull a
        // finished view back from 1.0.
        if (r == nullptr || !r->loading || percent <= 0) return;
        // The engine's percentages become two steps, and the maximum keeps the value from going
        // back: 30 gives 0.5, 85 gives 0.8, and a later 60 still leaves 0.8.
        r->progress = std::max(r->progress, percent >= 80 ? 0.8 : 0.5);
        report_state(*r);
    });
    auto report = [engine] {
        if (ViewRecord* r = record_of_engine(engine)) report_state(*r);
    };
    QObject::connect(page, &QWebEnginePage::titleChanged, page, report);
    QObject::connect(page, &QWebEnginePage::urlChanged, page, report);
    // A change within the document (a fragment, the page's own history entries) is no load.
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [engine] {
        // During a load the history is left to on_loading, which reports it after the result of
        // the navigation.
        if (ViewRecord* r = record_of_engine(engine); r != nullptr && !r->loading) report_history(*r);
    });
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, record.javascript);
    // A zoom set while there was no page was only stored, so it takes effect here. At 1.0 a new
    // page needs no script.
    if (record.zoom != 1.0) apply_zoom(record);
    connect_page_reports(record);
    install_content(record);
}

// Runs from the timer queued in vyr_webview_xaml_new, so the view may have been freed in between;
// then there is no record and nothing starts. Each failure leaves the record without a page but
// with its engine_error, and the entries go on storing values while eval answers with that error.
void start_engine(void* engine) {
    ViewRecord* record = record_of_engine(engine);
    if (record == nullptr || record->page || !record->host) return;
    // Looked up once for the process: the answer the first view gets also holds for the views
    // after it.
    static const std::string missing = engine_missing_part();
    if (!missing.empty()) {
        report_engine_failure(*record, "start", missing);
        return;
    }
    // The engine refuses to run as root inside its sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Read once, when the first profile starts the engine.
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Has to come before profile_for. A variable holding "--disable-gpu" keeps that switch and
    // gains the two WebRTC ones after it; one that already holds them comes back the same and is
    // not written again, so starting further views does not make it grow.
    const std::string switches =
        with_webrtc_switches(std::string_view(given.constData(), static_cast<std::size_t>(given.size())));
    if (switches != given.toStdString())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray(switches.data(), static_cast<qsizetype>(switches.size())));
    std::string error;
    QWebEngineProfile* profile = profile_for(*record, error);
    if (profile == nullptr) {
        report_engine_failure(*record, "profile folder", error);
        return;
    }
    // Done ahead of the page, since install_content makes the first load as soon as engine_ready
    // runs and that load may already be for the view's own site.
    register_sites(*profile, *record);
    auto* view = new HostView(engine, record->host);
    focus_when_input_widget_arrives(*view);
    // The page is a child of the view, so it is deleted together with it.
    auto* page = new HostPage(profile, engine, view);
    view->setPage(page);
    record->view = view;
    record->page = page;
    record->stack->addWidget(view);
    // Adding a widget to a stacked layout does not bring it to the front; this is what replaces
    // the placeholder.
    record->stack->setCurrentWidget(view);
    engine_ready(*record);
}

}  // namespace

// The step and the detail form one sentence: "profile folder" and "denied" give "web engine
// profile folder failed (denied)". It goes to the error stream, into the placeholder the user
// sees, and into engine_error, which later evals return.
void report_engine_failure(ViewRecord& record, std::string_view step, std::string_view detail) {
    std::string text = "web engine ";
    text.append(step).append(" failed (").append(detail).append(")");
    record.engine_error = text;
    diagnostic(text);
    set_placeholder_text(record, QString::fromStdString(text), true);
}

// Sends four fields with kUnit between them: three flags (loading, can go back, can go forward),
// the progress, the address and the title. A view at half progress that can only go back starts
// with "110" and "0.50". Many signals lead here, so a text equal to the last one is not sent
// again.
void report_state(ViewRecord& record) {
    VyrWebStateFn callback = state().state;
    if (callback == nullptr || !record.page || record.token == 0) return;
    std::string text;
    text.push_back(record.loading ? '1' : '0');
    text.push_back(record.page->history()->canGoBack() ? '1' : '0');
    text.push_back(record.page->history()->canGoForward() ? '1' : '0');
    text.push_back(kUnit);
    char number[32];
    // std::to_chars ignores the locale, so the decimal sign is a point everywhere. A view that is
    // not loading gives 1.00, whatever progress was last stored.
    auto end = std::to_chars(number, number + sizeof number, record.loading ? record.progress : 1.0,
                             std::chars_format::fixed, 2)
                   .ptr;
    text.append(number, end);
    text.push_back(kUnit);
    text += text_out(record.page->url().toString(QUrl::FullyEncoded));
    text.push_back(kUnit);
    text += text_out(record.page->title());
    if (text == record.last_state) return;
    // Stored before the call, so a report made from inside the callback is compared with this text
    // and not with the one before it.
    record.last_state = text;
    callback(record.token, text.c_str());
}

// Each entry takes three fields: address, title, and 1 for the current entry or 0. Two entries
// with the second one current read address, title, 0, address, title, 1, all separated by kUnit.
// An empty history is not reported, and neither is one equal to the last report.
void report_history(ViewRecord& record) {
    VyrWebHistoryFn callback = state().history;
    if (callback == nullptr || !record.page || record.token == 0) return;
    // The separator cannot occur inside a field.
    auto field = [](const QString& value) {
        std::string out = text_out(value);
        // A title is the page's own text and may hold the separator character. As a space it can
        // no longer shift the fields, and their number stays a multiple of three.
        std::replace(out.begin(), out.end(), kUnit, ' ');
        return out;
    };
    const QWebEngineHistory* history = record.page->history();
    const QList<QWebEngineHistoryItem> items = history->items();
    std::string text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) text.push_back(kUnit);
        text += field(items[i].url().toString(QUrl::FullyEncoded));
        text.push_back(kUnit);
        text += field(items[i].title());
        text.push_back(kUnit);
        text.push_back(i == history->currentItemIndex() ? '1' : '0');
    }
    if (text.empty() || text == record.last_history) return;
    record.last_history = text;
    callback(record.token, text.c_str());
}

// Works in two ways at once: the script runs in the document now shown, and a stored copy runs in
// later documents and their frames. Without a page it does nothing, and engine_ready calls it
// again once there is one.
void apply_zoom(ViewRecord& record) {
    HostPage* page = record.page;
    if (page == nullptr) return;
    auto& scripts = page->scripts();
    // The old copy has to go first, or each change of zoom would leave one more script running in
    // every new document. find() returns a list of its own, so removing from the collection inside
    // the loop does not disturb it.
    for (const QWebEngineScript& old : scripts.find(kZoomScriptName)) scripts.remove(old);
    const QString source = QString::fromStdString(zoom_script(record.zoom));
    page->runJavaScript(source, QWebEngineScript::MainWorld);
    // When the zoom needs no text, no copy is stored for later documents, but the script above has
    // still run in the current one.
    if (!zoom_text(record.zoom).empty()) scripts.insert(document_script(kZoomScriptName, source, true));
}

// ---- the page ------------------------------------------------------------------

HostPage::HostPage(QWebEngineProfile* profile, void* engine, QObject* parent)
    : QWebEnginePage(profile, parent), engine_(engine) {}

// Frames inside the page may go anywhere. The main frame of a view bound to a site stays within
// site_base or about:blank; another address is refused and given to link_callback instead. A
// site's base ends in a slash, so for a site "docs" an address under "/docs2/" does not count as
// inside. An exception must not pass into the engine, and refuses the navigation.
bool HostPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    try {
        if (!is_main_frame) return true;
        ViewRecord* record = record_of_engine(engine_);
        if (record == nullptr) return true;
        const QString address = url.toString(QUrl::FullyEncoded);
        if (!record->site_base.isEmpty() && !address.startsWith(record->site_base) &&
            address != QLatin1String("about:blank")) {
            if (record->link_callback != nullptr && record->token != 0) {
                const std::string text = text_out(address);
                record->link_callback(record->token, text.c_str());
            }
            return false;
        }
        // RequestFilter compares the main frame's request with this text, so both sides must write
        // the address in the same fully encoded form.
        record->navigation_start_url = address;
        return true;
    } catch (...) {
        return false;
    }
}

// Without interception, a token or a callback, Qt's own chooser is used. Otherwise the application
// is asked and this call waits for its answer, as the engine expects the paths as the return
// value. Both ways end in chooser_closed.
QStringList HostPage::chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                                  const QStringList& accepted_mime_types) {
    ViewRecord* record = record_of_engine(engine_);
    VyrWebFilesFn callback = state().files;
    if (record == nullptr || !record->intercept_files || record->token == 0 || callback == nullptr) {
        QStringList chosen = QWebEnginePage::chooseFiles(mode, old_files, accepted_mime_types);
        chooser_closed(*this, chosen.isEmpty());
        return chosen;
    }
    // Copied before the wait: the view may be freed while the prompt is open, so the record is not
    // touched after await_prompt.
    const std::uint64_t token = record->token;
    const std::string accept = text_out(accepted_mime_types.join(','));
    // The application gets the accepted types joined by commas and a flag for several files, and
    // answers through vyr_webview_xaml_files_answer with the same request number.
    PromptAnswer answer = await_prompt(engine_, [&](std::uint64_t request) {
        callback(token, request, accept.c_str(), mode == FileSelectOpenMultiple ? 1 : 0);
    });
    QStringList result = answer.ok ? answer.paths : QStringList();
    // A page that asked for one file gets one, even if the answer names more: of two paths, only
    // the first is kept.
    if (mode != FileSelectOpenMultiple && result.size() > 1) result = result.mid(0, 1);
    // The engine of Qt 6.4 tells the page nothing of a cancelled chooser.
    chooser_closed(*this, result.isEmpty());
    return result;
}

// Called from the page over the web channel. Other scripts in the page's world can open a channel
// as well, so the key is what shows that a message came through the bridge script. A message with
// another key is dropped without a reply.
void HostBridge::postMessage(const QString& key, const QString& text) {
    try {
        ViewRecord* record = record_of_engine(engine_);
        VyrWebMessageFn callback = state().message;
        if (record == nullptr || !record->page || callback == nullptr || record->token == 0) return;
        if (key != record->bridge_key) return;
        const QString source = record->page->url().toString(QUrl::FullyEncoded);
        // Only the view's own site may talk to the application.
        if (!record->site_base.isEmpty() && !source.startsWith(record->site_base)) return;
        const std::string message = text_out(text);
        const std::string from = text_out(source);
        callback(record->token, message.c_str(), from.c_str());
    } catch (...) {}
}

// Passes on text from the page's live regions for a screen reader. The key and the site are tested
// as for a message, but no token or callback is needed, since nothing goes to the application
// here.
void HostBridge::announce(const QString& key, const QString& text) {
    ViewRecord* record = record_of_engine(engine_);
    if (record == nullptr || !record->page || key != record->bridge_key) return;
    if (!record->site_base.isEmpty() && !record->page->url().toString(QUrl::FullyEncoded).startsWith(record->site_base))
        return;
    announce_live_region(*record, text);
}

// Turns Qt's resource types into the numbers the request filter takes. A page and a frame both
// count as a document, and a favicon as an image. A type Qt itself does not know gives All, while
// a known one without a case here, such as a worker, gives Other.
std::int32_t resource_context(int type) {
    using C = ResourceContext;
    auto number = [](C context) { return static_cast<std::int32_t>(context); };
    switch (type) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame: return number(C::Document);
        case QWebEngineUrlRequestInfo::ResourceTypeStylesheet: return number(C::Stylesheet);
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
        case QWebEngineUrlRequestInfo::ResourceTypeFavicon: return number(C::Image);
        case QWebEngineUrlRequestInfo::ResourceTypeMedia: return number(C::Media);
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return number(C::Font);
        case QWebEngineUrlRequestInfo::ResourceTypeScript: return number(C::Script);
        case QWebEngineUrlRequestInfo::ResourceTypeXhr: return number(C::XmlHttpRequest);
        case QWebEngineUrlRequestInfo::ResourceTypeWebSocket: return number(C::WebSocket);
        case QWebEngineUrlRequestInfo::ResourceTypePing: return number(C::Ping);
        case QWebEngineUrlRequestInfo::ResourceTypeCspReport: return number(C::CspViolationReport);
        case QWebEngineUrlRequestInfo::ResourceTypeUnknown: return number(C::All);
        default: return number(C::Other);
    }
}

// Asked for each request of the page. A content key of 0 means the view has no filter, and its
// requests go through unchanged, as they do when no filter callback is set. A result other than 0
// blocks the request.
void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    try {
        ViewRecord* record = record_of_engine(engine_);
        VyrWebFilterFn filter = state().filter;
        if (record == nullptr || record->content_key == 0 || filter == nullptr) return;
        const QString url = info.requestUrl().toString(QUrl::FullyEncoded);
        const std::int32_t context = resource_context(info.resourceType());
        // True only for the request of the main frame whose address acceptNavigationRequest
        // recorded last; a frame's document has the same context number but gives 0 here.
        const bool main = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                          url == record->navigation_start_url;
        QByteArray method = info.requestMethod();
        if (method.isEmpty()) method = "GET";
        const std::string text = text_out(url);
        if (filter(record->content_key, text.c_str(), "", context, main ? 1 : 0, method.constData()) != 0)
            info.block(true);
    } catch (...) {
        // A filter that cannot answer blocks.
        info.block(true);
    }
}

// A view with items for text gets only the text menu. The others get the engine's standard menu
// with the application's items put above it; without a record, a request or a page, Qt handles the
// event by itself.
void HostView::contextMenuEvent(QContextMenuEvent* event) {
    ViewRecord* record = record_of_engine(engine_);
    QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (record == nullptr || request == nullptr || !record->page) {
        QWebEngineView::contextMenuEvent(event);
        return;
    }
    // One item for text is enough to switch the whole view over: link and image items in the same
    // list are then not shown at all.
    if (has_text_menu(*record)) {
        show_text_menu(*record, *this, *request, event->globalPos());
        return;
    }
    QMenu* menu = createStandardContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes. The actions added
    // below are its children and go with it.
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    const QString link = request->linkUrl().toString(QUrl::FullyEncoded);
    const bool has_link = request->linkUrl().isValid() && !link.isEmpty();
    const bool image = request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage;
    const QString image_url = request->mediaUrl().toString(QUrl::FullyEncoded);
    const QString page_url = record->page->url().toString(QUrl::FullyEncoded);
    void* engine = engine_;
    QList<QAction*> top;
    for (const QJsonValue& value : record->menu_items) {
        if (!value.isObject()) continue;
        const QJsonObject item = value.toObject();
        if (!item.value("id").isString() || !item.value("label").isString() || !item.value("target").isString())
            continue;
        const QString target = item.value("target").toString();
        if (target == QLatin1String("download-image")) continue;
        const bool for_link = target == QLatin1String("link");
        // An application's link item stands in for Qt's own two entries for opening a link.
        // Removing an action that the menu does not hold changes nothing.
        if (for_link) {
            menu->removeAction(pageAction(QWebEnginePage::OpenLinkInNewWindow));
            menu->removeAction(pageAction(QWebEnginePage::OpenLinkInNewTab));
        }
        // A target other than "link" is matched against an image. When the click was not on the
        // right kind of thing the address is empty and fails the test for http and https below, so
        // the item is left out; an image with a data: address is left out in the same way.
        const QString url = for_link ? (has_link ? link : QString()) : (image ? image_url : QString());
        if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("http://"))) continue;
        auto* action = new QAction(item.value("label").toString(), menu);
        const std::string id = text_out(item.value("id").toString());
        // The menu can outlive what it was opened for, so the values are captured by copy and the
        // record is looked up again. If the page has moved to another address meanwhile, the
        // choice is dropped.
        QObject::connect(action, &QAction::triggered, action, [engine, id, url, page_url] {
            ViewRecord* r = record_of_engine(engine);
            if (r == nullptr || !r->page || r->menu_callback == nullptr || r->token == 0) return;
            if (r->page->url().toString(QUrl::FullyEncoded) != page_url) return;
            const std::string u = text_out(url), p = text_out(page_url);
            r->menu_callback(r->token, id.c_str(), u.c_str(), p.c_str());
        });
        top.append(action);
    }
    // With a navigation policy a link gets two entries of its own. The index chooses the label and
    // is also what the callback receives: 0 for the new tab label, 1 for the background label.
    if (record->policy_callback != nullptr && has_link) {
        QList<QAction*> links;
        for (int index = 0; index < 2; ++index) {
            auto* action = new QAction(index == 0 ? record->new_tab_label : record->background_label, menu);
            QObject::connect(action, &QAction::triggered, action, [engine, link, index] {
                ViewRecord* r = record_of_engine(engine);
                if (r == nullptr || r->policy_callback == nullptr || r->token == 0) return;
                const std::string u = text_out(link);
                r->policy_callback(r->token, u.c_str(), static_cast<std::uint8_t>(index));
            });
            links.append(action);
        }
        top = links + top;
    }
    // Inserts everything before the first standard action, so the order is link entries,
    // application items, standard menu. With an empty standard menu, first is null and the actions
    // are appended.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertActions(first, top);
    menu->popup(event->globalPos());
}

}  // namespace vyr::webview::host

// ---- the C entries -------------------------------------------------------------

using namespace vyr::webview::host;
using vyr::xaml::entry_guard;

// Makes the widget and its record, and leaves the engine for a later turn of the event loop. A
// view has two kinds of handle: engine_handle, which is the record's key for as long as it lives,
// and the one returned to the caller. Both lead to the same engine in the handles table, so the
// caller's can be forgotten without losing the record.
extern "C" void* vyr_webview_xaml_new(const char* start_url, uint64_t token, VyrWebUrlFn url_callback,
                                      const char* site_name, const char* entry_page, const char* asset_folder,
                                      VyrWebUrlFn link_callback, uint8_t transparent, void* reuse_key,
                                      const char* profile_name, const char* user_data_folder, uint8_t private_mode,
                                      uint64_t resource_site, const char* resource_base) {
    return entry_guard([&]() -> void* {
        auto& host = state();
        if (reuse_key != nullptr) {
            // A view that vyr_webview_xaml_free kept under this key is handed out again with its
            // page as it was. Only the token and the two callbacks are replaced; the start
            // address, site and profile of this call are not used. A key whose record is gone
            // falls through to a new view, which then takes over the key.
            if (auto it = host.reuse.find(reuse_key); it != host.reuse.end()) {
                if (ViewRecord* record = record_of_engine(it->second)) {
                    record->link_callback = link_callback;
                    record->token = token;
                    record->url_callback = url_callback;
                    // The new owner has seen no report yet. Without clearing these, a state equal
                    // to the last one sent to the previous owner would be held back.
                    record->last_state.clear();
                    record->last_history.clear();
                    void* handle = vyr::xaml::make_native_handle(record->host);
                    host.handles[handle] = record->engine_handle;
                    return handle;
                }
            }
        }
        // Widgets and the timer below need a running application object, so without one the caller
        // gets null.
        if (QCoreApplication::instance() == nullptr) return nullptr;
        auto record = std::make_unique<ViewRecord>();
        QString start = text_in(start_url);
        const QString site = text_in(site_name);
        if (!site.isEmpty()) {
            // A site "docs" gives a base that ends in "/docs/", and with a null entry page the
            // start address is that base followed by index.html.
            const QString entry = entry_page == nullptr ? QStringLiteral("index.html") : text_in(entry_page);
            record->site_base = QString::fromUtf8(vyr::webview::kReservedScheme.data(),
                                                  static_cast<qsizetype>(vyr::webview::kReservedScheme.size())) +
                                QString::fromUtf8(vyr::webview::kAssetHost.data(),
                                                  static_cast<qsizetype>(vyr::webview::kAssetHost.size())) +
                                "/" + site + "/";
            start = record->site_base + entry;
            record->site_name = site;
            record->asset_folder = text_in(asset_folder);
        }
        auto* widget = new QWidget;
        record->stack = new QStackedLayout(widget);
        record->stack->setContentsMargins(0, 0, 0, 0);
        record->host = widget;
        set_placeholder_text(*record, start, false);
        record->engine_handle = vyr::xaml::make_native_handle(widget);
        record->token = token;
        record->url_callback = url_callback;
        record->start_url = start;
        record->resource_site = resource_site;
        record->link_callback = link_callback;
        record->transparent = transparent != 0;
        record->reuse_key = reuse_key;
        // Comes after the site block because it overwrites the base made there. The start address
        // keeps the value it already has; only the test for what counts as inside the view
        // changes.
        if (resource_site != 0 && resource_base != nullptr && *resource_base != '\0')
            record->site_base = text_in(resource_base);
        record->profile_name = text_in(profile_name);
        record->user_data_folder = text_in(user_data_folder);
        record->private_mode = private_mode != 0;
        // Two random 64-bit numbers in hexadecimal, up to 32 digits, new for each record. The
        // bridge script carries the key and HostBridge compares it.
        record->bridge_key = QString::number(QRandomGenerator::system()->generate64(), 16) +
                             QString::number(QRandomGenerator::system()->generate64(), 16);
        // Copied out because the record is moved into the table just below, after which the local
        // pointer is empty.
        void* engine = record->engine_handle;
        host.handles[engine] = engine;
        host.records[engine] = std::move(record);
        if (reuse_key != nullptr) host.reuse[reuse_key] = engine;
        // The engine starts on a later turn; until then entries only store their values.
        QTimer::singleShot(0, QCoreApplication::instance(), [engine] {
            // An exception must not leave a function run by Qt's event loop, so it is turned into
            // a failure report, if the view is still there.
            try {
                start_engine(engine);
            } catch (...) {
                if (ViewRecord* r = record_of_engine(engine)) {
                    const std::string why = vyr::xaml::current_failure_text();
                    report_engine_failure(*r, "start", why);
                }
            }
        });
        void* handle = vyr::xaml::make_native_handle(widget);
        host.handles[handle] = engine;
        return handle;
    });
}

// Ends in one of three ways: a view with a reuse key is silenced and kept, one with an open
// chooser is marked for later, and the rest are disposed of at once. Its prompts are forgotten
// first in each case. An unknown handle does nothing.
extern "C" void vyr_webview_xaml_free(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        auto& host = state();
        void* engine = record->engine_handle;
        // The framework's handle is its own to release; only the table forgets it.
        if (view != engine) host.handles.erase(view);
        forget_prompts(engine);
        if (record->reuse_key != nullptr) {
            // The page goes on running with no one to report to. Hiding the widget and taking it
            // from its parent keeps it from being destroyed along with the parent, so
            // vyr_webview_xaml_new can hand it out again.
            record->token = 0;
            record->url_callback = nullptr;
            record->link_callback = nullptr;
            if (record->host) {
                record->host->hide();
                record->host->setParent(nullptr);
            }
            return;
        }
        if (record->open_choosers > 0) {
            // A chooser's nested loop is still on the stack: dispose once it returns.
            record->dispose_pending = true;
            record->token = 0;
            // Forgets the other handles that lead to this engine and leaves only the engine's own
            // entry, which the later disposal still needs.
            for (auto it = host.handles.begin(); it != host.handles.end();)
                it = (it->second == engine && it->first != engine) ? host.handles.erase(it) : std::next(it);
            return;
        }
        dispose_view(engine);
    });
}

// Before the engine has started the address only replaces the start address, so of several early
// calls the last one is loaded.
extern "C" void vyr_webview_xaml_navigate(void* view, const char* url) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        if (record->page) navigate(*record, text_in(url));
        else record->start_url = text_in(url);
    });
}

// Unlike an address to load, a step in the history asked for before there is a page is not kept
// for later.
extern "C" void vyr_webview_xaml_go_back(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page && record->page->history()->canGoBack())
            record->page->triggerAction(QWebEnginePage::Back);
    });
}

extern "C" void vyr_webview_xaml_go_forward(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page && record->page->history()->canGoForward())
            record->page->triggerAction(QWebEnginePage::Forward);
    });
}

extern "C" void vyr_webview_xaml_reload(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page) record->page->triggerAction(QWebEnginePage::Reload);
    });
}

extern "C" void vyr_webview_xaml_force_reload(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page) record->page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    });
}

extern "C" void vyr_webview_xaml_stop(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page) record->page->triggerAction(QWebEnginePage::Stop);
    });
}

// The bridge script parses the text as JSON and passes the value to the page's listeners; text
// that does not parse is dropped there. Nothing is queued on this side, so a message sent before
// the page's channel has connected does not arrive.
extern "C" void vyr_webview_xaml_post_message(void* view, const char* json) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr || !record->page || json == nullptr) return;
        auto* bridge = record->page->findChild<HostBridge*>();
        if (bridge != nullptr) emit bridge->message(QString::fromUtf8(json));
    });
}

// Clearing the last text makes report_state send even an unchanged state, for a caller that needs
// it now.
extern "C" void vyr_webview_xaml_refresh_state(void* view) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        record->last_state.clear();
        report_state(*record);
    });
}

// The answer comes through the eval callback under the same request number. It is an error if
// there is no page, the reply of data_operation for text with the data prefix, or else the
// script's result. The script has to produce a string itself: String(4) is passed on, while a
// plain 4 gives an error reply.
extern "C" void vyr_webview_xaml_eval(void* view, uint64_t request, const char* text) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        // Taken now because the answer can come after the view has been freed; the reply functions
        // use this copy and not the record.
        const std::uint64_t token = record != nullptr ? record->token : 0;
        if (record == nullptr || !record->page) {
            const std::string why =
                record != nullptr && !record->engine_error.empty() ? record->engine_error : std::string("no engine");
            send_eval_reply(token, request, error_reply("Error", why));
            return;
        }
        const std::string_view body = text == nullptr ? std::string_view() : std::string_view(text);
        if (body.starts_with(kDataPrefix)) {
            // Shared by the copies of the reply function, so a request is answered once even if
            // the function is called again.
            auto done = std::make_shared<bool>(false);
            data_operation(*record, body.substr(kDataPrefix.size()), [token, request, done](std::string reply) {
                if (*done) return;
                *done = true;
                send_eval_reply(token, request, reply);
            });
            return;
        }
        // Turns null when the page is deleted, which lets the result handler answer that the page
        // was discarded and not pass on an empty value as a wrong type.
        QPointer<QWebEnginePage> page = record->page.data();
        auto done = std::make_shared<bool>(false);
        record->page->runJavaScript(
            QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())), QWebEngineScript::MainWorld,
            [token, request, page, done](const QVariant& result) {
                if (*done) return;
                *done = true;
                try {
                    if (!page) send_eval_reply(token, request, error_reply("Error", "no result (page discarded)"));
                    else if (result.typeId() == QMetaType::QString)
                        send_eval_reply(token, request, result.toString().toUtf8().toStdString());
                    else send_eval_reply(token, request, error_reply("Error", "result was not a string"));
                } catch (...) {}
            });
    });
}

// Before there is a page the values are only stored, and engine_ready applies them. This does not
// reload the page when the script setting changes, whereas vyr_webview_xaml_set_javascript does.
extern "C" void vyr_webview_xaml_configure(void* view, double zoom, uint8_t javascript) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        const bool zoom_changed = record->zoom != zoom;
        record->zoom = zoom;
        record->javascript = javascript != 0;
        if (!record->page) return;
        record->page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, record->javascript);
        if (zoom_changed) apply_zoom(*record);
    });
}

extern "C" void vyr_webview_xaml_set_zoom(void* view, double zoom) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        record->zoom = zoom;
        apply_zoom(*record);
    });
}

// The setting does not undo scripts that have already run in the shown document, hence the reload.
// A call with the value already in force returns early, so it costs the user no reload.
extern "C" void vyr_webview_xaml_set_javascript(void* view, uint8_t enabled) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr || record->javascript == (enabled != 0)) return;
        record->javascript = enabled != 0;
        if (!record->page) return;
        record->page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, record->javascript);
        record->page->triggerAction(QWebEnginePage::Reload);
    });
}

// The content key is replaced on each call, but scripts count only until install_content has run.
// They are added to those already stored, so two early calls add up. In ["a()",
// {"source":"b()","top_frame_only":true}] the first runs in every frame and the second only in the
// top one; a missing flag is false.
extern "C" void vyr_webview_xaml_set_scripts(void* view, uint64_t content_key, const char* scripts) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        record->content_key = content_key;
        if (record->content_installed || scripts == nullptr || *scripts == '\0') return;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(scripts));
        // For text that is no array, document.array() is empty, so the loop does nothing and only
        // the diagnostic follows. An entry without a source ends the reading, and the scripts
        // before it stay.
        bool valid = document.isArray();
        // A text runs at every document's creation in every frame; an object says when and where.
        for (const QJsonValue& value : document.array()) {
            if (value.isString()) {
                record->page_scripts.push_back({value.toString(), false, false});
                continue;
            }
            const QJsonObject entry = value.toObject();
            if (!entry.value("source").isString()) {
                valid = false;
                break;
            }
            record->page_scripts.push_back({entry.value("source").toString(), entry.value("wait_for_document").toBool(),
                                            entry.value("top_frame_only").toBool()});
        }
        if (!valid) diagnostic("page scripts were not a JSON array of scripts");
    });
}

// Text that is not a JSON array leaves the earlier items and their callback in place, while an
// empty array removes the items. The list is read when a menu opens, so a change shows with the
// next one.
extern "C" void vyr_webview_xaml_set_menu(void* view, const char* items, VyrWebMenuFn callback) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr || items == nullptr) return;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(items));
        if (!document.isArray()) return;
        record->menu_items = document.array();
        record->menu_callback = callback;
    });
}

extern "C" void vyr_webview_xaml_intercept_files(void* view, uint8_t enabled) {
    entry_guard([&] {
        // The page's chooser hook reads the flag each time a chooser opens.
        if (ViewRecord* record = record_of_handle(view)) record->intercept_files = enabled != 0;
    });
}

// The labels are used only along with a callback: a null one takes the two link entries out of the
// context menu and leaves new windows to link_callback.
extern "C" void vyr_webview_xaml_set_navigation_policy(void* view, const char* new_tab_label,
                                                       const char* background_label, VyrWebPolicyFn callback) {
    entry_guard([&] {
        ViewRecord* record = record_of_handle(view);
        if (record == nullptr) return;
        record->new_tab_label = text_in(new_tab_label);
        record->background_label = text_in(background_label);
        record->policy_callback = callback;
    });
}

// The callbacks set here and in the entries below are shared by all views; the content key or
// token passed to them tells the views apart. A null filter lets requests through, and a null
// message callback drops the page's messages.
extern "C" void vyr_webview_xaml_set_content_callbacks(VyrWebFilterFn request_filter, VyrWebMessageFn message) {
    state().filter = request_filter;
    state().message = message;
}

extern "C" void vyr_webview_xaml_set_eval_callback(VyrWebEvalFn callback) { state().eval = callback; }
// Both this callback and the view's own vyr_webview_xaml_intercept_files flag are needed before a
// chooser goes to the application.
extern "C" void vyr_webview_xaml_set_files_callback(VyrWebFilesFn callback) { state().files = callback; }
extern "C" void vyr_webview_xaml_set_state_callback(VyrWebStateFn callback) { state().state = callback; }
extern "C" void vyr_webview_xaml_set_notice_callbacks(VyrWebNoticeFn notice, VyrWebDialogFn dialog) {
    state().notice = notice;
    state().dialog = dialog;
}

extern "C" void vyr_webview_xaml_set_prompt_callbacks(VyrWebDialogPromptFn dialog, VyrWebAuthPromptFn auth,
                                                      VyrWebDownloadPromptFn download) {
    state().dialog_prompt = dialog;
    state().auth_prompt = auth;
    state().download_prompt = download;
}

extern "C" void vyr_webview_xaml_set_navigation_callbacks(VyrWebNavigationFn navigation, VyrWebHistoryFn history) {
    state().navigation = navigation;
    state().history = history;
}

// Hands the application's answer to whoever waits under this request number. For the single texts
// null and empty differ: null means the field was not given, an empty string is an answer.
extern "C" void vyr_webview_xaml_prompt_answer(uint64_t request, uint8_t ok, const char* text, const char* user,
                                               const char* password, const char* paths, const char* name,
                                               const char* folder) {
    entry_guard([&] {
        PromptAnswer answer;
        answer.ok = ok != 0;
        auto field = [](const char* value) {
            return value == nullptr ? std::optional<QString>() : std::optional<QString>(QString::fromUtf8(value));
        };
        answer.text = field(text);
        answer.user = field(user);
        answer.password = field(password);
        answer.name = field(name);
        answer.folder = field(folder);
        // The paths come as one text separated by the character 0x1f. Empty pieces are dropped, so
        // a null or empty text gives no paths.
        for (const QString& piece : text_in(paths).split(QChar(0x1f)))
            if (!piece.isEmpty()) answer.paths.append(piece);
        prompt_answered(request, std::move(answer));
    });
}

// Having no path is how a cancel is told: ok becomes 0, and chooseFiles returns an empty list to
// the engine. A text of separators alone counts as a cancel too.
extern "C" void vyr_webview_xaml_files_answer(uint64_t request, const char* paths) {
    entry_guard([&] {
        const bool chosen = !text_in(paths).split(QChar(0x1f), Qt::SkipEmptyParts).isEmpty();
        vyr_webview_xaml_prompt_answer(request, chosen ? 1 : 0, nullptr, nullptr, nullptr, paths, nullptr, nullptr);
    });
}
