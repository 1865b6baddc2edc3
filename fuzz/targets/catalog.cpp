// Catalog text, formatted with arguments taken from the input: the first line
// holds "name=value" pairs separated by TABs (numbers when they read as one).
#include "fuzz.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "vyr/l10n/catalog.hpp"
#include "vyr/l10n/fluent.hpp"

namespace {

vyr::l10n::FluentArgs args_from(std::string_view line) {
    vyr::l10n::FluentArgs args;
    while (!line.empty()) {
        std::size_t tab = line.find('\t');
        std::string_view pair = line.substr(0, tab);
        // The rest moves on before the pair is looked at, so skipping a pair without '=' cannot
        // loop forever; after the last TAB it is empty and ends the loop.
        line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
        // Only the first '=' splits: "a=b=c" sets a to "b=c".
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = pair.substr(eq + 1);
        double number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must use up the whole value: "12" is set as a number, while "12px" and an
        // empty value stay text.
        if (ec == std::errc{} && end == value.data() + value.size())
            args.set(std::string(pair.substr(0, eq)), vyr::l10n::fluent_number(number));
        else args.set(std::string(pair.substr(0, eq)), std::string(value));
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::l10n;
    std::string_view text = as_text(data, size);
    std::size_t nl = text.find('\n');
    // Without a newline nl is npos, so the whole input is read as arguments and the catalog is
    // empty.
    FluentArgs args = args_from(text.substr(0, nl));
    std::string catalog(nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1));

    auto resource = FluentResource::parse(catalog);
    // Ids come from the parsed catalog itself, attributes as "message.attribute", so the
    // formatting below asks for entries the text declares.
    std::vector<std::string> ids;
    for (const auto& m : resource->ast().messages) {
        ids.push_back(m.id);
        for (const auto& a : m.attributes) ids.push_back(m.id + "." + a.id);
    }
    std::vector<CatalogSource> sources{{"en", catalog}};
    BundleMap map = bundle_map_build(sources);
    for (const std::string& id : ids) {
        (void)bundle_map_format(map, "en", id, &args);
        (void)bundle_map_format(map, "en", id, nullptr);
    }
    return 0;
}
