#pragma once
// Numbered resource sites under the reserved resource host, and the request
// handler that answers every site with the same checks, fixed headers and byte
// ranges. Resolvers run on the resource workers, so they must be thread-safe.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::webview {

using Bytes = std::vector<std::uint8_t>;

struct ResourceRequest {
    std::string path;    // percent-decoded, below the site, no leading "/"
    std::string method;  // "GET" or "HEAD"
    std::optional<std::string> query;
};

class RangeSource {
public:
    virtual ~RangeSource() = default;
    // Bytes [start, end); an error text on failure.
    virtual std::expected<Bytes, std::string> read_range(std::uint64_t start, std::uint64_t end) = 0;
};

struct ResourceStream {
    std::shared_ptr<RangeSource> source;
    std::uint64_t total_length = 0;
    std::uint64_t largest_length = 0;  // most bytes one response may take
};

struct ResourceResponse {
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const Bytes> body = std::make_shared<const Bytes>();
    std::optional<ResourceStream> stream;
    std::uint16_t status = 200;
};

class ResourceResolver {
public:
    virtual ~ResourceResolver() = default;
    virtual ResourceResponse resolve(const ResourceRequest& request) = 0;
};

// Lives as long as its creator holds it; its number leaves the registry with it.
class ResourceSite {
public:
    ResourceSite(std::uint64_t number, std::unique_ptr<ResourceResolver> resolver)
        : number_(number), resolver_(std::move(resolver)) {}
    ~ResourceSite();
    ResourceSite(const ResourceSite&) = delete;
    ResourceSite& operator=(const ResourceSite&) = delete;
    std::uint64_t number() const noexcept { return number_; }
    ResourceResolver& resolver() const noexcept { return *resolver_; }

private:
    std::uint64_t number_;
    std::unique_ptr<ResourceResolver> resolver_;
};

// Numbers start at 1: 0 means "no site" to the native host.
std::shared_ptr<ResourceSite> resource_site_register(std::unique_ptr<ResourceResolver> resolver);
void resource_site_remove(const ResourceSite& site);

// kReservedScheme + resource host + "/" + number + "/" + the path, each segment percent-encoded.
std::string resource_site_url(const ResourceSite& site, std::string_view path);
std::string resource_site_prefix(std::uint64_t number);

ResourceResponse resource_handler(std::uint64_t site, std::string_view url, std::string_view method,
                                  std::string_view range);
ResourceResponse resource_error_response(std::uint16_t status);
// (first, last), last inclusive.
std::optional<std::pair<std::uint64_t, std::uint64_t>> resource_range_parse(std::string_view value,
                                                                            std::uint64_t total);
bool resource_header_allowed(std::string_view name, std::string_view value);
bool resource_url_kind(std::string_view url);
bool web_url_test(std::string_view url);

// ---- the inline site -------------------------------------------------------------

// The last document stored for a web view piece showing HTML text.
struct InlineSite {
    mutable std::shared_mutex lock;
    std::optional<std::string> expected_query;
    std::shared_ptr<const std::string> document = std::make_shared<const std::string>();
};

ResourceResponse inline_site_resolve(const InlineSite& site, const ResourceRequest& request);
// A resolver over the site record (kept alive by the resolver).
std::unique_ptr<ResourceResolver> inline_site_resolver(std::shared_ptr<InlineSite> site);

}  // namespace vyr::webview
