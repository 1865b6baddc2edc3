// Lists in the tree: the list state, the callbacks record handed to the backend
// (flat rows turned into items), visible-range and reset notices, the script
// operations by item index, and the translation of the backend's list events.

#include <algorithm>
#include <unordered_map>

#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::core {

namespace {

// Per list node: its state when it has a row table, for the event translation,
// and the reorder override scripts go to. The states are weak: the backend may
// keep a list's callbacks (and so its table) after the list node went, and a
// node id of a later tree must not find them.
struct ListRegistry {
    // Keyed by the packed node id. An entry whose state has expired is dropped when table_of next
    // looks it up.
    std::unordered_map<std::uint64_t, std::weak_ptr<const ListState>> states;
    std::unordered_map<std::uint64_t, ListReorderOverride> reorder_overrides;
};

// One registry per thread: a list has to be created, looked up and given its override on the same
// thread.
ListRegistry& list_registry() {
    thread_local ListRegistry registry;
    return registry;
}

// Null stands both for a list without a row table and for one that is gone; callers then use the
// row numbers they have as item indexes.
std::shared_ptr<RowTable> table_of(std::uint64_t list) {
    auto& states = list_registry().states;
    auto it = states.find(list);
    if (it == states.end()) return nullptr;
    std::shared_ptr<const ListState> state = it->second.lock();
    if (!state) states.erase(it);
    return state ? state->row_table : nullptr;
}

// What the last visible-range report told the application.
struct RangeMemory {
    int state = 2;  // 2 nothing reported yet, 0 without extent, 1 with
    double extent = 0;
    // The range is half open. The count is remembered too, so a list that grows outside the
    // visible rows still reports.
    std::uint64_t first = 0, end = 0, count = 0;
};

// Takes flat rows a to c, both inclusive, and reports a half-open range of items. Without c only
// one anchor row is known, and the range covers at most one item.
void report_range(NodeId list, const ListSpec& spec, RowTable* table, RangeMemory& memory, std::uint64_t a,
                  std::optional<std::uint64_t> c, bool has_extent, double extent) {
    const std::uint64_t count = spec.row_count ? spec.row_count() : 0;
    std::uint64_t first = 0, end = 0;
    if (table != nullptr) {
        // With items at flat rows 1, 2, 4 and 6, rows 3 to 5 give first = 2, the items before row
        // 3, and end = 3, the items before row 6: item 2 alone is visible.
        first = table->items_before(a);
        end = c ? std::max(first, table->items_before(*c + 1)) : std::min(first + 1, count);
    } else {
        // Clamping to the count turns a row beyond the end into an empty range instead of an index
        // the application does not have.
        first = std::min(a, count);
        end = c ? std::min(*c + 1, count) : std::min(a + 1, count);
    }
    const RangeMemory previous = memory;
    // Stored before the delivery below, so a report made while the event is being handled is
    // compared with this one and not with the one before it.
    memory = RangeMemory{has_extent ? 1 : 0, extent, first, end, count};
    // The extent counts only when both reports carry one. A switch between a report with an extent
    // and one without is a change even if the items are equal.
    const bool same =
        previous.state != 2 && previous.first == first && previous.end == end && previous.count == count &&
        ((previous.state == 0 && !has_extent) || (previous.state == 1 && has_extent && previous.extent == extent));
    if (same) return;
    tree_event_deliver(node_id_pack(list), NativeEvent{ev::ListRangeChanged{first, end, has_extent, extent}});
}

bool is_item(RowTable* table, std::uint64_t flat) {
    return table == nullptr || table->entry(flat).kind == RowEntry::kItem;
}

// Call it after is_item has agreed: a section header also holds an index, that of its section's
// first item, and a decoration holds 0.
std::uint64_t item_of(RowTable* table, std::uint64_t flat) { return table ? table->entry(flat).index : flat; }

// Hands out a shared pointer, so the script operations can call the spec's callbacks after
// with_tree has returned, and the spec outlives a list that such a callback removes.
std::shared_ptr<const ListSpec> spec_of(NodeId list) {
    std::shared_ptr<const ListState> state = with_tree([&](TreeOps& t) { return t.tree_list_state(list); });
    return state ? state->spec : nullptr;
}

void refresh(NodeId list) {
    with_tree([&](TreeOps& t) { t.tree_list_refresh(list); });
}

// What a flat row shows and the item it is bound to.
std::pair<CellKind, std::uint64_t> classify(RowTable* table, std::uint64_t flat) {
    if (table == nullptr) return {CellKind::Item, flat};
    const RowEntry e = table->entry(flat);
    switch (e.kind) {
        case RowEntry::kSectionHeader: return {CellKind::SectionHeader, e.index};
        case RowEntry::kDecoration: return {static_cast<CellKind>(e.sub), 0};
        case RowEntry::kItem: return {CellKind::Item, e.index};
        case RowEntry::kNone: break;
    }
    return {CellKind::Item, flat};
}

RowRebind build_content(const ListSpec& spec, CellKind kind, std::uint64_t index, NodeId cell) {
    // Decorations are bound to no item and so return an empty rebind; a missing builder leaves the
    // cell without content.
    auto decoration = [&](const std::function<void(NodeId)>& builder) {
        if (builder) builder(cell);
        return RowRebind{};
    };
    switch (kind) {
        case CellKind::Header: return decoration(spec.build_header);
        case CellKind::EmptyState: return decoration(spec.build_empty_state);
        case CellKind::Footer: return decoration(spec.build_footer);
        case CellKind::TopInset:
        case CellKind::BottomInset: return RowRebind{};
        case CellKind::SectionHeader:
            // A section header without its own builder is built by build_row, with the index of
            // the section's first item.
            if (spec.section_key && spec.build_section_header) return spec.build_section_header(index, cell);
            [[fallthrough]];
        case CellKind::Item: return spec.build_row ? spec.build_row(index, cell) : RowRebind{};
    }
    return RowRebind{};
}

// Puts flat row `flat` into `container`: a recycled cell of the same class is
// rebound, any other gets new content; then the row is laid out at its width.
void list_cell_create(NodeId list, const std::shared_ptr<const ListSpec>& spec, const std::shared_ptr<RowTable>& table,
                      std::uint64_t flat, std::uint64_t container, bool remeasure) {
    const auto [kind, index] = classify(table.get(), flat);
    // The key must match what the row_key callback of list_build returns for the same row, hence
    // the same three-way choice.
    const std::uint64_t key = table ? table->row_key(flat) : spec->row_key ? spec->row_key(flat) : flat;
    auto made = try_with_tree(
        [&](TreeOps& t) { return t.tree_create_list_cell(list, container, static_cast<std::uint8_t>(kind), key); });
    // Two things can fail: no tree was available (outer optional), or the tree made no cell (inner
    // optional). Either way nothing has been built yet.
    if (!made || !*made) return;
    const RowCell cell = **made;
    if (cell.reused) {
        // Only items and section headers depend on an index. A recycled decoration, or a cell
        // whose builder gave no rebind, is shown again as it is.
        if (cell.rebind && (kind == CellKind::Item || kind == CellKind::SectionHeader)) (*cell.rebind)(index);
    } else {
        // The builder runs between two tree operations, not inside one, and under the cell's
        // owner, so the effects it creates belong to this row.
        RowRebind rebind = vyr::reactive::reactive_with_owner(
            cell.owner, [&] { return build_content(*spec, kind, index, cell.cell); });
        // An empty rebind is stored as a null pointer, because the recycling branch above tests
        // only the pointer before calling through it.
        auto record = std::make_shared<ListRowRecord>(ListRowRecord{
            cell.cell, cell.owner, rebind ? std::make_shared<const RowRebind>(std::move(rebind)) : nullptr, kind, key});
        try_with_tree([&](TreeOps& t) { t.tree_list_insert_row(list, container, record); });
    }
    // A rebind or a builder may have set off effects. They have to run before the row is sized, or
    // the layout would measure the old content.
    vyr::reactive::reactive_drain();
    try_with_tree([&](TreeOps& t) {
        t.tree_list_apply_row_size(list, container);
        if (remeasure) t.tree_list_mark_row_dirty(list, container);
    });
}

}  // namespace

