// The transfer blob, its mapping to MIME data, and drops delivered by Qt's drag events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QTest>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "element_support.hpp"
#include "transfer.hpp"

using namespace element_test;
using shell_test::spin_for;
using vyr::xaml::TransferEntry;

namespace {

// Appends the low byte first, whatever the host's byte order: u32(10) gives 0A 00 00 00 and
// u32(256) gives 00 01 00 00. The expected blobs are therefore built without using the code under
// test.
QByteArray u32(uint32_t v) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// Builds the expected bytes by hand: eight header bytes, item count, entry count, then for each
// entry the type length, data length, type and data. `items` changes only the count that is
// written. The entries of one item follow whatever it says, so a test that passes 2 has to append
// the second item itself.
QByteArray blob_of(std::initializer_list<std::pair<const char*, QByteArray>> entries, uint32_t items = 1) {
    // The length 8 is needed because the literal holds a zero byte. Without it QByteArray would
    // stop after the sixth character.
    QByteArray out("VYRDND\x00\x01", 8);
    out += u32(items) + u32(static_cast<uint32_t>(entries.size()));
    for (const auto& [mime, data] : entries)
        out += u32(static_cast<uint32_t>(strlen(mime))) + u32(data.size()) + mime + data;
    return out;
}

// What the three drop callbacks heard, in call order. `accept` works the other way: a test sets it
// to steer the answer on_over gives next.
struct DropRecord {
    std::vector<std::string> over_types;
    std::vector<QByteArray> drops;
    int leaves = 0;
    bool accept = true;
};
// The callbacks ignore their context pointer and reach the record through this global, without
// checking for null. It has to point at a live record whenever a drop event can be delivered.
DropRecord* record = nullptr;

// Keeps each offered type list as one string in which a newline follows each type, and records it
// even when the answer is a refusal.
int32_t on_over(void*, double, double, const char* types, int32_t) {
    record->over_types.emplace_back(types);
    return record->accept ? 1 : 0;
}
// Copies the bytes into the record, so the tests can read them after the callback has returned.
int32_t on_drop(void*, double, double, const uint8_t* data, uint64_t length, int32_t) {
    record->drops.emplace_back(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    return 1;
}
void on_leave(void*) { ++record->leaves; }

// Sends enter, move and drop of the data to the widget as Qt would; answers whether the drop was accepted.
bool drop_on(QWidget* widget, QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // Widget coordinates, well inside the 100 by 100 target that DropScene places.
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // The drop is sent whatever became of the enter event, so a refusal has to show in how the
    // drop itself is answered.
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    // Both halves count: a drop that is accepted but carried out as something other than a copy is
    // reported as false.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// A window with one drop target whose callbacks record what they hear in `seen`.
struct DropScene {
    Scene scene = open_scene();
    DropRecord seen;
    void* target = nullptr;
    DropScene() {
        // Set before the window check and before the callbacks are registered, so no callback can
        // run while the pointer is null.
        record = &seen;
        // Leaves `target` null when no window opened. A constructor cannot use gtest's ASSERT
        // macros, so each test checks `scene.window` first.
        if (scene.window == nullptr) return;
        target = placed_container(scene, 0, 0, 100, 100);
        vyr_xaml_drop_target(target, on_over, on_drop, on_leave);
    }
    // Runs before the members are destroyed, so the global never points at a record that has gone.
    ~DropScene() { record = nullptr; }
    // A copy would leave the global pointing at the first object's record, and destroying either
    // one would clear it for both.
    DropScene(const DropScene&) = delete;
    DropScene& operator=(const DropScene&) = delete;
};

// An empty `payload` stands for a source with nothing to drag. `freed` holds one length per
// release, so it shows both how often a buffer came back and whether its size was kept.
struct DragRecord {
    QByteArray payload;
    int asked = 0;
    std::vector<uint64_t> freed;
};
DragRecord* drag_record = nullptr;

// Counts the request before looking at the payload, so a request that is turned down is counted
// too. Returning null leaves `*length` unwritten. Otherwise the buffer passes to the caller, who
// hands it back through on_free.
uint8_t* on_payload(void*, double, double, uint64_t* length) {
    ++drag_record->asked;
    if (drag_record->payload.isEmpty()) return nullptr;
    // Has to come from malloc, because on_free releases it with std::free.
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(drag_record->payload.size())));
    std::memcpy(buffer, drag_record->payload.constData(), static_cast<std::size_t>(drag_record->payload.size()));
    *length = static_cast<uint64_t>(drag_record->payload.size());
    return buffer;
}
void on_free(uint8_t* buffer, uint64_t length) {
    drag_record->freed.push_back(length);
    std::free(buffer);
}

// Presses on the widget and moves past the drag distance, as a user starting a drag.
void start_dragging(QWidget* widget) {
    // The mouse events go to the top-level native window and Qt routes them to the widget under
    // the pointer. This is why the position is mapped to window coordinates next.
    QWindow* window = widget->window()->windowHandle();
    const QPoint at = widget->mapTo(widget->window(), QPoint(5, 5));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // A move of 30 by 30 is well past Qt's default start distance of 10 pixels, and from (5, 5) it
    // ends at (35, 35), still inside a 100 by 100 widget. No release is sent, so that is left to
    // the caller.
    QTest::mouseMove(window, at + QPoint(30, 30));
}

}  // namespace

