// Catalog, wait and memory steps.

#include "steps.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/memory.hpp"

namespace vyr::script::steps {

namespace sp = vyr::script_protocol;

ScriptResponse run(const k::IdCatalog&) {
    const IdCatalogState& catalog = id_catalog();
    // A recorded conflict is answered before the entries are read, so the reply is a final failure
    // and not a partial list.
    if (catalog.conflict) return reply_fail(*catalog.conflict, false);
    sp::ElementIdCatalog doc;
    doc.declarations = catalog.entries;
    return reply_data(sp::serialize_id_catalog(doc));
}

ScriptResponse run(const k::IdMounted&) {
    // The ids are copied out while with_tree holds the tree and are moved into JSON afterwards;
    // with no ids the reply is an empty array, not null.
    std::vector<std::string> ids = vyr::core::with_tree([](vyr::core::TreeOps& t) { return t.tree_element_ids(); });
    nlohmann::json data = nlohmann::json::array();
    for (std::string& id : ids) data.push_back(std::move(id));
    return reply_data(std::move(data));
}

ScriptResponse run(const k::WaitFor& s) {
    // Nothing blocks here: one attempt makes one check, and its failure goes back unchanged.
    if (auto failure = require_visible_frame(s.id)) return *failure;
    return reply_ok();
}

ScriptResponse run(const k::WaitIdle&) {
    if (auto failure = settle_check()) return *failure;
    return reply_ok();
}

ScriptResponse run(const k::MemoryUsage& s) { return measure_app_memory(s.fail_if_above); }

// This overload has nothing to measure and refuses outright, as a final failure.
ScriptResponse run(const k::MemoryWatch&) { return reply_fail("memory_watch requires a transport connection", false); }

}  // namespace vyr::script::steps