// The callbacks speak in flat rows and share ownership of spec and table, but know the list only
// by its id. Called after the node went, they still find their data, while their tree operations
// have to cope with a missing list.
std::shared_ptr<ListNativeCallbacks> list_build(NodeId list, const std::shared_ptr<const ListSpec>& spec,
                                                const std::shared_ptr<RowTable>& table) {
    auto c = std::make_shared<ListNativeCallbacks>();
    c->row_count = [spec, table] { return table ? table->flat_count() : spec->row_count ? spec->row_count() : 0; };
    c->row_key = [spec, table](std::uint64_t flat) {
        return table ? table->row_key(flat) : spec->row_key ? spec->row_key(flat) : flat;
    };
    c->create_cell = [list, spec, table](std::uint64_t flat, std::uint64_t container) {
        list_cell_create(list, spec, table, flat, container, false);
    };
    c->create_cell_remeasure = [list, spec, table](std::uint64_t flat, std::uint64_t container) {
        list_cell_create(list, spec, table, flat, container, true);
    };
    c->invalidate_row = [list](std::uint64_t container) {
        try_with_tree([&](TreeOps& t) { t.tree_list_invalidate_row(list, container); });
    };
    // Never inside another tree operation: the row's owner runs cleanups.
    c->release_row = [list](std::uint64_t container) {
        run_or_defer(
            [list, container] { try_with_tree([&](TreeOps& t) { t.tree_list_remove_row(list, container); }); });
    };
    c->set_row_size = [list](std::uint64_t container, double width) {
        try_with_tree([&](TreeOps& t) { t.tree_list_set_row_size(list, container, width); });
    };
    // Falls back to 0 both when the tree cannot be reached and when it has no height for the row.
    c->row_height = [list](std::uint64_t container) {
        return try_with_tree([&](TreeOps& t) { return t.tree_list_row_height(list, container); })
            .value_or(std::nullopt)
            .value_or(0.0);
    };
    if (spec->report_visible_range) {
        // Shared by the range, anchor and reset callbacks, so that a report of one kind is
        // compared with the last report of either kind.
        auto memory = std::make_shared<RangeMemory>();
        c->range_changed = [list, spec, table, memory](std::uint64_t first, std::uint64_t last, double extent) {
            // A last row below first is raised to first, and a negative extent becomes 0.
            report_range(list, *spec, table.get(), *memory, first, std::max(first, last), true, std::max(extent, 0.0));
        };
        c->anchor_changed = [list, spec, table, memory](std::uint64_t first, std::uint64_t) {
            report_range(list, *spec, table.get(), *memory, first, std::nullopt, false, 0);
        };
        if (spec->notify_reset)
            c->reset_notice = [list, memory] {
                // Forgets the last report, so the first range after a reset is delivered even if
                // it equals the one before.
                memory->state = 2;
                tree_event_deliver(node_id_pack(list), NativeEvent{ev::ListSettled{}});
            };
    } else if (spec->notify_reset) {
        c->reset_notice = [list] { tree_event_deliver(node_id_pack(list), NativeEvent{ev::ListSettled{}}); };
    }
    if (table && (spec->top_inset > 0 || spec->bottom_inset > 0 || spec->build_header || spec->build_footer ||
                  spec->build_empty_state))
        c->is_decoration = [table](std::uint64_t flat) { return table->entry(flat).kind == RowEntry::kDecoration; };
    if (table && spec->section_key)
        c->is_section_header = [table](std::uint64_t flat) {
            return table->entry(flat).kind == RowEntry::kSectionHeader;
        };
    if (spec->reorderable()) {
        // Flat rows in, flat row out, with the application asked in item indexes. With items at 1,
        // 2, 4 and 6 and a section break after the second, moving row 1 to row 6 is clamped to row
        // 2 and asked as item 0 to item 1; the answer 1 returns as flat row 2.
        c->reorder_target = [spec, table](std::uint64_t from, std::uint64_t to) -> std::int64_t {
            if (!table) return spec->reorder_target(from, to);
            auto bounds = table->section_bounds(from);
            // Headers and decorations have no bounds and cannot be picked up.
            if (!bounds) return -1;
            const std::uint64_t proposed = std::clamp(to, bounds->first, bounds->last);
            const std::int64_t answer = spec->reorder_target(from - bounds->offset, proposed - bounds->offset);
            if (answer < 0) return -1;
            const std::uint64_t flat = static_cast<std::uint64_t>(answer) + bounds->offset;
            // The application may answer with a place other than the one proposed; one outside the
            // row's section is refused.
            if (flat < bounds->first || flat > bounds->last) return -1;
            return static_cast<std::int64_t>(flat);
        };
        c->move_row = [spec, table](std::uint64_t from, std::uint64_t to) {
            if (!table) return spec->move_row(from, to);
            auto bounds = table->section_bounds(from);
            if (!bounds) return;
            // Clamped again because this call receives its own target row and cannot rely on an
            // earlier reorder_target.
            spec->move_row(from - bounds->offset, std::clamp(to, bounds->first, bounds->last) - bounds->offset);
            // A move keeps the row count, so the table would not notice by itself that keys at
            // given rows, and with them the section breaks, may have changed.
            table->mark_stale();
        };
    }
    if (spec->deletable() && !spec->section_key) {
        c->can_delete = [spec, table](std::uint64_t flat) {
            // The item test comes first, so the application's guard is never asked about a
            // decoration row.
            return is_item(table.get(), flat) && spec->can_delete(item_of(table.get(), flat));
        };
        c->delete_row = [spec, table](std::uint64_t flat) {
            if (is_item(table.get(), flat)) spec->delete_row(item_of(table.get(), flat));
        };
    }
    if (spec->swipeable()) {
        c->swipe_actions = [spec, table](std::uint64_t flat, std::uint8_t edge) {
            // Headers and decorations offer no actions, and perform_swipe below ignores them in
            // the same way.
            if (!is_item(table.get(), flat)) return std::vector<ListSwipeAction>{};
            return spec->swipe_actions(item_of(table.get(), flat), edge);
        };
        c->perform_swipe = [spec, table](std::uint64_t flat, std::uint8_t edge, std::uint64_t action) {
            if (is_item(table.get(), flat)) spec->perform_swipe(item_of(table.get(), flat), edge, action);
        };
    }
    return c;
}

