#pragma once
// Framework start-up: run_app takes the application's descriptor and root view,
// prepares the process-wide services, runs the backend, and mounts the window's
// content once the backend has created the main window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/app.hpp"
#include "vyr/core/tree/backend_registry.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/reactive/keys.hpp"

namespace vyr::core {

// Something an application builds under a parent node.
struct View {
    std::function<NodeId(NodeId parent)> build;
    std::vector<std::function<void(NodeId)>> mount_callbacks;
};
using ViewWrapper = std::function<View(View inner)>;

struct RootView {
    View inner;
    std::vector<ViewWrapper> wrappers;
    std::vector<std::function<void(NodeId)>> mount_callbacks;
};
using RootViewBuilder = std::function<RootView()>;

// What start-up calls of parts above it: the automation's server (vyr-script)
// and the status items' refresh (status.cpp, which sits above start-up). An
// empty entry logs once that it is not built yet and is skipped.
struct StartupHooks {
    std::function<void()> start_script_server;
    std::function<void()> status_refresh;
};
StartupHooks& startup_hooks();

// Runs the application on the named backend until its loop ends; answers the exit code.
int run_app(AppDescriptor descriptor, RootViewBuilder root_view, std::string_view backend = "winui");
void run_winui_backend(const BackendRegistration& backend, AppDescriptor descriptor);
void mount_window_content(std::unique_ptr<Backend> backend, NativeView root, double width, double height);

std::optional<std::string> backend_name();

// VYR_WINDOW: "<width>x<height>", blanks allowed around each number; finite sizes above 0 only.
std::optional<WindowSize> window_size_from_text(std::string_view value);
// Width classes break at 600/840/1200/1600, height classes at 480/900; NaN gives 0.
SizeClass size_classes_for(double width, double height);

NodeId view_mount_with_wrappers(RootView view, NodeId parent);

// The frame hook start-up installs: one display frame of the window's root,
// withdrawn (native request included) by the answer.
FrameCancel request_window_frame(WindowId window, FrameOneShot callback);

// Points the runtime's and the tree's hooks at each other (done by run_winui_backend).
void core_wire_runtime();

}  // namespace vyr::core
