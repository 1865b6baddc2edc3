#pragma once
#include <compare>
#include <cstdint>
#include <functional>

namespace vyr::core {

// Names a window record: a slot index and the generation of the record in it.
struct WindowId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

}  // namespace vyr::core

template <>
struct std::hash<vyr::core::WindowId> {
    std::size_t operator()(const vyr::core::WindowId& w) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{w.generation} << 32) | w.index);
    }
};