// ---- the tree's list slots

void Tree::tree_create_list(NodeId node, std::shared_ptr<ListSpec> spec_in) {
    if (!lookup(node) || !spec_in) return;
    auto state = std::make_shared<ListState>();
    // From here on the spec is const: the state, the row table and the callbacks all share this
    // one object.
    std::shared_ptr<const ListSpec> spec = std::move(spec_in);
    state->spec = spec;
    if (RowTable::needed(*spec)) {
        state->row_table = std::make_shared<RowTable>(spec);
        list_registry().states[node_id_pack(node)] = state;
    } else {
        // The same node may have held a list with a table before; its entry would otherwise
        // translate events of a list that needs no translation.
        list_registry().states.erase(node_id_pack(node));
    }
    state->callbacks = list_build(node, spec, state->row_table);
    set_list_state(node, state);
    const Node* n = lookup(node);
    // A node without a native view keeps the callbacks in its state.
    if (n && n->native_view) backend_->list_set_content(*n->native_view, state->callbacks);
}

std::shared_ptr<const ListState> Tree::tree_list_state(NodeId node) {
    auto it = list_states_.find(node);
    return it == list_states_.end() ? nullptr : std::dynamic_pointer_cast<const ListState>(it->second);
}

void Tree::tree_list_refresh(NodeId node) {
    auto it = list_states_.find(node);
    if (it == list_states_.end()) return;
    auto state = std::dynamic_pointer_cast<ListState>(it->second);
    if (!state) return;
    // Marked before the backend is told, so that whatever it asks during the reload is answered
    // from a rebuilt table. This happens even without a native view.
    if (state->row_table) state->row_table->mark_stale();
    if (const Node* n = lookup(node); n && n->native_view)
        backend_->update_native_view(*n->native_view, "vyr.list", ListUpdate{ListUpdate::kReload}, std::nullopt);
    // Comes after the update, since the scroll aims at a row the backend has to know of first.
    list_reveal_empty_state(node, *state);
}

