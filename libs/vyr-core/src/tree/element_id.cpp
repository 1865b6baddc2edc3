/*
 * Merges the registered element ID declarations into one registry, and attaches IDs to views when
 * they mount. Declarations are copied into owned records, checked for conflicts, then cached for
 * the whole process. The view modifier does not consult that registry, so an undeclared ID is
 * still set.
 */
#include "vyr/core/tree/element_id.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/ids.hpp"

namespace vyr::core {

VYR_DEFINE_REGISTRATION_TABLE(ElementIdDeclarations)

std::vector<OwnedElementIdDecl> element_decls_collect(const std::vector<ElementIdDecl>& table) {
    std::vector<OwnedElementIdDecl> out;
    out.reserve(table.size());
    for (const ElementIdDecl& d : table) {
        OwnedElementIdDecl o{d.id, d.package, d.version, {}, d.keyed};
        if (!d.file.empty()) o.locations.push_back(d.file + ":" + std::to_string(d.line));
        out.push_back(std::move(o));
    }
    return out;
}

namespace {

std::string describe(const OwnedElementIdDecl& d) {
    std::string s = d.keyed ? "keyed" : "static";
    s += " in " + d.package + " " + d.version;
    if (!d.locations.empty()) s += " at " + d.locations.front();
    return s;
}

}  // namespace

// An ID may be declared repeatedly if keyed, package and version all agree; the locations are then
// merged. The first mismatch ends the check with an error text instead of a list.
ElementRegistry element_decls_check(std::vector<OwnedElementIdDecl> decls) {
    std::map<std::string, OwnedElementIdDecl, std::less<>> by_id;
    for (OwnedElementIdDecl& d : decls) {
        auto it = by_id.find(d.id);
        if (it == by_id.end()) {
            // The key needs its own copy, since d is moved into the map's value together with its
            // id.
            std::string id = d.id;
            by_id.emplace(std::move(id), std::move(d));
            continue;
        }
        OwnedElementIdDecl& stored = it->second;
        if (stored.keyed != d.keyed || stored.package != d.package || stored.version != d.version)
            return "conflicting element ID declaration: " + d.id + " (" + describe(stored) + "; " + describe(d) + ")";
        stored.locations.insert(stored.locations.end(), d.locations.begin(), d.locations.end());
        // Sorting comes first because unique removes only neighbouring duplicates.
        std::sort(stored.locations.begin(), stored.locations.end());
        stored.locations.erase(std::unique(stored.locations.begin(), stored.locations.end()), stored.locations.end());
    }
    std::vector<OwnedElementIdDecl> out;
    out.reserve(by_id.size());
    // Map order makes the result sorted by ID, whatever the registration order.
    for (auto& [id, d] : by_id) out.push_back(std::move(d));
    return out;
}

const ElementRegistry& element_registry() {
    static std::once_flag once;
    static ElementRegistry registry;
    // Runs once, so declarations added after the first call are not seen, and a conflict text is
    // cached just like a list.
    std::call_once(
        once, [] { registry = element_decls_check(element_decls_collect(ElementIdDeclarations::list().records())); });
    return registry;
}

std::string_view element_id_key(std::string_view id) {
    // One rule with the automation protocol's key check.
    return vyr::script_protocol::split_element_id(id).family;
}

// "a::b::my_test" gives "my-test"; a path without "::" is used whole.
std::string conformance_test_report_name(std::string_view path) {
    std::size_t sep = path.rfind("::");
    std::string_view last = sep == std::string_view::npos ? path : path.substr(sep + 2);
    std::string out(vyr::process::trim_white_space(last));
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// ---------------------------------------------------------------------------
// Modifiers

View element_id_modifier(View view, std::string id) {
    // The callback owns the ID, because it runs at mount, after this function has returned.
    view.mount_callbacks.push_back([id = std::move(id)](NodeId node) {
        with_tree([&](TreeOps& t) { t.tree_set_element_id(t.tree_linked_node(node), id); });
    });
    return view;
}

}  // namespace vyr::core
