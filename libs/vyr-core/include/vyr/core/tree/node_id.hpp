#pragma once
// NodeId: a node's slot in the tree's arena and the generation that slot had
// when the node was made. Packed into 64 bits (generation high, index low) it
// travels to the native layer as a callback key and into the pending queue.

#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>

namespace vyr::core {

struct NodeId {
    std::uint32_t index = 0xFFFFFFFFu;
    std::uint32_t generation = 1;

    friend constexpr bool operator==(NodeId, NodeId) = default;

    constexpr bool is_null() const noexcept { return index == 0xFFFFFFFFu && generation == 1; }
};

// No parent / none wherever a NodeId field is not optional.
inline constexpr NodeId kNullNodeId{0xFFFFFFFFu, 1};

// All ones: no target (application-level events).
inline constexpr std::uint64_t kNoTarget = ~std::uint64_t{0};

constexpr std::uint64_t node_id_pack(NodeId id) noexcept { return (std::uint64_t{id.generation} << 32) | id.index; }

// The high word gets its lowest bit set: an unpacked id always has an odd generation.
constexpr NodeId node_id_unpack(std::uint64_t packed) noexcept {
    return NodeId{static_cast<std::uint32_t>(packed & 0xFFFFFFFFu), static_cast<std::uint32_t>(packed >> 32) | 1u};
}

// "NodeId { index: 3, generation: 1 }"
std::string node_id_debug(NodeId id);

}  // namespace vyr::core

template <>
struct std::hash<vyr::core::NodeId> {
    std::size_t operator()(vyr::core::NodeId id) const noexcept {
        return std::hash<std::uint64_t>{}(vyr::core::node_id_pack(id));
    }
};

template <>
struct fmt::formatter<vyr::core::NodeId> : fmt::formatter<std::string> {
    auto format(vyr::core::NodeId id, format_context& ctx) const {
        return fmt::formatter<std::string>::format(vyr::core::node_id_debug(id), ctx);
    }
};
