// The context menu of a view whose application gives items for text (target
// "text"): the page's surfaces show no browser menu at all, and editable text
// shows a native menu of the engine's spelling suggestions and those items.
// Also the engine's spell checker, on for every profile that has dictionaries.

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>

#include <algorithm>

#include "host_internal.hpp"
#include "vyr/process/log.hpp"

namespace vyr::webview::host {

namespace {

// The edit actions the engine carries out itself, by item id.
struct EditItem {
    const char* id;
    QWebEnginePage::WebAction action;
    QWebEngineContextMenuRequest::EditFlag allowed;
};
constexpr EditItem kEditItems[] = {
    {"cut", QWebEnginePage::Cut, QWebEngineContextMenuRequest::CanCut},
    {"copy", QWebEnginePage::Copy, QWebEngineContextMenuRequest::CanCopy},
    {"paste", QWebEnginePage::Paste, QWebEngineContextMenuRequest::CanPaste},
    {"select_all", QWebEnginePage::SelectAll, QWebEngineContextMenuRequest::CanSelectAll},
};

const EditItem* edit_item(const QString& id) {
    for (const EditItem& item : kEditItems)
        if (id == QLatin1String(item.id)) return &item;
    return nullptr;
}

bool is_text_item(const QJsonValue& value) {
    return value.isObject() && value.toObject().value("target").toString() == QLatin1String("text") &&
           value.toObject().value("id").isString() && value.toObject().value("label").isString();
}

// The name of what has the focus inside the view (the page's text for this
// menu), as a screen reader reads it; empty when nothing there has one.
QString focused_name(QWidget& view) {
    QString name;
    // Without a reader listening, asking would only build the page's tree for nothing.
    if (!QAccessible::isActive()) return name;
    QAccessibleInterface* at = QAccessible::queryAccessibleInterface(&view);
    for (int depth = 0; at != nullptr && at->isValid() && depth < 64; ++depth) {
        const QString own = at->text(QAccessible::Name);
        if (!own.isEmpty()) name = own;
        QAccessibleInterface* inner = at->focusChild();
        if (inner == at) break;
        at = inner;
    }
    return name;
}

}  // namespace

bool has_text_menu(const ViewRecord& record) {
    for (const QJsonValue& value : record.menu_items)
        if (is_text_item(value)) return true;
    return false;
}

void show_text_menu(ViewRecord& record, QWidget& view, const QWebEngineContextMenuRequest& request, QPoint at) {
    if (!request.isContentEditable() || !record.page) return;
    auto* menu = new QMenu(&view);
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    QPointer<HostPage> page = record.page;
    if (!request.misspelledWord().isEmpty()) {
        for (const QString& word : request.spellCheckerSuggestions()) {
            QObject::connect(menu->addAction(word), &QAction::triggered, menu, [page, word] {
                if (page) page->replaceMisspelledWord(word);
            });
        }
        if (!menu->isEmpty()) menu->addSeparator();
    }
    const auto flags = request.editFlags();
    const QString page_url = record.page->url().toString(QUrl::FullyEncoded);
    void* engine = record.engine_handle;
    bool edits = false;
    for (const QJsonValue& value : record.menu_items) {
        if (!is_text_item(value)) continue;
        const QJsonObject item = value.toObject();
        const QString id = item.value("id").toString();
        const EditItem* edit = edit_item(id);
        // The application's own items follow the edit actions, apart from them.
        if (edit == nullptr && edits) {
            menu->addSeparator();
            edits = false;
        }
        QAction* action = menu->addAction(item.value("label").toString());
        if (edit != nullptr) {
            edits = true;
            action->setEnabled(flags.testFlag(edit->allowed));
            const QWebEnginePage::WebAction web_action = edit->action;
            QObject::connect(action, &QAction::triggered, menu, [page, web_action] {
                if (page) page->triggerAction(web_action);
            });
            continue;
        }
        const std::string chosen = id.toStdString();
        QObject::connect(action, &QAction::triggered, menu, [engine, chosen, page_url] {
            ViewRecord* r = record_of_engine(engine);
            if (r == nullptr || !r->page || r->menu_callback == nullptr || r->token == 0) return;
            // The page changed since the menu was shown: the choice was about the old one.
            if (r->page->url().toString(QUrl::FullyEncoded) != page_url) return;
            const std::string p = page_url.toStdString();
            r->menu_callback(r->token, chosen.c_str(), "", p.c_str());
        });
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // A screen reader says the menu's name as it opens: the text it is for.
    const QString name = focused_name(view);
    menu->setAccessibleName(name.isEmpty() ? view.accessibleName() : name);
    menu->popup(at);
}

QStringList spelling_languages(const QString& folder, const QString& locale) {
    QStringList languages;
    for (const QString& file : QDir(folder).entryList({"*.bdic"}, QDir::Files, QDir::Name))
        languages.append(file.chopped(5));
    const auto language_of = [](const QString& tag) { return tag.section('-', 0, 0); };
    const QString wanted = QString(locale).replace('_', '-').section('@', 0, 0);
    const auto rank = [&](const QString& tag) {
        if (tag.compare(wanted, Qt::CaseInsensitive) == 0) return 0;
        return language_of(tag).compare(language_of(wanted), Qt::CaseInsensitive) == 0 ? 1 : 2;
    };
    std::stable_sort(languages.begin(), languages.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return languages;
}

void enable_spelling(QWebEngineProfile& profile) {
    // Where the engine itself looks first: the variable, else beside the program;
    // the program's locale is VYR_LOCALE, else English.
    static const QStringList languages = [] {
        QString folder = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
        if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + "/qtwebengine_dictionaries";
        const QString locale = qEnvironmentVariable("VYR_LOCALE");
        return spelling_languages(folder, locale.isEmpty() ? QStringLiteral("en") : locale);
    }();
    if (languages.isEmpty()) {
        static bool said = false;
        if (!said) vyr::process::log_info("vyr_webview::host", "no spelling dictionaries: spell checking is off");
        said = true;
        return;
    }
    // Pages choose what is checked (their spellcheck attributes); every dictionary counts.
    profile.setSpellCheckLanguages(languages);
    profile.setSpellCheckEnabled(true);
}

}  // namespace vyr::webview::host
