// The transfer blob and its mapping to Qt's MIME data.

#include "transfer.hpp"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace vyr::xaml {
namespace {

// Packs named byte entries into one length-prefixed blob, reads them back, and converts between
// that blob and Qt's MIME data. For a drag, drag_mime_data parses the blob and puts it on new MIME
// data whole, beside the separate formats. For a drop, drop_blob hands that whole blob back if
// present and otherwise builds one from the formats on offer. Writer and parser must agree on the
// little-endian layout and on the limits for name length, data size and entry count.
void put_u32(QByteArray& out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.append(bytes, 4);
}

// A cursor over a borrowed blob, which must outlive it. Name and data bytes are not read here: the
// caller takes them at `at` and moves it on itself.
struct Reader {
    const QByteArray& blob;
    qsizetype at = 0;
    // Checks that four bytes remain before touching them, and leaves `at` unmoved on failure.
    // Bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
    std::expected<uint32_t, std::string> u32() {
        if (blob.size() - at < 4) return std::unexpected(std::string("truncated transfer"));
        const auto* p = reinterpret_cast<const unsigned char*>(blob.constData() + at);
        at += 4;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
};

// Qt's own name for a bitmap on offer; it is read as "image/png" only when nothing else is.
constexpr const char* kQtImageFormat = "application/x-qt-image";

// The length is counted in UTF-8 bytes, and 255 matches the limit in transfer_first_entries, so a
// longer name never gets into a blob that the parser would then reject.
bool is_mime_name(const QString& format) {
    return !format.isEmpty() && format.contains('/') && format.toUtf8().size() <= 255;
}

}  // namespace

// Both lengths come before the name and data bytes. One "text/plain" entry holding "hi" takes 8 +
// 4 + 4 + 4 + 4 + 10 + 2 = 36 bytes.
QByteArray transfer_blob_write(const std::vector<TransferEntry>& entries) {
    QByteArray out("VYRDND\x00\x01", 8);
    put_u32(out, 1);
    put_u32(out, static_cast<uint32_t>(entries.size()));
    for (const TransferEntry& entry : entries) {
        put_u32(out, static_cast<uint32_t>(entry.mime.size()));
        put_u32(out, static_cast<uint32_t>(entry.data.size()));
        out.append(entry.mime.data(), static_cast<qsizetype>(entry.mime.size()));
        out.append(entry.data);
    }
    return out;
}

std::expected<std::vector<TransferEntry>, std::string> transfer_first_entries(const QByteArray& blob) {
    if (blob.size() < 8) return std::unexpected(std::string("truncated transfer"));
    // Starts past the eight header bytes. The item count is read only to step over it, though a
    // blob that ends there still counts as truncated.
    Reader reader{blob, 8};
    auto items = reader.u32();
    if (!items) return std::unexpected(items.error());
    auto count = reader.u32();
    if (!count) return std::unexpected(count.error());
    std::vector<TransferEntry> entries;
    // Entries past the 32nd are ignored without an error, whatever count the blob states.
    for (uint32_t i = 0; i < *count && i < kMaxEntries; ++i) {
        auto mime_length = reader.u32();
        if (!mime_length) return std::unexpected(mime_length.error());
        auto data_length = reader.u32();
        if (!data_length) return std::unexpected(data_length.error());
        // Summed in 64 bits so that two large 32-bit lengths cannot wrap round and pass the check
        // against the bytes left. It must come before the copies below, which rely on it.
        const uint64_t need = uint64_t{*mime_length} + *data_length;
        if (*mime_length > 255 || *data_length > kTransferLimit ||
            need > static_cast<uint64_t>(blob.size() - reader.at))
            return std::unexpected(std::string("invalid transfer"));
        TransferEntry entry;
        entry.mime.assign(blob.constData() + reader.at, *mime_length);
        entry.data = blob.mid(reader.at + *mime_length, *data_length);
        reader.at += static_cast<qsizetype>(need);
        entries.push_back(std::move(entry));
    }
    return entries;
}

QByteArray file_uri_line(const QString& path) { return QUrl::fromLocalFile(path).toEncoded() + "\r\n"; }

std::vector<QString> uri_list_paths(const QByteArray& text) {
    std::vector<QString> paths;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file")) continue;
        paths.push_back(url.toLocalFile());
    }
    return paths;
}

