// Web data operations ("vyr-web-data:" evaluations): capabilities, find,
// navigation state, snapshot, cookies, set-cookie, clearing browsing data,
// print and PDF export. Every request is answered exactly once.

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QNetworkCookie>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineCookieStore>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

using Json = nlohmann::json;
using Reply = std::function<void(std::string)>;

// Raised while a request is read or answered: "invalid request".
struct InvalidRequest {};

// The reply is the digit 1, the unit separator and then JSON text. Nothing is escaped or checked
// here, so the caller must pass finished JSON: success("true") sends a JSON true, not a string.
std::string success(std::string_view json) {
    std::string out = "1";
    out.push_back(kUnit);
    out.append(json);
    return out;
}

// Base64 holds only letters, digits, "+", "/" and "=", so the text can stand between quotes
// without escaping.
std::string bytes_reply(const QByteArray& bytes) { return success("\"" + bytes.toBase64().toStdString() + "\""); }

// Strict handling makes dump throw on bytes that are not UTF-8. Inside data_operation that becomes
// an "invalid request" answer instead of broken JSON.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

// The reference points into the request, so it must not outlive it. A key that is present with
// null counts as present here; the typed readers below refuse it.
const Json& required(const Json& request, const char* key) {
    auto it = request.find(key);
    if (it == request.end()) throw InvalidRequest{};
    return *it;
}
// Nothing is converted: a number where a string is expected is refused, not turned into text.
std::string required_string(const Json& request, const char* key) {
    const Json& v = required(request, key);
    if (!v.is_string()) throw InvalidRequest{};
    return v.get<std::string>();
}
bool required_bool(const Json& request, const char* key) {
    const Json& v = required(request, key);
    if (!v.is_boolean()) throw InvalidRequest{};
    return v.get<bool>();
}
// The address must be absolute. "example.com/a" parses as a valid relative address, so the scheme
// is tested as well.
QUrl required_url(const Json& request, const char* key) {
    QUrl url(QString::fromStdString(required_string(request, key)), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) throw InvalidRequest{};
    return url;
}

// ---- cookies -----------------------------------------------------------------

// The number a text begins with, after white space, in the C locale whatever the
// process's locale; the rest of the text is ignored. No number, or one out of
// range, is an invalid request.
double leading_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    // std::from_chars reads a leading minus but not a plus, so the sign is taken off here and put
    // back at the end: " +30abc" gives 30 and "-5" gives -5.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // One sign only, as a number is written.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) throw InvalidRequest{};
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also accepts words such as "inf" and "nan"; the finite test refuses them,
    // since callers go on to calculate with the number.
    if (ec != std::errc() || end == text.data() || !std::isfinite(value)) throw InvalidRequest{};
    return negative ? -value : value;
}