// Takes changes already expressed in flat rows and passes them on unaltered; tree_list_sync is the
// entry for changes in item indexes.
void Tree::tree_list_update(NodeId node, std::shared_ptr<const ListChanges> changes) {
    auto it = list_states_.find(node);
    if (it == list_states_.end() || !changes) return;
    auto state = std::dynamic_pointer_cast<ListState>(it->second);
    if (!state) return;
    if (state->row_table) state->row_table->mark_stale();
    if (const Node* n = lookup(node); n && n->native_view)
        backend_->update_native_view(*n->native_view, "vyr.list",
                                     ListUpdate{ListUpdate::kChanges, changes->changes, {}, 0}, std::nullopt);
    list_reveal_empty_state(node, *state);
}

void Tree::tree_list_sync(NodeId node, std::shared_ptr<const ListChanges> changes) {
    auto it = list_states_.find(node);
    if (it == list_states_.end() || !changes) return;
    auto state = std::dynamic_pointer_cast<ListState>(it->second);
    if (!state) return;
    // Without a table, item indexes are flat rows already and need no shift.
    if (!state->row_table) return tree_list_update(node, std::move(changes));
    // Sections and the empty state move rows around: the whole list is reloaded.
    if (state->spec->section_key || state->spec->build_empty_state) return tree_list_refresh(node);
    // With only insets, header and footer around the items, every item is shifted by the same
    // amount: behind a top inset and a header the shift is 2, and a change at item 3 becomes one
    // at flat row 5.
    const std::uint64_t shift = state->row_table->leading_rows();
    // Shifted in a copy, because the caller's record is shared and const.
    auto shifted = std::make_shared<ListChanges>(*changes);
    for (ListChange& change : shifted->changes) {
        change.row += shift;
        if (change.kind == ListChange::kWithSecondRow) change.second += shift;
    }
    tree_list_update(node, std::move(shifted));
}

