// Image elements: a host widget with one content child fitted into it by the fit
// mode. Pictures come from kept bytes, raw bytes, files under the image roots,
// web addresses, packaged images or vector-icon text, optionally tinted.

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QResizeEvent>

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "elements/elements.hpp"
#include "elements/icons.hpp"
#include "paint/paint_replay.hpp"
#include "shell.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

namespace fs = std::filesystem;

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

QColor packed(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24); }

// The picture inside its rectangle: contain, cover (centred, overflow cut) or stretch.
QRectF fitted(QSizeF picture, QRectF box, int32_t mode) {
    if (mode == 2 || picture.isEmpty()) return box;
    const double sx = box.width() / picture.width(), sy = box.height() / picture.height();
    const double k = mode == 1 ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size = picture * k;
    return QRectF(box.center() - QPointF(size.width() * 0.5, size.height() * 0.5), size);
}

class RasterContent : public QWidget {
public:
    RasterContent(QImage image, int32_t mode) : image_(std::move(image)), mode_(mode) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("vyr_image_raster");
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted(image_.size(), rect(), mode_), image_);
    }

private:
    QImage image_;
    int32_t mode_;
};

// A packaged image: its alpha in one colour when monochrome.
class PackagedContent : public QWidget {
public:
    PackagedContent(QImage image, int32_t mode) : image_(std::move(image)), mode_(mode) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("vyr_image_packaged");
    }
    void set_look(bool monochrome, std::optional<QColor> foreground) {
        monochrome_ = monochrome;
        foreground_ = foreground;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QImage shown = image_;
        if (monochrome_) {
            QPainter tint(&shown);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shown.rect(), foreground_.value_or(palette().color(QPalette::WindowText)));
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted(shown.size(), rect(), mode_ == 2 ? 0 : mode_), shown);
    }

private:
    QImage image_;
    int32_t mode_;
    bool monochrome_ = true;
    std::optional<QColor> foreground_;
};

struct ImageView {
    int32_t mode = 0;
    int32_t kind = 0;
    uint32_t colour = 0;
    bool template_image = false;
    std::string source_text;
    Bytes bytes;
    uint64_t id = 0;
    // A file's picture, decoded off the UI thread; its bytes are not kept.
    QImage picture;
};

class ImageHost : public QWidget {
public:
    ImageHost(QWidget* content, ImageView view) : view(std::move(view)) {
        setObjectName("vyr_image");
        replace_content(content);
    }
    ~ImageHost() override { drop_fetch(); }
    ImageView view;
    // Counts the pictures asked for: a file read or a download that finishes
    // after a newer picture was asked for is dropped.
    uint64_t asked = 0;
    // The download of a picture from a web address, while it runs; `fetching`
    // lasts until its picture shows or it failed.
    QPointer<QNetworkReply> fetch;
    bool fetching = false;

    // A newer picture is asked for: what is still on its way is dropped.
    uint64_t new_picture() {
        drop_fetch();
        return ++asked;
    }
    // Ends the download, if one runs, without a word from it.
    void drop_fetch() {
        fetching = false;
        if (QNetworkReply* reply = fetch.data()) {
            fetch = nullptr;
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }

    QWidget* content() const {
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child)) return widget;
        return nullptr;
    }
    void replace_content(QWidget* content) {
        delete this->content();
        if (content == nullptr) return;
        content->setParent(this);
        content->show();
        lay_out();
    }
    void lay_out() {
        QWidget* child = content();
        const double W = width(), H = height();
        if (child == nullptr) return;
        QSizeF size(W, H);
        if (auto design = icon_design_size(child);
            design && view.mode != 2 && design->width() > 0 && design->height() > 0) {
            const double s = W / design->width(), t = H / design->height();
            const double scale = view.mode == 1 ? std::max(s, t) : std::min(s, t);
            size = *design * scale;
        }
        child->setGeometry(clamp_round((W - size.width()) * 0.5), clamp_round((H - size.height()) * 0.5),
                           clamp_round(size.width()), clamp_round(size.height()));
    }

protected:
    void resizeEvent(QResizeEvent*) override { lay_out(); }
};

ImageHost* image_of(void* handle) { return dynamic_cast<ImageHost*>(handle_widget(handle)); }

// Every visible pixel in the tint's colour at its own alpha times the tint's.
QImage tinted(const QImage& image, uint32_t tint) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), packed(tint));
    return out;
}

