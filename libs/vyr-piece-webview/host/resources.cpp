// Profiles and the two reserved hosts: staged asset files, and the framework's
// resource sites answered by its workers.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "host_internal.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/webview/hosts.hpp"
#include "vyr/webview/resource_c.h"

namespace vyr::webview::host {

namespace {

constexpr QByteArrayView kScheme = "vyr-resource";

// Qt takes only whole bodies: a streamed resource too large for one response is
// read in ranges the handler accepts and handed over whole, up to this size.
constexpr std::uint64_t kWholeBodyLimit = 256ull << 20;
// 4 MiB, halved after each 413 until a range fits: 4, 2, 1 MiB and so on. At this size a body at
// the limit takes 64 requests.
constexpr std::uint64_t kFirstChunk = 4ull << 20;

// A whole body being read in ranges.
struct Assembly {
    // Passed by shared pointer from one range request to the next; the type is taken from the
    // first piece.
    QByteArray content_type;
    // Its size is also the offset of the next range, so pieces must be appended in order, one
    // request at a time.
    QByteArray body;
    // Stays at the reduced size for the remaining ranges once a 413 has lowered it.
    std::uint64_t chunk = kFirstChunk;
};

struct ProfileEntry {
    QWebEngineProfile* profile = nullptr;
    SchemeHandler* handler = nullptr;
};

// Keyed by profile name, data folder and private mode as the view asked for them, before defaults
// are filled in. Views that agree in all three share one profile and its handler.
std::map<std::tuple<QString, QString, bool>, ProfileEntry>& profiles() {
    static std::map<std::tuple<QString, QString, bool>, ProfileEntry> table;
    return table;
}

// The table is keyed by what was asked for, not by profile, hence the search. Null means that the
// profile was not made by profile_for.
SchemeHandler* handler_of(QWebEngineProfile& profile) {
    for (auto& [key, entry] : profiles())
        if (entry.profile == &profile) return entry.handler;
    return nullptr;
}

// One request handed to the resource workers. Made before the hand-over, so
// that the answer's way back to the UI thread needs nothing more than a post.
class ResourceAnswer final : public QEvent {
public:
    // Registered once and kept: AnswerReceiver recognises its events by this number.
    static QEvent::Type type() {
        static const int value = QEvent::registerEventType();
        return static_cast<QEvent::Type>(value);
    }
    ResourceAnswer(QWebEngineUrlRequestJob* job, std::uint64_t site, QByteArray url, QByteArray method,
                   QByteArray range, std::shared_ptr<Assembly> assembly = nullptr)
        : QEvent(type()), job(job), site(site), url(std::move(url)), method(std::move(method)), range(std::move(range)),
          assembly(std::move(assembly)) {}
    // Frees the response whichever way the answer ends: delivered, replaced by a further request
    // or lost.
    ~ResourceAnswer() override {
        if (response != nullptr) vyr_resource_response_free(response);
    }

