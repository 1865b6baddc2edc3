#pragma once
// Backends register themselves here; start-up runs the one it is asked for.
//
//   VYR_REGISTER(vyr::core::BackendRegistry, vyr::core::BackendRegistration{"winui", &run});

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "vyr/core/runtime/app.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::core {

class Backend;

// Called once the main window exists: the backend for the tree, the window's
// root element and its content size.
using WindowCreated =
    std::function<void(std::unique_ptr<Backend> backend, NativeView root, double width, double height)>;

using PostedJob = std::move_only_function<void()>;

struct BackendRegistration {
    std::string_view name;
    // Runs the application until its loop ends.
    void (*run)(const AppDescriptor& descriptor, const WindowCreated& window_created) = nullptr;
    // Runs the job on the UI thread soon (any thread may call it).
    void (*post)(PostedJob job) = nullptr;
    // Runs the job on the UI thread once the delay has passed.
    void (*post_delayed)(std::uint32_t ms, PostedJob job) = nullptr;
};

struct BackendRegistry {
    using Record = BackendRegistration;
    static vyr::process::RegistrationList<Record>& list();
};

// The registered backend of that name, if any.
std::optional<BackendRegistration> backend_find(std::string_view name);

}  // namespace vyr::core