// A copy of one profile's cookies that can be read at once, while the engine's store reports only
// through signals. It keeps one cookie for each name, domain and path; a replaced cookie moves to
// the end.
struct CookieMirror {
    std::vector<QNetworkCookie> cookies;
    void put(const QNetworkCookie& cookie) {
        std::erase_if(cookies, [&](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
        cookies.push_back(cookie);
    }
};
// Looking up an unknown profile with [] creates an empty mirror. The address serves as a key only,
// and cookie_mirror_attach erases the entry when the profile is destroyed.
std::map<const QWebEngineProfile*, CookieMirror>& mirrors() {
    static std::map<const QWebEngineProfile*, CookieMirror> table;
    return table;
}

bool domain_matches(const QString& host, const QNetworkCookie& cookie) {
    QString domain = cookie.domain().toLower();
    if (domain.isEmpty()) return false;
    const bool host_only = !domain.startsWith('.');
    if (!host_only) domain.remove(0, 1);
    if (host == domain) return true;
    // The dot is put back before the ending is compared; without it "badexample.com" would match
    // ".example.com".
    return !host_only && host.endsWith("." + domain);
}

// A path covers itself and what lies below it, at whole segments: "/docs" covers "/docs" and
// "/docs/a" but not "/docsearch". An empty path on either side counts as "/".
bool path_matches(const QString& request_path, const QNetworkCookie& cookie) {
    QString path = cookie.path();
    if (path.isEmpty()) path = QStringLiteral("/");
    const QString wanted = request_path.isEmpty() ? QStringLiteral("/") : request_path;
    if (wanted == path) return true;
    if (!wanted.startsWith(path)) return false;
    // The index is within range: the wanted path begins with the cookie's path and is not equal to
    // it, so it is longer.
    return path.endsWith('/') || wanted.at(path.size()) == '/';
}

// The cookies a request to `url` would carry, as "name=value; name=value".
std::string cookie_header(const CookieMirror& mirror, const QUrl& url) {
    const QString host = url.host().toLower();
    const bool secure = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Pointers into the mirror's vector, good only while the mirror is unchanged, which holds
    // until this function returns.
    std::vector<const QNetworkCookie*> sent;
    for (const QNetworkCookie& cookie : mirror.cookies) {
        if (!domain_matches(host, cookie) || !path_matches(url.path(), cookie)) continue;
        if (cookie.isSecure() && !secure) continue;
        // A session cookie has no date to compare, so that is asked first. A cookie that expires
        // at this very moment is already left out; it stays in the mirror and is just not sent.
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now) continue;
        sent.push_back(&cookie);
    }
    // Longer paths first, as a request carries them.
    std::stable_sort(sent.begin(), sent.end(), [](const QNetworkCookie* a, const QNetworkCookie* b) {
        // Paths of equal length compare as equal, and the stable sort then keeps them in the
        // mirror's order.
        return a->path().size() > b->path().size();
    });
    // With no matching cookie the text stays empty, and data_operation still answers with success
    // and an empty string.
    std::string out;
    for (const QNetworkCookie* c : sent) {
        const QNetworkCookie& cookie = *c;
        if (!out.empty()) out += "; ";
        out += cookie.name().toStdString() + "=" + cookie.value().toStdString();
    }
    return out;
}

// The default path of a cookie set for `url`: its folder.
QString default_cookie_path(const QUrl& url) {
    const QString path = url.path();
    const auto last = path.lastIndexOf('/');
    // "/docs/page.html" gives "/docs". "/page.html" has its last slash at 0 and an empty path has
    // none (-1); both give "/".
    if (last <= 0) return QStringLiteral("/");
    return path.left(last);
}

// "name=value; Domain=..; Path=..; Secure; HttpOnly; Max-Age=..; Expires=.."
std::string set_cookie(QWebEngineProfile& profile, const QUrl& url, const std::string& text) {
    // Splitting leaves at least one piece even for an empty text, so pieces[0] below exists. "a=1;
    // Secure" gives "a=1" and " Secure"; the space is dropped later.
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        auto at = text.find(';', start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    // Only the first equals sign parts name and value: "a=b=c" is the cookie "a" with the value
    // "b=c".
    const auto eq = pieces[0].find('=');
    if (eq == std::string::npos) return error_reply("StorageError", "invalid cookie");
    QNetworkCookie cookie(QByteArray::fromStdString(pieces[0].substr(0, eq)),
                          QByteArray::fromStdString(pieces[0].substr(eq + 1)));
    std::optional<QString> domain;  // none: the address's host alone
    QString path = default_cookie_path(url);
    std::optional<double> expiry;
    // Max-Age wins over Expires in either order: it overwrites a date already read, and a later
    // Expires is skipped. Among several Expires the first readable one counts.
    bool max_age_set = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        while (piece.starts_with(' ')) piece.remove_prefix(1);
        // An attribute without an equals sign, such as "Secure", gives its whole text as the name
        // and an empty value.
        const auto at = piece.find('=');
        std::string name(piece.substr(0, at));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const std::string value(at == std::string_view::npos ? std::string_view() : piece.substr(at + 1));
        if (name == "domain") {
            domain = QString::fromStdString(value);
        } else if (name == "path") {
            path = QString::fromStdString(value);
        } else if (name == "secure") {
            // The presence of the name is enough; a value after it is not looked at.
            cookie.setSecure(true);
        } else if (name == "httponly") {
            cookie.setHttpOnly(true);
        } else if (name == "max-age") {
            // Text that does not begin with a number throws, so "Max-Age=abc" ends the whole
            // request as invalid before the store or the mirror is touched.
            const double seconds = leading_number(value);
            const double at_time = static_cast<double>(std::time(nullptr)) + seconds;
            // A time before 1970 is raised to 0, which is still long past. Max-Age=0 gives the
            // present second, so cookie_header leaves that cookie out too.
            expiry = at_time > 0 ? at_time : 0;
            max_age_set = true;
        } else if (name == "expires" && !max_age_set && !expiry) {
            const QDateTime when =
                QDateTime::fromString(QString::fromStdString(value), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
            // A date in another form is ignored, and without any other expiry the cookie lasts for
            // the session.
            if (when.isValid()) {
                QDateTime utc = when;
                // 'GMT' in the format is mere quoted text, so the parsed time is taken as local.
                // Setting the time spec keeps the clock digits and reads them as UTC: 07:28 stays
                // 07:28.
                utc.setTimeSpec(Qt::UTC);
                expiry = static_cast<double>(utc.toSecsSinceEpoch());
            }
        }
    }
    // As the engine reads a cookie's domain: with a leading dot it covers the subdomains too.
    if (domain) cookie.setDomain(*domain);
    cookie.setPath(path);
    if (expiry) cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*expiry), Qt::UTC));
    profile.cookieStore()->setCookie(cookie, url);
    // The store reports the cookie later; a read right after this one must see it.
    QNetworkCookie mirrored = cookie;
    // The mirrored copy needs a domain, since domain_matches refuses an empty one. The bare host
    // without a dot keeps the cookie to that host alone.
    if (mirrored.domain().isEmpty()) mirrored.setDomain(url.host());
    mirrors()[&profile].put(mirrored);
    return success("true");
}

