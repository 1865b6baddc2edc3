// What the page asks of the framework and reports beside its state: its script
// dialogs, requests for credentials, downloads and the end of a file chooser,
// each a prompt the framework answers while the engine waits in a nested loop;
// load errors and the loss of the renderer process.

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host_internal.hpp"
#include "vyr/webview/prompts.hpp"

namespace vyr::webview::host {

namespace {

std::string text_out(const QString& text) { return text.toUtf8().toStdString(); }

// The line goes out in one fwrite, so prefix, text and newline stay together, and the flush puts
// it out at once.
void diagnostic(const std::string& text) {
    std::string line = "vyr-piece-webview: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Chromium's network error numbers, by the kinds the framework tells apart.
const char* load_error_kind(QWebEngineLoadingInfo::ErrorDomain domain, int code) {
    // The engine gives Chromium's numbers as negative values: -106 is compared as 106.
    const int n = std::abs(code);
    switch (domain) {
        case QWebEngineLoadingInfo::DnsErrorDomain: return "host-not-found";
        case QWebEngineLoadingInfo::CertificateErrorDomain: return "certificate";
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
        case QWebEngineLoadingInfo::InternalErrorDomain:
            if (n == 106) return "offline";                     // INTERNET_DISCONNECTED
            if (n == 105 || n == 137) return "host-not-found";  // NAME_NOT_RESOLVED, NAME_RESOLUTION_FAILED
            if (n == 7 || n == 118) return "timeout";           // TIMED_OUT, CONNECTION_TIMED_OUT
            if (n >= 200 && n < 300) return "certificate";
            if (n == 107 || n == 113 || (n >= 110 && n <= 117) || n == 123 || n == 148) return "secure";  // SSL
            if (n == 301 || n == 302) return "unsupported";  // DISALLOWED_URL_SCHEME, UNKNOWN_URL_SCHEME
            // Comes after the single numbers on purpose: -118 lies in this range too but has
            // already left as "timeout", while -102 matches nothing above and becomes
            // "connection".
            if (n >= 100 && n < 200) return "connection";
            return "other";
        default: return "other";
    }
}

// Notices are dropped when no callback is set or the view's token is still 0. The JSON text lives
// until the callback returns, so a receiver that needs it longer has to copy it.
void send_notice(ViewRecord& record, const QJsonObject& notice) {
    VyrWebNoticeFn callback = state().notice;
    if (callback == nullptr || record.token == 0) return;
    const std::string text = QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString();
    callback(record.token, text.c_str());
}

void on_loading(void* engine, const QWebEngineLoadingInfo& info) {
    ViewRecord* record = record_of_engine(engine);
    if (record == nullptr) return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        find_interrupt(*record);
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        // Ends the counting in ask_credentials: after a page has loaded, the next request for the
        // same host and realm is reported with 0 failures again.
        record->auth_asks.clear();
        return;
    }
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    // A refused navigation (error page suppressed, code 0) is not the page's fault to report.
    if (info.errorCode() == 0 && info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) return;
    // "error" is the kind from load_error_kind, while "code" keeps the engine's own number with
    // its sign, so a kind of "other" can still be told apart.
    send_notice(*record, QJsonObject{{"kind", "load-error"},
                                     {"url", info.url().toString(QUrl::FullyEncoded)},
                                     {"error", load_error_kind(info.errorDomain(), info.errorCode())},
                                     {"code", info.errorCode()},
                                     {"text", info.errorString()}});
}

// The page's script waits while its dialog is up: the framework is told, so that
// the page's calls are not timed out meanwhile.
struct PageDialogOpen {
    void* engine;
    std::uint64_t token;
    VyrWebDialogFn callback;
    // Token and callback are taken once and kept, so the closing report goes to the same receiver
    // and token as the opening one.
    explicit PageDialogOpen(void* e) : engine(e), token(0), callback(state().dialog) {
        if (ViewRecord* record = record_of_engine(engine)) token = record->token;
        if (callback != nullptr && token != 0) callback(token, 1);
    }
    ~PageDialogOpen() {
        // The record is looked up anew because the nested loop may have run for long and the view
        // may be gone. The token is compared as well: a different view found under the same engine
        // pointer must not be told that a dialog closed.
        ViewRecord* r = record_of_engine(engine);
        if (callback != nullptr && token != 0 && r != nullptr && r->token == token) callback(token, 0);
    }
    // A copy would report the end of the dialog a second time.
    PageDialogOpen(const PageDialogOpen&) = delete;
    PageDialogOpen& operator=(const PageDialogOpen&) = delete;
};

// Asks the framework about a page's alert (0), confirm (1) or prompt (2). Without
// anyone to ask the dialog is dismissed: confirm and prompt answer cancel.
PromptAnswer ask_dialog(void* engine, std::uint8_t kind, const QUrl& origin, const QString& message,
                        const QString& default_text) {
    // These calls come from the engine through HostPage's overrides, so an exception stops here
    // and counts as a dismissed dialog.
    try {
        ViewRecord* record = record_of_engine(engine);
        VyrWebDialogPromptFn callback = state().dialog_prompt;
        if (record == nullptr || record->token == 0 || callback == nullptr) return {};
        // Copied out before the wait: the record can be disposed of while the nested loop runs, so
        // nothing after this line uses it.
        const std::uint64_t token = record->token;
        // The UTF-8 copies belong to this frame and so outlive the callback, which gets bare
        // pointers into them.
        const std::string text = text_out(message), initial = text_out(default_text),
                          url = text_out(origin.toString(QUrl::FullyEncoded));
        // Its place sets the order: the framework hears 1 before the prompt is reported and 0 once
        // the answer is there, also when the wait ends by an exception. The early return above
        // reports neither.
        PageDialogOpen open(engine);
        return await_prompt(engine, [&](std::uint64_t request) {
            callback(token, request, kind, text.c_str(), initial.c_str(), url.c_str());
        });
    } catch (...) {
        return {};
    }
}

// Fills the engine's authenticator from the framework's answer; anything but an
// answer with a user name cancels the request. The texts are never logged.
void ask_credentials(void* engine, const QString& host, QAuthenticator* authenticator, bool proxy) {
    try {
        ViewRecord* record = record_of_engine(engine);
        VyrWebAuthPromptFn callback = state().auth_prompt;
        if (record == nullptr || record->token == 0 || callback == nullptr || authenticator == nullptr) {
            if (authenticator != nullptr) *authenticator = QAuthenticator();
            return;
        }
        // Proxy and host requests are counted apart, and so is each realm of a host. Host
        // "example.org" with realm "Members" gives "host example.org", a newline and "Members";
        // the newline keeps the two names from running together.
        const QString key =
            (proxy ? QStringLiteral("proxy ") : QStringLiteral("host ")) + host + '\n' + authenticator->realm();
        // The old value is passed on: the first request for a key reports 0, the next one 1, and
        // so on until a load succeeds. It is counted before the wait, after which the record may
        // no longer exist.
        const std::uint32_t failures = record->auth_asks[key]++;
        const std::uint64_t token = record->token;
        const std::string h = text_out(host), realm = text_out(authenticator->realm());
        PromptAnswer answer = await_prompt(engine, [&](std::uint64_t request) {
            callback(token, request, h.c_str(), realm.c_str(), proxy ? 1 : 0, failures);
        });
        // A user name that is present but empty still counts as an answer; a missing one does not,
        // even with ok set.
        if (!answer.ok || !answer.user) {
            *authenticator = QAuthenticator();
            return;
        }
        authenticator->setUser(*answer.user);
        authenticator->setPassword(answer.password.value_or(QString()));
    } catch (...) {
        // The exception may have come between setting the user and the password, so the
        // authenticator is emptied instead of being left half filled.
        if (authenticator != nullptr) *authenticator = QAuthenticator();
    }
}

// An empty file of this user's, not a link: what a download's claim on its name leaves.
bool empty_claim(const std::string& path) {
    struct stat info {};
    // lstat looks at the name itself, so a link to an empty file is seen as a link and refused.
    // The owner is compared with the effective user, the one that files made by this process
    // belong to.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
           info.st_uid == ::geteuid();
}

void on_download(QWebEngineDownloadRequest* download) {
    if (download == nullptr) return;
    // The engine can delete the request while the prompt waits. The guard turns null then, and the
    // raw pointer is used after the wait only once the guard has been checked.
    QPointer<QWebEngineDownloadRequest> guard(download);
    try {
        // Gives null for a download without a page as well as for a page of another class; both
        // end in the cancel below.
        auto* page = qobject_cast<HostPage*>(download->page());
        ViewRecord* record = page != nullptr ? record_of_engine(page->engine()) : nullptr;
        VyrWebDownloadPromptFn callback = state().download_prompt;
        // Saving the page itself is not something this host starts.
        if (record == nullptr || record->token == 0 || callback == nullptr || download->isSavePageDownload()) {
            download->cancel();
            return;
        }
        const std::uint64_t token = record->token;
        const std::string url = text_out(download->url().toString(QUrl::FullyEncoded)),
                          suggested = text_out(download->suggestedFileName()), mime = text_out(download->mimeType());
        // Whatever negative number the engine uses for an unknown length, the framework sees -1.
        const std::int64_t size = download->totalBytes() >= 0 ? download->totalBytes() : -1;
        PromptAnswer answer = await_prompt(page->engine(), [&](std::uint64_t request) {
            callback(token, request, url.c_str(), suggested.c_str(), mime.c_str(), size);
        });
        if (!guard) return;
        if (!answer.ok) {
            download->cancel();
            return;
        }
        // Without a folder of the application's: the user's downloads, else the home folder.
        QString folder = answer.folder.value_or(QString());
        // Tests for a missing folder, not an empty one: an answer with an empty folder gets no
        // default and is turned down by the check below.
        if (!answer.folder) {
            folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
            // Covers both a location the system doesn't know, which is an empty path, and one that
            // was never created.
            if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
        }
        const QFileInfo where(folder);
        // A relative path would depend on the process's working directory.
        if (!where.isAbsolute() || !where.isDir()) {
            diagnostic("download not saved: " + text_out(folder) + " is not a folder");
            download->cancel();
            return;
        }
        // The name stays a plain file name inside the folder, whoever chose it. An
        // application that chose it took the file already (empty, made for this
        // download); anything else there is never replaced.
        const std::string chosen = vyr::webview::download_name(answer.name ? text_out(*answer.name) : suggested);
        const QDir dir(where.absoluteFilePath());
        const std::string folder_path = dir.absolutePath().toStdString();
        std::string name = chosen;
        // Say the application answers "report.pdf". If it left an empty file of that name, the
        // name is used as it stands. If that file holds 12 bytes or is missing, a name is claimed.
        // Without a name in the answer a claim is made in any case, even when an empty file with
        // the suggested name lies there.
        if (!answer.name || !empty_claim(folder_path + "/" + chosen)) {
            auto claimed = vyr::webview::download_claim_name(folder_path, chosen);
            if (!claimed) {
                diagnostic("download not saved in " + text_out(folder) + ": " + claimed.error().message());
                download->cancel();
                return;
            }
            // Go on with the name the claim returned, not with the chosen one: the download has to
            // land on the file that was claimed.
            name = std::move(*claimed);
        }
        // Folder and name must be set before accept(); Qt ignores them afterwards.
        download->setDownloadDirectory(dir.absolutePath());
        download->setDownloadFileName(QString::fromStdString(name));
        // A download that ends without its bytes leaves no empty file behind.
        const std::string path = folder_path + "/" + name;
        // Connected before accept() so that no change of state is missed. The path is captured by
        // value because the handler runs long after this function has returned.
        QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                         [path](QWebEngineDownloadRequest::DownloadState now) {
                             if (now == QWebEngineDownloadRequest::DownloadCancelled ||
                                 now == QWebEngineDownloadRequest::DownloadInterrupted) {
                                 // Checked again at this moment: a file that has received bytes by
                                 // now is kept.
                                 if (empty_claim(path)) ::unlink(path.c_str());
                             }
                         });
        download->accept();
    } catch (...) {
        // Uses the guard since the exception may have come after the request was deleted.
        if (guard) guard->cancel();
    }
}

// Both scripts below pass this key to Symbol.for, which returns the same symbol for the same text,
// so separate script runs find the same property on window.
constexpr char kChooserKey[] = "vyr.files.input";

}  // namespace

