#pragma once
// What the tree hands the backend for one list, and the list scroll request.
// Row indices are flat: section headers and decoration rows count as rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vyr/geometry/color.hpp"

namespace vyr::core {

// One action a row offers on one edge (swipe, or the row's menu on a desktop).
struct ListSwipeAction {
    std::string label;
    std::optional<vyr::geometry::Rgba> colour;  // resolved against the current theme
    std::optional<std::uint32_t> symbol;        // a symbolic icon
    std::int32_t style = 0;                     // 0 normal, other destructive
};

// The callbacks record of one list; optional members may be empty. Containers
// are the native row containers, as integers.
struct ListNativeCallbacks {
    std::function<std::uint64_t()> row_count;
    std::function<std::uint64_t(std::uint64_t row)> row_key;
    std::function<void(std::uint64_t row, std::uint64_t container)> create_cell;
    std::function<void(std::uint64_t row, std::uint64_t container)> create_cell_remeasure;
    std::function<void(std::uint64_t container)> invalidate_row;
    std::function<void(std::uint64_t container)> release_row;
    std::function<void(std::uint64_t container, double width)> set_row_size;
    // 0 while the row is not measured.
    std::function<double(std::uint64_t container)> row_height;
    std::function<void(std::uint64_t first, std::uint64_t ignored)> anchor_changed;
    std::function<void(std::uint64_t first, std::uint64_t last, double remaining)> range_changed;
    std::function<void()> reset_notice;
    std::function<bool(std::uint64_t row)> is_decoration;
    std::function<bool(std::uint64_t row)> is_section_header;
    // Negative refuses the move.
    std::function<std::int64_t(std::uint64_t from, std::uint64_t to)> reorder_target;
    std::function<void(std::uint64_t from, std::uint64_t to)> move_row;
    std::function<bool(std::uint64_t row)> can_delete;
    std::function<void(std::uint64_t row)> delete_row;
    std::function<std::vector<ListSwipeAction>(std::uint64_t row, std::uint8_t edge)> swipe_actions;
    std::function<void(std::uint64_t row, std::uint8_t edge, std::uint64_t action)> perform_swipe;
};

// One change of a list's rows. Kind 0 says that a row's content changed in
// place (its key and position stay); kind 2 names a second row too; the backend
// gives the other kinds their meaning.
struct ListChange {
    static constexpr std::uint64_t kContent = 0;
    static constexpr std::uint64_t kWithSecondRow = 2;
    std::uint64_t kind = 0;
    std::uint64_t row = 0;
    std::uint64_t second = 0;
};
struct ListChanges {
    std::vector<ListChange> changes;
};

// What the tree sends a list's native view, by tag. A relayout says that a
// realised row's height changed, the rows themselves did not.
struct ListUpdate {
    enum Tag : std::uint8_t {
        kChanges = 1,  // the row changes
        kReload = 2,
        kRevealEnd = 3,  // the fallback scroll requests
        kRevealRow = 4,  // rows.front()
        kSelect = 5,     // the flat rows to select
        kByte = 6,       // a byte the backend ignores
        kRelayout = 7,
    };
    std::uint8_t tag = kReload;
    std::vector<ListChange> changes;
    std::vector<std::uint64_t> rows;
    std::uint8_t byte = 0;
};

// A request to bring a row of a list into view; no row means the end of the list.
struct ListScrollRequest {
    // clang-format off
    enum Alignment : std::uint8_t { kNearest = 0, kTop = 1, kCentre = 2, kBottom = 3 };  // kNearest: as little as needed
    // clang-format on
    std::optional<std::uint64_t> row;
    std::uint8_t alignment = kTop;
    bool animated = false;  // already off under reduced motion
};

}  // namespace vyr::core