// Raster content from a file's picture, bytes, else the kept bytes of the id;
// null when none exists or they do not decode.
QWidget* raster_content(const ImageView& view) {
    QImage image = view.picture;
    if (image.isNull()) {
        const std::vector<uint8_t>* bytes = view.bytes ? view.bytes.get() : kept_image_bytes(view.id);
        if (bytes == nullptr || bytes->empty()) return nullptr;
        auto decoded = decode_image_pixels(*bytes, 0, 0);
        if (!decoded) return nullptr;
        image = std::move(*decoded);
    }
    if (view.kind == 1) image = tinted(image, view.colour);
    return new RasterContent(std::move(image), view.mode);
}

void* make_element(QWidget* content, ImageView view) {
    auto* host = new ImageHost(content, std::move(view));
    adopt_element(host);
    return make_native_handle(host);
}

// A picture file under the image roots, read and decoded off the UI thread:
// it may be as large as the largest picture decoded, stored uncompressed.
constexpr std::uint64_t kImageFileLimit = 256u << 20;

// Decodes the file on a pool thread and shows it in the host, unless the host
// is gone or a newer picture was asked for meanwhile. A file that cannot be
// read or decoded keeps the picture shown.
void load_file(ImageHost* host, const std::string& path) {
    const uint64_t asked = host->new_picture();
    if (path.empty()) return;
    QPointer<ImageHost> target(host);
    QThreadPool::globalInstance()->start([target, asked, path] {
        auto bytes = read_image_file(path, kImageFileLimit);
        if (!bytes) return;
        auto decoded = decode_image_pixels(*bytes, 0, 0);
        if (!decoded) return;
        post_task([target, asked, picture = std::move(*decoded)]() mutable {
            ImageHost* host = target.data();
            if (host == nullptr || host->asked != asked) return;
            ImageView copy = host->view;
            copy.picture = std::move(picture);
            copy.bytes = nullptr;
            copy.id = 0;
            QWidget* content = raster_content(copy);
            if (content == nullptr) return;
            host->replace_content(content);
            copy.source_text.clear();
            host->view = std::move(copy);
        });
    });
}

bool is_web_url(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

// One for the process, on the UI thread; the transfers themselves run on Qt's
// network thread.
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (manager.isNull()) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

constexpr int kMaxRedirects = 5;
// What the network thread may hold before the UI thread took it.
constexpr qint64 kReadBuffer = 1 << 20;

void fetch_failed(const QUrl& url, std::string_view reason) {
    vyr::process::log_debug("vyr_toolkit_xaml_sys", "picture from {} not shown: {}", url.host().toStdString(), reason);
}

// Downloads the picture at a web address and shows it in the host once it is
// decoded (off the UI thread), unless the host is gone or a newer picture was
// asked for meanwhile. A download that fails, passes the limits or ends in
// something that does not decode shows nothing, and nobody is told. Answers
// false when the text is no address that can be fetched.
bool fetch_picture(ImageHost* host, const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const uint64_t asked = host->new_picture();
    const WebPictureLimits limits = web_picture_limits();
    const auto max_bytes = static_cast<qint64>(std::min<std::uint64_t>(limits.max_bytes, INT32_MAX));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(limits.idle_ms);
    QNetworkReply* reply = network().get(request);
    reply->setReadBufferSize(kReadBuffer);
    host->fetch = reply;
    host->fetching = true;

    struct Transfer {
        QByteArray body;
        bool secure = false;  // an https address was on the way: no step down to http
        std::string refused;
    };
    auto transfer = std::make_shared<Transfer>();
    transfer->secure = url.scheme() == "https";
    auto refuse = [reply, transfer](std::string reason) {
        transfer->refused = std::move(reason);
        transfer->body.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, transfer, refuse](const QUrl& to) {
        const QString scheme = to.scheme();
        if ((scheme == "https" || scheme == "http") && !(transfer->secure && scheme == "http")) {
            transfer->secure = transfer->secure || scheme == "https";
            emit reply->redirectAllowed();
        } else {
            refuse("redirected to " + scheme.toStdString());
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, max_bytes] {
        bool known = false;
        const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > max_bytes) refuse("too large");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, refuse, max_bytes] {
        if (!transfer->refused.empty()) return;
        transfer->body += reply->read(max_bytes + 1 - transfer->body.size());
        if (transfer->body.size() > max_bytes) refuse("too large");
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [refuse] { refuse("took too long"); });
    deadline->start(limits.total_ms);

    QPointer<ImageHost> target(host);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, target, asked, url, max_bytes] {
        reply->deleteLater();
        ImageHost* host = target.data();
        if (host == nullptr || host->fetch != reply) return;
        host->fetch = nullptr;
        if (transfer->refused.empty() && reply->error() == QNetworkReply::NoError)
            transfer->body += reply->read(max_bytes + 1 - transfer->body.size());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        std::string failure = transfer->refused;
        if (failure.empty() && reply->error() != QNetworkReply::NoError) failure = reply->errorString().toStdString();
        if (failure.empty() && status / 100 != 2) failure = "status " + std::to_string(status);
        if (failure.empty() && transfer->body.size() > max_bytes) failure = "too large";
        if (failure.empty() && transfer->body.isEmpty()) failure = "empty";
        if (!failure.empty()) {
            host->fetching = false;
            fetch_failed(url, failure);
            return;
        }
        QThreadPool::globalInstance()->start([target, asked, url, body = std::move(transfer->body)] {
            const auto* data = reinterpret_cast<const uint8_t*>(body.constData());
            auto decoded = decode_image_pixels(std::span(data, static_cast<std::size_t>(body.size())), 0, 0);
            if (!decoded) fetch_failed(url, decoded.error());
            post_task([target, asked, picture = decoded ? std::move(*decoded) : QImage()]() mutable {
                ImageHost* host = target.data();
                if (host == nullptr || host->asked != asked) return;
                host->fetching = false;
                // Shown as it came: a web picture keeps no bytes to tint again.
                if (!picture.isNull()) host->replace_content(new RasterContent(std::move(picture), host->view.mode));
            });
        });
    });
    return true;
}

