#pragma once
// Runs tasks posted to or deferred on the UI thread. A failing task is
// contained: logged, the reactive runtime reset, and the caller goes on.

#include <functional>

namespace vyr::core {

using PostedTask = std::move_only_function<void()>;

// Runs the task; a failure is logged at warn under "vyr_core" and the reactive
// runtime is reset. The task is released in either case.
void posted_task_run_guarded(PostedTask task) noexcept;

}  // namespace vyr::core
