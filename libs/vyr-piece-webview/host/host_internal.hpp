#pragma once
// The host's records and engine classes, shared by its sources. UI thread only.

#include <QEventLoop>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/webview/host.hpp"
#include "vyr_xaml.h"

namespace vyr::webview::host {

class HostPage;

// One web view.
struct ViewRecord {
    void* engine_handle = nullptr;  // first handle; completions find the record by it
    QPointer<QWidget> host;         // the element the framework places
    QStackedLayout* stack = nullptr;
    QPointer<QLabel> placeholder;
    QPointer<QWebEngineView> view;
    QPointer<HostPage> page;  // null until the engine is ready

    std::uint64_t token = 0;
    VyrWebUrlFn url_callback = nullptr;
    VyrWebUrlFn link_callback = nullptr;
    VyrWebPolicyFn policy_callback = nullptr;
    VyrWebMenuFn menu_callback = nullptr;

    QString start_url;
    std::string engine_error;
    QString site_base;
    QString site_name;
    std::uint64_t resource_site = 0;
    QString asset_folder;
    QString new_tab_label, background_label;
    QJsonArray menu_items;
    bool transparent = false;
    void* reuse_key = nullptr;
    QString profile_name;
    QString user_data_folder;
    bool private_mode = false;

    bool loading = false;
    double progress = 1.0;
    std::string last_state;
    std::string last_history;
    double zoom = 1.0;
    bool javascript = true;
    std::uint64_t content_key = 0;
    struct PageScript {
        QString source;
        bool when_ready = false;  // once the document is parsed, else at its creation
        bool top_only = false;    // never in a frame
    };
    std::vector<PageScript> page_scripts;
    bool content_installed = false;
    QString navigation_start_url;
    bool intercept_files = false;
    // Secret of the page's message bridge: only the top document's shim knows it.
    QString bridge_key;
    // The find term of the search in force ("" when none), and the number of the
    // newest search: a navigation or a newer search makes older completions stale.
    QString find_term;
    std::uint64_t find_sequence = 0;
    // The reply of the search under way: a newer search or a navigation answers it.
    std::function<void(std::string)> find_reply;
    // Prompts (choosers, page dialogs, credentials, downloads) waiting in a nested
    // loop; a free waits for them to return.
    int open_choosers = 0;
    bool dispose_pending = false;
    // How often credentials were asked for each (proxy, host, realm) since the last
    // successful load: the earlier answers failed.
    std::map<QString, std::uint32_t> auth_asks;
};

// The decision on a prompt as the host applies it; unset texts are absent.
struct PromptAnswer {
    bool ok = false;
    std::optional<QString> text, user, password, name, folder;
    QStringList paths;
    ~PromptAnswer();  // the password does not outlive the answer
};

// Process-wide state of the host.
struct HostState {
    VyrWebFilterFn filter = nullptr;
    VyrWebMessageFn message = nullptr;
    VyrWebEvalFn eval = nullptr;
    VyrWebFilesFn files = nullptr;
    VyrWebStateFn state = nullptr;
    VyrWebNoticeFn notice = nullptr;
    VyrWebDialogFn dialog = nullptr;
    VyrWebDialogPromptFn dialog_prompt = nullptr;
    VyrWebAuthPromptFn auth_prompt = nullptr;
    VyrWebDownloadPromptFn download_prompt = nullptr;
    VyrWebNavigationFn navigation = nullptr;
    VyrWebHistoryFn history = nullptr;
    std::map<void*, void*> handles;                        // any handle -> engine handle
    std::map<void*, std::unique_ptr<ViewRecord>> records;  // engine handle -> record
    std::map<void*, void*> reuse;                          // reuse key -> engine handle

    // Prompts waiting for their answer, by request number (one sequence for every kind).
    struct PendingPrompt {
        void* engine = nullptr;
        QEventLoop* loop = nullptr;
        PromptAnswer* answer = nullptr;
        bool* answered = nullptr;
    };
    std::map<std::uint64_t, PendingPrompt> prompts;
    std::uint64_t next_prompt = 1;
};
// The host's one state and its view records (records.cpp).
HostState& state();
ViewRecord* record_of_handle(void* handle);
ViewRecord* record_of_engine(void* engine);
// Forgets the view's record and frees its host widget and handle.
void dispose_view(void* engine);

// Joins the fields of reply and report texts.
inline constexpr char kUnit = '\x1f';

// The profile a view uses; null with `error` set when its folder is unusable.
QWebEngineProfile* profile_for(ViewRecord& record, std::string& error);
// Whether the profile serves the asset and resource sites.
bool serves_sites(QWebEngineProfile& profile);
// Tells the profile's scheme handler about the view's site.
void register_sites(QWebEngineProfile& profile, const ViewRecord& record);

class HostPage final : public QWebEnginePage {
    Q_OBJECT
public:
    HostPage(QWebEngineProfile* profile, void* engine, QObject* parent);
    void* engine() const { return engine_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                            const QStringList& accepted_mime_types) override;
    // The page's dialogs: prompts the framework answers, never the engine's own dialog.
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_text,
                          QString* result) override;

private:
    void* engine_;
};