// ---- the operations -------------------------------------------------------------

bool view_on_screen(const ViewRecord& record) {
    // Visible in Qt's sense: the widget and its parents are shown. A view covered by another
    // window still counts.
    const QWebEngineView* view = record.view;
    return view != nullptr && view->isVisible() && view->width() > 0 && view->height() > 0;
}

// What this host does with the view as it is.
std::string capabilities(const ViewRecord& record) {
    // The page may be absent here; then "inline", "resources" and "find" are all false.
    Json j = Json::object();
    // Inline documents and resource sites are served by the profile's scheme handler.
    const bool served = record.page != nullptr && serves_sites(*record.page->profile());
    j["inline"] = served;
    j["menus"] = true;
    j["profiles"] = true;
    // The profile clears its HTTP cache, visited links and cookies, but not the
    // pages' storage: not the clearing of every browsing datum asked for.
    j["clear"] = false;
    j["print"] = true;
    j["resources"] = served;
    j["find"] = record.page != nullptr;
    // Choosers can be handed to the framework whenever someone takes them.
    j["files"] = state().files != nullptr;
    return success(json_text(j));
}

// The reply can go out at once, from the engine's callback, or from whatever interrupts the
// search. It is therefore kept in the record, and the sequence number tells a late result whether
// its search is still the current one.
void find(ViewRecord& record, const Json& request, Reply reply) {
    const QString text = QString::fromStdString(required_string(request, "text"));
    const bool backwards = required_bool(request, "backwards");
    HostPage* page = record.page;
    // find_term holds only a term that had matches, so asking again for one that found nothing
    // starts a fresh search instead of a step.
    const bool same = !text.isEmpty() && text == record.find_term;
    if (!same) {
        find_interrupt(record);
        // An empty search ends the engine's current one and removes its highlights before the new
        // term begins.
        page->findText(QString());
    } else if (record.find_reply) {
        // The field is emptied before the old reply is called, so that reply cannot be taken from
        // the record again. The term stays, as the new request continues the same search.
        std::exchange(record.find_reply, nullptr)(error_reply("FindError", "Search interrupted"));
    }
    // Only equality matters, not the distance: a new term raises the number twice, once in
    // find_interrupt and once here.
    const std::uint64_t sequence = ++record.find_sequence;
    if (text.isEmpty()) {
        reply(success("false"));
        return;
    }
    record.find_reply = reply;
    // The engine steps to the next match itself when the term is the one in force.
    const QWebEnginePage::FindFlags flags = backwards ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    // The callback keeps the engine handle and looks the record up again, because the view may be
    // gone when the result arrives.
    void* engine = record.engine_handle;
    page->findText(text, flags, [engine, sequence, text, reply](const QWebEngineFindTextResult& result) {
        ViewRecord* r = record_of_engine(engine);
        if (r == nullptr || r->find_sequence != sequence) {
            reply(error_reply("FindError", "Search interrupted"));  // already answered when it was overtaken
            return;
        }
        r->find_reply = nullptr;
        // Without matches the term is forgotten, so the next request for it resets the engine
        // first.
        r->find_term = result.numberOfMatches() > 0 ? text : QString();
        reply(success(result.numberOfMatches() > 0 ? "true" : "false"));
    });
}

