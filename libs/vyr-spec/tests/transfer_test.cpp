/*
 * Tests the transfer payload encoder and decoder, the MIME type rule, the list of types, the drop
 * target rules and the file URL reader. The decoder is fed blobs assembled by hand as well as the
 * encoder's own output, so an error made alike on both sides would still show. The drop tests call
 * hover, leave and deliver on a target whose callbacks write to a DropLog, then compare the
 * counts. Most rules are tables of named cases, and the name is printed when a case fails.
 */
#include <gtest/gtest.h>

#include <functional>

#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/spec/transfer.hpp"

namespace {

using namespace vyr::spec;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

void append(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
// Writes the lowest byte first whatever the host's byte order: 257 becomes 01 01 00 00.
void append_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TransferPayload one_item(std::vector<TransferEntry> entries) {
    return TransferPayload{{TransferItem{std::move(entries)}}};
}

TEST(TransferBlob, GoldenBytesAndRoundTrip) {
    TransferPayload payload;
    // The second entry holds a zero byte and 0xff, so data that is handled as a C string or as
    // UTF-8 would not survive the round trip.
    payload.items.push_back(TransferItem{
        {TransferEntry::make("text/plain", "hi"), TransferEntry::make("image/png", Bytes{0x89, 0x00, 0xff})}});
    payload.items.push_back(TransferItem{{TransferEntry::make("text/plain", "")}});  // same type, other item
    const auto blob = transfer_payload_encode(payload);
    ASSERT_TRUE(blob) << transfer_error_text(blob.error());

    // Each entry is laid out as type length, data length, type bytes, data bytes, with both
    // lengths as little-endian 32-bit numbers. The first entry is therefore 10, 2, "text/plain",
    // "hi". Nothing pads or ends an entry, so the reader finds the next one from the lengths
    // alone.
    const Bytes want = {
        'V',  'Y',  'R',  'D',  'N',  'D',  0x00, 0x01,  // magic and version
        0x02, 0x00, 0x00, 0x00,                          // two items
        0x02, 0x00, 0x00, 0x00,                          // first item: two entries
        0x0a, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 't',  'e',  'x', 't', '/', 'p', 'l', 'a', 'i', 'n',
        'h',  'i',  0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n',
        'g',  0x89, 0x00, 0xff, 0x01, 0x00, 0x00, 0x00,  // second item: one entry
        0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 't',  'e',  'x', 't', '/', 'p', 'l', 'a', 'i', 'n',
    };
    EXPECT_EQ(*blob, want);

    const auto back = transfer_payload_decode(*blob);
    ASSERT_TRUE(back) << transfer_error_text(back.error());
    ASSERT_EQ(back->items.size(), 2u);
    ASSERT_EQ(back->items[0].entries.size(), 2u);
    EXPECT_EQ(back->items[0].entries[0].mime, "text/plain");
    // bytes() is called once for begin and once for end, so both calls have to refer to the same
    // storage for the range to be valid.
    EXPECT_EQ(Bytes(back->items[0].entries[0].bytes().begin(), back->items[0].entries[0].bytes().end()), bytes("hi"));
    EXPECT_EQ(back->items[0].entries[1].mime, "image/png");
    EXPECT_EQ(back->items[0].entries[1].data->size(), 3u);
    EXPECT_TRUE(back->items[1].entries[0].bytes().empty());
    EXPECT_EQ(*back, payload);
    // Encoding the decoded payload gives the same bytes again, so the order of items and entries
    // survives decoding.
    EXPECT_EQ(transfer_payload_encode(*back), blob);
    // "text/plain" occurs in both items but is listed once.
    EXPECT_EQ(transfer_types_list(*back), (std::vector<std::string>{"text/plain", "image/png"}));
}

TEST(TransferBlob, CopiedEntriesShareTheirData) {
    const TransferEntry a = TransferEntry::make("text/plain", "shared");
    const TransferEntry b = a;
    EXPECT_EQ(a.data.get(), b.data.get());
    // The count of 2 is a and b alone: make() keeps no further reference to the buffer.
    EXPECT_EQ(a.data.use_count(), 2);
    EXPECT_EQ(a, TransferEntry::make("text/plain", "shared"));  // equal by content
    EXPECT_NE(a, TransferEntry::make("text/plain", "other"));
    EXPECT_NE(a, TransferEntry::make("text/html", "shared"));
    // A null data pointer counts as empty data, both in comparison and, as EncoderRejections
    // shows, in encoding.
    EXPECT_EQ((TransferEntry{"a/b", nullptr}), TransferEntry::make("a/b", ""));
}

TEST(TransferBlob, EncoderRejections) {
    // The types are numbered x/t0, x/t1 and so on, because equal types within one item would be
    // rejected as duplicates and hide the count limit under test.
    auto entries = [](std::size_t n) {
        std::vector<TransferEntry> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(TransferEntry::make("x/t" + std::to_string(i), "d"));
        return out;
    };
    TransferPayload many_items;
    // The same type in every item is fine here, since duplicates are judged within a single item.
    for (int i = 0; i < 257; ++i) many_items.items.push_back(TransferItem{entries(1)});
    TransferPayload max_items;
    for (int i = 0; i < 256; ++i) max_items.items.push_back(TransferItem{entries(1)});

    struct Case {
        const char* name;
        TransferPayload payload;
        std::optional<TransferError> error;
    };
    // Both count limits are tested on either side: 256 items pass and 257 fail, 32 entries pass
    // and 33 fail. An empty error means the payload has to encode.
    const Case cases[] = {
        {"no items", TransferPayload{}, TransferError::ItemCount},
        {"257 items", many_items, TransferError::ItemCount},
        {"256 items", max_items, std::nullopt},
        {"no entries", one_item({}), TransferError::EntryCount},
        {"33 entries", one_item(entries(33)), TransferError::EntryCount},
        {"32 entries", one_item(entries(32)), std::nullopt},
        {"parameter", one_item({TransferEntry::make("text/plain;charset=utf-8", "x")}), TransferError::InvalidType},
        {"duplicate", one_item({TransferEntry::make("text/plain", "a"), TransferEntry::make("text/plain", "b")}),
         TransferError::DuplicateType},
        {"reserved", one_item({TransferEntry::make(std::string(kTransferReservedType), "x")}),
         TransferError::ReservedType},
        {"no data buffer", one_item({TransferEntry{"text/plain", nullptr}}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto blob = transfer_payload_encode(c.payload);
        if (c.error) {
            // The assertion leaves the test before error() is read from a result that holds a
            // blob.
            ASSERT_FALSE(blob) << c.name;
            EXPECT_EQ(blob.error(), *c.error) << c.name;
        } else {
            EXPECT_TRUE(blob) << c.name;
        }
    }
}

TEST(TransferBlob, SixtyFourMebibytesAtMost) {
    // Header 12, entry count 4, lengths 8, type 10: the data fills the rest exactly.
    const std::size_t fits = kTransferMaxBytes - 12 - 4 - 8 - 10;
    auto blob = transfer_payload_encode(one_item({TransferEntry::make("text/plain", Bytes(fits, 'a'))}));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), kTransferMaxBytes);
    EXPECT_TRUE(transfer_payload_decode(*blob));

    // One extra byte at the end would also count as trailing data. Getting TooLarge shows that the
    // decoder checks the total size before it looks at the structure.
    blob->push_back(0);
    EXPECT_EQ(transfer_payload_decode(*blob).error(), TransferError::TooLarge);
    const auto over = transfer_payload_encode(one_item({TransferEntry::make("text/plain", Bytes(fits + 1, 'a'))}));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), TransferError::TooLarge);
}

