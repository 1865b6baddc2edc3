/*
 * Packs typed data items into a checked binary blob and back, decides and delivers drops on a
 * target, and reads file paths from a list of file URLs. Encoder and decoder share the type checks
 * and size limits. Hover and delivery share one decision function, and the target's hover flag
 * links successive calls so that enter and leave callbacks come in pairs. Failures in the blob and
 * URL code are returned as error values that have a fixed text each.
 */
#include "vyr/spec/transfer.hpp"

#include <algorithm>
#include <cstring>
#include <set>

#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::spec {

namespace {

constexpr std::uint8_t kMagic[8] = {'V', 'Y', 'R', 'D', 'N', 'D', 0x00, 0x01};

// Writes the low byte first, whatever the host's byte order; get_u32 reads the same layout.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(std::span<const std::uint8_t> in, std::size_t at) {
    // Does no bounds check: the caller must have made sure that four bytes exist at this offset.
    // The casts come before the shifts because a byte promoted to int could overflow when shifted
    // by 24.
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

bool mime_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL of its search string, so '\0' has to be excluded
    // explicitly.
    return std::strchr("!#$&+-.^_", c) != nullptr && c != '\0';
}

// The type checks shared by the encoder and the decoder.
std::expected<void, TransferError> check_type(std::string_view type, std::set<std::string_view>& seen) {
    if (!transfer_mime_valid(type)) return std::unexpected(TransferError::InvalidType);
    if (type == kTransferReservedType) return std::unexpected(TransferError::ReservedType);
    // The set stores views, not copies, so the checked strings must outlive it. The encoder's
    // views point into the payload and the decoder's into the blob.
    if (!seen.insert(type).second) return std::unexpected(TransferError::DuplicateType);
    return {};
}

// The drop decision shared by hover and deliver: the operation, or 0.
std::uint8_t decide(const DropTarget& target, const DropOffer& offer) {
    std::uint8_t operation = 0;
    // An accept callback takes full charge: the type list is looked at only when there is none. A
    // match in the list gives operation 1, and a target with neither refuses.
    if (target.accept) {
        operation = vyr::process::ffi_guard(std::uint8_t{0}, [&] { return target.accept(offer); });
    } else if (!target.accepted_types.empty()) {
        const bool any = std::any_of(offer.types.begin(), offer.types.end(), [&](const std::string& t) {
            return std::find(target.accepted_types.begin(), target.accepted_types.end(), t) !=
                   target.accepted_types.end();
        });
        operation = any ? 1 : 0;
    }
    if (operation == 0) return 0;
    // The offer has the last word, even over the callback: if the callback answers 2 and the offer
    // allows only 1, the result is 0.
    const bool allowed = std::find(offer.allowed.begin(), offer.allowed.end(), operation) != offer.allowed.end();
    return allowed ? operation : 0;
}

// Clears the hover flag and tells the target when it was set.
void clear_hover(const DropTarget& target) {
    // The old state is read first and the flag cleared before the callback runs, so on_leave
    // already sees the target as not hovered. A target without a flag never gets on_leave.
    const bool was = target.hover && *target.hover;
    if (target.hover) *target.hover = false;
    if (was && target.on_leave) vyr::process::ffi_guard([&] { target.on_leave(); });
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::expected<std::string, FileUrlError> file_url_path(std::string_view line) {
    constexpr std::string_view scheme = "file://";
    if (!line.starts_with(scheme) || line.size() == scheme.size()) return std::unexpected(FileUrlError::NotFileUrl);
    std::string_view rest = line.substr(scheme.size());
    if (rest.front() != '/') {
        constexpr std::string_view localhost = "localhost/";
        if (!rest.starts_with(localhost)) return std::unexpected(FileUrlError::ForeignHost);
        // Drops the host but keeps its slash: nine characters go, so "localhost/tmp" becomes
        // "/tmp".
        rest.remove_prefix(localhost.size() - 1);
    }
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Only the raw characters are refused. A file name that contains one can still be given in
        // escaped form, such as %23 for '#'.
        if (c == '#' || c == '?') return std::unexpected(FileUrlError::QueryOrFragment);
        if (c == '\0') return std::unexpected(FileUrlError::NulByte);
        if (c != '%') {
            path.push_back(c);
            continue;
        }
        // Both digits must lie inside the text; a line ending in "%4" fails here before anything
        // past the end is read.
        if (i + 2 >= rest.size()) return std::unexpected(FileUrlError::BadEscape);
        const int hi = hex_digit(rest[i + 1]);
        const int lo = hex_digit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::unexpected(FileUrlError::BadEscape);
        // For "%41" the digits are 4 and 1, giving 65, the letter A.
        const char decoded = static_cast<char>(hi * 16 + lo);
        if (decoded == '\0') return std::unexpected(FileUrlError::NulByte);
        // The decoded byte goes straight to the output and is not scanned again, so "%2523" yields
        // "%23" and not "#".
        path.push_back(decoded);
        i += 2;
    }
    // Checked after decoding, because escapes such as %FF can produce invalid bytes from a line
    // that was itself valid UTF-8.
    if (!vyr::process::utf8_valid(path)) return std::unexpected(FileUrlError::NotUtf8);
#ifdef _WIN32
    // "/C:/dir" names a drive; elsewhere a colon is an ordinary path character.
    if (path.size() > 2 && path[2] == ':') path.erase(0, 1);
#endif
    return path;
}

}  // namespace