std::string navigation(const ViewRecord& record) {
    Json j = Json::object();
    j["url"] = record.page->url().toString(QUrl::FullyEncoded).toStdString();
    j["title"] = record.page->title().toStdString();
    j["can_go_back"] = record.page->history()->canGoBack();
    j["can_go_forward"] = record.page->history()->canGoForward();
    j["loading"] = record.loading;
    return success(json_text(j));
}

std::string snapshot(ViewRecord& record, const Json& request) {
    if (!view_on_screen(record)) return error_reply("SnapshotError", "view not on screen");
    // Not a number, or out of the 32-bit range: no scaling.
    int width = 0;
    // No width leaves 0, and 300.9 becomes 300. The range is tested before the cast because
    // converting a double that does not fit an int is undefined.
    if (auto it = request.find("width"); it != request.end()) {
        const double w = it->is_number() ? std::trunc(it->get<double>()) : -1;
        width = (std::isfinite(w) && w >= std::numeric_limits<std::int32_t>::min() &&
                 w <= std::numeric_limits<std::int32_t>::max())
                    ? static_cast<int>(w)
                    : -1;
    }
    // The image is measured in device pixels: a view 400 wide on a display scaled by 2 gives 800,
    // and the wanted width is compared with that.
    QImage image = record.view->grab().toImage();
    if (image.isNull() || image.width() == 0) return error_reply("SnapshotError", "capture failed");
    // Zero and negative widths keep the full size, and an image is never enlarged.
    if (width > 0 && width < image.width()) {
        // The height keeps the proportions: width 200 for an image of 800 by 600 gives 200 * 600 /
        // 800 = 150. The minimum of 1 keeps a very flat image from ending up with no rows.
        const int height =
            std::max(1, static_cast<int>(static_cast<unsigned>(width) * static_cast<unsigned>(image.height()) /
                                         static_cast<unsigned>(image.width())));
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) return error_reply("SnapshotError", "capture failed");
    return bytes_reply(png);
}

std::string clear(ViewRecord& record) {
    // The clearing reaches every view that shares this profile, not just the one asked.
    QWebEngineProfile* profile = record.page->profile();
    // What Qt's profile can clear: the HTTP cache, visited links and cookies.
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    profile->cookieStore()->deleteAllCookies();
    // The store deletes its cookies later; the mirror is emptied now so that a "cookies" request
    // right after this one finds none.
    mirrors()[profile].cookies.clear();
    return success("true");
}

