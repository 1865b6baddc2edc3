/*
 * Serves in-process resource sites to web views: each site gets a number, its addresses start with
 * that number's prefix, and a request is routed back to the site's resolver. The registry holds
 * only weak references, so a site lives as long as the pointer handed out at registration, and its
 * destructor takes it off the list. resource_handler checks the address, asks the resolver, then
 * builds the final headers, ranges and body itself. The inline site at the end is one such
 * resolver, serving a single HTML document, while the URL tests tell the piece's own addresses
 * from ordinary web ones.
 */
#include "vyr/webview/resources.hpp"

#include <atomic>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "vyr/process/utf8.hpp"
#include "vyr/webview/hosts.hpp"

namespace vyr::webview {

namespace {

struct SiteRegistry {
    // Guards the map alone. The handler releases it before calling a resolver, so a slow resolver
    // does not block other requests or registrations.
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::weak_ptr<ResourceSite>> sites;
};

SiteRegistry& site_registry() {
    static SiteRegistry* r = new SiteRegistry();  // outlives every site
    return *r;
}

// Starts at 1, so the first site is number 1 and numbers are not reused after a site goes; an old
// address cannot reach a newer site.
std::atomic<std::uint64_t> next_site{1};

bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Returns 0 to 15, or -1 for a character that is no hex digit; percent_decode tests the sign to
// leave such escapes as they are.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one pass only: "%41" gives 4 * 16 + 1 = 65, "A", while "%2541" gives "%41" and stays so.
// An incomplete or malformed escape, as in "100%" or "%zz", is copied through unchanged. The
// result can hold any byte, so callers must check it after decoding.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]);
            int lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The scheme of an absolute URL: a letter, then letters, digits, "+", "-", ".", then ":".
bool has_scheme(std::string_view url) {
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return false;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return true;
        if (!(ascii_alnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
    }
    return false;
}

std::optional<std::uint64_t> parse_u64(std::string_view s, bool allow_plus) {
    if (allow_plus && !s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t v = 0;
    // Digits alone can still overflow: 18446744073709551616 is one past the largest value,
    // from_chars reports it out of range, and the result is empty rather than wrapped.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string decimal(std::uint64_t v) { return std::to_string(v); }

}  // namespace

// ---- sites -----------------------------------------------------------------------

ResourceSite::~ResourceSite() { resource_site_remove(*this); }

// The caller must keep the returned pointer, because the registry's copy is weak; once the last
// strong one is dropped, requests for the number answer 410.
std::shared_ptr<ResourceSite> resource_site_register(std::unique_ptr<ResourceResolver> resolver) {
    std::uint64_t number = next_site.fetch_add(1);
    auto site = std::make_shared<ResourceSite>(number, std::move(resolver));
    auto& r = site_registry();
    std::lock_guard lock(r.mutex);
    r.sites[number] = site;
    return site;
}

// Erasing a number that is already gone does nothing, so an early call followed by the
// destructor's own call is harmless. It takes the registry mutex, so it must not run while this
// thread holds that mutex.
void resource_site_remove(const ResourceSite& site) {
    auto& r = site_registry();
    std::lock_guard lock(r.mutex);
    r.sites.erase(site.number());
}

std::string resource_site_prefix(std::uint64_t number) {
    std::string p(kReservedScheme);
    p += kResourceHost;
    p += '/';
    p += decimal(number);
    p += '/';
    return p;
}

// Escapes every byte except ASCII letters, digits and "/", so "a b.txt" ends as "a%20b%2Etxt".
// This is the inverse of percent_decode, and a "?" or "#" in a file name stays part of the path.
// The loop variable is unsigned so that c >> 4 stays within the hex table for bytes above 127.
std::string resource_site_url(const ResourceSite& site, std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = resource_site_prefix(site.number());
    for (unsigned char c : path) {
        if (c == '/' || ascii_alnum(c)) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url;
}

ResourceResponse resource_error_response(std::uint16_t status) {
    ResourceResponse r;
    r.content_type = "text/plain";
    r.status = status;
    return r;
}

// Returns inclusive first and last positions for one range, or nothing when it can't be met. With
// a total of 1000, "bytes=0-99" gives 0 and 99, "bytes=900-" and "bytes=900-5000" give 900 and
// 999, and "bytes=1000-" gives nothing. A list such as "bytes=0-1,5-6" fails the digit check and
// also gives nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> resource_range_parse(std::string_view value,
                                                                            std::uint64_t total) {
    if (total < 1 || value.size() < 6 || !value.starts_with("bytes=")) return std::nullopt;
    std::string_view spec = value.substr(6);
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view first = spec.substr(0, dash);
    std::string_view last = spec.substr(dash + 1);
    // No first position means a count from the end: "bytes=-200" of 1000 gives 800 to 999. A count
    // above the total is cut to the whole resource before the subtraction, which would otherwise
    // wrap below zero.
    if (first.empty()) {
        auto n = parse_u64(last, true);
        if (!n || *n < 1) return std::nullopt;
        if (*n > total) return std::pair<std::uint64_t, std::uint64_t>{0, total - 1};
        return std::pair<std::uint64_t, std::uint64_t>{total - *n, total - 1};
    }
    auto f = parse_u64(first, true);
    if (!f) return std::nullopt;
    std::uint64_t l = total - 1;
    if (!last.empty()) {
        auto n = parse_u64(last, true);
        if (!n) return std::nullopt;
        l = std::min(*n, total - 1);
    }
    if (*f >= total || l < *f) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>{*f, l};
}

// Decides which of a resolver's headers are passed on. The name must be a non-empty HTTP token; a
// value with CR or LF fails the control character test, so one header cannot turn into two.
bool resource_header_allowed(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    static constexpr std::string_view token_chars = "!#$%&'*+-.^_|~`";
    for (char c : name)
        if (!ascii_alnum(static_cast<unsigned char>(c)) && token_chars.find(c) == std::string_view::npos) return false;
    // Values are read as UTF-8: every character TAB or 32..255 except 127.
    for (std::size_t i = 0; i < value.size();) {
        auto c = vyr::process::utf8_char_at(value, i);
        if (!c || c->code_point > 0xFF || c->code_point == 127 || (c->code_point < 32 && c->code_point != '\t'))
            return false;
        i += c->length;
    }
    // These names are refused in any letter case because the content type has its own field and
    // the handler sets the others itself, so a resolver cannot add a second, conflicting one.
    for (std::string_view fixed : {"content-type", "content-length", "content-range", "accept-ranges", "cache-control",
                                   "x-content-type-options"})
        if (iequals(name, fixed)) return false;
    return true;
}

ResourceResponse resource_handler(std::uint64_t site_number, std::string_view url, std::string_view method,
                                  std::string_view range) {
    // Declared outside the locked block on purpose. If this becomes the last reference, the
    // destructor runs when the handler returns, with the mutex free; inside the block it would
    // lock the same mutex again.
    std::shared_ptr<ResourceSite> site;
    {
        auto& r = site_registry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.sites.find(site_number); it != r.sites.end()) site = it->second.lock();
    }
    if (!site) return resource_error_response(410);
    std::string prefix = resource_site_prefix(site_number);
    if (!has_scheme(url)) return resource_error_response(400);
    if (!url.starts_with(prefix)) return resource_error_response(403);
    std::string_view rest = url.substr(prefix.size());
    // An absent query and an empty one differ: "document" has none, "document?" has an empty
    // string. A "#" that comes before any "?" ends the path with no query.
    std::optional<std::string> query;
    auto end_path = rest.find_first_of("?#");
    if (end_path != std::string_view::npos && rest[end_path] == '?') {
        std::string_view q = rest.substr(end_path + 1);
        query = std::string(q.substr(0, q.find('#')));
    }
    // The checks below work on the decoded text, so "%2e%2e" is caught just as ".." is. Decoding
    // after them would let escaped forms through to the resolver.
    std::string path = percent_decode(rest.substr(0, end_path));
    if (!vyr::process::utf8_valid(path)) return resource_error_response(400);
    if (path.starts_with('/') || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return resource_error_response(403);
    // Looks at each segment between slashes. "a/../b" is refused, while "a..b" passes because only
    // a whole segment counts. Empty segments and an empty path are passed on to the resolver.
    for (std::size_t start = 0;;) {
        auto slash = path.find('/', start);
        std::string_view seg =
            std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "." || seg == "..") return resource_error_response(403);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (method != "GET" && method != "HEAD") return resource_error_response(405);

    ResourceResponse resp;
    try {
        resp = site->resolver().resolve(ResourceRequest{path, std::string(method), query});
    } catch (...) {
        return resource_error_response(500);
    }
    // A resolver may answer only with 2xx, 4xx or 5xx, so redirects become 500, as does a content
    // type that contains a line break or a NUL.
    if (!((resp.status >= 200 && resp.status <= 299) || (resp.status >= 400 && resp.status <= 599)) ||
        resp.content_type.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return resource_error_response(500);
    // The size is read through this pointer below, so a resolver that set no body gets an empty
    // one here.
    if (!resp.body) resp.body = std::make_shared<const Bytes>();

    std::vector<std::pair<std::string, std::string>> headers;
    for (auto& h : resp.headers)
        if (resource_header_allowed(h.first, h.second)) headers.push_back(std::move(h));
    headers.emplace_back("Cache-Control", "no-store");
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (resp.status == 204 || resp.status == 205) resp.body = std::make_shared<const Bytes>();
    if (resp.status != 200) resp.stream.reset();
    // The length comes from the stream when there is one and otherwise from the body. From here
    // on, first and end mark a half-open span, unlike the inclusive pair from the range parser.
    std::uint64_t total = resp.stream ? resp.stream->total_length : resp.body->size();
    std::uint64_t first = 0, end = total;
    if (resp.status == 200) {
        headers.emplace_back("Accept-Ranges", "bytes");
        if (method == "GET" && !range.empty()) {
            // For "bytes=0-99" of 1000, first is 0 and end is 100, so the headers say "bytes
            // 0-99/1000" and a length of 100. A range that can't be met becomes an empty 416 that
            // still reports the total.
            if (auto r = resource_range_parse(range, total)) {
                resp.status = 206;
                headers.emplace_back("Content-Range",
                                     "bytes " + decimal(r->first) + "-" + decimal(r->second) + "/" + decimal(total));
                first = r->first;
                end = r->second + 1;
            } else {
                resp.status = 416;
                resp.body = std::make_shared<const Bytes>();
                headers.emplace_back("Content-Range", "bytes */" + decimal(total));
                first = end = 0;
                resp.stream.reset();
            }
        }
    }
    headers.emplace_back("Content-Length", decimal(end - first));
    resp.headers = std::move(headers);
    // Leaves only after the headers are complete, so HEAD reports the length GET would have,
    // without reading the stream or meeting its size limit.
    if (method == "HEAD") {
        resp.body = std::make_shared<const Bytes>();
        return resp;
    }
    if (first < end) {
        if (resp.stream) {
            // The limit applies to the requested span and not to the whole resource: a stream
            // longer than the limit can still be fetched in ranges that each fit.
            if (end - first > resp.stream->largest_length) return resource_error_response(413);
            std::expected<Bytes, std::string> bytes = std::unexpected(std::string());
            try {
                bytes = resp.stream->source->read_range(first, end);
            } catch (...) {
                return resource_error_response(500);
            }
            // A read that returns more or fewer bytes than asked for would contradict the length
            // header, so the whole answer becomes an error.
            if (!bytes || bytes->size() != end - first) return resource_error_response(500);
            resp.body = std::make_shared<const Bytes>(std::move(*bytes));
        } else if (resp.status == 206) {
            resp.body = std::make_shared<const Bytes>(resp.body->begin() + static_cast<std::ptrdiff_t>(first),
                                                      resp.body->begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return resp;
}

bool resource_url_kind(std::string_view url) {
    if (url.size() <= 12) return false;
    if (url.starts_with("vyr-resource:")) return true;
    std::string https = "https://" + std::string(kResourceHost) + "/";
    if (url.starts_with(https)) return true;
    std::string_view label = kResourceHost.substr(0, kResourceHost.find('.'));
    std::string http = "http://" + std::string(label) + ".p";
    if (!url.starts_with(http)) return false;
    std::size_t i = http.size(), digits = 0;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9') ++i, ++digits;
    return digits > 0 && i < url.size() && url[i] == '/';
}

// True for http and https addresses that lie outside the piece's own hosts. The scheme is matched
// in any letter case, and an address with a non-empty part before "@" is refused.
bool web_url_test(std::string_view url) {
    std::string_view rest;
    if (url.size() >= 7 && iequals(url.substr(0, 7), "http://")) rest = url.substr(7);
    else if (url.size() >= 8 && iequals(url.substr(0, 8), "https://")) rest = url.substr(8);
    else return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (authority.find('@') != std::string_view::npos) {
        std::string_view user = authority.substr(0, authority.rfind('@'));
        if (!user.empty()) return false;
        authority = authority.substr(authority.rfind('@') + 1);
    }
    std::string host;
    if (authority.starts_with('[')) {
        // Keeps the brackets of an IPv6 address and drops the port: "[::1]:80" gives "[::1]".
        // Without a closing bracket, find returns npos, adding 1 wraps to 0, and the empty host is
        // refused below.
        host = std::string(authority.substr(0, authority.find(']') + 1));
    } else {
        host = std::string(authority.substr(0, authority.find(':')));
    }
    for (char& c : host) c = lower(c);
    if (host.empty() || host == kAssetHost || host == kResourceHost) return false;
    return !resource_url_kind(url);
}

// ---- the inline site -------------------------------------------------------------

ResourceResponse inline_site_resolve(const InlineSite& site, const ResourceRequest& request) {
    if (request.path != "document") return resource_error_response(404);
    // Holds the query and document steady together while they are compared and copied. The body is
    // a copy, so a later change to the site does not affect a response already made.
    std::shared_lock lock(site.lock);
    // An address whose query is not the one the site currently expects gets 410, so an outdated
    // address does not show the present document.
    if (site.expected_query.has_value() != request.query.has_value() ||
        (site.expected_query && *site.expected_query != *request.query))
        return resource_error_response(410);
    ResourceResponse r;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::make_shared<const Bytes>(site.document->begin(), site.document->end());
    r.status = 200;
    return r;
}

namespace {
class InlineResolver final : public ResourceResolver {
public:
    explicit InlineResolver(std::shared_ptr<InlineSite> site) : site_(std::move(site)) {}
    ResourceResponse resolve(const ResourceRequest& request) override { return inline_site_resolve(*site_, request); }

private:
    std::shared_ptr<InlineSite> site_;
};
}  // namespace

std::unique_ptr<ResourceResolver> inline_site_resolver(std::shared_ptr<InlineSite> site) {
    return std::make_unique<InlineResolver>(std::move(site));
}

}  // namespace vyr::webview
