/*
 * Splits element IDs into a family and an optional key, gathers the IDs a step refers to, and
 * checks an ID against declared families. A lone colon separates family and key, while a doubled
 * colon belongs to the family. The check goes from family lookup to static or keyed shape and then
 * to the key's percent-encoding, and stops at the first failure. It accepts one spelling per key,
 * so accepted IDs can be compared as plain text.
 */
#include "vyr/script_protocol/ids.hpp"

#include <fmt/format.h>

#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script_protocol {

namespace {

bool is_unreserved(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hex_digit(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Colons are taken in pairs from the left: "a::b:c" gives family "a::b" and key "c", and "a:"
// gives an empty key, which differs from no key. Doubled colons stay doubled, and both views point
// into id, so its text must outlive the result.
ElementIdParts split_element_id(std::string_view id) noexcept {
    std::size_t i = 0;
    while (i < id.size()) {
        if (id[i] != ':') {
            ++i;
            continue;
        }
        if (i + 1 < id.size() && id[i + 1] == ':') {
            i += 2;
            continue;
        }
        return {id.substr(0, i), id.substr(i + 1)};
    }
    return {id, std::nullopt};
}

// IDs come in the fixed order of the name list, with a toolbar's item last; duplicates are kept,
// and fields that are absent or not strings are skipped.
std::vector<std::string> step_element_ids(const Step& step) {
    nlohmann::json object = serialize_step(step);
    std::vector<std::string> ids;
    for (const char* name : {"id", "relative_to", "item_id"}) {
        auto it = object.find(name);
        if (it != object.end() && it->is_string()) ids.push_back(it->get<std::string>());
    }
    if (const auto* toolbar = std::get_if<steps::Toolbar>(&step.kind)) ids.push_back(toolbar->item);
    return ids;
}

// The returned pointer refers into declarations and is valid only as long as that storage. When a
// family is declared twice, the first entry decides.
std::expected<const IdCatalogEntry*, ElementIdError> check_element_key(std::span<const IdCatalogEntry> declarations,
                                                                       std::string_view id) {
    ElementIdParts parts = split_element_id(id);
    const IdCatalogEntry* declared = nullptr;
    for (const IdCatalogEntry& entry : declarations) {
        if (entry.family == parts.family) {
            declared = &entry;
            break;
        }
    }
    if (!declared) {
        return std::unexpected(ElementIdError{fmt::format("undeclared element ID {}", quote_text(parts.family))});
    }
    if (declared->keyed != parts.key.has_value()) {
        return std::unexpected(
            ElementIdError{fmt::format("element ID {} has wrong static/keyed shape", quote_text(id))});
    }
    if (!parts.key) return declared;

    std::string_view key = *parts.key;
    std::string decoded;
    for (std::size_t i = 0; i < key.size();) {
        auto c = static_cast<unsigned char>(key[i]);
        if (is_unreserved(c)) {
            decoded += static_cast<char>(c);
            ++i;
            continue;
        }
        // An escape needs the percent sign and two more bytes, so "%4" at the end is refused here,
        // before the reads below could pass the end.
        if (c != '%' || key.size() - i < 3) {
            return std::unexpected(ElementIdError{"noncanonical element key; use percent-encoded UTF-8"});
        }
        auto h1 = static_cast<unsigned char>(key[i + 1]);
        auto h2 = static_cast<unsigned char>(key[i + 2]);
        int high = hex_digit(h1);
        int low = hex_digit(h2);
        bool upper = (h1 < 'a' || h1 > 'f') && (h2 < 'a' || h2 > 'f');
        if (high < 0 || low < 0 || !upper) {
            return std::unexpected(ElementIdError{"element key escapes require uppercase hexadecimal"});
        }
        auto byte = static_cast<unsigned char>(high * 16 + low);
        // "%41" is refused because A may stand unescaped, while "%2F" is required for a slash.
        if (is_unreserved(byte)) return std::unexpected(ElementIdError{"unnecessary element key escape"});
        decoded += static_cast<char>(byte);
        i += 3;
    }
    // Checked on the whole decoded key, since one character can span several escapes: "%C3%A9" is
    // a single character.
    if (!vyr::process::utf8_valid(decoded)) return std::unexpected(ElementIdError{"element key is not UTF-8"});
    return declared;
}

}  // namespace vyr::script_protocol