class HostView final : public QWebEngineView {
    Q_OBJECT
public:
    HostView(void* engine, QWidget* parent) : QWebEngineView(parent), engine_(engine) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragged files go to the element's drop target, when the application gave it one (file_drops.cpp).
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    bool leave_to_element(QDragEnterEvent& enter) const;
    void* engine_;
};

// The message bridge object the page's shim talks to over the web channel.
class HostBridge final : public QObject {
    Q_OBJECT
public:
    HostBridge(void* engine, QObject* parent) : QObject(parent), engine_(engine) {}
    Q_INVOKABLE void postMessage(const QString& key, const QString& text);
    // What one of the page's live regions now says (see live_regions.cpp).
    Q_INVOKABLE void announce(const QString& key, const QString& text);
signals:
    void message(const QString& json);

private:
    void* engine_;
};

// Sees every request of one page and asks the framework's request filter.
class RequestFilter final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    RequestFilter(void* engine, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), engine_(engine) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    void* engine_;
};

// Serves both reserved hosts of one profile.
class SchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit SchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    std::map<QString, QString> asset_sites;  // site name -> staged folder
    std::set<std::uint64_t> resource_sites;

private:
    void serve_asset(QWebEngineUrlRequestJob* job);
    void serve_resource(QWebEngineUrlRequestJob* job);
};

// The WebView2 resource context number of a request type.
std::int32_t resource_context(int qt_resource_type);

void report_state(ViewRecord& record);
// The history's entries, when they differ from the last ones reported.
void report_history(ViewRecord& record);
// The failure form of an evaluation reply: "0", name and message joined by U+001F.
std::string error_reply(std::string_view name, std::string_view message);
// Ends the search in force: its term is forgotten and a search under way answers "Search interrupted".
void find_interrupt(ViewRecord& record);
// Load errors, renderer loss and navigation starts (which end a search in force).
void connect_page_reports(ViewRecord& record);
// A "vyr-web-data:" request (the text after the prefix); `reply` is called exactly once.
void data_operation(ViewRecord& record, std::string_view request, std::function<void(std::string)> reply);
// Keeps a copy of the profile's cookies from its start: Qt has no per-address read.
void cookie_mirror_attach(QWebEngineProfile& profile);
// Disposes a view freed while one of its nested loops ran, once the last one returns.
void nested_loop_left(void* engine);
// Reports a prompt through `report` (given its request number) and waits in a nested
// loop for the answer; a view freed meanwhile answers cancel.
PromptAnswer await_prompt(void* engine, const std::function<void(std::uint64_t request)>& report);
// Ends the wait of a prompt; an unknown number (answered, or its view freed) does nothing.
void prompt_answered(std::uint64_t request, PromptAnswer answer);
// Answers cancel to every prompt of a view that goes.
void forget_prompts(void* engine);
// Downloads of a profile are decided by the framework's download prompt.
void connect_downloads(QWebEngineProfile& profile);
// The page end of a file chooser's cancel: a document-creation script that records
// the file input a click or key activated, and the script that sends it "cancel".
QString chooser_recorder_script();
// The page's half of its live regions: a function of a `say(text)` callback.
QString live_region_watcher();
void announce_live_region(ViewRecord& record, const QString& text);
// Text fields' edits as a screen reader hears them (see live_regions.cpp); once per process.
void follow_text_changes();
void chooser_closed(HostPage& page, bool cancelled);
void apply_zoom(ViewRecord& record);
// A view whose window has nothing focused takes the focus once the engine's input widget exists (view_focus.cpp).
void focus_when_input_widget_arrives(QWidget& view);
// A view given items for text owns its menu: none on the page's surfaces, and on
// editable text the spelling suggestions and those items (text_menu.cpp).
bool has_text_menu(const ViewRecord& record);
void show_text_menu(ViewRecord& record, QWidget& view, const class QWebEngineContextMenuRequest& request, QPoint at);
// The engine's spell checker with every dictionary installed beside the program.
void enable_spelling(QWebEngineProfile& profile);
// The dictionaries (".bdic" files) of a folder by language tag, those of the
// locale first: its own tag, then its language's others, then the rest; by name within each.
QStringList spelling_languages(const QString& folder, const QString& locale);
void report_engine_failure(ViewRecord& record, std::string_view step, std::string_view detail);

}  // namespace vyr::webview::host