void Tree::tree_list_update_items(NodeId node, std::shared_ptr<const ListChanges> changes) {
    auto it = list_states_.find(node);
    if (it == list_states_.end() || !changes) return;
    auto state = std::dynamic_pointer_cast<ListState>(it->second);
    const Node* n = lookup(node);
    if (!state || !n || !n->native_view) return;
    // Only the row numbers of the changes are used here, not their kinds. With a table, an item
    // index past the end is left out; the update is sent even if no row remains.
    ListUpdate update{ListUpdate::kSelect, {}, {}, 0};
    for (const ListChange& change : changes->changes) {
        if (!state->row_table) {
            update.rows.push_back(change.row);
        } else if (auto flat = state->row_table->item_to_flat(change.row)) {
            update.rows.push_back(*flat);
        }
    }
    backend_->update_native_view(*n->native_view, "vyr.list", update, std::nullopt);
}

void Tree::tree_list_update_byte(NodeId node, std::uint8_t value) {
    const Node* n = lookup(node);
    // Without a native view the value is dropped, not kept for later.
    if (!n || !n->native_view || !list_states_.contains(node)) return;
    backend_->update_native_view(*n->native_view, "vyr.list", ListUpdate{ListUpdate::kByte, {}, {}, value},
                                 std::nullopt);
}

