// The element ID catalog, read from the registry once per process.

#include <mutex>

#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace vyr::script {

namespace {
std::mutex catalog_mutex;
std::optional<IdCatalogState>& catalog_slot() {
    static std::optional<IdCatalogState> state;
    return state;
}
}  // namespace

// The first registry answer is kept, whether entries or a conflict. A missing service is not
// cached, so a later call can still build the catalog.
const IdCatalogState& id_catalog() {
    static const IdCatalogState unbuilt{{}, std::string("element ID registry not built yet")};
    if (!script_services().element_registry) {
        service_missing("element_registry");
        return unbuilt;
    }
    // Held while element_registry runs, so that callback must not call id_catalog. The returned
    // reference outlives the lock and dangles after a reset.
    std::lock_guard lock(catalog_mutex);
    std::optional<IdCatalogState>& state = catalog_slot();
    if (!state) {
        state.emplace();
        auto registry = script_services().element_registry();
        if (registry) state->entries = std::move(*registry);
        else state->conflict = registry.error();
    }
    return *state;
}

void id_catalog_reset_for_tests() {
    std::lock_guard lock(catalog_mutex);
    catalog_slot().reset();
}

}  // namespace vyr::script
