#pragma once
// The log line of the tree's and the runtime's entries into parts that are not
// built yet: each such entry logs once and answers its neutral value.

#include <string_view>

namespace vyr::core {

// Logs "<name>: not built yet" once per name under "vyr_core::tree".
void hook_missing(std::string_view name);

}  // namespace vyr::core