// A list that has just become empty shows its empty state.
void Tree::list_reveal_empty_state(NodeId node, ListState& state) {
    const ListSpec& spec = *state.spec;
    if (!spec.build_empty_state || !state.row_table) {
        state.was_empty = false;
        return;
    }
    // Counts items, not flat rows: insets, header and the empty state itself leave flat rows in a
    // list that is empty.
    const bool empty = (spec.row_count ? spec.row_count() : 0) == 0;
    const bool became_empty = empty && !state.was_empty;
    state.was_empty = empty;
    // Acts on the change to empty only, so further refreshes of an empty list do not scroll it
    // again.
    if (!became_empty) return;
    // The lookup rebuilds the stale table first, which is what puts the empty-state row in. Behind
    // a top inset and a header it is flat row 2.
    if (auto row = state.row_table->decoration_index(CellKind::EmptyState)) {
        send_list_scroll(node, ListScrollRequest{*row, ListScrollRequest::kNearest, false});
    }
}

// Top and bottom of a list are rows of its own, not offsets of a scroll view.
bool Tree::list_scroll_reveal(NodeId node, const ScrollTarget& target, bool animated) {
    // The node must have an entry in list_states_, since at() throws for a missing one; an entry
    // of another type returns false.
    auto state = std::dynamic_pointer_cast<const ListState>(list_states_.at(node));
    if (!state) return false;
    // Flat rows are counted, so a list without items but with a header can still be scrolled.
    const std::uint64_t rows = state->row_table         ? state->row_table->flat_count()
                               : state->spec->row_count ? state->spec->row_count()
                                                        : 0;
    const bool top = std::holds_alternative<ScrollTarget::Top>(target.value);
    const bool bottom = std::holds_alternative<ScrollTarget::Bottom>(target.value);
    if (rows == 0) return top || bottom;  // nothing to move
    if (!top && !bottom) return false;
    // The top is flat row 0, which may be an inset or header; the bottom is asked for by leaving
    // the row out.
    send_list_scroll(node, top ? ListScrollRequest{0, ListScrollRequest::kTop, animated}
                               : ListScrollRequest{std::nullopt, ListScrollRequest::kNearest, animated});
    return true;
}

// ---- script operations

std::expected<std::string, std::string> list_swipe_action(NodeId list, std::uint64_t row, std::uint8_t edge,
                                                          std::uint64_t action,
                                                          const std::optional<std::string>& expected_label) {
    std::shared_ptr<const ListSpec> spec = spec_of(list);
    if (!spec) return std::unexpected("no list at this node");
    if (!spec->swipeable()) return std::unexpected("list has no swipe actions");
    if (row >= (spec->row_count ? spec->row_count() : 0)) return std::unexpected("row index out of bounds");
    // The offer is read once, and the check, the label and the action index all refer to this
    // copy. It belongs to this function, so the label stays valid through perform_swipe.
    std::vector<ListSwipeAction> actions = spec->swipe_actions(row, edge);
    if (action >= actions.size()) return std::unexpected("no such action in this row's offer");
    const std::string& label = actions[action].label;
    // The expected label protects a script from pressing another action that has moved to the same
    // index in the offer.
    if (expected_label && *expected_label != label)
        return std::unexpected("the offer holds " + vyr::script_protocol::quote_text(label) + ", expected " +
                               vyr::script_protocol::quote_text(*expected_label) + " \u2014 not pressed");
    spec->perform_swipe(row, edge, action);
    return label;
}

std::expected<void, std::string> list_delete_row(NodeId list, std::uint64_t row) {
    std::shared_ptr<const ListSpec> spec = spec_of(list);
    if (!spec) return std::unexpected("no list at this node");
    if (!spec->deletable()) return std::unexpected("list is not deletable");
    if (row >= (spec->row_count ? spec->row_count() : 0)) return std::unexpected("row index out of bounds");
    if (!spec->can_delete(row)) return std::unexpected("delete denied by the guard");
    spec->delete_row(row);
    // The row was removed behind the backend's back, so the list is reloaded.
    refresh(list);
    return {};
}

// An empty function removes the override and brings back the list's own reordering.
void list_set_reorder_override(NodeId list, ListReorderOverride override_fn) {
    auto& overrides = list_registry().reorder_overrides;
    if (override_fn) overrides[node_id_pack(list)] = std::move(override_fn);
    else overrides.erase(node_id_pack(list));
}

