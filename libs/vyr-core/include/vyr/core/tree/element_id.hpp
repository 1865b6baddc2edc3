#pragma once
// Element ids: the link-time declarations every library makes of the ids it
// gives out, checked once for conflicts, and the family rule of an id.
//
//   VYR_REGISTER(vyr::core::ElementIdDeclarations,
//                vyr::core::ElementIdDecl{"sidebar", "vyr-pieces", "0.8.6", "", 0, true})
//
// A static id is its own family; a keyed id is the family, one ':' and the
// key. A "::" inside the family belongs to it ("vyr::search").

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::core {

struct View;
using ViewWrapper = std::function<View(View inner)>;

// One declaration record; an empty file means no location.
struct ElementIdDecl {
    std::string id;
    std::string package;
    std::string version;
    std::string file;
    std::uint32_t line = 0;
    bool keyed = false;
};

// The DECLARATIONS table.
struct ElementIdDeclarations {
    using Record = ElementIdDecl;
    static vyr::process::RegistrationList<Record>& list();
};

// A declaration as the check works on it and the registry keeps it.
struct OwnedElementIdDecl {
    std::string id;
    std::string package;
    std::string version;
    std::vector<std::string> locations;
    bool keyed = false;
    friend bool operator==(const OwnedElementIdDecl&, const OwnedElementIdDecl&) = default;
};

// The checked declarations in ascending id order, or the conflict message.
using ElementRegistry = std::variant<std::vector<OwnedElementIdDecl>, std::string>;

std::vector<OwnedElementIdDecl> element_decls_collect(const std::vector<ElementIdDecl>& table);
ElementRegistry element_decls_check(std::vector<OwnedElementIdDecl> decls);
// Collected and checked on the first call; every call answers the same result.
const ElementRegistry& element_registry();

// The family of an id (a prefix of the text).
std::string_view element_id_key(std::string_view id);

// The report name of a conformance test registered under a module path: its last
// segment, trimmed, with '_' written '-' (tests::list_reorder_basic: list-reorder-basic).
std::string conformance_test_report_name(std::string_view path);

// Mount-time modifiers of a view: an automation element id on the view's
// linked node, and a wrapper that makes the view fill the proposed space.
View element_id_modifier(View view, std::string id);
enum class FillAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };
ViewWrapper fill_wrapper(FillAxis axis);
View fill_modifier(View view, FillAxis axis);
// The fill layout: on each flagged axis with a proposed extent, at least that extent.
std::shared_ptr<class LayoutBehaviour> fill_layout_behaviour(bool fill_width, bool fill_height);

}  // namespace vyr::core
