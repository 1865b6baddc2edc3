#pragma once
// Element IDs named by steps. A static ID is a family alone; a keyed ID is a
// family, one colon and a key. The family ends at the first colon that is not
// followed by another, so "::" may stand inside a family ("vyr::search").
// A key is percent-encoded UTF-8 in its one canonical form.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/script_protocol/step.hpp"

namespace vyr::script_protocol {

// One declared element-ID family of the identifier catalog.
struct IdCatalogEntry {
    std::string family;
    bool keyed = false;
    std::string package;
    std::string version;
    std::vector<std::string> locations;
    bool operator==(const IdCatalogEntry&) const = default;
};

// The payload of the id_catalog step.
struct ElementIdCatalog {
    std::uint32_t schema_version = 1;
    std::vector<IdCatalogEntry> declarations;
    bool operator==(const ElementIdCatalog&) const = default;
};

struct ElementIdParts {
    std::string_view family;
    std::optional<std::string_view> key;  // none for a static ID; may be empty
};

// Splits an ID into family and key.
ElementIdParts split_element_id(std::string_view id) noexcept;

// The element IDs the step names: its text "id", then "relative_to", then
// "item_id", and a toolbar step's item; at most three, in that order.
std::vector<std::string> step_element_ids(const Step& step);

struct ElementIdError {
    std::string message;
};

// The declaration the ID belongs to, or why it does not pass: an undeclared
// family, the wrong static/keyed shape, or a key not in canonical form.
std::expected<const IdCatalogEntry*, ElementIdError> check_element_key(std::span<const IdCatalogEntry> declarations,
                                                                       std::string_view id);

}  // namespace vyr::script_protocol