std::expected<std::uint64_t, std::string> list_reorder_row(NodeId list, std::uint64_t from, std::uint64_t to) {
    auto& overrides = list_registry().reorder_overrides;
    // An override replaces the whole operation: none of the checks below run, and its result is
    // returned as it is.
    if (auto it = overrides.find(node_id_pack(list)); it != overrides.end()) {
        const ListReorderOverride override_fn = it->second;  // it may replace itself
        return override_fn(from, to);
    }
    std::shared_ptr<const ListSpec> spec = spec_of(list);
    if (!spec) return std::unexpected("no list at this node");
    if (!spec->reorderable()) return std::unexpected("list is not reorderable");
    const std::uint64_t count = spec->row_count ? spec->row_count() : 0;
    if (from >= count || to >= count) return std::unexpected("row index out of bounds");
    std::optional<RowTable::Bounds> bounds;
    std::uint64_t proposed = to;
    if (std::shared_ptr<RowTable> table = table_of(node_id_pack(list))) {
        if (auto flat = table->item_to_flat(from)) bounds = table->section_bounds(*flat);
        if (bounds) {
            const std::uint64_t target = table->item_to_flat(to).value_or(bounds->last);
            // Bounds are flat rows while the spec wants item indexes. With items at 1, 2, 4 and 6
            // and the first two in one section, item 0 to item 3 aims at row 6, is clamped to row
            // 2 and, less the offset 1, proposed as item 1.
            proposed = std::clamp(target, bounds->first, bounds->last) - bounds->offset;
        }
    }
    const std::int64_t answer = spec->reorder_target(from, proposed);
    if (answer < 0) return std::unexpected("reorder denied by the guard");
    // An answer past the end means the last item. The count is at least 1 here, because from was
    // checked against it.
    const std::uint64_t r = std::min(static_cast<std::uint64_t>(answer), count - 1);
    if (bounds && (r + bounds->offset < bounds->first || r + bounds->offset > bounds->last))
        return std::unexpected("reorder would leave the row's section");
    // An answer equal to from moves nothing but still counts as success.
    if (r != from) spec->move_row(from, r);
    refresh(list);
    return r;
}

// ---- event translation

bool list_event_translate(std::uint64_t target, NativeEvent& event) {
    // The result tells whether the event is to go on: true with the event rewritten or untouched,
    // false when it concerns a row that is no item.
    if (!event.is<ev::SelectionChanged>() && !event.is<ev::RowActivated>() && !event.is<ev::SelectionSetChanged>())
        return true;
    std::shared_ptr<RowTable> table = table_of(target);
    if (!table) return true;
    auto item_row = [&](std::int64_t flat) -> std::optional<std::uint64_t> {
        if (flat < 0) return std::nullopt;
        const RowEntry e = table->entry(static_cast<std::uint64_t>(flat));
        if (e.kind != RowEntry::kItem) return std::nullopt;
        return e.index;
    };
    if (const auto* s = event.get_if<ev::SelectionChanged>()) {
        // A negative index names no row and passes through unchanged.
        if (s->index < 0) return true;
        auto item = item_row(s->index);
        if (!item) return false;
        // The pointer s refers into the event being replaced, so the item is worked out first and
        // s is not used afterwards.
        event = NativeEvent{ev::SelectionChanged{static_cast<std::int64_t>(*item)}};
    } else if (const auto* a = event.get_if<ev::RowActivated>()) {
        auto item = item_row(a->index);
        if (!item) return false;
        event = NativeEvent{ev::RowActivated{static_cast<std::int64_t>(*item)}};
    } else if (const auto* set = event.get_if<ev::SelectionSetChanged>()) {
        // Here rows that are no items are left out one by one instead of stopping the event: with
        // items at 1, 2, 4 and 6, rows 0, 1 and 4 become items 0 and 2. A set of headers alone
        // arrives as an empty set.
        std::vector<std::uint64_t> items;
        for (std::uint64_t flat : set->indices)
            if (auto item = item_row(static_cast<std::int64_t>(flat))) items.push_back(*item);
        event = NativeEvent{ev::SelectionSetChanged{std::move(items)}};
    }
    return true;
}

}  // namespace vyr::core
