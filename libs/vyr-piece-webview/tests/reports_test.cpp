/*
 * Feeds short JSON texts to the report readers and compares the record or error that comes back,
 * and holds the writers to exact text. Most records are compared whole, wrapped in a ReadResult,
 * so a wrong default fails a test just as a wrong value does. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "vyr/webview/reports.hpp"

namespace {

using namespace vyr::webview;

TEST(Reports, EnvelopeReading) {
    // A payload that is left out reads as an empty string, while an explicit null in the table
    // below is an error.
    EXPECT_EQ(envelope_read(R"({"id":3,"vyrMessage":"save"})"), (ReadResult<Envelope>(Envelope{"save", 3, ""})));
    // Blanks around the object, keys in another order and an unknown nested field are all
    // accepted.
    EXPECT_EQ(envelope_read(R"( {"vyrMessage":"n","id":1,"payload":"p","extra":{"a":[1]}} )"),
              (ReadResult<Envelope>(Envelope{"n", 1, "p"})));
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {R"({"vyrMessage":"n"})", "missing field `id`"},
        {R"({"id":1})", "missing field `vyrMessage`"},
        {R"({"id":"1","vyrMessage":"n"})", "invalid type"},
        {R"({"id":-1,"vyrMessage":"n"})", "invalid type"},
        {R"({"id":1.5,"vyrMessage":"n"})", "invalid type"},
        {R"({"id":1,"id":2,"vyrMessage":"n"})", "duplicate field `id`"},
        {R"({"id":1,"vyrMessage":"n","payload":null})", "invalid type"},
        {R"({"id":1,"vyrMessage":"n"} {})", "trailing"},
        {R"({"id":1,"vyrMessage":"n"}//c)", "trailing"},
    };
    // The expected text need only occur somewhere in the message, so the wording around it may
    // change.
    for (const auto& b : bad) {
        auto r = envelope_read(b.text);
        ASSERT_FALSE(r) << b.text;
        EXPECT_NE(r.error().find(b.error), std::string::npos) << b.text << " -> " << r.error();
    }
}

TEST(Reports, MessageAndMediaReports) {
    EXPECT_EQ(message_report_read(R"({"id":1,"name":"n","payload":"p"})"),
              (ReadResult<MessageReport>(MessageReport{1, "n", "p", "", false})));
    // The id is 2^64 - 1, which a double would round up to 2^64, so it has to stay an integer both
    // ways.
    MessageReport full{18446744073709551615ull, "n\"\\", "a\x01/\xC3\xA9\n", "https://a.example", true};
    std::string text = message_report_write(full);
    // Quote, backslash and control characters are escaped, but the slash and the two UTF-8 bytes
    // of é go out as they are.
    EXPECT_EQ(text,
              "{\"id\":18446744073709551615,\"name\":\"n\\\"\\\\\",\"payload\":\"a\\u0001/\xC3\xA9\\n\","
              "\"origin\":\"https://a.example\",\"main_frame\":true}");
    EXPECT_EQ(message_report_read(text), (ReadResult<MessageReport>(full)));
    // Both device flags are required: leaving out camera is an error, not a false.
    EXPECT_FALSE(media_report_read(R"({"id":1,"origin":"o","microphone":true})"));
    EXPECT_EQ(media_report_read(R"({"microphone":false,"camera":true,"origin":"o","id":2})"),
              (ReadResult<MediaReport>(MediaReport{2, "o", true, false})));
}

TEST(Reports, WrittenRecordsKeepDeclarationOrder) {
    EXPECT_EQ(new_tab_request_write({"https://x/", true}), R"({"url":"https://x/","background":true})");
    EXPECT_EQ(web_menu_action_write({"copy", "https://x/i.png", "doc"}),
              R"({"id":"copy","url":"https://x/i.png","document":"doc"})");
    EXPECT_EQ(new_tab_request_read(R"({"background":false,"url":"u"})"),
              (ReadResult<NewTabRequest>(NewTabRequest{"u", false})));
    EXPECT_FALSE(web_menu_action_read(R"({"id":"a","url":"u"})"));
}

TEST(Reports, BlockedLoadsAsArrayOrOne) {
    auto two = blocked_loads_read(
        R"([{"url":"a","page_url":"p","kind":"web-socket"},{"url":"b","page_url":"p","kind":"xhr"}])");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].kind, BlockedLoadKind::WebSocket);
    EXPECT_EQ(blocked_load_kind_name((*two)[1].kind), "xhr");
    EXPECT_TRUE(blocked_load_read(R"({"url":"a","page_url":"p","kind":"document"})"));
    // The kind must be spelled with its hyphen, as in the array above.
    EXPECT_FALSE(blocked_load_read(R"({"url":"a","page_url":"p","kind":"websocket"})"));
    // The second entry lacks page_url, and that one fault fails the whole array rather than
    // shortening it.
    const char* mixed = R"([{"url":"a","page_url":"p","kind":"font"},{"url":"b","kind":"font"}])";
    EXPECT_FALSE(blocked_loads_read(mixed));
    EXPECT_FALSE(blocked_load_read(mixed));
}

TEST(Reports, NoticesAndRulesErrors) {
    // A missing crashed flag reads as false.
    EXPECT_EQ(notice_read(R"({"kind":"renderer-gone"})"), (ReadResult<Notice>(Notice(notice::RendererGone{false}))));
    EXPECT_EQ(notice_read(R"({"crashed":true,"kind":"renderer-gone"})"),
              (ReadResult<Notice>(Notice(notice::RendererGone{true}))));
    // The fields can come before the kind that decides how they are read, and the two absent
    // strings stay empty.
    EXPECT_EQ(notice_read(R"({"error":"host-not-found","code":-105,"kind":"load-error"})"),
              (ReadResult<Notice>(Notice(notice::LoadError{"", LoadErrorKind::HostNotFound, -105, ""}))));
    EXPECT_FALSE(notice_read(R"({"kind":"load-error","url":"u"})"));
    EXPECT_FALSE(notice_read(R"({"kind":"other"})"));
    EXPECT_FALSE(notice_read(R"({"crashed":true})"));
    EXPECT_EQ(content_rules_error_read(R"({"id":"r","message":"m"})"),
              (ReadResult<ContentRulesError>(ContentRulesError{"r", "m"})));
}

}  // namespace
