#include "vyr/core/runtime/capabilities.hpp"

#include <array>

#include "vyr/core/tree/tree_driver.hpp"

namespace vyr::core {

namespace {

constexpr std::array<std::string_view, kCapCount> kCapNames = {
#define VYR_CAP(name) #name,
#include "vyr/core/runtime/capabilities.def"
#undef VYR_CAP
};

}  // namespace

std::string_view cap_name(std::uint8_t code) { return code < kCapNames.size() ? kCapNames[code] : std::string_view{}; }

std::uint8_t with_tree_capability(std::uint8_t code) {
    std::optional<std::uint8_t> level = try_with_tree([&](TreeOps& tree) { return tree.tree_capability(code); });
    return level.value_or(2);
}

}  // namespace vyr::core