    // The engine may delete a job while a worker is still busy with it; the pointer is null by the
    // time the answer arrives.
    QPointer<QWebEngineUrlRequestJob> job;
    std::uint64_t site;
    // Owned here because hand_over gives the workers bare pointers into them, which must hold
    // until resource_done is called.
    QByteArray url, method, range;
    std::shared_ptr<Assembly> assembly;
    VyrResourceResponse* response = nullptr;
};

// The total length of a 206 answer's "Content-Range: bytes a-b/total".
std::optional<std::uint64_t> range_total(const VyrResourceResponse* response) {
    const QByteArray headers = vyr_resource_response_headers(response);
    for (const QByteArray& line : headers.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith("content-range:")) continue;
        const QByteArray total = trimmed.mid(trimmed.lastIndexOf('/') + 1);
        bool ok = false;
        const std::uint64_t value = total.toULongLong(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

// The last position of an HTTP range is inclusive: first 4194304 with length 4194304 gives
// "bytes=4194304-8388607". The length must be at least 1.
QByteArray range_text(std::uint64_t first, std::uint64_t length) {
    return "bytes=" + QByteArray::number(static_cast<qulonglong>(first)) + "-" +
           QByteArray::number(static_cast<qulonglong>(first + length - 1));
}

void hand_over(ResourceAnswer* answer);

// Lives on the UI thread and turns answers into replies.
class AnswerReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != ResourceAnswer::type()) return QObject::event(event);
        auto* answer = static_cast<ResourceAnswer*>(event);
        try {
            finish(*answer);
        } catch (...) {
            if (answer->job) answer->job->fail(QWebEngineUrlRequestJob::RequestFailed);
        }
        return true;  // the event loop deletes the answer, which frees the response
    }

private:
    static void finish(ResourceAnswer& answer) {
        QWebEngineUrlRequestJob* job = answer.job.data();
        // A missing response still has to fail a living job, or the page would wait for it without
        // end.
        if (job == nullptr || answer.response == nullptr) {
            if (job != nullptr) job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        const std::uint16_t status = vyr_resource_response_status(answer.response);
        // Tested before the status: while ranges are being read, 413 asks for a smaller range and
        // 206 is the expected answer, unlike in the cases below.
        if (answer.assembly) {
            assemble(answer, status);
            return;
        }
        // For other methods a 413 falls through to the failures below, as reading in ranges means
        // asking again.
        if (status == 413 && answer.method == "GET") {
            // Larger than one response may be (whole or from the asked offset): Qt
            // takes whole bodies only, so read all of it in ranges.
            auto assembly = std::make_shared<Assembly>();
            hand_over(new ResourceAnswer(job, answer.site, answer.url, answer.method, range_text(0, assembly->chunk),
                                         assembly));
            return;
        }
        if (status == 206 && !answer.range.isEmpty()) {
            // The engine cannot be told a body is partial: ask again for all of it.
            auto* again = new ResourceAnswer(job, answer.site, answer.url, answer.method, QByteArray());
            // This cannot go round in circles: the new request has no range, so a 206 to it would
            // not come back here. If the whole body proves too large, the 413 case above takes
            // over.
            hand_over(again);
            return;
        }
        if (status >= 400) {
            job->fail(status == 404 || status == 410   ? QWebEngineUrlRequestJob::UrlNotFound
                      : status == 403 || status == 405 ? QWebEngineUrlRequestJob::RequestDenied
                                                       : QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        QByteArray content_type = vyr_resource_response_content_type(answer.response);
        if (content_type.isEmpty()) content_type = "application/octet-stream";
        const auto* body = vyr_resource_response_body(answer.response);
        const auto length = vyr_resource_response_body_len(answer.response);
        auto* buffer = new QBuffer(job);
        // setData copies the bytes. The response is freed together with this event, while the
        // engine reads the buffer later; the job, as its parent, deletes the buffer.
        buffer->setData(reinterpret_cast<const char*>(body), static_cast<qsizetype>(length));
        buffer->open(QIODevice::ReadOnly);
        job->reply(content_type, buffer);
    }

    // Handles the answer to one range: shrink and ask again, fail, ask for the next piece, or
    // reply with the whole.
    static void assemble(ResourceAnswer& answer, std::uint16_t status) {
        QWebEngineUrlRequestJob* job = answer.job.data();
        Assembly& a = *answer.assembly;
        const auto offset = static_cast<std::uint64_t>(a.body.size());
        // Asks for the same offset with half the length. At a length of 1 a further 413 is no
        // longer retried and fails below for want of a total.
        if (status == 413 && a.chunk > 1) {
            a.chunk /= 2;
            hand_over(new ResourceAnswer(job, answer.site, answer.url, answer.method, range_text(offset, a.chunk),
                                         answer.assembly));
            return;
        }
        // Any status but 206 leaves the total empty and so fails the request, a 200 included,
        // whose body would not start at the offset.
        const std::optional<std::uint64_t> total = status == 206 ? range_total(answer.response) : std::nullopt;
        const auto length = vyr_resource_response_body_len(answer.response);
        // An empty piece would have the same range asked for again and again, and one that runs
        // past the total doesn't fit the body it claims to belong to.
        if (!total || *total > kWholeBodyLimit || length == 0 || offset + length > *total) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        if (offset == 0) a.content_type = vyr_resource_response_content_type(answer.response);
        a.body.append(reinterpret_cast<const char*>(vyr_resource_response_body(answer.response)),
                      static_cast<qsizetype>(length));
        const auto have = static_cast<std::uint64_t>(a.body.size());
        if (have < *total) {
            // The last range is cut to what is left: 10 MiB come as 4, 4 and 2 MiB, the last one
            // as "bytes=8388608-10485759".
            hand_over(new ResourceAnswer(job, answer.site, answer.url, answer.method,
                                         range_text(have, std::min(a.chunk, *total - have)), answer.assembly));
            return;
        }
        auto* buffer = new QBuffer(job);
        // The collected bytes are moved, not copied; no further request uses the assembly after
        // this.
        buffer->setData(std::move(a.body));
        buffer->open(QIODevice::ReadOnly);
        job->reply(a.content_type.isEmpty() ? QByteArray("application/octet-stream") : a.content_type, buffer);
    }
};

AnswerReceiver* receiver() {
    // Never deleted: workers may still post to it while the process ends.
    static AnswerReceiver* object = new AnswerReceiver;
    return object;
}

// Called by the workers when a request is done, so it stores the response and leaves the job
// alone; the rest happens in AnswerReceiver on the UI thread. It must be called once for a pending
// answer, as posting gives the answer to the event queue, which deletes it.
extern "C" void resource_done(void* pending, VyrResourceResponse* response) {
    auto* answer = static_cast<ResourceAnswer*>(pending);
    if (answer == nullptr) {
        if (response != nullptr) vyr_resource_response_free(response);
        return;
    }
    answer->response = response;
    try {
        QCoreApplication::postEvent(receiver(), answer);
    } catch (...) {
        // Not even a post is possible: the answer is lost with its request.
        delete answer;
    }
}

void hand_over(ResourceAnswer* answer) {
    receiver();  // made on the UI thread
    // From here on the answer belongs to resource_done and is not touched again by the caller.
    vyr_webview_resource_request(answer->site, answer->url.constData(), answer->method.constData(),
                                 answer->range.constData(), answer, &resource_done);
}

// Refuses a path instead of tidying it. Whole segments are compared, so "a..b" is allowed and
// "/docs/../x" is not; the empty segment before the leading slash passes.
bool safe_relative_path(const QString& path) {
    if (path.contains(QChar(0)) || path.contains('\\')) return false;
    for (const QString& segment : path.split('/'))
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return false;
    return true;
}

}  // namespace

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    try {
        const QString host = job->requestUrl().host();
        // The host constants carry their length and are compared with it, without relying on an
        // end mark.
        if (host == QLatin1String(kAssetHost.data(), static_cast<qsizetype>(kAssetHost.size()))) serve_asset(job);
        else if (host == QLatin1String(kResourceHost.data(), static_cast<qsizetype>(kResourceHost.size())))
            serve_resource(job);
        else job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    } catch (...) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
    }
}

void SchemeHandler::serve_asset(QWebEngineUrlRequestJob* job) {
    // Decoded before the check, so that an escaped "%2e%2e" is judged as "..", and the file is
    // looked up under the same text that was checked.
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    if (!safe_relative_path(path)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    for (const auto& [site, folder] : asset_sites) {
        // The closing slash keeps site "docs" from answering for "/docs2/a.png". The site's name
        // stays part of the file path: "/docs/a.png" is read from folder + "/docs/a.png".
        const QString prefix = "/" + site + "/";
        if (!path.startsWith(prefix)) continue;
        // canonicalFilePath resolves links and is empty for what doesn't exist. Both sides are
        // resolved, so a site folder that is itself a link still matches its files.
        const QString site_root = QFileInfo(folder + "/" + site).canonicalFilePath();
        const QFileInfo file(folder + path);
        const QString real = file.canonicalFilePath();
        // Links may not lead out of the site's folder.
        if (site_root.isEmpty() || real.isEmpty() || !real.startsWith(site_root + "/") || !file.isFile()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The page's own packaged files, read on the UI thread as it asks for them.
        constexpr std::uint64_t kAssetFileLimit = 32u << 20;
        // Opens the resolved path, in which the links have already been followed, so none needs
        // following here.
        auto read = vyr::process::read_regular_file(QFile::encodeName(real).toStdString(),
                                                    {.limit = kAssetFileLimit, .follow_links = false});
        if (!read) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Judged by the file's extension alone, without looking at its content.
        QByteArray mime = QMimeDatabase().mimeTypeForFile(real, QMimeDatabase::MatchExtension).name().toUtf8();
        auto* buffer = new QBuffer(job);
        buffer->setData(QByteArray(read->bytes.data(), static_cast<qsizetype>(read->bytes.size())));
        buffer->open(QIODevice::ReadOnly);
        job->reply(mime, buffer);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void SchemeHandler::serve_resource(QWebEngineUrlRequestJob* job) {
    // The first path segment names the site; only sites of this profile's views are served.
    const QString path = job->requestUrl().path();
    // For "/42/img/a.png" section 0 is the empty text before the first slash and section 1 is
    // "42".
    const QString first = path.section('/', 1, 1);
    std::uint64_t site = 0;
    const QByteArray digits = first.toLatin1();
    auto [end, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), site);
    // The end is compared because from_chars stops at the first other character: "42x" would
    // otherwise pass as 42. Site 0 is refused since a record uses it for having no resource site.
    if (ec != std::errc() || end != digits.constData() + digits.size() || site == 0 || !resource_sites.contains(site)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray method = job->requestMethod();
    if (method.isEmpty()) method = "GET";
    QByteArray range;
    const auto headers = job->requestHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare("range", Qt::CaseInsensitive) == 0) range = it.value();
    hand_over(new ResourceAnswer(job, site, job->requestUrl().toEncoded(), method, range));
}

// Returns the profile already made for these settings or builds one. Null comes with a text in
// error; as the table is filled last, a failed attempt leaves no entry and the next call tries
// again.
QWebEngineProfile* profile_for(ViewRecord& record, std::string& error) {
    auto key = std::make_tuple(record.profile_name, record.user_data_folder, record.private_mode);
    if (auto it = profiles().find(key); it != profiles().end()) return it->second.profile;
    QWebEngineProfile* profile = nullptr;
    if (record.private_mode) {
        // Made without a storage name, such a profile is off the record: Qt keeps its data in
        // memory.
        profile = new QWebEngineProfile(QCoreApplication::instance());
    } else {
        std::string folder = record.user_data_folder.toStdString();
        if (folder.empty()) {
            ProfileFolder standard = default_user_data_folder();
            if (!standard.error.empty()) {
                error = standard.error;
                return nullptr;
            }
            folder = standard.path;
        } else if (std::string why = ensure_private_folder(folder); !why.empty()) {
            error = why;
            return nullptr;
        }
        const QString name = record.profile_name.isEmpty() ? QStringLiteral("vyr-default") : record.profile_name;
        profile = new QWebEngineProfile(name, QCoreApplication::instance());
        // Every name gets a folder of its own, so differently named profiles in one data folder
        // keep their storage and cache apart.
        const QString root = QString::fromStdString(folder) + "/" + name;
        profile->setPersistentStoragePath(root);
        profile->setCachePath(root + "/cache");
    }
    auto* handler = new SchemeHandler(profile);
    profile->installUrlSchemeHandler(kScheme.toByteArray(), handler);
    profiles()[key] = {profile, handler};
    cookie_mirror_attach(*profile);
    connect_downloads(*profile);
    enable_spelling(*profile);
    return profile;
}

bool serves_sites(QWebEngineProfile& profile) { return handler_of(profile) != nullptr; }

// Makes a view's site known to its profile's handler, which answers "not found" for sites it
// hasn't been told of. A resource site takes precedence: with one set, the site name and asset
// folder are not registered.
void register_sites(QWebEngineProfile& profile, const ViewRecord& record) {
    SchemeHandler* handler = handler_of(profile);
    if (handler == nullptr) return;
    if (record.resource_site != 0) handler->resource_sites.insert(record.resource_site);
    if (!record.site_name.isEmpty() && record.resource_site == 0) {
        QString folder = record.asset_folder;
        if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + "/assets";
        // Registering the same site name again replaces its folder for all views of the profile.
        handler->asset_sites[record.site_name] = folder;
    }
}

}  // namespace vyr::webview::host
