/*
 * Carries prompts from a page to the application and the answers back. prompt_dispatch reads a
 * JSON report, pairs it with a PromptResponder and gives both to the matching handler, or to a
 * default dialog task for page dialogs and file choices. The responder delivers at most one
 * answer, through a sink that writes it as JSON and sends it as a command to the view; dropped
 * unanswered, it cancels. Answers may hold a password, so the code that writes and reads them
 * wipes or avoids extra copies. Further functions build file filters, download names and dialog
 * titles from what the page supplied.
 */
#include "vyr/webview/prompts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>

#include "report_reader.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/text.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/piece.hpp"

namespace vyr::webview {

namespace {

using namespace detail;

constexpr std::string_view kTarget = "vyr_piece_webview::prompts";

// The order must follow the values of DialogKind: report_of_kind casts the index to the enum and
// prompt_report_write uses the enum as the index.
constexpr std::array<std::string_view, 3> kDialogKinds = {"alert", "confirm", "prompt"};

// The 37 extensions a chooser's ".ext" entry may name.
constexpr std::array<std::string_view, 37> kKnownExtensions = {
    "png", "jpg",  "jpeg", "gif",  "webp", "heic", "bmp",  "svg",  "mp4", "mov", "m4v", "webm", "mkv",
    "3gp", "mp3",  "m4a",  "aac",  "wav",  "ogg",  "flac", "opus", "pdf", "txt", "csv", "json", "zip",
    "doc", "docx", "xls",  "xlsx", "ppt",  "pptx", "html", "xml",  "md",  "rtf", "epub"};

struct MimeExtensions {
    std::string_view mime;
    std::vector<std::string_view> extensions;
};
// Built on the first call and shared after that. The names are in lower case because
// accept_to_extensions compares them with lowered text.
const std::vector<MimeExtensions>& mime_table() {
    static const std::vector<MimeExtensions> table = {
        {"image/*", {"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp", "svg"}},
        {"video/*", {"mp4", "mov", "m4v", "webm", "mkv", "3gp"}},
        {"audio/*", {"mp3", "m4a", "aac", "wav", "ogg", "flac", "opus"}},
        {"image/png", {"png"}},
        {"image/jpeg", {"jpg", "jpeg"}},
        {"image/gif", {"gif"}},
        {"image/webp", {"webp"}},
        {"application/pdf", {"pdf"}},
        {"text/plain", {"txt"}},
        {"text/csv", {"csv"}},
        {"application/json", {"json"}},
        {"application/zip", {"zip"}},
    };
    return table;
}

// The range from tab to carriage return also holds newline, vertical tab and form feed.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One line, non-ASCII text left as it is. The replace handler turns malformed UTF-8 into U+FFFD;
// the default handler would throw.
std::string dump(const OJson& j) { return j.dump(-1, ' ', false, OJson::error_handler_t::replace); }

ReadResult<std::optional<std::string>> optional_text(const Json& object, std::string_view name,
                                                     std::string_view record) {
    auto it = object.find(name);
    // A missing field and an explicit null both read as no value, which is not an error; any other
    // type than a string is.
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string())
        return std::unexpected("invalid type for field `" + std::string(name) + "` in " + std::string(record));
    return std::optional<std::string>(it->get<std::string>());
}

ReadResult<std::vector<std::string>> text_list(const Json& object, std::string_view name, std::string_view record) {
    std::vector<std::string> out;
    auto it = object.find(name);
    // A missing list is an empty one, but null is refused like any other value that isn't an
    // array. One item that isn't a string refuses the whole list.
    if (it == object.end()) return out;
    auto wrong = [&] {
        return std::unexpected("invalid type for field `" + std::string(name) + "` in " + std::string(record));
    };
    if (!it->is_array()) return wrong();
    for (const auto& item : *it) {
        if (!item.is_string()) return wrong();
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The id has no default in any of the kinds, since an answer is sent back by it. A dialog must
// also name its sort; the other fields fall back to a default when they are missing.
ReadResult<PromptReport> report_of_kind(const Json& object, std::string_view kind) {
    if (kind == "dialog") {
        Fields f(object, "PromptReport::Dialog");
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(dialog, f.string("dialog"));
        VYR_TRY(message, f.string("message", std::string()));
        VYR_TRY(default_text, f.string("default_text", std::string()));
        VYR_TRY(url, f.string("url", std::string()));
        // The position found is the enum value: "confirm" is at 1 and becomes DialogKind 1.
        auto at = std::find(kDialogKinds.begin(), kDialogKinds.end(), dialog);
        if (at == kDialogKinds.end())
            return std::unexpected("unknown variant `" + dialog + "`, expected one of `alert`, `confirm`, `prompt`");
        return PromptReport(
            prompt::Dialog{id, static_cast<DialogKind>(at - kDialogKinds.begin()), message, default_text, url});
    }
    if (kind == "auth") {
        Fields f(object, "PromptReport::Auth");
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(host, f.string("host", std::string()));
        VYR_TRY(realm, f.string("realm", std::string()));
        VYR_TRY(proxy, f.boolean("proxy", false));
        std::uint32_t failures = 0;
        if (auto it = object.find("failures"); it != object.end()) {
            // Checked before the cast: 4294967296 would otherwise be cut to 0 failures. Negative
            // numbers and fractions are refused too.
            if (!it->is_number_unsigned() || it->get<std::uint64_t>() > UINT32_MAX)
                return std::unexpected(f.error_type("failures"));
            failures = static_cast<std::uint32_t>(it->get<std::uint64_t>());
        }
        return PromptReport(prompt::Auth{id, host, realm, proxy, failures});
    }
    if (kind == "files") {
        Fields f(object, "PromptReport::Files");
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(accept, text_list(object, "accept", "PromptReport::Files"));
        VYR_TRY(multiple, f.boolean("multiple", false));
        return PromptReport(prompt::Files{id, accept, multiple});
    }
    if (kind == "download") {
        Fields f(object, "PromptReport::Download");
        VYR_TRY(id, f.u64("id"));
        VYR_TRY(url, f.string("url", std::string()));
        VYR_TRY(name, f.string("name", std::string()));
        VYR_TRY(mime, f.string("mime", std::string()));
        // A size of -1 means not known; prompt_dispatch leaves the size empty for any negative
        // number.
        VYR_TRY(size, f.i64("size", -1));
        return PromptReport(prompt::Download{id, url, name, mime, size});
    }
    return std::unexpected("unknown variant `" + std::string(kind) +
                           "`, expected one of `dialog`, `auth`, `files`, `download`");
}

// Windows device names: a file so named is not a file there.
bool reserved_device_name(std::string_view name) {
    // Only the part before the first dot counts, with spaces at its end ignored: "CON.tar.gz" and
    // "con .txt" are both reserved.
    std::string stem = ascii_lower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (std::string_view device : {"con", "prn", "aux", "nul"})
        if (stem == device) return true;
    // com1 to com9 and lpt1 to lpt9; com0 and com10 are ordinary names.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

// ---- formats -------------------------------------------------------------------

std::string prompt_report_write(const PromptReport& report) {
    // Any exception, such as a failed allocation, becomes an empty text, so callers need no
    // handler of their own.
    try {
        OJson j;
        // The last branch takes whatever is not named before it, so a new report type needs its
        // own branch here and in prompt_dispatch.
        std::visit(
            [&](const auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, prompt::Dialog>) {
                    j["kind"] = "dialog";
                    j["id"] = r.id;
                    j["dialog"] = kDialogKinds[static_cast<std::size_t>(r.dialog)];
                    j["message"] = r.message;
                    j["default_text"] = r.default_text;
                    j["url"] = r.url;
                } else if constexpr (std::is_same_v<T, prompt::Auth>) {
                    j["kind"] = "auth";
                    j["id"] = r.id;
                    j["host"] = r.host;
                    j["realm"] = r.realm;
                    j["proxy"] = r.proxy;
                    j["failures"] = r.failures;
                } else if constexpr (std::is_same_v<T, prompt::Files>) {
                    j["kind"] = "files";
                    j["id"] = r.id;
                    j["accept"] = r.accept;
                    j["multiple"] = r.multiple;
                } else {
                    j["kind"] = "download";
                    j["id"] = r.id;
                    j["url"] = r.url;
                    j["name"] = r.name;
                    j["mime"] = r.mime;
                    j["size"] = r.size;
                }
            },
            report);
        return dump(j);
    } catch (...) {
        return {};
    }
}

// Checks the outer shape and the kind, then leaves the fields to report_of_kind. Failures come
// back as text, which prompt_dispatch logs.
ReadResult<PromptReport> prompt_report_read(std::string_view text) {
    auto value = parse_strict(text);
    if (!value) return std::unexpected(value.error());
    if (!value->is_object()) return std::unexpected(std::string("invalid type: expected PromptReport"));
    auto kind = value->find("kind");
    if (kind == value->end()) return std::unexpected(std::string("missing field `kind` in PromptReport"));
    if (!kind->is_string()) return std::unexpected(std::string("invalid type for field `kind` in PromptReport"));
    return report_of_kind(*value, kind->get_ref<const std::string&>());
}

// Every Answer owns its password text, so each copy wipes its own when it goes.
Answer::~Answer() {
    if (password) secret_wipe(*password);
}

namespace {

// A JSON string written straight into `out`: no intermediate copy of a valid text.
void json_quote_into(std::string& out, const std::string& text) {
    if (vyr::script_protocol::append_json_string(out, text)) return;
    std::string clean = vyr::process::utf8_lossy(text);
    vyr::script_protocol::append_json_string(out, clean);
    // The replacement text may come from a password as well, so it is wiped like one.
    secret_wipe(clean);
}

}  // namespace

std::string answer_write(const Answer& a) {
    // Room for every field escaped at its longest, so the text never moves and
    // leaves no copy of the password behind.
    std::size_t room = 64;
    for (const auto* field : {&a.text, &a.user, &a.password, &a.name, &a.folder})
        if (*field) room += 6 * (*field)->size() + 16;
    for (const std::string& path : a.paths) room += 6 * path.size() + 4;
    std::string out;
    out.reserve(room);
    out += a.ok ? "{\"ok\":true" : "{\"ok\":false";
    auto member = [&](std::string_view name, const std::optional<std::string>& value) {
        // A field without a value is left out, while an empty text is written as "", so
        // answer_read can tell the two apart.
        if (!value) return;
        out += ",\"";
        out += name;
        out += "\":";
        json_quote_into(out, *value);
    };
    member("text", a.text);
    member("user", a.user);
    member("password", a.password);
    // An empty list is left out; answer_read gives an empty list for the missing field.
    if (!a.paths.empty()) {
        out += ",\"paths\":[";
        for (std::size_t i = 0; i < a.paths.size(); ++i) {
            if (i > 0) out.push_back(',');
            json_quote_into(out, a.paths[i]);
        }
        out.push_back(']');
    }
    member("name", a.name);
    member("folder", a.folder);
    out += "}";
    return out;
}

ReadResult<Answer> answer_read(std::string_view text) {
    auto value = parse_strict(text);
    if (!value) return std::unexpected(value.error());
    // The parsed tree holds its own copy of the password. This guard wipes it on every way out,
    // early error returns included, and being declared after value it runs while the tree still
    // exists.
    struct Wipe {
        Json& j;
        ~Wipe() {
            if (auto it = j.find("password"); it != j.end() && it->is_string())
                secret_wipe(it->get_ref<std::string&>());
        }
    } wipe{*value};
    if (!value->is_object()) return std::unexpected(std::string("invalid type: expected Answer"));
    Fields f(*value, "Answer");
    Answer a;
    // The one field an answer must have; the rest may be missing.
    VYR_TRY(ok, f.boolean("ok"));
    a.ok = ok;
    VYR_TRY(entered, optional_text(*value, "text", "Answer"));
    a.text = std::move(entered);
    VYR_TRY(user, optional_text(*value, "user", "Answer"));
    a.user = std::move(user);
    VYR_TRY(password, optional_text(*value, "password", "Answer"));
    a.password = std::move(password);
    if (auto it = value->find("paths"); it != value->end() && it->is_null())
        return std::unexpected(std::string("invalid type for field `paths` in Answer"));
    VYR_TRY(paths, text_list(*value, "paths", "Answer"));
    a.paths = std::move(paths);
    VYR_TRY(name, optional_text(*value, "name", "Answer"));
    a.name = std::move(name);
    VYR_TRY(folder, optional_text(*value, "folder", "Answer"));
    a.folder = std::move(folder);
    return a;
}

std::string answer_paths_text(std::string_view answer_json) {
    auto answer = answer_read(answer_json);
    // An unreadable answer, a cancelled one and one without paths all give the same empty text.
    if (!answer || !answer->ok) return {};
    std::string out;
    for (std::size_t i = 0; i < answer->paths.size(); ++i) {
        // Between paths only: /a and /b give one separator, a single path gives none.
        if (i > 0) out.push_back('\x1f');
        out += answer->paths[i];
    }
    return out;
}

// ---- the responder -----------------------------------------------------------

PromptResponder::PromptResponder(std::uint64_t id, Sink sink)
    : id_(id), sink_(std::make_shared<Sink>(std::move(sink))) {}

// The prompt held so far is cancelled before the new one is taken over, or its page would get no
// answer. Moving the pointer leaves other without a sink, so its destructor sends nothing.
PromptResponder& PromptResponder::operator=(PromptResponder&& other) noexcept {
    if (this != &other) {
        if (sink_) cancel();
        id_ = other.id_;
        sink_ = std::move(other.sink_);
    }
    return *this;
}

PromptResponder::~PromptResponder() {
    if (!sink_) return;
    // An exception that left a destructor would end the process, so a failing sink is ignored
    // here.
    try {
        cancel();
    } catch (...) {}
}

// The sink is taken out before the call, so a second answer does nothing, even one made from
// inside the sink. The local pointer keeps the sink alive should the call destroy this responder.
void PromptResponder::send(const Answer& answer) {
    std::shared_ptr<Sink> sink = std::exchange(sink_, nullptr);
    if (sink && *sink) (*sink)(id_, answer);
}

void PromptResponder::ok() {
    Answer a;
    a.ok = true;
    send(a);
}
void PromptResponder::cancel() { send(Answer{}); }
void PromptResponder::text(std::string text) {
    Answer a;
    a.ok = true;
    a.text = std::move(text);
    send(a);
}
void PromptResponder::paths(std::vector<std::string> paths) {
    Answer a;
    // Choosing no file is the same as cancelling.
    a.ok = !paths.empty();
    a.paths = std::move(paths);
    send(a);
}
void PromptResponder::save(std::string folder, std::string name) {
    Answer a;
    a.ok = true;
    a.name = std::move(name);
    a.folder = std::move(folder);
    send(a);
}
void PromptResponder::answer(Answer answer) { send(answer); }

PromptResponder::Sink prompt_answer_sink(const WebCommandTarget& target) {
    // The target is captured by copy because the answer may come long after prompt_dispatch has
    // returned.
    return [target](std::uint64_t id, const Answer& answer) {
        // With no view to take the command the answer is dropped, before a password is written
        // into JSON.
        if (target.unavailable) return;
        std::string json = answer_write(answer);
        webview_command(target, cmd::Answer{id, std::move(json)});
    };
}

// ---- dispatch ------------------------------------------------------------------

void prompt_dispatch(const PromptHandlers& handlers, std::string_view payload, const WebCommandTarget& target) {
    // A report that can't be read gives no id to answer to, so it is logged and left.
    auto report = prompt_report_read(payload);
    if (!report) {
        vyr::process::log_debug(kTarget, "vyr-piece-webview: prompt report dropped: {}", report.error());
        return;
    }
    // Taken by non-const reference, because the default tasks move the report's texts out.
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            PromptResponder responder(r.id, prompt_answer_sink(target));
            if constexpr (std::is_same_v<T, prompt::Dialog>) {
                // A handler may keep the responder and answer later. The report itself goes when
                // this function returns, so a later answer needs copies of the fields it uses.
                if (handlers.dialog) handlers.dialog(r, std::move(responder));
                else vyr::core::spawn_on_ui(browsing_prompt_task(std::move(r), std::move(responder)));
            } else if constexpr (std::is_same_v<T, prompt::Auth>) {
                if (handlers.auth) handlers.auth(r, std::move(responder));
            } else if constexpr (std::is_same_v<T, prompt::Files>) {
                if (handlers.files) {
                    handlers.files(r, std::move(responder));
                } else {
                    // Worked out before the call below: the order of arguments is not fixed, so in
                    // the call the list could already have been moved from.
                    std::vector<std::string> extensions = accept_to_extensions(r.accept);
                    vyr::core::spawn_on_ui(
                        file_prompt_task(std::move(r.accept), std::move(extensions), r.multiple, std::move(responder)));
                }
            } else {
                if (handlers.download) {
                    // The handler gets a cut and filtered name, but url and mime just as the page
                    // reported them.
                    DownloadRequest d{r.id, r.url, download_name(r.name), r.mime, std::nullopt};
                    if (r.size >= 0) d.size = static_cast<std::uint64_t>(r.size);
                    handlers.download(d, std::move(responder));
                }
            }
            // A responder not handed on answers cancel here (auth and download without a handler).
        },
        *report);
}

void notice_dispatch(const PromptHandlers& handlers, std::string_view payload) {
    auto notice = notice_read(payload);
    if (!notice) {
        vyr::process::log_debug(kTarget, "vyr-piece-webview: notice dropped: {}", notice.error());
        return;
    }
    // Notices expect no answer, so there is no responder; one without a handler, or of another
    // sort, is passed over.
    if (auto* error = std::get_if<notice::LoadError>(&*notice)) {
        if (handlers.load_error) handlers.load_error(*error);
    } else if (auto* gone = std::get_if<notice::RendererGone>(&*notice)) {
        if (handlers.renderer_gone) handlers.renderer_gone(gone->crashed);
    }
}

// ---- helpers -----------------------------------------------------------------

std::vector<std::string> accept_to_extensions(const std::vector<std::string>& accept) {
    std::vector<std::string> out;
    auto add = [&](std::string_view ext) {
        if (std::find(out.begin(), out.end(), ext) == out.end()) out.emplace_back(ext);
    };
    // An entry may itself hold a comma list: " .JPG, image/png" gives jpg and png. Empty pieces
    // between commas are skipped.
    for (const std::string& entry : accept) {
        std::string_view rest = entry;
        for (;;) {
            auto comma = rest.find(',');
            std::string piece = ascii_lower(trim(rest.substr(0, comma)));
            if (!piece.empty()) {
                bool known = false;
                if (piece.starts_with('.')) {
                    std::string_view ext = std::string_view(piece).substr(1);
                    // An extension outside the fixed list counts as unknown, even if it looks well
                    // formed.
                    known = std::find(kKnownExtensions.begin(), kKnownExtensions.end(), ext) != kKnownExtensions.end();
                    if (known) add(ext);
                } else {
                    for (const auto& row : mime_table())
                        if (row.mime == piece) {
                            known = true;
                            for (auto ext : row.extensions) add(ext);
                        }
                }
                // One unknown piece gives up the whole filter, and file_prompt_task then sets
                // none. A partial filter would hide files the page does accept.
                if (!known) return {};
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return out;
}

namespace {

// An extension longer than this is part of the name, not something to keep whole.
constexpr std::size_t kKeptExtensionMax = 32;

// `stem` + `tail`, the stem cut on a character boundary so the whole fits in a
// name (the tail is an extension and a number at most: always shorter).
std::string fit_name(std::string_view stem, std::string_view tail) {
    std::size_t room = kDownloadNameMax - tail.size();
    // The limit is in bytes. If the byte at the cut continues a character, the cut moves back to
    // that character's start, so no half character stays. stem[room] exists because the stem is
    // longer than room.
    if (stem.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80) --room;
        stem = stem.substr(0, room);
    }
    return std::string(stem) + std::string(tail);
}

// The name cut at its last extension: "report.v2" and ".txt"; the whole name when it has none worth keeping.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot in first place belongs to the name, so ".profile" has no extension. The length
    // compared includes the dot.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kKeptExtensionMax) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

std::string download_name(std::string_view suggested) {
    // The folder part goes first, by either slash, because the filter lets slashes through:
    // "C:\tmp\..a?b.txt" becomes "..a?b.txt", then "..ab.txt" and at last "ab.txt".
    auto cut = suggested.find_last_of("/\\");
    if (cut != std::string_view::npos) suggested.remove_prefix(cut + 1);
    std::string name = download_name_filter(trim(suggested));
    // Dots and spaces are stripped after the filter, which can bring one to the front: "?.x"
    // becomes ".x". The view points into name, so name must live until the result is built.
    std::string_view kept = name;
    while (!kept.empty() && (kept.front() == '.' || kept.front() == ' ')) kept.remove_prefix(1);
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.remove_suffix(1);
    // Nothing left, or a name Windows keeps for a device: a fixed name is used instead.
    if (kept.empty() || reserved_device_name(kept)) return "download";
    const auto [stem, extension] = split_extension(kept);
    return fit_name(stem, extension);
}

std::expected<std::string, std::error_code> download_claim_name(const std::filesystem::path& folder,
                                                                std::string_view name) {
    const auto [stem, extension] = split_extension(name);
    // The number goes before the extension: a.txt, a (1).txt, a (2).txt. fit_name shortens the
    // stem when the number would make the name too long.
    for (int n = 0; n < 10000; ++n) {
        const std::string candidate = n == 0 ? fit_name(stem, extension)
                                             : fit_name(stem, " (" + std::to_string(n) + ")" + std::string(extension));
        if (candidate.empty()) return std::unexpected(std::make_error_code(std::errc::filename_too_long));
        // Made here, not looked for: a name free now may be taken by the next download before the engine writes.
        const int fd = ::open((folder / candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // Only the descriptor is closed; the empty file stays in the folder and holds the name
            // for the download.
            return candidate;
        }
        // Only a taken name is worth another try; a missing folder or a refused write would fail
        // the same way for each number.
        if (errno != EEXIST) return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    // All 10000 candidates, the plain name and numbers 1 to 9999, were taken.
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::optional<std::string> dialog_title(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
    for (char c : url.substr(0, scheme_end))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The host follows the last @, so "a@b@Host:81" leaves "Host:81", and in the end "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // The colons of an IPv6 address are not the start of a port, so the brackets mark the host:
    // "[::1]:80" gives "[::1]".
    if (host.starts_with('[')) {
        auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return ascii_lower(host);
}

// ---- the defaults ----------------------------------------------------------------

vyr::pieces::ChoiceInput<bool> page_confirm_dialog(std::string message) {
    // The title is left open, as browsing_prompt_task sets it from the page's url.
    vyr::pieces::ChoiceInput<bool> input;
    input.message = std::move(message);
    input.buttons.push_back({vyr::l10n_ui::l10n_tr("vyr_ok"), 0, true});
    input.buttons.push_back({vyr::l10n_ui::l10n_tr("vyr_cancel"), 1, false});
    return input;
}

vyr::pieces::PromptInput page_prompt_dialog(std::string message) {
    return vyr::pieces::prompt_input_message(vyr::pieces::prompt_input_new(std::string()), std::move(message));
}

// Report and responder are taken by value, so the coroutine owns them while it waits and
// prompt_dispatch can return. If the task is destroyed early, the responder goes with it and
// cancels.
vyr::core::Task<void> browsing_prompt_task(prompt::Dialog report, PromptResponder responder) {
    // The title names the host that asks; it stays empty when the url has none.
    std::string title = dialog_title(report.url).value_or(std::string());
    switch (report.dialog) {
        case DialogKind::Prompt: {
            vyr::pieces::PromptInput input = page_prompt_dialog(std::move(report.message));
            input.title = std::move(title);
            input.text = std::move(report.default_text);
            std::optional<std::string> entered = co_await vyr::pieces::prompt_dialog(std::move(input));
            // An empty text that was confirmed is still an answer; only a closed dialog cancels.
            if (entered) responder.text(std::move(*entered));
            else responder.cancel();
            co_return;
        }
        case DialogKind::Confirm: {
            vyr::pieces::ChoiceInput<bool> input = page_confirm_dialog(std::move(report.message));
            input.title = std::move(title);
            std::optional<bool> chosen = co_await vyr::pieces::choice_dialog(std::move(input));
            // Closing the dialog without a choice counts as a refusal.
            if (chosen.value_or(false)) responder.ok();
            else responder.cancel();
            co_return;
        }
        case DialogKind::Alert: {
            vyr::pieces::ChoiceInput<bool> input;
            input.title = std::move(title);
            input.message = std::move(report.message);
            input.buttons.push_back({vyr::l10n_ui::l10n_tr("vyr_ok"), 0, true});
            std::optional<bool> closed = co_await vyr::pieces::choice_dialog(std::move(input));
            (void)closed;  // however it was closed
            // An alert has nothing to refuse, so the page gets ok in any case.
            responder.ok();
            co_return;
        }
    }
}

vyr::core::Task<void> file_prompt_task(std::vector<std::string> accept, std::vector<std::string> extensions,
                                       bool multiple, PromptResponder responder) {
    vyr::pieces::OpenOptions options = vyr::pieces::dialog_open_options();
    // Without known extensions no filter is set. The accept list only serves as the filter's
    // label, for example "image/png, .pdf"; the matching goes by the extensions.
    if (!extensions.empty()) {
        std::string label;
        for (const std::string& entry : accept) {
            if (!label.empty()) label += ", ";
            label += entry;
        }
        options.filters.push_back(vyr::spec::FileFilter{std::move(label), std::move(extensions)});
    }
    std::vector<std::string> answered;
    if (multiple) {
        answered = co_await vyr::pieces::open_many_dialog(std::move(options));
    } else if (auto one = co_await vyr::pieces::open_one_dialog(std::move(options))) {
        answered.push_back(std::move(*one));
    }
    std::vector<std::string> paths;
    for (const std::string& item : answered) {
        // An item that can't be turned into a path is skipped, and the others are still sent.
        if (auto path = vyr::pieces::file_url_to_paths(item)) paths.push_back(std::move(*path));
        // A single choice stops at the first usable path.
        if (!multiple && !paths.empty()) break;
    }
    // With no path left this sends an answer that is not ok, so the page sees a cancelled chooser.
    responder.paths(std::move(paths));
}

}  // namespace vyr::webview