PromptAnswer::~PromptAnswer() {
    if (password) password->fill(QChar(u'\0'));
}

// Blocks its caller in a nested event loop until prompt_answered or forget_prompts ends the wait.
// Other events run meanwhile, including those that close the view, so callers must look up or
// guard whatever they use afterwards. Without a record it returns at once and report is not
// called.
PromptAnswer await_prompt(void* engine, const std::function<void(std::uint64_t request)>& report) {
    PromptAnswer answer;
    ViewRecord* record = record_of_engine(engine);
    if (record == nullptr) return answer;
    // Numbers count upwards, so a late answer to a finished prompt finds no entry instead of
    // reaching a newer one.
    const std::uint64_t request = state().next_prompt++;
    bool answered = false;
    QEventLoop loop;
    // The entry points at locals of this frame and must be gone before the frame is.
    state().prompts[request] = {engine, &loop, &answer, &answered};
    // Matched by nested_loop_left, which lowers the count and, at 0, carries out a disposal that
    // was put off while loops were open.
    ++record->open_choosers;
    // Declared after the loop, the answer and the flag, so it is destroyed before them: the entry
    // is removed while its pointers still hold, also when report throws. nested_loop_left may
    // dispose of the view, which is why the removal comes first.
    struct Left {
        void* engine;
        std::uint64_t request;
        ~Left() {
            // Often the entry is gone already, taken out by the answer; erasing a missing key does
            // nothing.
            state().prompts.erase(request);
            nested_loop_left(engine);
        }
    } left{engine, request};
    report(request);  // the answer may come at once
    // A quit() sent before exec() has no effect, so an answer given inside report would leave the
    // loop waiting forever without this flag.
    if (!answered) loop.exec();
    return answer;
}