TEST(TransferBlob, DecoderRejections) {
    // Writes any item count without adding items, so a blob can announce more than it contains.
    auto header = [](std::uint32_t items) {
        Bytes b = bytes("VYRDND");
        b.push_back(0x00);
        b.push_back(0x01);
        append_u32(b, items);
        return b;
    };
    // Takes the blob by value and returns the extended copy, so calls can be nested to append
    // several entries. The lengths come from the real sizes; blobs with false lengths are built
    // with append_u32 further down.
    auto entry = [](Bytes b, std::string_view type, std::string_view data) {
        append_u32(b, static_cast<std::uint32_t>(type.size()));
        append_u32(b, static_cast<std::uint32_t>(data.size()));
        append(b, type);
        append(b, data);
        return b;
    };
    // Starts a blob with one item that announces count entries; the entries themselves must be
    // appended by the caller.
    auto item = [&](std::uint32_t count) {
        Bytes b = header(1);
        append_u32(b, count);
        return b;
    };
    // The unchanged blob is shown to decode first, so each variant made from it fails because of
    // its one change.
    const Bytes good = entry(item(1), "text/plain", "hi");
    ASSERT_TRUE(transfer_payload_decode(good));

    Bytes trailing = good;
    trailing.push_back(0);
    Bytes version = good;
    // Byte 7 is the last version byte. An unknown version is reported as BadMagic and has no error
    // of its own.
    version[7] = 0x02;
    Bytes cut = good;
    cut.pop_back();
    // Announces 100 bytes of data but ends right after the type, so the announced length has to be
    // checked against what is left before reading.
    Bytes data_overrun = item(1);
    append_u32(data_overrun, 10);
    append_u32(data_overrun, 100);
    append(data_overrun, "text/plain");
    // All 256 bytes of the type are present, so the blob is not cut short and the length limit
    // alone rejects it.
    Bytes long_type = item(1);
    append_u32(long_type, 256);
    append_u32(long_type, 0);
    append(long_type, std::string(256, 'a'));
    // A length of 200 is within the limit of 255, but 10 bytes follow, so the answer is Truncated
    // and not InvalidType.
    Bytes type_overrun = item(1);
    append_u32(type_overrun, 200);
    append_u32(type_overrun, 0);
    append(type_overrun, "text/plain");

    struct Case {
        const char* name;
        Bytes blob;
        TransferError error;
    };
    // The expected errors also fix the order of the checks. An incomplete magic is BadMagic even
    // when the input is empty, while a complete one with no item count after it is Truncated.
    // Counts are judged before their contents are read: header(257) carries no items at all and
    // still gives ItemCount, and item(33) gives EntryCount.
    const Case cases[] = {
        {"empty", {}, TransferError::BadMagic},
        {"header only", header(1), TransferError::Truncated},
        {"magic cut", bytes("VYRDN"), TransferError::BadMagic},
        {"eight bytes", Bytes{'V', 'Y', 'R', 'D', 'N', 'D', 0, 1}, TransferError::Truncated},
        // clang-format off
        {"wrong magic", entry([&] { Bytes b = header(1); b[0] = 'X'; append_u32(b, 1); return b; }(), "a/b", ""),
         // clang-format on
         TransferError::BadMagic},
        {"version", version, TransferError::BadMagic},
        {"trailing byte", trailing, TransferError::TrailingBytes},
        {"cut data", cut, TransferError::Truncated},
        {"zero items", header(0), TransferError::ItemCount},
        {"257 items", header(257), TransferError::ItemCount},
        {"zero entries", item(0), TransferError::EntryCount},
        {"33 entries", item(33), TransferError::EntryCount},
        // clang-format off
        {"entry header cut", [&] { Bytes b = item(1); append_u32(b, 3); return b; }(), TransferError::Truncated},
        // clang-format on
        {"type over 255", long_type, TransferError::InvalidType},
        {"type past the end", type_overrun, TransferError::Truncated},
        {"data past the end", data_overrun, TransferError::Truncated},
        {"bad type", entry(item(1), "text/pl ain", ""), TransferError::InvalidType},
        {"non-ASCII type", entry(item(1), "text/\xc3\xa9", ""), TransferError::InvalidType},
        {"reserved type", entry(item(1), kTransferReservedType, ""), TransferError::ReservedType},
        {"duplicate type", entry(entry(item(2), "a/b", "1"), "a/b", "2"), TransferError::DuplicateType},
    };
    for (const auto& c : cases) {
        const auto got = transfer_payload_decode(c.blob);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.error) << c.name << ": " << transfer_error_text(got.error());
    }
}

