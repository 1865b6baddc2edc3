// The resource handler: a request's URL, method and Range, and the headers a
// site answers with, all from the input. What reaches the site is a path below
// it (no "..", ".", leading "/", backslash or NUL); a range answer is exactly
// the range asked for; no header the handler sets itself comes from the site,
// and no header carries a line break.
#include "fuzz.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vyr/webview/resources.hpp"

namespace {

using namespace vyr::webview;

// Fields separated by 0xFF: url rest, method, range, then header name/value pairs.
std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        auto cut = text.find('\xff');
        out.emplace_back(text.substr(0, cut));
        if (cut == std::string_view::npos) return out;
        text.remove_prefix(cut + 1);
    }
}

struct Echo final : ResourceResolver {
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> paths;
    ResourceResponse resolve(const ResourceRequest& request) override {
        paths.push_back(request.path);
        ResourceResponse r;
        r.content_type = "text/plain";
        r.headers = headers;
        r.body = std::make_shared<const Bytes>(Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
        return r;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fields(as_text(data, size));
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    auto resolver = std::make_unique<Echo>();
    Echo* echo = resolver.get();
    for (std::size_t i = 3; i + 1 < parts.size(); i += 2) echo->headers.emplace_back(parts[i], parts[i + 1]);
    std::shared_ptr<ResourceSite> site = resource_site_register(std::move(resolver));
    std::string url = resource_site_prefix(site->number()) + parts[0];
    ResourceResponse r = resource_handler(site->number(), url, parts[1], parts[2]);

    for (const std::string& path : echo->paths) {
        FUZZ_CHECK(!path.starts_with('/'));
        FUZZ_CHECK(path.find('\0') == std::string::npos && path.find('\\') == std::string::npos);
        for (std::size_t start = 0;;) {
            auto slash = path.find('/', start);
            std::string_view seg =
                std::string_view(path).substr(start, slash == std::string::npos ? slash : slash - start);
            FUZZ_CHECK(seg != "." && seg != "..");
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    int set_by_handler = 0;
    for (const auto& [name, value] : r.headers) {
        FUZZ_CHECK(name.find_first_of("\r\n") == std::string::npos && value.find_first_of("\r\n") == std::string::npos);
        for (std::string_view own :
             {"Content-Length", "Content-Range", "Accept-Ranges", "Cache-Control", "X-Content-Type-Options"})
            set_by_handler += name == own;
    }
    for (const auto& [name, value] : echo->headers)
        if (resource_header_allowed(name, value)) FUZZ_CHECK(name.find_first_of(" \r\n:") == std::string::npos);
    if (r.status == 206) {
        auto range = resource_range_parse(parts[2], 10);
        FUZZ_CHECK(range.has_value());
        FUZZ_CHECK(r.body->size() == range->second - range->first + 1);
        const std::string_view digits = std::string_view("0123456789").substr(range->first);
        FUZZ_CHECK(std::equal(r.body->begin(), r.body->end(), digits.begin()));
    }
    if (auto range = resource_range_parse(parts[2], 10))
        FUZZ_CHECK(range->first <= range->second && range->second < 10);
    if (!echo->paths.empty()) FUZZ_CHECK(set_by_handler >= 3);
    resource_site_remove(*site);
    return 0;
}