std::string offered_types(const QMimeData& data) {
    std::string text;
    for (const QString& format : data.formats()) {
        if (format == QLatin1String(kSessionFormat) || format == QLatin1String(kQtImageFormat)) continue;
        text += format.toStdString();
        text += '\n';
    }
    // A bitmap without a PNG format of its own is still announced as PNG; the format test keeps
    // the name from being listed twice.
    if (data.hasImage() && !data.hasFormat(QStringLiteral("image/png"))) text += "image/png\n";
    return text;
}

std::expected<QByteArray, std::string> drop_blob(const QMimeData& data) {
    if (data.hasFormat(QLatin1String(kTransferFormat))) return data.data(QLatin1String(kTransferFormat));
    std::vector<TransferEntry> entries;
    auto has = [&](const std::string& mime) {
        return std::any_of(entries.begin(), entries.end(), [&](const TransferEntry& e) { return e.mime == mime; });
    };
    QByteArray files;
    // Only local files with a path go into this rebuilt list. If there are none, a "text/uri-list"
    // on offer is copied as raw bytes by the loop below instead.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files += file_uri_line(url.toLocalFile());
    if (!files.isEmpty()) entries.push_back({"text/uri-list", files});
    uint64_t total = 0;
    for (const QString& format : data.formats()) {
        if (!is_mime_name(format) || format == QLatin1String(kSessionFormat) || format == QLatin1String(kQtImageFormat))
            continue;
        std::string mime = format.toStdString();
        // Keeps the source's own "text/uri-list" from following the rebuilt one.
        if (has(mime)) continue;
        QByteArray bytes = data.data(format);
        total += static_cast<uint64_t>(bytes.size());
        // Tested before the push, so the 33rd entry fails and a blob never holds more than 32.
        if (total > kTransferLimit || entries.size() >= kMaxEntries)
            return std::unexpected(std::string("transfer too large"));
        entries.push_back({std::move(mime), std::move(bytes)});
    }
    if (entries.empty() && data.hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG");
        entries.push_back({"image/png", png});
    }
    return transfer_blob_write(entries);
}

// A blob that does not parse gives its error before any MIME data is made. On success the caller
// owns the returned object.
std::expected<QMimeData*, std::string> drag_mime_data(const QByteArray& blob, const QString& session) {
    auto entries = transfer_first_entries(blob);
    if (!entries) return std::unexpected(entries.error());
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(kSessionFormat), session.toUtf8());
    // The untouched blob travels too, so a drop that reads this format gets back exactly the bytes
    // the drag began with.
    data->setData(QLatin1String(kTransferFormat), blob);
    for (const TransferEntry& entry : *entries) {
        const QString mime = QString::fromStdString(entry.mime);
        if (entry.mime == "text/uri-list") {
            QList<QUrl> urls;
            for (const QString& path : uri_list_paths(entry.data)) urls.push_back(QUrl::fromLocalFile(path));
            if (!urls.isEmpty()) data->setUrls(urls);
        } else if (entry.mime == "text/plain") {
            data->setText(QString::fromUtf8(entry.data));
        }
        data->setData(mime, entry.data);
        if (entry.mime == "image/png") data->setImageData(QImage::fromData(entry.data, "PNG"));
    }
    return data.release();
}

QString& session_marker() {
    static QString marker;
    return marker;
}

bool is_same_session(const QMimeData& data) {
    const QString& marker = session_marker();
    // With no drag running the marker is empty and the answer is false, even if the data carries a
    // session format.
    if (marker.isEmpty() || !data.hasFormat(QLatin1String(kSessionFormat))) return false;
    return QString::fromUtf8(data.data(QLatin1String(kSessionFormat))) == marker;
}

}  // namespace vyr::xaml