TEST(DragSource, APressAndMoveAsksForThePayloadOnceAndFreesIt) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    DragRecord seen;
    // The record is a local of this test, so the global is set before the source is registered and
    // cleared again at the end.
    drag_record = &seen;
    void* source = placed_container(scene, 0, 0, 100, 100);
    vyr_xaml_drag_source(source, on_payload, on_free);
    QWidget* widget = vyr::xaml::handle_widget(source);

    start_dragging(widget);  // no payload: no drag
    EXPECT_EQ(seen.asked, 1);
    EXPECT_TRUE(seen.freed.empty());
    // Ends the first press where the move left the pointer. The second start_dragging then begins
    // with a new press instead of continuing the old one.
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                        widget->mapTo(widget->window(), QPoint(35, 35)));

    // A payload of 41 bytes: 16 for the header and counts, 8 for the two lengths, 10 for the type
    // and 7 for the data. The length passed to on_free must be the same 41.
    seen.payload = blob_of({{"text/plain", "dragged"}});
    start_dragging(widget);
    EXPECT_EQ(seen.asked, 2);
    EXPECT_EQ(seen.freed, std::vector<uint64_t>{static_cast<uint64_t>(seen.payload.size())});
    // The headless platform ends the drag at once; what a drag carries is drag_mime_data's, tested below.
    EXPECT_TRUE(vyr::xaml::session_marker().isEmpty()) << "the marker goes with the drag";
    // Qt deletes a finished QDrag later, from the event loop, so its absence can be checked only
    // after some events have run.
    spin_for(10);
    EXPECT_EQ(widget->findChild<QDrag*>(), nullptr) << "a finished drag is not kept";
    drag_record = nullptr;
}

TEST(TransferBlob, WritesTheDocumentedLayoutAndReadsTheFirstItemBack) {
    const QByteArray blob = vyr::xaml::transfer_blob_write({{"text/plain", QByteArray("hi")}});
    // 8 header bytes, 4 + 4 for the counts, 4 + 4 for the lengths, 10 for "text/plain" and 2 for
    // "hi" make 36.
    ASSERT_EQ(blob.size(), 36);
    EXPECT_EQ(blob, blob_of({{"text/plain", "hi"}}));

    // The first eight bytes and the item count are not examined; only the first item maps.
    QByteArray odd = blob_of({{"text/plain", "a"}}, 2);
    odd.replace(0, 6, "XXXXXX");
    // The appended bytes are a complete second item: one entry, type length 10, data length 1,
    // "text/plain" and "b". Only "a" may come back, which shows that reading stops after the first
    // item.
    auto entries = vyr::xaml::transfer_first_entries(odd + u32(1) + u32(10) + u32(1) + "text/plainb");
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, (std::vector<TransferEntry>{{"text/plain", "a"}}));
}

