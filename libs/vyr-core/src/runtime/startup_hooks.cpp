// The start-up hooks table, apart from start-up itself, so that what fills it
// (the status items here, the automation server above) need not call start-up.

#include "vyr/core/runtime/startup.hpp"

namespace vyr::core {

StartupHooks& startup_hooks() {
    static StartupHooks hooks;
    return hooks;
}

}  // namespace vyr::core
