/*
 * Handles the text that passes between the web view and its owner: keys for profiles and kept
 * views, reports, link decisions and inline documents. Reports are fields joined by the byte 0x1F,
 * and a parser returns nullopt on a malformed one, not a half-filled record. inline_site_document
 * begins the navigation first, because the counter it gets goes into the url, and then hands the
 * html over directly or stores it in the slot shared with the site's resolver. Nothing here keeps
 * state of its own; tracker and slot come in through the config.
 */
#include "vyr/webview/piece.hpp"

#include <charconv>
#include <cmath>
#include <mutex>

#include "vyr/process/utf8.hpp"

namespace vyr::webview {

namespace {

// The 64-bit FNV-1a start value and prime. Changing either gives every profile and every kept view
// outside the default profile another key.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// The folder as a quoted, escaped text (backslashes doubled, quotes and controls escaped).
std::string quoted(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and fall into
    // the control branch.
    for (unsigned char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 16) out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                    out += "}";
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out += "\"";
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A finite decimal number, read the same whatever the process locale.
std::optional<double> finite_number(std::string_view s) {
    s = trim(s);
    // from_chars takes a minus but no plus, so a leading plus is removed first.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text such as "12px" stops the read early and is refused; "inf" and "nan" do parse,
    // hence the finite test.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_text(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

std::string scheme_of(std::string_view url) {
    auto colon = url.find(':');
    // A url without a colon has an empty scheme, which matches no entry of the lists below.
    if (colon == std::string_view::npos) return {};
    return lower_text(url.substr(0, colon));
}

// Only the text is folded, so the prefix must be given in lower case.
bool iequals_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i]) return false;
    return true;
}

// For values in double quotes: a single quote passes unchanged.
std::string html_attr_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// Hashes a text such as a:None:false (name a, no folder, not private) into "vyr-" and 16 hex
// digits. The exact form of that text decides the key, so changing the form or the quoting moves
// existing profiles to new names.
std::string webview_profile_key(std::string_view name, const std::optional<std::string>& folder, bool private_mode) {
    std::string text(name);
    text += ":";
    text += folder ? "Some(" + quoted(*folder) + ")" : std::string("None");
    text += ":";
    text += private_mode ? "true" : "false";
    std::uint64_t h = kFnvBasis;
    for (unsigned char c : text) {
        h ^= c;
        h *= kFnvPrime;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key = "vyr-";
    // Highest four bits first, from shift 60 down to 0, so leading zeros are kept and the length
    // is fixed.
    for (int shift = 60; shift >= 0; shift -= 4) key.push_back(hex[(h >> shift) & 15]);
    return key;
}

// A result of 0 stands for no key. The default profile (not private, no name, no folder) uses the
// caller's key as it is; otherwise the profile key is mixed in, so that one number used in two
// profiles gives two keys.
std::uint64_t webview_keep_key(std::optional<std::uint64_t> keep_key, std::string_view name,
                               const std::optional<std::string>& folder, bool private_mode) {
    if (!keep_key || *keep_key == 0) return 0;
    if (!private_mode && name.empty() && !folder) return *keep_key;
    std::uint64_t key = *keep_key;
    for (unsigned char b : webview_profile_key(name, folder, private_mode)) key = (key ^ b) * kFnvPrime;
    return key;
}

double webview_zoom_normalize(std::optional<double> zoom) {
    // No value, NaN, infinity, zero and negatives all mean normal size; the rest is held in range,
    // so 0.1 gives 0.25 and 8 gives 5.
    if (!zoom || !std::isfinite(*zoom) || *zoom <= 0) return 1.0;
    return std::clamp(*zoom, 0.25, 5.0);
}

// Layout: three flag characters, progress, url and an optional title. Writing | for the separator,
// 101|0.507|u|Hi gives loading and forward set, back unset, progress 0.51, url u and title Hi.
std::optional<WebStateReport> web_state_parse(std::string_view text) {
    auto s1 = text.find('\x1f');
    if (s1 == std::string_view::npos) return std::nullopt;
    auto s2 = text.find('\x1f', s1 + 1);
    if (s2 == std::string_view::npos) return std::nullopt;
    std::string_view flags = text.substr(0, s1);
    if (flags.size() != 3) return std::nullopt;
    auto progress = finite_number(text.substr(s1 + 1, s2 - s1 - 1));
    if (!progress) return std::nullopt;
    auto s3 = text.find('\x1f', s2 + 1);
    WebStateReport r;
    r.loading = flags[0] == '1';
    r.back = flags[1] == '1';
    r.forward = flags[2] == '1';
    // Clamped first, then rounded to hundredths, so small changes in progress give equal reports.
    r.progress = std::round(std::clamp(*progress, 0.0, 1.0) * 100.0) / 100.0;
    r.url = std::string(text.substr(s2 + 1, s3 == std::string_view::npos ? std::string_view::npos : s3 - s2 - 1));
    // The title is all that follows the third separator, further separators included.
    if (s3 != std::string_view::npos) r.title = std::string(text.substr(s3 + 1));
    return r;
}

// Exactly four fields: a missing separator and one too many are both refused. The last field must
// be 0 or 1, the others finite numbers.
std::optional<WebNumbers> web_numbers_parse(std::string_view text) {
    std::string_view fields[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        auto sep = text.find('\x1f', start);
        if (i < 3) {
            if (sep == std::string_view::npos) return std::nullopt;
            fields[i] = text.substr(start, sep - start);
            start = sep + 1;
        } else {
            if (sep != std::string_view::npos) return std::nullopt;
            fields[i] = text.substr(start);
        }
    }
    auto a = finite_number(fields[0]);
    auto b = finite_number(fields[1]);
    auto c = finite_number(fields[2]);
    if (!a || !b || !c || (fields[3] != "0" && fields[3] != "1")) return std::nullopt;
    return WebNumbers{*a, *b, *c, fields[3] == "1"};
}

std::optional<NavigationEvent> navigation_report_parse(std::string_view text) {
    auto s1 = text.find('\x1f');
    // The first separator must be at index 1, which also proves that text[0] exists; npos fails
    // the same test.
    if (s1 != 1 || (text[0] != '0' && text[0] != '1')) return std::nullopt;
    auto s2 = text.find('\x1f', s1 + 1);
    if (s2 == std::string_view::npos) return std::nullopt;
    std::string_view digits = text.substr(s1 + 1, s2 - s1 - 1);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it can't use, so the end is compared too; a number
    // too large for 64 bits is refused through ec.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    auto s3 = text.find('\x1f', s2 + 1);
    NavigationEvent event;
    event.kind = NavigationEventKind::Reported;
    event.flag = text[0] == '1';
    event.value = value;
    event.url = std::string(text.substr(s2 + 1, s3 == std::string_view::npos ? std::string_view::npos : s3 - s2 - 1));
    if (s3 != std::string_view::npos) event.text = std::string(text.substr(s3 + 1));
    return event;
}

// Writes the layout navigation_report_parse reads. The kind is not written, as the parser sets
// Reported itself. The text goes last because the parser takes everything after the third
// separator for it.
std::string navigation_report_write(const NavigationEvent& event) {
    std::string out(event.flag ? "1" : "0");
    out.push_back('\x1f');
    out += std::to_string(event.value);
    out.push_back('\x1f');
    out += event.url;
    out.push_back('\x1f');
    out += event.text;
    return out;
}

std::optional<std::vector<HistoryEntry>> history_entries_parse(std::string_view text) {
    std::vector<HistoryEntry> entries;
    // No entries is a valid list. Without this return the empty text would split into one empty
    // field and be refused below.
    if (text.empty()) return entries;
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        auto sep = text.find('\x1f', start);
        fields.push_back(text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    // Three fields make one entry. A trailing separator adds an empty field, so one entry followed
    // by a separator counts four and is refused.
    if (fields.size() % 3 != 0) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        // One bad flag refuses the whole list, entries already read included.
        if (fields[i + 2] != "0" && fields[i + 2] != "1") return std::nullopt;
        entries.emplace_back(std::string(fields[i]), std::string(fields[i + 1]), fields[i + 2] == "1");
    }
    return entries;
}

bool in_view_scheme(std::string_view url) {
    auto colon = url.find(':');
    // Without a scheme the url is taken as relative to the page, so it stays in the view.
    if (colon == std::string_view::npos || colon == 0) return true;
    std::string scheme = scheme_of(url);
    for (std::string_view s : {"http", "https", "blob", "data", "file", "about", "chrome", "javascript", "view-source",
                               "vyr-tab", "vyr-resource"})
        if (scheme == s) return true;
    return false;
}

bool system_open_allowed(std::string_view url) {
    std::string scheme = scheme_of(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

LinkAction link_decide(const LinkHandler& link_handler, const LinkHandler& other_scheme_handler, std::string_view url) {
    bool in_view = in_view_scheme(url);
    const LinkHandler* decider = nullptr;
    // The handler for other schemes goes first for urls the view does not open; when it is not
    // set, the link handler is asked about them as well.
    if (other_scheme_handler && !in_view) decider = &other_scheme_handler;
    else if (link_handler) decider = &link_handler;
    if (!decider) return LinkAction::OpenWithSystem;
    switch (static_cast<LinkDecision>((*decider)(url))) {
        case LinkDecision::External: return LinkAction::OpenWithSystem;
        // Staying here is impossible for a scheme the view does not open, so nothing happens then.
        case LinkDecision::Here: return in_view ? LinkAction::Navigate : LinkAction::Nothing;
        default: return LinkAction::Nothing;
    }
}

InlineSiteRecord inline_site_new() {
    InlineSiteRecord r;
    // The slot is made before the site, since the resolver is built on it; the record keeps both,
    // so a later document can be put into the same slot.
    r.slot = std::make_shared<InlineSite>();
    r.site = resource_site_register(inline_site_resolver(r.slot));
    return r;
}

InlineContent inline_site_document(const InlineContentConfig& config, std::string_view html) {
    // Without a tracker or an observer the counter is 0 and document_id_append leaves the urls
    // unchanged.
    std::uint64_t counter = config.tracker ? navigation_begin(*config.tracker, config.base_url, true) : 0;
    auto base = std::make_shared<const std::string>(document_id_append(config.base_url, counter));
    bool with_site = config.inline_site && config.inline_site->site && config.inline_site->slot;
    // With neither frame rules nor a site the html goes out untouched.
    if (!config.frame_sources && !with_site) return content::LoadHtml{base, std::make_shared<const std::string>(html)};

    std::string head = "<meta charset=\"utf-8\">";
    if (config.frame_sources) {
        head += "<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src ";
        // An empty source list blocks all frames; a missing one writes no rule.
        head += config.frame_sources->empty() ? std::string("'none'") : *config.frame_sources;
        head += "\">";
    }
    // The head is put in front of the html, so a byte order mark, leading space or plain doctype
    // would no longer stand at the start; they are taken off first.
    std::string_view body = html;
    while (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    while (!body.empty() && is_space(body.front())) body.remove_prefix(1);
    if (iequals_prefix(body, "<!doctype html>")) body.remove_prefix(15);
    // The document is served from the site's url, so relative links need a base tag to resolve
    // against base_url. Html that has its own keeps it.
    if (with_site && lower_text(body).find("<base") == std::string::npos) {
        head += "<base href=\"";
        head += html_attr_escape(config.base_url);
        head += "\">";
    }
    std::string document = "<!doctype html>" + head + std::string(body);
    if (!with_site) return content::LoadHtml{base, std::make_shared<const std::string>(std::move(document))};

    std::string url = document_id_append(resource_site_url(*config.inline_site->site, "document"), counter);
    {
        auto& slot = *config.inline_site->slot;
        // Query and document change under one lock, so a reader holding it can't pair the new
        // query with the old document.
        std::unique_lock lock(slot.lock);
        auto q = url.find('?');
        // A url without a query clears the value left by an earlier document.
        slot.expected_query = q == std::string::npos ? std::nullopt : std::optional<std::string>(url.substr(q + 1));
        slot.document = std::make_shared<const std::string>(std::move(document));
    }
    return content::Navigate{url};
}

std::string download_name_filter(std::string_view text) {
    // Malformed bytes become U+FFFD first, so a stray lead byte cannot hide the character after it.
    const std::string clean = vyr::process::utf8_lossy(text);
    std::string out;
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        const std::size_t start = i;
        const char32_t cp = vyr::process::utf8_decode(clean, i).value_or(U'\uFFFD');
        // The loop must move on even when the decoder took nothing, or it would never end.
        if (i == start) ++i;
        // Drops control characters, 127 to 159 and signs not allowed in Windows names: "a:b" gives
        // "ab". The test for below 0x80 must come before the cast, which would turn U+012A into an
        // asterisk. Slashes pass; download_name cuts them off before.
        const bool drop =
            cp < 32 || (cp >= 127 && cp <= 159) ||
            (cp < 0x80 && std::string_view("\"*:<>?|").find(static_cast<char>(cp)) != std::string_view::npos);
        if (!drop) out.append(clean, start, i - start);
    }
    return out;
}

}  // namespace vyr::webview
