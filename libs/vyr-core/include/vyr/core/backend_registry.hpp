#pragma once
// Backends register themselves here; start-up runs the one it is asked for.
//
//   VYR_REGISTER(vyr::core::BackendRegistry, vyr::core::BackendRegistration{"winui", &run});

#include <functional>
#include <memory>
#include <string_view>

#include "vyr/core/app.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::core {

class Backend;

// Called once the main window exists: the backend for the tree, the window's
// root element and its content size.
using WindowCreated = std::function<void(std::unique_ptr<Backend> backend, void* root_element, double width, double height)>;

struct BackendRegistration {
    std::string_view name;
    // Runs the application until its loop ends.
    void (*run)(const AppDescriptor& descriptor, const WindowCreated& window_created) = nullptr;
};

struct BackendRegistry {
    using Record = BackendRegistration;
    static vyr::process::RegistrationList<Record>& list();
};

// The registered backend of that name, if any.
std::optional<BackendRegistration> backend_find(std::string_view name);

}  // namespace vyr::core
