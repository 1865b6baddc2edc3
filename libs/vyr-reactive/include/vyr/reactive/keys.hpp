#pragma once
// Keys of the runtime's generational arenas: a 32-bit version and a 32-bit slot.
// A live key has an odd version and a slot of at least 1; a key goes stale when
// its slot is freed.

#include <bit>
#include <cstdint>
#include <functional>

namespace vyr::reactive {

struct NodeKey {
    std::uint32_t version = 0;
    std::uint32_t slot = 0;
    // One compare of the whole word.
    friend constexpr bool operator==(NodeKey a, NodeKey b) noexcept {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }
};

struct OwnerKey {
    std::uint32_t version = 0;
    std::uint32_t slot = 0;
    friend constexpr bool operator==(OwnerKey, OwnerKey) = default;
};

// "No parent": version 1, every slot bit set.
inline constexpr OwnerKey kNullOwnerKey{1, 0xFFFFFFFFu};
inline constexpr NodeKey kNullNodeKey{1, 0xFFFFFFFFu};
// The observer-stack entry of an untracked section.
inline constexpr NodeKey kNoObserverKey{0, 0};

}  // namespace vyr::reactive

template <>
struct std::hash<vyr::reactive::NodeKey> {
    std::size_t operator()(vyr::reactive::NodeKey k) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{k.version} << 32) | k.slot);
    }
};
template <>
struct std::hash<vyr::reactive::OwnerKey> {
    std::size_t operator()(vyr::reactive::OwnerKey k) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{k.version} << 32) | k.slot);
    }
};