// Unknown numbers are ignored, so a second answer to the same request, or one for a view whose
// prompts were forgotten, changes nothing.
void prompt_answered(std::uint64_t request, PromptAnswer answer) {
    auto& prompts = state().prompts;
    auto it = prompts.find(request);
    if (it == prompts.end()) return;
    // A copy, because erasing invalidates the iterator and what it points to.
    HostState::PendingPrompt entry = it->second;
    prompts.erase(it);
    if (record_of_engine(entry.engine) != nullptr && entry.answer != nullptr) *entry.answer = std::move(answer);
    if (entry.answered != nullptr) *entry.answered = true;
    // Only marks the loop to end. If another prompt was opened on top of this one, this loop
    // returns after the inner one has, and the answer waits in its frame until then.
    if (entry.loop != nullptr) entry.loop->quit();
}

// Ends the waits of one view without touching their answers, so the callers see the same as when
// nobody could be asked.
void forget_prompts(void* engine) {
    auto& prompts = state().prompts;
    for (auto it = prompts.begin(); it != prompts.end();) {
        if (it->second.engine != engine) {
            ++it;
            continue;
        }
        if (it->second.answered != nullptr) *it->second.answered = true;
        if (it->second.loop != nullptr) it->second.loop->quit();
        it = prompts.erase(it);
    }
}