TEST(TransferBlob, MalformedPayloadsAreRefusedWithTheirReason) {
    struct Case {
        QByteArray blob;
        const char* error;
    };
    const QByteArray header("VYRDND\x00\x01", 8);
    // The first two payloads end where a count or length field is still due, which is "truncated".
    // In the other two the fields are complete but cannot be accepted, which is "invalid": a type
    // name of 256 bytes, though all of them are present, and a data length of 5 with only "ab"
    // left.
    const Case cases[] = {
        {header + u32(1), "truncated transfer"},
        {header + u32(1) + u32(1) + u32(10), "truncated transfer"},
        {header + u32(1) + u32(1) + u32(256) + u32(0) + QByteArray(256, 'a'), "invalid transfer"},
        {header + u32(1) + u32(1) + u32(10) + u32(5) + "text/plainab", "invalid transfer"},
    };
    for (const Case& c : cases) {
        auto entries = vyr::xaml::transfer_first_entries(c.blob);
        ASSERT_FALSE(entries.has_value());
        EXPECT_EQ(entries.error(), c.error);
    }
    // Forty entries go through the writer and the reader, and 32 come back. The surplus is dropped
    // without an error, unlike in drop_blob, which refuses 40 formats outright.
    std::vector<TransferEntry> many;
    for (int i = 0; i < 40; ++i) many.push_back({"text/x-" + std::to_string(i), QByteArray(1, 'x')});
    EXPECT_EQ(vyr::xaml::transfer_first_entries(vyr::xaml::transfer_blob_write(many))->size(), 32u);
}

TEST(TransferBlob, FileUrlsAreEncodedOnceAndReadBackToThePath) {
    struct Case {
        const char* path;
        const char* line;
    };
    // A space becomes %20, "é" its two UTF-8 bytes C3 A9, and "#" becomes %23, since a bare one
    // would start a URL fragment. Slashes stay as they are. Encoding twice would show up as %2520.
    const Case cases[] = {
        {"/tmp/My Docs/a.txt", "file:///tmp/My%20Docs/a.txt\r\n"},
        {"/home/é/x#1", "file:///home/%C3%A9/x%231\r\n"},
        {"/", "file:///\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vyr::xaml::file_uri_line(QString::fromUtf8(c.path)), QByteArray(c.line));
        EXPECT_EQ(vyr::xaml::uri_list_paths(c.line), std::vector<QString>{QString::fromUtf8(c.path)});
    }
    // The comment, the empty line and the https address yield no path. Only the file URL does,
    // with its %20 decoded to a space.
    const QByteArray list = "# comment\r\n\r\nhttps://example.org/\r\nfile:///tmp/a%20b\r\n";
    EXPECT_EQ(vyr::xaml::uri_list_paths(list), std::vector<QString>{"/tmp/a b"});
}

TEST(TransferBlob, DragDataCarriesTheBlobAndTheStandardFormats) {
    // The PNG is made here so that the image entry holds bytes Qt can decode, which hasImage
    // depends on below.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray blob = blob_of({{"text/uri-list", "https://example.org/\r\nfile:///tmp/a%20b\r\n"},
                                     {"text/plain", "hello"},
                                     {"image/png", png},
                                     {"application/x-custom", "raw"}});
    auto data = vyr::xaml::drag_mime_data(blob, "{marker}");
    ASSERT_TRUE(data.has_value());
    // The result is a bare pointer, so the test takes ownership of it here.
    std::unique_ptr<QMimeData> mime(*data);
    EXPECT_EQ(mime->data(vyr::xaml::kTransferFormat), blob);
    EXPECT_EQ(mime->text(), "hello");
    EXPECT_EQ(mime->data("application/x-custom"), "raw");
    EXPECT_TRUE(mime->hasImage());
    // The list is passed on whole, with the https address that uri_list_paths would leave out.
    EXPECT_EQ(mime->data("text/uri-list"), "https://example.org/\r\nfile:///tmp/a%20b\r\n");
    // This blob ends before its entry count, and a malformed blob gives no MIME data at all.
    EXPECT_FALSE(vyr::xaml::drag_mime_data(QByteArray("VYRDND\x00\x01", 8) + u32(1), "{m}").has_value());
}

