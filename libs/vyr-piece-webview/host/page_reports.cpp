// What the page reports beside its state: the engine's own script dialogs
// (told to the framework while they are up, since the page's script waits on
// them), load errors and the loss of the renderer process.

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineLoadingInfo>

#include <cstdlib>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

// Chromium's network error numbers, by the kinds the framework tells apart.
const char* load_error_kind(QWebEngineLoadingInfo::ErrorDomain domain, int code) {
    const int n = std::abs(code);
    switch (domain) {
        case QWebEngineLoadingInfo::DnsErrorDomain: return "host-not-found";
        case QWebEngineLoadingInfo::CertificateErrorDomain: return "certificate";
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
        case QWebEngineLoadingInfo::InternalErrorDomain:
            if (n == 106) return "offline";                       // INTERNET_DISCONNECTED
            if (n == 105 || n == 137) return "host-not-found";    // NAME_NOT_RESOLVED, NAME_RESOLUTION_FAILED
            if (n == 7 || n == 118) return "timeout";             // TIMED_OUT, CONNECTION_TIMED_OUT
            if (n >= 200 && n < 300) return "certificate";
            if (n == 107 || n == 113 || (n >= 110 && n <= 117) || n == 123 || n == 148) return "secure";  // SSL
            if (n == 301 || n == 302) return "unsupported";       // DISALLOWED_URL_SCHEME, UNKNOWN_URL_SCHEME
            if (n >= 100 && n < 200) return "connection";
            return "other";
        default: return "other";
    }
}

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
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    // A refused navigation (error page suppressed, code 0) is not the page's fault to report.
    if (info.errorCode() == 0 && info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) return;
    send_notice(*record, QJsonObject{{"kind", "load-error"},
                                     {"url", info.url().toString(QUrl::FullyEncoded)},
                                     {"error", load_error_kind(info.errorDomain(), info.errorCode())},
                                     {"code", info.errorCode()},
                                     {"text", info.errorString()}});
}

// Runs one of the engine's own dialogs with the framework told that it is up.
template <class F>
auto page_dialog(void* engine, F&& show) {
    ViewRecord* record = record_of_engine(engine);
    const std::uint64_t token = record != nullptr ? record->token : 0;
    VyrWebDialogFn callback = state().dialog;
    if (record != nullptr) ++record->open_choosers;
    if (callback != nullptr && token != 0) callback(token, 1);
    struct Closed {
        void* engine;
        std::uint64_t token;
        VyrWebDialogFn callback;
        ~Closed() {
            ViewRecord* r = record_of_engine(engine);
            if (callback != nullptr && token != 0 && r != nullptr && r->token == token) callback(token, 0);
            if (r != nullptr) nested_loop_left(engine);
        }
    } closed{engine, token, callback};
    return show();
}

}  // namespace

void connect_page_reports(ViewRecord& record) {
    HostPage* page = record.page;
    void* engine = record.engine_handle;
    QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                     [engine](const QWebEngineLoadingInfo& info) { on_loading(engine, info); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [engine](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         ViewRecord* r = record_of_engine(engine);
                         if (r == nullptr) return;
                         const bool crashed = status == QWebEnginePage::CrashedTerminationStatus ||
                                              status == QWebEnginePage::AbnormalTerminationStatus;
                         send_notice(*r, QJsonObject{{"kind", "renderer-gone"}, {"crashed", crashed}});
                     });
}

void HostPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    page_dialog(engine_, [&] { QWebEnginePage::javaScriptAlert(origin, message); });
}

bool HostPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    return page_dialog(engine_, [&] { return QWebEnginePage::javaScriptConfirm(origin, message); });
}

bool HostPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_text,
                                QString* result) {
    return page_dialog(engine_,
                       [&] { return QWebEnginePage::javaScriptPrompt(origin, message, default_text, result); });
}

}  // namespace vyr::webview::host
