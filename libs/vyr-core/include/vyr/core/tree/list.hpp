#pragma once
// Lists: the application's description of a list (ListSpec), the flat row table
// that interleaves section headers and decorations with the items, the list's
// state in the tree, and the script operations that swipe, delete and reorder
// rows through the application's own guards. UI thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vyr/core/tree/list_content.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree.hpp"

namespace vyr::core {

// Builds a row's content under its cell; the answer rebinds that content when
// the row's container is recycled for another item (empty: build it again).
using ListCellBuilder = std::function<RowRebind(std::uint64_t index, NodeId cell)>;

struct ListSpec {
    struct ItemHeight {
        bool measured = false;  // else every item row is `fixed` high
        double fixed = 44.0;
    } item_height;
    std::function<std::uint64_t()> row_count;
    std::function<std::uint64_t(std::uint64_t item)> row_key;
    ListCellBuilder build_row;
    // Reorder pair (both or neither): the accepted target, negative refuses.
    std::function<std::int64_t(std::uint64_t from, std::uint64_t proposed)> reorder_target;
    std::function<void(std::uint64_t from, std::uint64_t to)> move_row;
    // Delete pair.
    std::function<bool(std::uint64_t item)> can_delete;
    std::function<void(std::uint64_t item)> delete_row;
    // Swipe pair.
    std::function<std::vector<ListSwipeAction>(std::uint64_t item, std::uint8_t edge)> swipe_actions;
    std::function<void(std::uint64_t item, std::uint8_t edge, std::uint64_t action)> perform_swipe;
    // Consecutive items with equal keys form one section.
    std::function<std::uint64_t(std::uint64_t item)> section_key;
    ListCellBuilder build_section_header;  // given the section's first item
    double top_inset = 0, row_metric_a = 0;
    double bottom_inset = 0, row_metric_b = 0;
    std::function<void(NodeId cell)> build_header, build_footer, build_empty_state;
    bool report_visible_range = false;
    bool notify_reset = false;

    bool reorderable() const { return reorder_target && move_row; }
    bool deletable() const { return can_delete && delete_row; }
    bool swipeable() const { return swipe_actions && perform_swipe; }
};

// What a row's cell shows; recycling reuses a cell only within its class
// (items, section headers, each decoration).
enum class CellKind : std::uint8_t {
    TopInset = 0,
    Header = 1,
    EmptyState = 2,
    Footer = 3,
    BottomInset = 4,
    Item = 5,
    SectionHeader = 6,
};

// One flat row. For a decoration, sub is its CellKind (top inset, header, empty
// state, footer or bottom inset); index is the item (for a section header the
// section's first item).
struct RowEntry {
    enum Kind : std::uint8_t { kSectionHeader = 0, kItem = 1, kDecoration = 2, kNone = 255 };
    Kind kind = kNone;
    std::uint8_t sub = 0;
    std::uint64_t index = 0;
};

inline constexpr std::uint64_t kDecorationKeyBase = 0x5DA75C0FF5E70001ULL;

// The flat rows of a list with sections or decorations; rebuilt lazily when
// stale or when the item count changed.
class RowTable {
public:
    explicit RowTable(std::shared_ptr<const ListSpec> spec) : spec_(std::move(spec)) {}
    static bool needed(const ListSpec& spec);

    void mark_stale() { stale_ = true; }
    std::uint64_t flat_count();
    RowEntry entry(std::uint64_t flat);
    std::optional<std::uint64_t> item_to_flat(std::uint64_t item);
    // The flat row of a decoration (a CellKind up to BottomInset).
    std::optional<std::uint64_t> decoration_index(CellKind decoration);
    std::optional<std::uint64_t> section_at(std::uint64_t flat);
    // The item key of a flat row.
    std::uint64_t row_key(std::uint64_t flat);
    // For an item row: the first and last item rows of its section and flat - item.
    struct Bounds {
        std::uint64_t first, last, offset;
    };
    std::optional<Bounds> section_bounds(std::uint64_t flat);
    // Items whose flat index is below flat.
    std::uint64_t items_before(std::uint64_t flat);
    std::uint64_t leading_rows();

private:
    void refresh();

    std::shared_ptr<const ListSpec> spec_;
    bool stale_ = true;
    std::vector<RowEntry> entries_;
    std::vector<std::uint64_t> item_flat_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sections_;  // header flat index, section id
};

// The id of the c-th section (0-based) with key k.
std::uint64_t list_section_id(std::uint64_t key, std::uint64_t repeat);

// A new row as its cell's builder hands it to the tree.
struct ListRowRecord {
    NodeId cell;
    OwnerRef owner{};
    std::shared_ptr<const RowRebind> rebind;
    CellKind kind = CellKind::Item;
    std::uint64_t item_key = 0;
};

// One realised row, keyed by its native container.
struct ListRow {
    std::optional<double> reported_size, applied_size, measured_height;
    NodeId cell;
    OwnerRef owner{};
    std::shared_ptr<const RowRebind> rebind;
    std::uint64_t item_key = 0;
    bool current = true;
    bool dirty = false;
    bool height_read = false;  // the native list has read a measured height
    CellKind kind = CellKind::Item;
};

// A request to bring an item (or the list's end) into view.
struct ListScrollOptions {
    bool has_row = true;
    std::uint8_t alignment = ListScrollRequest::kTop;
    bool animated = false;
};

// One list node's state in the tree.
struct ListState final : RowHostState {
    std::shared_ptr<const ListSpec> spec;
    std::shared_ptr<RowTable> row_table;  // with sections or decorations only
    std::shared_ptr<ListNativeCallbacks> callbacks;
    std::unordered_map<std::uint64_t, ListRow> rows;
    bool was_empty = true;

    std::vector<RealisedRow> realised_rows() const override;
    bool has_row_table() const override { return row_table != nullptr; }
    void relayout_row(Tree& tree, NodeId list, std::uint64_t container) override;
    void forget_row_layouts(Tree& tree, NodeId list) override;
};

// The flat row that shows the item key now, if any.
std::optional<std::uint64_t> list_flat_row_of(const ListState& state, std::uint64_t item_key);

// The callbacks record the backend gets for a list (flat rows throughout).
std::shared_ptr<ListNativeCallbacks> list_build(NodeId list, const std::shared_ptr<const ListSpec>& spec,
                                                const std::shared_ptr<RowTable>& table);

// Script operations by item index, with the application's guards; the error is the
// refusal's text.
std::expected<std::string, std::string> list_swipe_action(NodeId list, std::uint64_t row, std::uint8_t edge,
                                                          std::uint64_t action,
                                                          const std::optional<std::string>& expected_label);
std::expected<void, std::string> list_delete_row(NodeId list, std::uint64_t row);
std::expected<std::uint64_t, std::string> list_reorder_row(NodeId list, std::uint64_t from, std::uint64_t to);

// Takes script reorders of one list over: list_reorder_row answers what the
// override answers and does nothing else. An empty override gives them back.
using ListReorderOverride =
    std::function<std::expected<std::uint64_t, std::string>(std::uint64_t from, std::uint64_t to)>;
void list_set_reorder_override(NodeId list, ListReorderOverride override_fn);

// Turns flat rows of a list's selection and activation events into items; false
// drops the event.
bool list_event_translate(std::uint64_t target, NativeEvent& event);

}  // namespace vyr::core