TEST(DropTarget, FilesDroppedOnATargetArriveAsFileUrls) {
    DropScene drop;
    ASSERT_NE(drop.scene.window, nullptr);
    DropRecord& seen = drop.seen;
    void* target = drop.target;
    QWidget* widget = vyr::xaml::handle_widget(target);
    // Qt delivers drag events only to widgets that accept drops, so registering the target has to
    // switch this on.
    EXPECT_TRUE(widget->acceptDrops());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/one file.txt"), QUrl::fromLocalFile("/tmp/zwei-ü.txt"),
                   QUrl("https://example.org/")});
    ASSERT_TRUE(drop_on(widget, files));
    ASSERT_EQ(seen.over_types.size(), 2u);  // on entering, and once more at the drop
    EXPECT_NE(seen.over_types[0].find("text/uri-list\n"), std::string::npos);
    ASSERT_EQ(seen.drops.size(), 1u);
    auto entries = vyr::xaml::transfer_first_entries(seen.drops[0]);
    ASSERT_TRUE(entries.has_value());
    // Three URLs still make one entry, because they share a single list rather than getting one
    // each.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).mime, "text/uri-list");
    // Reading the paths back gives the two local files, with the space and the "ü" restored. The
    // https address is no path and drops out.
    EXPECT_EQ(vyr::xaml::uri_list_paths(entries->at(0).data),
              (std::vector<QString>{"/tmp/one file.txt", QString::fromUtf8("/tmp/zwei-ü.txt")}));

    // Our own blob travels unchanged; a refusing over callback gets no drop.
    QMimeData ours;
    ours.setData(vyr::xaml::kTransferFormat, blob_of({{"text/plain", "x"}}));
    ASSERT_TRUE(drop_on(widget, ours));
    EXPECT_EQ(seen.drops.back(), blob_of({{"text/plain", "x"}}));
    seen.accept = false;
    EXPECT_FALSE(drop_on(widget, ours));
    // Still the two from before, the files and the first own blob: the refused attempt never
    // reached on_drop.
    EXPECT_EQ(seen.drops.size(), 2u);
}

TEST(DropTarget, MoveOnlyDragsAndDestroyedTargetsAreRefused) {
    DropScene drop;
    ASSERT_NE(drop.scene.window, nullptr);
    DropRecord& seen = drop.seen;
    void* target = drop.target;
    QWidget* widget = vyr::xaml::handle_widget(target);
    QMimeData text;
    text.setText("plain");
    // With only a move on offer the answer is no before the over callback is asked, which is why
    // `over_types` stays empty.
    EXPECT_FALSE(drop_on(widget, text, Qt::MoveAction));
    EXPECT_TRUE(seen.over_types.empty());

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // This is the first entry in the record, so it also confirms that the move-only attempt above
    // left nothing behind.
    EXPECT_EQ(seen.over_types, std::vector<std::string>{"text/plain\n"});
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget, &leave);
    EXPECT_EQ(seen.leaves, 1);

    // The widget outlives its handle while it has a parent: its drops are refused quietly.
    QPointer<QWidget> kept(widget);
    vyr_xaml_destroy(target);
    spin_for(10);
    ASSERT_TRUE(kept);
    // The baseline for the checks at the end. The same drop, enter and leave that were heard
    // before must now add nothing to the record.
    const std::size_t overs = seen.over_types.size();
    EXPECT_FALSE(drop_on(kept, text));
    QApplication::sendEvent(kept, &enter);
    QApplication::sendEvent(kept, &leave);
    EXPECT_EQ(seen.over_types.size(), overs);
    EXPECT_TRUE(seen.drops.empty());
    EXPECT_EQ(seen.leaves, 1);
}

TEST(DropTarget, TooManyFormatsAreRefusedAndBitmapsBecomePng) {
    QMimeData crowded;
    // Forty distinct types are refused as a whole. The drop is not cut down to the first 32.
    for (int i = 0; i < 40; ++i) crowded.setData(QString("text/x-%1").arg(i), "x");
    auto refused = vyr::xaml::drop_blob(crowded);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "transfer too large");

    QMimeData picture;
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // Sets an image object rather than encoded bytes, so any "image/png" entry in the blob has to
    // come from a conversion in drop_blob.
    picture.setImageData(image);
    auto blob = vyr::xaml::drop_blob(picture);
    ASSERT_TRUE(blob.has_value());
    auto entries = vyr::xaml::transfer_first_entries(*blob);
    ASSERT_TRUE(entries.has_value());
    // The blob may hold other entries too, so the loop looks for the PNG by type and decodes it.
    // The 3 by 3 size shows that the bytes are a real image.
    bool has_png = false;
    for (const TransferEntry& entry : *entries)
        if (entry.mime == "image/png") has_png = QImage::fromData(entry.data, "PNG").size() == QSize(3, 3);
    EXPECT_TRUE(has_png);
}