QImage packaged_image(const std::string& name) {
    if (name.empty()) return {};
    auto path = vyr::platform::image_asset_path(name);
    if (!path) return {};
    auto bytes = read_image_file(path->string(), kPackagedImageLimit);
    if (!bytes) return {};
    auto decoded = decode_image_pixels(*bytes, 0, 0);
    return decoded ? *decoded : QImage();
}

void rebuild_raster(ImageHost* host) {
    if (QWidget* content = raster_content(host->view)) host->replace_content(content);
}

}  // namespace

std::optional<std::vector<uint8_t>> read_image_file(const std::string& path, std::uint64_t limit) {
    if (path.empty()) return std::nullopt;
    // Opened by its resolved name, never through a link swapped in after the check.
    auto inside = vyr::platform::image_file_in_roots(fs::path(path));
    if (!inside) return std::nullopt;
    auto read = vyr::process::read_regular_file(*inside, {.limit = limit, .follow_links = false});
    if (!read || read->bytes.empty()) return std::nullopt;
    return std::vector<uint8_t>(read->bytes.begin(), read->bytes.end());
}

WebPictureLimits& web_picture_limits() {
    static WebPictureLimits limits;
    return limits;
}

bool image_fetching(void* handle) {
    const ImageHost* host = image_of(handle);
    return host != nullptr && host->fetching;
}

QWidget* packaged_image_widget(const std::string& name, int32_t mode, uint32_t color, int32_t kind) {
    if (name.empty() || kind == 0) return nullptr;
    auto* content = new PackagedContent(packaged_image(name), mode);
    content->set_look(true, kind == 2 ? std::nullopt : std::optional(packed(color)));
    return content;
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" int32_t vyr_xaml_image_keep(uint64_t id, const uint8_t* bytes, int32_t length) {
    return entry_guard([&]() -> int32_t {
        if (bytes == nullptr || length < 1) return 0;
        keep_image_bytes(id, std::vector<uint8_t>(bytes, bytes + length));
        drop_kept_bitmap(id);
        return 1;
    });
}

extern "C" void vyr_xaml_image_release(uint64_t id) {
    entry_guard([&] { release_kept_image(id); });
}

extern "C" void* vyr_xaml_image_from_kept(uint64_t id, int32_t mode) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        ImageView view{.mode = mode, .id = id};
        QWidget* content = raster_content(view);
        if (content == nullptr) content = new RasterContent(QImage(), mode);
        return make_element(content, std::move(view));
    });
}

extern "C" void* vyr_xaml_image_from_bytes(const uint8_t* bytes, int32_t length, int32_t mode) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        ImageView view{.mode = mode};
        if (bytes != nullptr && length > 0)
            view.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length);
        QWidget* content = raster_content(view);
        if (content == nullptr) content = new RasterContent(QImage(), mode);
        return make_element(content, std::move(view));
    });
}

