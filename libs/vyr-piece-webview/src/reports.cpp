/*
 * Turns JSON report texts into typed records, and writes three of the record types back to JSON.
 * The single-record readers go through read_object with a function that names the fields in order,
 * so the first bad field decides the error. The list reader parses for itself, because its top
 * level is an array, and shares the per-item function with the single reader. Enum values travel
 * as names, matched against two tables whose positions are the enum values.
 */
#include "vyr/webview/reports.hpp"

#include <array>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "report_reader.hpp"

namespace vyr::webview {

namespace {

using namespace detail;

// Position is the enum value, cast in both directions: "image" at index 4 becomes BlockedLoadKind
// 4. Reordering here without the enum would silently change meanings, so the two must be edited
// together.
constexpr std::array<std::string_view, 14> kBlockedKinds = {
    "document", "subdocument", "script",     "stylesheet", "image",  "font",  "media",
    "xhr",      "fetch",       "web-socket", "ping",       "object", "other", "unknown"};
// Same rule for LoadErrorKind, used for reading: "timeout" at index 2 becomes value 2.
constexpr std::array<std::string_view, 8> kLoadErrors = {"offline",     "host-not-found", "timeout",     "connection",
                                                         "certificate", "secure",         "unsupported", "other"};

ReadResult<BlockedLoad> blocked_load_from(const Fields& f) {
    VYR_TRY(url, f.string("url"));
    VYR_TRY(page_url, f.string("page_url"));
    VYR_TRY(kind, f.string("kind"));
    // The match is exact and case-sensitive. "font" stops at i = 5, while "Font" runs off the end
    // and is an error. The names "other" and "unknown" are accepted like the rest, and are not
    // fallbacks for unlisted text.
    for (std::size_t i = 0; i < kBlockedKinds.size(); ++i)
        if (kind == kBlockedKinds[i]) return BlockedLoad{url, page_url, static_cast<BlockedLoadKind>(i)};
    return std::unexpected("unknown variant `" + kind + "` in BlockedLoad");
}

}  // namespace

// The index is not checked, so kind must be a value the table covers, 0 to 13. The returned view
// points at a string literal and stays valid for the whole run.
std::string_view blocked_load_kind_name(BlockedLoadKind kind) { return kBlockedKinds[static_cast<std::size_t>(kind)]; }

ReadResult<Envelope> envelope_read(std::string_view text) {
    return read_object<Envelope>(text, "Envelope", [](const Fields& f) -> ReadResult<Envelope> {
        VYR_TRY(name, f.string("vyrMessage"));
        VYR_TRY(id, f.u64("id"));
        // May be absent, giving an empty string. When present it must be a JSON string, so
        // structured data has to arrive already serialized.
        VYR_TRY(payload, f.string("payload", std::string()));
        return Envelope{name, id, payload};
    });
}

ReadResult<MessageReport> message_report_read(std::string_view text) {
    return read_object<MessageReport>(text, "MessageReport", [](const Fields& f) -> ReadResult<MessageReport> {
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(name, f.string("name"));
        VYR_TRY(payload, f.string("payload"));
        // The origin and the frame flag may be left out and then read as empty and false, whereas
        // the three fields above must be there.
        VYR_TRY(origin, f.string("origin", std::string()));
        VYR_TRY(main_frame, f.boolean("main_frame", false));
        return MessageReport{id, name, payload, origin, main_frame};
    });
}

ReadResult<MediaReport> media_report_read(std::string_view text) {
    return read_object<MediaReport>(text, "MediaReport", [](const Fields& f) -> ReadResult<MediaReport> {
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(origin, f.string("origin"));
        // Both device flags are required, so a report that omits one is an error and is not taken
        // as false.
        VYR_TRY(camera, f.boolean("camera"));
        VYR_TRY(microphone, f.boolean("microphone"));
        return MediaReport{id, origin, camera, microphone};
    });
}

ReadResult<NewTabRequest> new_tab_request_read(std::string_view text) {
    return read_object<NewTabRequest>(text, "NewTabRequest", [](const Fields& f) -> ReadResult<NewTabRequest> {
        VYR_TRY(url, f.string("url"));
        VYR_TRY(background, f.boolean("background"));
        return NewTabRequest{url, background};
    });
}

ReadResult<WebMenuAction> web_menu_action_read(std::string_view text) {
    return read_object<WebMenuAction>(text, "WebMenuAction", [](const Fields& f) -> ReadResult<WebMenuAction> {
        VYR_TRY(id, f.string("id"));
        VYR_TRY(url, f.string("url"));
        VYR_TRY(document, f.string("document"));
        return WebMenuAction{id, url, document};
    });
}

ReadResult<BlockedLoad> blocked_load_read(std::string_view text) {
    return read_object<BlockedLoad>(text, "BlockedLoad", blocked_load_from);
}

// All or nothing: one bad item, or a repeated member anywhere in the text, fails the whole list
// and drops the items already read. An empty array gives an empty vector.
ReadResult<std::vector<BlockedLoad>> blocked_loads_read(std::string_view text) {
    auto value = parse_strict(text);
    if (!value) return std::unexpected(value.error());
    if (!value->is_array()) return std::unexpected(std::string("invalid type: expected a sequence"));
    std::vector<BlockedLoad> out;
    for (const auto& item : *value) {
        if (!item.is_object()) return std::unexpected(std::string("invalid type: expected BlockedLoad"));
        auto one = blocked_load_from(Fields(item, "BlockedLoad"));
        if (!one) return std::unexpected(one.error());
        out.push_back(std::move(*one));
    }
    return out;
}

ReadResult<ContentRulesError> content_rules_error_read(std::string_view text) {
    return read_object<ContentRulesError>(text, "ContentRulesError",
                                          [](const Fields& f) -> ReadResult<ContentRulesError> {
                                              VYR_TRY(id, f.string("id"));
                                              VYR_TRY(message, f.string("message"));
                                              return ContentRulesError{id, message};
                                          });
}

ReadResult<Notice> notice_read(std::string_view text) {
    return read_object<Notice>(text, "Notice", [](const Fields& f) -> ReadResult<Notice> {
        // The kind is read first and decides which other fields are looked at. A "renderer-gone"
        // text with a malformed url still succeeds, since that branch never asks for url.
        VYR_TRY(kind, f.string("kind"));
        if (kind == "load-error") {
            // Copies the reference and the record name, so a missing field here is still reported
            // as being in Notice.
            Fields g = f;
            VYR_TRY(url, g.string("url", std::string()));
            // The one required field of this kind besides the kind itself.
            // {"kind":"load-error","error":"timeout"} gives LoadErrorKind 2 with an empty url,
            // code 0 and an empty message.
            VYR_TRY(error, g.string("error"));
            VYR_TRY(code, g.i64("code", 0));
            // The JSON member is called text, although it fills the message.
            VYR_TRY(message, g.string("text", std::string()));
            for (std::size_t i = 0; i < kLoadErrors.size(); ++i)
                if (error == kLoadErrors[i])
                    return Notice(notice::LoadError{url, static_cast<LoadErrorKind>(i), code, message});
            return std::unexpected("unknown variant `" + error + "` in Notice::LoadError");
        }
        if (kind == "renderer-gone") {
            VYR_TRY(crashed, f.boolean("crashed", false));
            return Notice(notice::RendererGone{crashed});
        }
        return std::unexpected("unknown variant `" + kind + "`, expected `load-error` or `renderer-gone`");
    });
}

std::string message_report_write(const MessageReport& r) {
    // The ordered type writes members in the order they are assigned, where the plain one would
    // sort them by name.
    OJson j;
    j["id"] = r.id;
    j["name"] = r.name;
    j["payload"] = r.payload;
    j["origin"] = r.origin;
    j["main_frame"] = r.main_frame;
    // An indent of -1 gives compact output on one line. The replace handler puts U+FFFD in place
    // of invalid UTF-8, where the default handler would throw.
    return j.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

// The names must match those new_tab_request_read asks for, as both are required there.
std::string new_tab_request_write(const NewTabRequest& r) {
    OJson j;
    j["url"] = r.url;
    j["background"] = r.background;
    return j.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

// All three members are written even when empty, because web_menu_action_read refuses a text that
// lacks one.
std::string web_menu_action_write(const WebMenuAction& a) {
    OJson j;
    j["id"] = a.id;
    j["url"] = a.url;
    j["document"] = a.document;
    return j.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

}  // namespace vyr::webview