TEST(TransferMime, Rule) {
    struct Case {
        // A std::string and not a char pointer, so that the case with an embedded NUL keeps its
        // full ten bytes.
        std::string type;
        bool valid;
    };
    // A valid type has exactly one slash with text on both sides, and a restricted character set
    // that leaves out ";", "=", "%" and spaces. The limit is 255 bytes in total: "a/" with 253
    // letters makes 255 and passes, one letter more makes 256 and fails.
    const Case cases[] = {
        {"text/plain", true},
        {"application/vnd.ms-excel", true},
        {"a/b", true},
        {"x!#$&+-.^_/Y0", true},
        {"", false},
        {"text", false},
        {"/plain", false},
        {"text/", false},
        {"text/plain/x", false},
        {"text/plain;charset=utf-8", false},
        {"text/plain ", false},
        {"text/pl=ain", false},
        {"te%t/plain", false},
        {std::string("text/pl\0in", 10), false},
        {"a/" + std::string(253, 'b'), true},
        {"a/" + std::string(254, 'b'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(transfer_mime_valid(c.type), c.valid) << c.type;
}

TEST(TransferTypes, DistinctInOrderOfFirstAppearance) {
    TransferPayload p;
    p.items.push_back(TransferItem{{TransferEntry::make("b/b", ""), TransferEntry::make("a/a", "")}});
    p.items.push_back(TransferItem{{TransferEntry::make("a/a", ""), TransferEntry::make("c/c", "")}});
    // b/b stays ahead of a/a, so the list is not sorted, and the second a/a adds nothing.
    EXPECT_EQ(transfer_types_list(p), (std::vector<std::string>{"b/b", "a/a", "c/c"}));
    EXPECT_TRUE(transfer_types_list(TransferPayload{}).empty());
}

// The callbacks made by logging_target hold a reference to this log, so it has to outlive the
// target. The tests declare it first for that reason.
struct DropLog {
    int enters = 0;
    int leaves = 0;
    std::vector<std::string> drops;
};

DropTarget logging_target(DropLog& log, std::vector<std::string> accepted) {
    DropTarget t;
    t.accepted_types = std::move(accepted);
    t.on_enter = [&log](const DropOffer&) { ++log.enters; };
    t.on_leave = [&log] { ++log.leaves; };
    t.on_drop = [&log](TransferPayload p, double x, double y, std::uint8_t extra, std::uint8_t op) {
        // at() throws on a payload without items or entries, so delivered payloads need at least
        // one of each. The casts to int make std::to_string print "3" and not "3.000000".
        log.drops.push_back(p.items.at(0).entries.at(0).mime + " " + std::to_string(static_cast<int>(x)) + "," +
                            std::to_string(static_cast<int>(y)) + " extra " + std::to_string(extra) + " op " +
                            std::to_string(op));
        // 9 differs from every operation used in these tests, so a result of 9 from deliver can
        // only have come from this callback.
        return std::uint8_t{9};
    };
    return t;
}

// Position 3,4 and extra 7 are fixed here and turn up again in the text that on_drop logs.
DropOffer offer(std::vector<std::string> types, std::vector<std::uint8_t> allowed) {
    return DropOffer{std::move(types), std::move(allowed), 3, 4, 7};
}

TEST(DropTargetRules, Decision) {
    struct Case {
        const char* name;
        std::vector<std::string> accepted;
        std::function<std::uint8_t(const DropOffer&)> accept;
        DropOffer offer;
        std::uint8_t want;
    };
    // op is captured by value because the inner lambda is called after answer has returned.
    auto answer = [](std::uint8_t op) { return [op](const DropOffer&) { return op; }; };
    // When an accept callback is set, it decides alone and the type list is ignored; without one,
    // a matching type asks for operation 1. Either way the operation has to be in the offer's
    // allowed list, otherwise the result is 0, which means refused. Types are compared with regard
    // to case, so "text/Plain" does not match "text/plain".
    const Case cases[] = {
        {"nothing registered", {}, nullptr, offer({"text/plain"}, {1}), 0},
        {"type matches", {"text/plain"}, nullptr, offer({"image/png", "text/plain"}, {1}), 1},
        {"type matches, 1 not allowed", {"text/plain"}, nullptr, offer({"text/plain"}, {2}), 0},
        {"no type matches", {"text/plain"}, nullptr, offer({"text/Plain"}, {1}), 0},
        {"callback wins over types", {"text/plain"}, answer(2), offer({"image/png"}, {1, 2}), 2},
        {"callback answer not allowed", {}, answer(3), offer({"a/b"}, {1, 2}), 0},
        {"callback refuses", {"a/b"}, answer(0), offer({"a/b"}, {0, 1}), 0},
    };
    for (const auto& c : cases) {
        // A new log and target for each case, so that no hover state carries over from the case
        // before.
        DropLog log;
        DropTarget t = logging_target(log, c.accepted);
        t.accept = c.accept;
        EXPECT_EQ(transfer_drop_hover(t, c.offer), c.want) << c.name;
        EXPECT_EQ(*t.hover, c.want != 0) << c.name;
    }
}

TEST(DropTargetRules, HoverEnterLeaveAndDeliver) {
    DropLog log;
    DropTarget t = logging_target(log, {"text/plain"});
    const DropOffer good = offer({"text/plain"}, {1});
    const DropOffer bad = offer({"image/png"}, {1});

    EXPECT_EQ(transfer_drop_hover(t, good), 1);
    EXPECT_EQ(transfer_drop_hover(t, good), 1);
    EXPECT_EQ(log.enters, 1);  // only on the false-to-true change
    EXPECT_EQ(transfer_drop_hover(t, bad), 0);
    EXPECT_EQ(log.leaves, 1);
    // A second refusal changes nothing, as the hover already ended with the first one.
    EXPECT_EQ(transfer_drop_hover(t, bad), 0);
    transfer_drop_leave(t);
    EXPECT_EQ(log.leaves, 1);  // nothing was hovering

    EXPECT_EQ(transfer_drop_hover(t, good), 1);
    // An accepted drop ends the hover as well as calling on_drop: leaves goes from 1 to 2 and the
    // hover flag is cleared. The callback receives operation 1, while the caller gets the
    // callback's own 9.
    EXPECT_EQ(transfer_drop_deliver(t, good, one_item({TransferEntry::make("text/plain", "x")})), 9);
    EXPECT_EQ(log.drops, (std::vector<std::string>{"text/plain 3,4 extra 7 op 1"}));
    EXPECT_FALSE(*t.hover);
    EXPECT_EQ(log.enters, 2);
    EXPECT_EQ(log.leaves, 2);

    // A refused drop calls nothing but the leave of an active hover.
    EXPECT_EQ(transfer_drop_hover(t, good), 1);
    // The hover had accepted a different offer, yet this drop is refused: deliver decides again
    // from the offer it is given. The hover is closed in the process, which is why the same call
    // further down adds no fourth leave.
    EXPECT_EQ(transfer_drop_deliver(t, bad, one_item({TransferEntry::make("image/png", "x")})), 0);
    EXPECT_EQ(log.drops.size(), 1u);
    EXPECT_EQ(log.leaves, 3);
    EXPECT_EQ(transfer_drop_deliver(t, bad, one_item({TransferEntry::make("image/png", "x")})), 0);
    EXPECT_EQ(log.leaves, 3);
}

TEST(DropTargetRules, FailingCallbacksAreContained) {
    // Created before any callback can fail, so that both messages are captured.
    vyr::process::LogCapture capture;
    DropLog log;
    DropTarget t = logging_target(log, {});
    t.accept = [](const DropOffer&) -> std::uint8_t { vyr::panic("accept broke"); };
    // A callback that panics counts as a refusal. The hover does not begin, so this step adds
    // nothing to leaves.
    EXPECT_EQ(transfer_drop_hover(t, offer({"a/b"}, {1})), 0);

    t.accept = [](const DropOffer&) -> std::uint8_t { return 1; };
    t.on_drop = [](TransferPayload, double, double, std::uint8_t, std::uint8_t) -> std::uint8_t {
        throw std::runtime_error("drop broke");
    };
    EXPECT_EQ(transfer_drop_hover(t, offer({"a/b"}, {1})), 1);
    // The exception from on_drop becomes the result 0, and the hover is still ended with one
    // leave.
    EXPECT_EQ(transfer_drop_deliver(t, offer({"a/b"}, {1}), one_item({TransferEntry::make("a/b", "")})), 0);
    EXPECT_FALSE(*t.hover);
    EXPECT_EQ(log.leaves, 1);
    EXPECT_EQ(capture.messages("vyr_process::ffi_guard"),
              (std::vector<std::string>{"panic contained at an FFI boundary: accept broke",
                                        "panic contained at an FFI boundary: drop broke"}));
}

TEST(FileUrls, ListReader) {
    using Paths = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        std::expected<Paths, FileUrlError> want;
    };
    std::string many;
    // Each of the 256 lines ends in a newline, so the last table case can append one more URL and
    // reach 257.
    for (int i = 0; i < 256; ++i) many += "file:///f" + std::to_string(i) + "\n";
    // One bad line fails the whole list: "other host" starts with a valid path and still yields an
    // error. Lines are trimmed, Unicode spaces included, and blank lines and those starting with
    // "#" are skipped; if no path remains, the answer is NoPaths. Escapes are decoded to bytes,
    // with hex digits in either case, and the result has to be UTF-8 without NUL. The literal NUL
    // case passes its length, 11, because the text would otherwise end at the NUL.
    const Case cases[] = {
        // On this system "/C:/..." is an ordinary absolute path: nothing is stripped.
        {"drive-like", "file:///C:/a%20b.txt", Paths{"/C:/a b.txt"}},
        {"colon", "file:///a:b", Paths{"/a:b"}},
        {"localhost", "file://localhost/tmp/x", Paths{"/tmp/x"}},
        {"escapes", "file:///tmp/%E2%82%ac%2fx", Paths{"/tmp/€/x"}},
        {"comments and blanks", "# list\r\n\r\n  file:///a  \r\nfile:///b\n#file://evil/x\n", Paths{"/a", "/b"}},
        {"unicode space trimmed", "\u00a0file:///a\u3000", Paths{"/a"}},
        {"other host", "file:///a\nfile://server/share", std::unexpected(FileUrlError::ForeignHost)},
        {"localhost without path", "file://localhost", std::unexpected(FileUrlError::ForeignHost)},
        {"scheme only", "file://", std::unexpected(FileUrlError::NotFileUrl)},
        {"http", "http://example.com/a", std::unexpected(FileUrlError::NotFileUrl)},
        {"upper-case scheme", "FILE:///a", std::unexpected(FileUrlError::NotFileUrl)},
        {"query", "file:///a?b", std::unexpected(FileUrlError::QueryOrFragment)},
        {"fragment", "file:///a#b", std::unexpected(FileUrlError::QueryOrFragment)},
        {"short escape", "file:///a%2", std::unexpected(FileUrlError::BadEscape)},
        {"bad escape", "file:///a%zz", std::unexpected(FileUrlError::BadEscape)},
        {"decoded NUL", "file:///a%00b", std::unexpected(FileUrlError::NulByte)},
        {"literal NUL", std::string("file:///a\0b", 11), std::unexpected(FileUrlError::NulByte)},
        {"decoded non-UTF-8", "file:///a%ff", std::unexpected(FileUrlError::NotUtf8)},
        {"text non-UTF-8", "file:///a\xff", std::unexpected(FileUrlError::NotUtf8)},
        {"nothing", "# only a comment\n\n", std::unexpected(FileUrlError::NoPaths)},
        {"empty", "", std::unexpected(FileUrlError::NoPaths)},
        {"257 paths", many + "file:///last", std::unexpected(FileUrlError::TooManyPaths)},
    };
    for (const auto& c : cases) {
        const auto got = transfer_file_urls(c.text);
        // Once both sides are known to agree, the branch below can read the value or the error of
        // each.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.name;
        } else {
            EXPECT_EQ(got.error(), c.want.error()) << c.name << ": " << file_url_error_text(got.error());
        }
    }
    // Exactly 256 paths are accepted, and the last one read is the last one in the text.
    const auto max = transfer_file_urls(many);
    ASSERT_TRUE(max);
    EXPECT_EQ(max->size(), 256u);
    EXPECT_EQ(max->back(), "/f255");
}

}  // namespace
