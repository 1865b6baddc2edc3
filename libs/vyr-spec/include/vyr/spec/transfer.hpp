#pragma once
// Transfer payloads for drag and drop and the clipboard, their blob form across
// the C boundary, the drop-target rules, and the reader of file:// URL lists.
//
// Blob (integers u32 little-endian): "VYRDND" 00 01, item count 1..256, then per
// item an entry count 1..32 and per entry type length (<= 255), data length, type
// bytes, data bytes. Nothing follows the last item; at most 64 MiB in all.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::spec {

inline constexpr std::string_view kTransferReservedType = "application/vnd.vyr.transfer";
inline constexpr std::size_t kTransferMaxBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kTransferMaxItems = 256;
inline constexpr std::size_t kTransferMaxEntries = 32;
inline constexpr std::size_t kTransferMaxTypeBytes = 255;
inline constexpr std::size_t kFileUrlMaxPaths = 256;

using TransferBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct TransferEntry {
    std::string mime;
    TransferBytes data;  // shared by copies of the entry

    static TransferEntry make(std::string mime, std::vector<std::uint8_t> bytes);
    static TransferEntry make(std::string mime, std::string_view text);
    std::span<const std::uint8_t> bytes() const noexcept;

    // Same type and same bytes, whether or not the buffer is shared.
    friend bool operator==(const TransferEntry& a, const TransferEntry& b) noexcept;
};

struct TransferItem {
    std::vector<TransferEntry> entries;
    friend bool operator==(const TransferItem&, const TransferItem&) = default;
};

struct TransferPayload {
    std::vector<TransferItem> items;
    friend bool operator==(const TransferPayload&, const TransferPayload&) = default;
};

enum class TransferError : std::uint8_t {
    ItemCount,      // no items or more than 256
    EntryCount,     // an item with no entries or more than 32
    InvalidType,    // a type that breaks the MIME rule (or is not UTF-8)
    ReservedType,   // application/vnd.vyr.transfer inside a payload
    DuplicateType,  // a type twice in one item
    TooLarge,       // more than 64 MiB
    Truncated,      // the blob ends inside a header, type or data
    BadMagic,       // not "VYRDND" 00 01
    TrailingBytes,  // bytes after the last item
};

std::string_view transfer_error_text(TransferError error) noexcept;

// 1 to 255 bytes, one "/" with something on each side, every other byte an ASCII
// letter or digit or one of ! # $ & + - . ^ _ (no parameters).
bool transfer_mime_valid(std::string_view type) noexcept;

std::expected<std::vector<std::uint8_t>, TransferError> transfer_payload_encode(const TransferPayload& payload);
std::expected<TransferPayload, TransferError> transfer_payload_decode(std::span<const std::uint8_t> blob);

// The distinct types of all items, in order of first appearance.
std::vector<std::string> transfer_types_list(const TransferPayload& payload);

// The operation code of a copy, the only drop the native layer offers.
inline constexpr std::uint8_t kTransferCopy = 1;

// What the native side reports about a drag in progress (or, for a drop, what the
// backend builds from the decoded payload).
struct DropOffer {
    std::vector<std::string> types;
    std::vector<std::uint8_t> allowed;  // operation codes the source allows; 0 is none, kTransferCopy a copy
    double x = 0.0;
    double y = 0.0;
    std::uint8_t extra = 0;  // passed through to the drop callback
};

struct DropTarget {
    std::vector<std::string> accepted_types;
    // Answers the operation for an offer; 0 refuses.
    std::function<std::uint8_t(const DropOffer&)> accept;
    // True while an accepted drag is over the target.
    std::shared_ptr<bool> hover = std::make_shared<bool>(false);
    std::function<void(const DropOffer&)> on_enter;
    std::function<void()> on_leave;
    // Payload, position x and y, the offer's extra byte, the chosen operation.
    std::function<std::uint8_t(TransferPayload, double, double, std::uint8_t, std::uint8_t)> on_drop;
};

// Callbacks run inside ffi_guard: a failing one counts as a refusal (0).
std::uint8_t transfer_drop_hover(const DropTarget& target, const DropOffer& offer);
std::uint8_t transfer_drop_deliver(const DropTarget& target, const DropOffer& offer, TransferPayload payload);
void transfer_drop_leave(const DropTarget& target);

enum class FileUrlError : std::uint8_t {
    NotUtf8,          // the list or a decoded path is not UTF-8
    NotFileUrl,       // a line that is not "file://" and more
    ForeignHost,      // a host other than empty or localhost
    QueryOrFragment,  // "?" or "#" in a path
    BadEscape,        // "%" without two hexadecimal digits
    NulByte,          // a literal or decoded NUL
    TooManyPaths,     // more than 256
    NoPaths,          // nothing but blank and comment lines
};

std::string_view file_url_error_text(FileUrlError error) noexcept;

// Lines of "file:///path" or "file://localhost/path" (percent-decoded); blank
// lines and lines starting with "#" are skipped. The "/C:/..." form loses its
// leading "/" on Windows only: on other systems such a path is an absolute path.
std::expected<std::vector<std::string>, FileUrlError> transfer_file_urls(std::string_view text);

}  // namespace vyr::spec
