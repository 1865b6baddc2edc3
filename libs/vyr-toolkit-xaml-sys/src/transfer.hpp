#pragma once
// The transfer blob as the native layer reads and writes it, and its mapping to
// and from Qt's MIME data during a drag. UI thread only.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace vyr::xaml {

inline constexpr const char* kTransferFormat = "application/vnd.vyr.transfer";
// The private format that carries the session marker of a drag this process started.
inline constexpr const char* kSessionFormat = "application/x-vyr-session";
inline constexpr uint64_t kTransferLimit = 64ull * 1024 * 1024;
inline constexpr std::size_t kMaxEntries = 32;

struct TransferEntry {
    std::string mime;
    QByteArray data;
    friend bool operator==(const TransferEntry&, const TransferEntry&) = default;
};

// One item holding the entries in order.
QByteArray transfer_blob_write(const std::vector<TransferEntry>& entries);
// The first item's first 32 entries; the first eight bytes and the item count are
// not examined. Errors: "truncated transfer", "invalid transfer".
std::expected<std::vector<TransferEntry>, std::string> transfer_first_entries(const QByteArray& blob);
// One "text/uri-list" line for a local path: a percent-encoded file URL and CR LF.
QByteArray file_uri_line(const QString& path);
// The local paths of the file URLs of a "text/uri-list" text; comments, empty
// lines and other schemes are passed over.
std::vector<QString> uri_list_paths(const QByteArray& text);

// What a drop target's over callback is told is on offer: one type a line.
std::string offered_types(const QMimeData& data);
// The blob a drop delivers: the transfer format's bytes unchanged when present,
// else the files, then every MIME-typed format, else a bitmap as "image/png".
// Error "transfer too large" past 32 entries or 64 MiB.
std::expected<QByteArray, std::string> drop_blob(const QMimeData& data);
// Puts the blob and the formats of its first item's entries on new MIME data;
// the session marker goes with it.
std::expected<QMimeData*, std::string> drag_mime_data(const QByteArray& blob, const QString& session);
// The marker of the drag this process is running, empty when none.
QString& session_marker();
bool is_same_session(const QMimeData& data);

}  // namespace vyr::xaml