// The bytes are moved into a shared, constant buffer, so copying an entry shares the data and does
// not duplicate it.
TransferEntry TransferEntry::make(std::string mime, std::vector<std::uint8_t> bytes) {
    return TransferEntry{std::move(mime), std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))};
}

TransferEntry TransferEntry::make(std::string mime, std::string_view text) {
    return make(std::move(mime), std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An entry without a buffer reads as empty. The span does not own the bytes and is valid only
// while some entry still holds the buffer.
std::span<const std::uint8_t> TransferEntry::bytes() const noexcept {
    if (!data) return {};
    return {data->data(), data->size()};
}

// Compares type and content, not buffer identity, so an entry without a buffer equals one with an
// empty buffer. The four-iterator form of std::equal also handles different lengths.
bool operator==(const TransferEntry& a, const TransferEntry& b) noexcept {
    const auto x = a.bytes();
    const auto y = b.bytes();
    return a.mime == b.mime && std::equal(x.begin(), x.end(), y.begin(), y.end());
}

std::string_view transfer_error_text(TransferError error) noexcept {
    switch (error) {
        case TransferError::ItemCount: return "a payload holds 1 to 256 items";
        case TransferError::EntryCount: return "an item holds 1 to 32 entries";
        case TransferError::InvalidType: return "an entry's MIME type is not valid";
        case TransferError::ReservedType: return "the reserved transfer type cannot be carried";
        case TransferError::DuplicateType: return "a MIME type occurs twice in one item";
        case TransferError::TooLarge: return "the transfer blob exceeds 64 MiB";
        case TransferError::Truncated: return "the transfer blob ends early";
        case TransferError::BadMagic: return "not a transfer blob";
        case TransferError::TrailingBytes: return "bytes follow the last item";
    }
    // Reached only for a value outside the listed enumerators.
    return "invalid transfer payload";
}

// Accepts exactly one slash with something on both sides: "text/plain" passes, "text/" and "a/b/c"
// do not. Parameters are refused too, since ';' and '=' are not among the permitted characters.
bool transfer_mime_valid(std::string_view type) noexcept {
    if (type.empty() || type.size() > kTransferMaxTypeBytes) return false;
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    if (type.find('/', slash + 1) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (i != slash && !mime_char(type[i])) return false;
    }
    return true;
}

// The layout is the magic, an item count, then for each item an entry count and its entries; an
// entry is type length, data length, type bytes and data bytes. One item holding "text/plain" with
// two data bytes takes 8 + 4 + 4 + 8 + 10 + 2 = 36 bytes.
std::expected<std::vector<std::uint8_t>, TransferError> transfer_payload_encode(const TransferPayload& payload) {
    if (payload.items.empty() || payload.items.size() > kTransferMaxItems) {
        return std::unexpected(TransferError::ItemCount);
    }
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    put_u32(out, static_cast<std::uint32_t>(payload.items.size()));
    for (const auto& item : payload.items) {
        if (item.entries.empty() || item.entries.size() > kTransferMaxEntries) {
            return std::unexpected(TransferError::EntryCount);
        }
        put_u32(out, static_cast<std::uint32_t>(item.entries.size()));
        // A new set for each item: a type may occur once per item but may return in another item.
        std::set<std::string_view> seen;
        for (const auto& entry : item.entries) {
            if (auto ok = check_type(entry.mime, seen); !ok) return std::unexpected(ok.error());
            const auto data = entry.bytes();
            // Tested before the entry is written, with 8 for its two length fields. An item's own
            // count is already in out.size() and each item has an entry, so the limit covers the
            // whole blob.
            if (out.size() + 8 + entry.mime.size() + data.size() > kTransferMaxBytes) {
                return std::unexpected(TransferError::TooLarge);
            }
            put_u32(out, static_cast<std::uint32_t>(entry.mime.size()));
            put_u32(out, static_cast<std::uint32_t>(data.size()));
            out.insert(out.end(), entry.mime.begin(), entry.mime.end());
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    return out;
}

// Reads the encoder's layout and applies the same limits. Throughout, the offset never passes the
// end of the blob, so blob.size() - at cannot wrap, and each length is compared with what remains
// and not added to the offset first.
std::expected<TransferPayload, TransferError> transfer_payload_decode(std::span<const std::uint8_t> blob) {
    if (blob.size() > kTransferMaxBytes) return std::unexpected(TransferError::TooLarge);
    // Twelve bytes are the magic and the item count. A shorter blob counts as cut off only if the
    // whole magic is there; otherwise it is not recognised at all.
    if (blob.size() < 12)
        return std::unexpected(blob.size() >= 8 && std::equal(blob.begin(), blob.begin() + 8, kMagic)
                                   ? TransferError::Truncated
                                   : TransferError::BadMagic);
    if (!std::equal(blob.begin(), blob.begin() + 8, kMagic)) return std::unexpected(TransferError::BadMagic);
    const std::uint32_t items = get_u32(blob, 8);
    // The count is limited before it is used to reserve memory, so a corrupt number cannot cause a
    // huge allocation. The entry count below is treated the same way.
    if (items == 0 || items > kTransferMaxItems) return std::unexpected(TransferError::ItemCount);
    std::size_t at = 12;
    TransferPayload payload;
    payload.items.reserve(items);
    for (std::uint32_t i = 0; i < items; ++i) {
        if (blob.size() - at < 4) return std::unexpected(TransferError::Truncated);
        const std::uint32_t entries = get_u32(blob, at);
        at += 4;
        if (entries == 0 || entries > kTransferMaxEntries) return std::unexpected(TransferError::EntryCount);
        TransferItem item;
        item.entries.reserve(entries);
        std::set<std::string_view> seen;
        for (std::uint32_t e = 0; e < entries; ++e) {
            if (blob.size() - at < 8) return std::unexpected(TransferError::Truncated);
            const std::size_t type_len = get_u32(blob, at);
            const std::size_t data_len = get_u32(blob, at + 4);
            at += 8;
            if (type_len > kTransferMaxTypeBytes) return std::unexpected(TransferError::InvalidType);
            if (type_len > blob.size() - at) return std::unexpected(TransferError::Truncated);
            // Points into the blob, which lets the set of seen types hold it without a copy. The
            // entry built below gets its own string and bytes, so the payload does not depend on
            // the blob afterwards.
            const std::string_view type(reinterpret_cast<const char*>(blob.data() + at), type_len);
            at += type_len;
            // The MIME rule admits ASCII only, which is always valid UTF-8.
            if (auto ok = check_type(type, seen); !ok) return std::unexpected(ok.error());
            if (data_len > blob.size() - at) return std::unexpected(TransferError::Truncated);
            item.entries.push_back(TransferEntry::make(
                std::string(type), std::vector<std::uint8_t>(blob.begin() + at, blob.begin() + at + data_len)));
            at += data_len;
        }
        payload.items.push_back(std::move(item));
    }
    // The items must use up the blob exactly; leftover bytes make it an error.
    if (at != blob.size()) return std::unexpected(TransferError::TrailingBytes);
    return payload;
}

// Lists each type once, in order of first appearance across all items.
std::vector<std::string> transfer_types_list(const TransferPayload& payload) {
    std::vector<std::string> types;
    // The views refer to the payload's strings and not to those in the result, which may move when
    // the vector grows.
    std::set<std::string_view> seen;
    for (const auto& item : payload.items) {
        for (const auto& entry : item.entries) {
            if (seen.insert(entry.mime).second) types.push_back(entry.mime);
        }
    }
    return types;
}

// Called for each hover step. The first accepted one sets the flag and runs on_enter, later ones
// only return the operation, and a refusal ends the hover. Without a flag there is no memory of
// earlier steps, so on_enter runs on every accepted one.
std::uint8_t transfer_drop_hover(const DropTarget& target, const DropOffer& offer) {
    const std::uint8_t operation = decide(target, offer);
    if (operation == 0) {
        clear_hover(target);
        return 0;
    }
    const bool was = target.hover && *target.hover;
    if (target.hover) *target.hover = true;
    if (!was && target.on_enter) vyr::process::ffi_guard([&] { target.on_enter(offer); });
    return operation;
}

// Decides afresh from the offer at hand, so an operation accepted during hover is not binding.
std::uint8_t transfer_drop_deliver(const DropTarget& target, const DropOffer& offer, TransferPayload payload) {
    const std::uint8_t operation = decide(target, offer);
    if (operation == 0) {
        clear_hover(target);
        return 0;
    }
    // Stays 0 when the target has no on_drop. Otherwise the callback's own answer is returned,
    // which may differ from the operation passed to it.
    std::uint8_t result = 0;
    if (target.on_drop) {
        result = vyr::process::ffi_guard(std::uint8_t{0}, [&] {
            return target.on_drop(std::move(payload), offer.x, offer.y, offer.extra, operation);
        });
    }
    // The hover ends after the drop was handled, so on_leave follows on_drop. It also ends when
    // on_drop reports 0.
    clear_hover(target);
    return result;
}

void transfer_drop_leave(const DropTarget& target) { clear_hover(target); }

std::string_view file_url_error_text(FileUrlError error) noexcept {
    switch (error) {
        case FileUrlError::NotUtf8: return "the file list is not UTF-8";
        case FileUrlError::NotFileUrl: return "a line is not a file:// URL";
        case FileUrlError::ForeignHost: return "a file URL names a host other than localhost";
        case FileUrlError::QueryOrFragment: return "a file URL has a query or fragment";
        case FileUrlError::BadEscape: return "a file URL has a bad percent escape";
        case FileUrlError::NulByte: return "a file URL holds a NUL byte";
        case FileUrlError::TooManyPaths: return "the file list holds more than 256 paths";
        case FileUrlError::NoPaths: return "the file list holds no paths";
    }
    return "invalid file list";
}

// Reads one URL per line and returns the paths in order, duplicates included. A single bad line
// fails the whole list, so callers never get a partial result.
std::expected<std::vector<std::string>, FileUrlError> transfer_file_urls(std::string_view text) {
    if (!vyr::process::utf8_valid(text)) return std::unexpected(FileUrlError::NotUtf8);
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        // After the last line the start is set past the end, which stops the loop. A text ending
        // in a newline gives one more empty line, which is skipped below.
        start = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = vyr::process::trim_white_space(line);
        // Blank lines and lines starting with '#' carry no path and do not count towards the
        // limit.
        if (line.empty() || line.front() == '#') continue;
        auto path = file_url_path(line);
        if (!path) return std::unexpected(path.error());
        // Tested before adding, so a list of exactly the maximum size is accepted and only one
        // more path fails.
        if (paths.size() == kFileUrlMaxPaths) return std::unexpected(FileUrlError::TooManyPaths);
        paths.push_back(std::move(*path));
    }
    // A list of nothing but blank and '#' lines is an error, so a successful result holds at least
    // one path.
    if (paths.empty()) return std::unexpected(FileUrlError::NoPaths);
    return paths;
}

}  // namespace vyr::spec