void connect_page_reports(ViewRecord& record) {
    HostPage* page = record.page;
    // The handlers capture the engine pointer and not the record: dispose_view drops the record at
    // once but leaves the page to deleteLater, and signals that arrive in between must find
    // nothing.
    void* engine = record.engine_handle;
    QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                     [engine](const QWebEngineLoadingInfo& info) { on_loading(engine, info); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [engine](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         ViewRecord* r = record_of_engine(engine);
                         if (r == nullptr) return;
                         // A normal exit and a killed process are reported with crashed false.
                         const bool crashed = status == QWebEnginePage::CrashedTerminationStatus ||
                                              status == QWebEnginePage::AbnormalTerminationStatus;
                         send_notice(*r, QJsonObject{{"kind", "renderer-gone"}, {"crashed", crashed}});
                     });
    QObject::connect(page, &QWebEnginePage::authenticationRequired, page,
                     [engine](const QUrl& url, QAuthenticator* authenticator) {
                         ask_credentials(engine, url.host(), authenticator, false);
                     });
    QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, page,
                     [engine](const QUrl&, QAuthenticator* authenticator, const QString& proxy_host) {
                         // The proxy's own host is shown and counted, not that of the page being
                         // loaded.
                         ask_credentials(engine, proxy_host, authenticator, true);
                     });
}