std::string print(ViewRecord& record) {
    QWebEngineView* view = record.view;
    // The connections hold the printer: it lives as long as the dialog and the print
    // that use it, and goes with them when the view goes first (its dialog goes too).
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), view);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, view, [view = QPointer<QWebEngineView>(view), printer](int result) {
        if (result != QDialog::Accepted || !view) return;
        // view->print returns before the printing is done. This empty handler exists to hold the
        // printer until printFinished, and the single-shot connection then lets it go.
        QObject::connect(
            view, &QWebEngineView::printFinished, view, [printer](bool) {}, Qt::SingleShotConnection);
        view->print(printer.get());
    });
    dialog->open();
    // Success means that the dialog was opened; the user may still cancel it.
    return success("true");
}

// The answer comes later, from the engine's callback. The callback holds the reply and not the
// record, so it does not depend on the record still being there.
void pdf(ViewRecord& record, Reply reply) {
    record.page->printToPdf([reply](const QByteArray& bytes) {
        if (bytes.isEmpty()) reply(error_reply("PdfError", "Cannot render document"));
        else reply(bytes_reply(bytes));
    });
}

}  // namespace

// With no search waiting, this just forgets the term and raises the number. The number goes up
// before the waiting reply is called, so a result arriving later is already out of date.
void find_interrupt(ViewRecord& record) {
    record.find_term.clear();
    ++record.find_sequence;
    if (record.find_reply) std::exchange(record.find_reply, nullptr)(error_reply("FindError", "Search interrupted"));
}

void cookie_mirror_attach(QWebEngineProfile& profile) {
    QWebEngineCookieStore* store = profile.cookieStore();
    // The signal handlers use this address only to find the mirror and never read the profile
    // through it, which matters in the destroyed handler, where the profile is already being torn
    // down.
    const QWebEngineProfile* key = &profile;
    mirrors()[key];
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                     [key](const QNetworkCookie& cookie) { mirrors()[key].put(cookie); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store, [key](const QNetworkCookie& cookie) {
        std::erase_if(mirrors()[key].cookies, [&](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
    });
    // Without this, a later profile at the same address would start with the cookies of the old
    // one.
    QObject::connect(&profile, &QObject::destroyed, [key] { mirrors().erase(key); });
    // Must come after the connections: the stored cookies arrive through cookieAdded, and that is
    // what fills the mirror.
    store->loadAllCookies();
}

// Most operations return their answer as text, which is sent here; find and pdf take the reply
// with them and may answer after this function has returned.
void data_operation(ViewRecord& record, std::string_view text, Reply reply) {
    try {
        const Json request = Json::parse(text);
        if (!request.is_object()) throw InvalidRequest{};
        const std::string operation = required_string(request, "operation");
        if (operation == "capabilities") return reply(capabilities(record));
        if (operation == "find") return find(record, request, reply);
        if (operation == "print") return reply(print(record));
        if (operation == "pdf") return pdf(record, reply);
        if (operation == "navigation") return reply(navigation(record));
        if (operation == "snapshot") return reply(snapshot(record, request));
        if (operation == "cookies") {
            const QUrl url = required_url(request, "url");
            // Wrapping the header in Json quotes and escapes it, as cookie values may hold quotes
            // or backslashes.
            return reply(success(json_text(Json(cookie_header(mirrors()[record.page->profile()], url)))));
        }
        if (operation == "clear") return reply(clear(record));
        if (operation == "set-cookie") {
            const QUrl url = required_url(request, "url");
            return reply(set_cookie(*record.page->profile(), url, required_string(request, "cookie")));
        }
        reply(error_reply("StorageError", "unknown operation"));
    } catch (...) {
        // Bad JSON, missing or mistyped fields and text that is not UTF-8 all end here. Callbacks
        // that run later are outside this try.
        reply(error_reply("StorageError", "invalid request"));
    }
}

}  // namespace vyr::webview::host