extern "C" void* vyr_xaml_image_load(const char* path_or_url, int32_t mode) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        const std::string text = path_or_url != nullptr ? path_or_url : "";
        void* element = make_element(new RasterContent(QImage(), mode), ImageView{.mode = mode});
        if (is_web_url(text)) fetch_picture(image_of(element), text);
        else load_file(image_of(element), text);
        return element;
    });
}

extern "C" void* vyr_xaml_image_with_name(const char* name, int32_t mode, uint32_t color, int32_t kind) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr || name == nullptr) return nullptr;
        QWidget* content = packaged_image_widget(name, mode, color, kind);
        if (content == nullptr) return nullptr;
        return make_element(
            content, ImageView{.mode = mode, .kind = kind, .colour = color, .template_image = kind == 2 || kind == 3});
    });
}

extern "C" void* vyr_xaml_vector_image_new(const char* icon_text, int32_t mode, uint32_t color, int32_t kind) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        QWidget* content = icon_element_new(icon_text, mode, color, kind);
        if (content == nullptr) return nullptr;
        return make_element(content, ImageView{.mode = mode,
                                               .kind = kind,
                                               .colour = color,
                                               .template_image = kind == 2 || kind == 3,
                                               .source_text = icon_text});
    });
}

extern "C" void vyr_xaml_image_set_id(void* element, uint64_t id) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr) return;
        ImageView copy = host->view;
        copy.bytes = nullptr;
        copy.picture = QImage();
        copy.id = id;
        QWidget* content = raster_content(copy);
        if (content == nullptr) return;
        host->new_picture();
        host->replace_content(content);
        copy.source_text.clear();
        host->view = std::move(copy);
    });
}

static void set_bytes(ImageHost* host, Bytes bytes) {
    ImageView copy = host->view;
    copy.bytes = std::move(bytes);
    copy.picture = QImage();
    copy.id = 0;
    QWidget* content = raster_content(copy);
    if (content == nullptr) return;
    host->new_picture();
    host->replace_content(content);
    copy.source_text.clear();
    host->view = std::move(copy);
}

extern "C" void vyr_xaml_image_set_image_bytes(void* element, const uint8_t* bytes, int32_t length) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr || bytes == nullptr || length < 1) return;
        set_bytes(host, std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length));
    });
}

extern "C" void vyr_xaml_image_set_uri(void* element, const char* path_or_url) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr || path_or_url == nullptr) return;
        const std::string text = path_or_url;
        if (!is_web_url(text)) {
            load_file(host, text);
            return;
        }
        // The old picture goes at once; the new one shows when it has come.
        if (!fetch_picture(host, text)) return;
        host->replace_content(new RasterContent(QImage(), host->view.mode));
        host->view.source_text.clear();
        host->view.bytes = nullptr;
        host->view.picture = QImage();
        host->view.id = 0;
    });
}

extern "C" void vyr_xaml_image_set_vector(void* element, const char* icon_text) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr) return;
        QWidget* content = icon_element_new(icon_text, host->view.mode, host->view.colour, host->view.kind);
        if (content == nullptr) return;
        host->new_picture();
        host->replace_content(content);
        host->view.source_text = icon_text;
    });
}

// Shows the element's picture again with its current kind and colour.
static void recolour(ImageHost* host) {
    const ImageView& view = host->view;
    if (!view.source_text.empty()) {
        if (QWidget* content = icon_element_new(view.source_text.c_str(), view.mode, view.colour, view.kind))
            host->replace_content(content);
    } else if (auto* packaged = dynamic_cast<PackagedContent*>(host->content())) {
        packaged->set_look(view.kind != 0,
                           view.kind == 1 || view.kind == 3 ? std::optional(packed(view.colour)) : std::nullopt);
    } else {
        rebuild_raster(host);
    }
}

extern "C" void vyr_xaml_image_set_color(void* element, uint32_t color) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr || (host->view.kind != 1 && host->view.kind != 3)) return;
        host->view.colour = color;
        recolour(host);
    });
}

extern "C" void vyr_xaml_image_set_template(void* element, uint32_t color, int32_t tinted) {
    entry_guard([&] {
        ImageHost* host = image_of(element);
        if (host == nullptr) return;
        host->view.colour = color;
        host->view.kind = tinted != 0 ? 1 : host->view.template_image ? 2 : 0;
        recolour(host);
    });
}