void connect_downloads(QWebEngineProfile& profile) {
    // A download not accepted inside the signal is deleted: the connection is direct.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile, &on_download, Qt::DirectConnection);
}

// Remembers the file input that a click, Enter or Space was aimed at. Listening in the capture
// phase on the document sees the event before handlers further down can stop it, and
// composedPath()[0] reaches an input inside an open shadow tree, where target would name the outer
// element. It has to be injected into ApplicationWorld, since chooser_closed reads the property
// there.
QString chooser_recorder_script() {
    return QStringLiteral(
               "(function(){var k=Symbol.for('%1');"
               "function note(e){var t=e.composedPath?e.composedPath()[0]:e.target;"
               "if(t&&t.tagName==='INPUT'&&String(t.type).toLowerCase()==='file')window[k]=t;}"
               "document.addEventListener('click',note,true);"
               "document.addEventListener('keydown',function(e){if(e.key==='Enter'||e.key===' ')note(e);},true);"
               "})();")
        .arg(QLatin1String(kChooserKey));
}

// Clears the remembered input in either case and sends it a "cancel" event when the chooser was
// cancelled and the input is still in the document.
void chooser_closed(HostPage& page, bool cancelled) {
    // After the engine has taken the (empty) answer: the record is used once.
    const QString script =
        QStringLiteral(
            "(function(){var k=Symbol.for('%1');var t=window[k];window[k]=null;"
            "if(%2&&t&&t.isConnected)t.dispatchEvent(new Event('cancel',{bubbles:true}));})()")
            .arg(QLatin1String(kChooserKey), cancelled ? QStringLiteral("true") : QStringLiteral("false"));
    QPointer<HostPage> guard(&page);
    // A zero timer runs once control is back in the event loop, after the caller has returned its
    // answer to the engine.
    QTimer::singleShot(0, &page, [guard, script] {
        if (guard) guard->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    });
}

void HostPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    ask_dialog(engine_, 0, origin, message, {});
}

bool HostPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    return ask_dialog(engine_, 1, origin, message, {}).ok;
}

bool HostPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_text,
                                QString* result) {
    PromptAnswer answer = ask_dialog(engine_, 2, origin, message, default_text);
    // An accepted prompt without a text gives an empty string; on cancel the engine's string is
    // left as it was.
    if (answer.ok && result != nullptr) *result = answer.text.value_or(QString());
    return answer.ok;
}

}  // namespace vyr::webview::host
