#include "vyr/core/runtime/app.hpp"

#include "vyr/core/tree/backend_registry.hpp"

namespace vyr::core {

namespace {
thread_local std::optional<AppDescriptor> descriptor;
}

void descriptor_store(const AppDescriptor& d) { descriptor = d; }

const std::optional<AppDescriptor>& stored_descriptor() { return descriptor; }

VYR_DEFINE_REGISTRATION_TABLE(BackendRegistry)

std::optional<BackendRegistration> backend_find(std::string_view name) {
    for (const auto& record : BackendRegistry::list().records())
        if (record.name == name) return record;
    return std::nullopt;
}

}  // namespace vyr::core
