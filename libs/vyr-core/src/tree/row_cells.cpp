// Row cells of lists and tree views: the "vyr.list_cell" nodes whose native
// views are the backend's row containers, their recycling, the row layout at
// the width the backend reports, and the element ids a recycled row hides.

#include <algorithm>
#include <cmath>

#include "vyr/core/tree/list.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

namespace {

// Below this a height change is layout noise, not news for the native list.
constexpr double kHeightSlack = 0.25;

// Groups the cell kinds by what a container can be recycled for. Kinds other than items and
// section headers, such as insets, headers, footers and the empty state, fall under Decoration.
enum class KindClass { Item, SectionHeader, Decoration };

KindClass class_of(CellKind kind) {
    if (kind == CellKind::Item) return KindClass::Item;
    if (kind == CellKind::SectionHeader) return KindClass::SectionHeader;
    return KindClass::Decoration;
}

// Decorations are reused only for the same decoration.
bool reusable(CellKind had, CellKind wanted) {
    // An item container takes any other item. A Header container asked to show a Footer is
    // refused, although both are decorations, because the kinds differ.
    return class_of(had) == class_of(wanted) && (class_of(had) != KindClass::Decoration || had == wanted);
}

// The row a container shows in a list or tree view, if any.
template <class State>
auto* row_in(const std::shared_ptr<State>& state, std::uint64_t container) {
    using Row = typename decltype(State::rows)::mapped_type;
    // A missing state and a missing container both give null, so callers need one check. The
    // pointer leads into the state's own map and must not be used once that row has been removed.
    if (!state) return static_cast<Row*>(nullptr);
    auto it = state->rows.find(container);
    return it == state->rows.end() ? nullptr : &it->second;
}

// Takes the container's row out of its list or tree view.
template <class State>
auto take_row(const std::shared_ptr<State>& state, std::uint64_t container) {
    std::optional<typename decltype(State::rows)::mapped_type> out;
    if (!state) return out;
    if (auto it = state->rows.find(container); it != state->rows.end()) {
        // The row is moved out and erased before the caller disposes its content, so code run by
        // the disposal no longer finds it in the map.
        out = std::move(it->second);
        state->rows.erase(it);
    }
    return out;
}

}  // namespace

// A snapshot, so the caller can walk it while rows come and go. It includes rows that are not
// current, which tree_list_row_keys leaves out.
std::vector<RealisedRow> ListState::realised_rows() const {
    std::vector<RealisedRow> out;
    out.reserve(rows.size());
    for (const auto& [container, row] : rows) out.push_back(RealisedRow{container, row.owner, row.cell});
    return out;
}

std::vector<RealisedRow> TreeViewState::realised_rows() const {
    std::vector<RealisedRow> out;
    out.reserve(rows.size());
    for (const auto& [container, row] : rows) out.push_back(RealisedRow{container, row.owner, row.cell});
    return out;
}

// Null covers both an unknown node and a state of another type, so the row methods below can be
// called with any node id and simply do nothing.
std::shared_ptr<ListState> Tree::list_state_of(NodeId list) const {
    auto it = list_states_.find(list);
    return it == list_states_.end() ? nullptr : std::dynamic_pointer_cast<ListState>(it->second);
}

std::shared_ptr<TreeViewState> Tree::tree_view_state_of(NodeId tree_view) const {
    auto it = tree_view_states_.find(tree_view);
    return it == tree_view_states_.end() ? nullptr : std::dynamic_pointer_cast<TreeViewState>(it->second);
}

// Climbs from the node itself to the nearest enclosing row cell and records that one, so with
// nested lists the inner cell wins. A node outside any cell is not recorded. arrange_row_cell
// prunes the entries later.
void Tree::tree_register_in_list_cell(NodeId node) {
    for (NodeId cur = node; const Node* n = lookup(cur); cur = n->parent) {
        if (n->kind == "vyr.list_cell") {
            list_cell_members_[node] = cur;
            return;
        }
        if (n->parent.is_null()) return;
    }
}

NodeId Tree::new_row_cell(std::shared_ptr<LayoutBehaviour> behaviour, std::uint64_t container, OwnerRef owner) {
    Node node;
    node.kind = intern_kind("vyr.list_cell");
    node.behaviour = std::move(behaviour);
    // The backend's container becomes the cell's native view, so the row's content is mounted
    // straight into it. Zero stands for no container; the create methods turn it away before they
    // get here.
    node.native_view = static_cast<NativeView>(container);
    node.owner = owner;
    return arena_insert(std::move(node));
}

// Items and section headers of a shown list sit 12 in from both edges; every
// row, decorations too, takes the list's own offsets on top.
ListCellInsets Tree::list_row_metrics(NodeId list, CellKind kind) const {
    const Node* n = lookup(list);
    // min_height starts as NaN, and only items of a shown list replace it.
    ListCellInsets in{0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()};
    if (n && n->native_view && (kind == CellKind::Item || kind == CellKind::SectionHeader)) {
        in.leading = kListItemRowInsets.leading;
        in.trailing = kListItemRowInsets.trailing;
        if (kind == CellKind::Item) in.min_height = kListItemRowInsets.min_height;
    }
    if (auto state = list_state_of(list)) {
        // Added rather than assigned: with an offset of 4, an item of a shown list gets a leading
        // inset of 16 and a decoration gets 4.
        in.leading += state->spec->row_metric_a;
        in.trailing += state->spec->row_metric_b;
    }
    return in;
}

// Falls back in order: the width the backend reported for the row, the host's laid-out frame, the
// first root's width, and zero when there is no root.
double Tree::row_width(NodeId host, std::optional<double> reported) const {
    if (reported) return *reported;
    if (const Node* n = lookup(host); n && n->frame) return n->frame->width;
    return roots_.empty() ? 0 : roots_.front().width;
}

// Hides the ids of the whole subtree while the row waits to be reused, so that nodes no longer
// standing for an item do not carry its ids. Running it twice is harmless: the second pass finds
// no id and leaves the stash alone.
void Tree::stash_element_ids(NodeId cell) {
    std::vector<NodeId> stack{cell};
    while (!stack.empty()) {
        Node* n = lookup(stack.back());
        stack.pop_back();
        if (!n) continue;
        if (n->element_id) n->stashed_element_id = std::exchange(n->element_id, std::nullopt);
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

void Tree::restore_element_ids(NodeId cell) {
    std::vector<NodeId> stack{cell};
    while (!stack.empty()) {
        Node* n = lookup(stack.back());
        stack.pop_back();
        if (!n) continue;
        // An id assigned since the stash takes precedence over the old one. The stash is emptied
        // either way, so it cannot come back at a later reuse.
        if (n->stashed_element_id && !n->element_id) n->element_id = std::move(n->stashed_element_id);
        n->stashed_element_id.reset();
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

// Each row is laid out from its own origin at 0,0, since the backend places the container.
// Afterwards the membership entries of this cell are dropped where the node is gone or has no
// native view.
void Tree::arrange_row_cell(NodeId cell, double width, double height) {
    layout_pass(cell, Rect{0, 0, width, height}, 0, 0, true);
    std::erase_if(list_cell_members_, [&](const auto& member) {
        const Node* m = lookup(member.first);
        return member.second == cell && (!m || !m->native_view);
    });
    // Looked up afresh after the layout pass instead of keeping a pointer across it. The flag is
    // cleared last because the row now has its size.
    if (Node* c = lookup(cell)) c->needs_measure = false;
}

// ---- list rows

std::optional<RowCell> Tree::tree_create_list_cell(NodeId list, std::uint64_t container, std::uint8_t kind_byte,
                                                   std::uint64_t item_key) {
    std::shared_ptr<ListState> state = list_state_of(list);
    // No result means the node is not a list or there is no container to fill.
    if (!state || container == 0) return std::nullopt;
    const auto kind = static_cast<CellKind>(kind_byte);
    if (auto it = state->rows.find(container); it != state->rows.end()) {
        ListRow& row = it->second;
        // Content without a rebind cannot show another item: it is built again.
        const bool rebinds = kind == CellKind::Item || kind == CellKind::SectionHeader;
        // Reuse needs a matching kind, a cell that still exists and, for items and section
        // headers, a rebind. Decorations are fine without one because they show the same content
        // again.
        if (reusable(row.kind, kind) && lookup(row.cell) && (row.rebind || !rebinds)) {
            row.current = true;
            row.item_key = item_key;
            if (!row.dirty) restore_element_ids(row.cell);
            return RowCell{row.cell, row.owner, row.rebind, true};
        }
        // The old content has to leave first, because the new cell takes over the same native
        // container.
        tree_list_remove_row(list, container);
    }
    // A new cell is not yet one of the list's rows: the last field is false, and the row becomes
    // known only through tree_list_insert_row. The child owner lets the row's reactive work be
    // disposed alone when the row goes.
    OwnerRef owner = vyr::reactive::reactive_create_child_owner();
    NodeId cell = new_row_cell(list_cell_layout_behaviour(list_row_metrics(list, kind)), container, owner);
    return RowCell{cell, owner, nullptr, false};
}

// Completes what tree_create_list_cell began. It only stores the record; disposing the content of
// an earlier row is left to tree_list_remove_row, which has already run if a row was rebuilt.
void Tree::tree_list_insert_row(NodeId list, std::uint64_t container, std::shared_ptr<ListRowRecord> record) {
    std::shared_ptr<ListState> state = list_state_of(list);
    if (!state || !record) return;
    ListRow row;
    row.cell = record->cell;
    row.owner = record->owner;
    row.rebind = record->rebind;
    row.kind = record->kind;
    row.item_key = record->item_key;
    state->rows.insert_or_assign(container, std::move(row));
}

void Tree::tree_list_apply_row_size(NodeId list, std::uint64_t container) { layout_list_row(list, container, true); }

bool Tree::tree_list_set_row_size(NodeId list, std::uint64_t container, double width) {
    ListRow* row = row_in(list_state_of(list), container);
    if (!row) return false;
    row->reported_size = width;
    // The backend reads the height right after: no separate notice.
    layout_list_row(list, container, false);
    return true;
}

// Measures the row at its width, stores the height, arranges the cell and, if asked, tells the
// native list. notify is false when the backend is itself waiting for the height.
void Tree::layout_list_row(NodeId list, std::uint64_t container, bool notify) {
    std::shared_ptr<ListState> state = list_state_of(list);
    if (!state) return;
    auto it = state->rows.find(container);
    if (it == state->rows.end() || !lookup(it->second.cell)) return;
    const ListSpec& spec = *state->spec;
    const NodeId cell = it->second.cell;
    const CellKind kind = it->second.kind;
    const double width = row_width(list, it->second.reported_size);
    // Cached measurements are thrown away only for a first layout, a new width or a dirty row.
    // Repeating the call at the same width can therefore use what the nodes already know.
    if (!it->second.applied_size || it->second.applied_size != width || it->second.dirty) {
        invalidate_subtree(cell);
        it->second.applied_size = width;
        it->second.dirty = false;
    }
    // The width is fixed and the height left open, so the content decides how tall the row is.
    auto measure = [&] { return layout_measure_node(cell, LayoutProposal{width, std::nullopt}).height; };
    double height = 0;
    switch (kind) {
        case CellKind::TopInset: height = spec.top_inset; break;
        case CellKind::BottomInset: height = spec.bottom_inset; break;
        case CellKind::Item: height = spec.item_height.measured ? measure() : spec.item_height.fixed; break;
        case CellKind::EmptyState: {
            // The empty state fills what the other rows leave. In a frame 600 high with insets of
            // 10 and 20 and a header of 50, taken is 80 and the row gets 520, or more if its
            // content measures taller. Negative insets count as zero.
            double taken = std::max(spec.top_inset, 0.0) + std::max(spec.bottom_inset, 0.0);
            for (const auto& [other, row] : state->rows)
                if ((row.kind == CellKind::Header || row.kind == CellKind::Footer) && row.measured_height)
                    taken += *row.measured_height;
            const Node* n = lookup(list);
            const double frame = n && n->frame ? n->frame->height : 0;
            height = std::max(measure(), std::max(frame - taken, 0.0));
            break;
        }
        default: height = measure(); break;
    }
    // The measure may have run application code; look the row up again.
    it = state->rows.find(container);
    if (it == state->rows.end()) return;
    ListRow& row = it->second;
    const std::optional<double> before = row.measured_height;
    row.measured_height = height;
    // A first measurement always counts as a change. After that, 40 to 40.2 is ignored and 40 to
    // 40.3 is reported; the stored height is updated in both cases.
    const bool changed = !before || std::abs(*before - height) > kHeightSlack;
    arrange_row_cell(cell, width, height);
    // The rows stay what they are: the native list only reads the heights again.
    if (notify && changed && row.height_read) {
        if (const Node* n = lookup(list); n && n->native_view)
            backend_->update_native_view(*n->native_view, "vyr.list", ListUpdate{ListUpdate::kRelayout}, std::nullopt);
    }
    // A taller header or footer leaves less room for the empty state, which is laid out again. The
    // call goes one level deep, as the second row is neither header nor footer. Returning from
    // inside the loop matters: that layout may change the rows being walked.
    if (changed && (kind == CellKind::Header || kind == CellKind::Footer)) {
        for (const auto& [other, r] : state->rows)
            if (r.kind == CellKind::EmptyState) return layout_list_row(list, other, notify);
    }
}

// No value means the node is not a list. Zero means the row is unknown, set aside or not measured
// yet, and such an answer does not count as a height read.
std::optional<double> Tree::tree_list_row_height(NodeId list, std::uint64_t container) {
    std::shared_ptr<ListState> state = list_state_of(list);
    if (!state) return std::nullopt;
    ListRow* row = row_in(state, container);
    if (!row || !row->current || !row->measured_height) return 0.0;
    row->height_read = true;
    return *row->measured_height;
}

std::vector<std::uint64_t> Tree::tree_list_row_keys(NodeId list) {
    std::vector<std::uint64_t> out;
    if (std::shared_ptr<ListState> state = list_state_of(list))
        for (const auto& [container, row] : state->rows)
            if (row.current) out.push_back(container);
    return out;
}

// Sets the row aside for recycling but keeps its nodes and owner, so tree_create_list_cell can
// pick them up again. Until then it is left out of the row keys and reports a height of zero.
bool Tree::tree_list_invalidate_row(NodeId list, std::uint64_t container) {
    ListRow* row = row_in(list_state_of(list), container);
    if (!row) return false;
    row->current = false;
    row->measured_height.reset();
    row->height_read = false;
    stash_element_ids(row->cell);
    return true;
}

bool Tree::tree_list_remove_row(NodeId list, std::uint64_t container) {
    std::optional<ListRow> gone = take_row(list_state_of(list), container);
    if (gone) drop_row_content(gone->owner, gone->cell);
    return gone.has_value();
}

// The owner goes first, so the row's reactive work has ended before its nodes are taken down. That
// disposal can run code, which is why the cell is looked up only afterwards.
void Tree::drop_row_content(OwnerRef owner, NodeId cell) {
    vyr::reactive::reactive_dispose_owner(owner);
    const Node* c = lookup(cell);
    if (!c) return;
    // The container stays the list's: the row's views leave it before they go,
    // or they would stay in it, shown under the next row's content.
    if (c->native_view) {
        const NativeView container = *c->native_view;
        // Walks a copy of the children, so the loop does not depend on the node's own list staying
        // unchanged. Only the topmost native views are detached; views nested inside them go
        // along.
        for (NodeId child : std::vector<NodeId>(c->children))
            for (NodeId v : top_native_views(child))
                if (const Node* vn = lookup(v); vn && vn->native_view)
                    backend_->remove_child(container, *vn->native_view);
    }
    remove_subtree(cell);
}

// Unlike tree_list_invalidate_row, the row stays current and keeps its last height. The flag makes
// the next layout discard cached measurements even if the width is the same.
void Tree::tree_list_mark_row_dirty(NodeId list, std::uint64_t container) {
    if (ListRow* row = row_in(list_state_of(list), container)) {
        row->dirty = true;
        stash_element_ids(row->cell);
    }
}

std::vector<ListCellNode> Tree::tree_list_cell_nodes(NodeId list) {
    std::vector<ListCellNode> out;
    if (std::shared_ptr<ListState> state = list_state_of(list))
        for (const auto& [container, row] : state->rows)
            if (row.current) out.push_back(ListCellNode{container, row.item_key, row.kind, row.rebind});
    return out;
}

void Tree::send_list_scroll(NodeId list, const ListScrollRequest& request) {
    const Node* n = lookup(list);
    if (!n || !n->native_view) return;
    // The backend gets the full request first. If it declines, the fallback update carries only
    // the row to reveal, or the end when no row is given; alignment and animation are lost.
    if (backend_->list_update_state(*n->native_view, request)) return;
    ListUpdate fallback = request.row ? ListUpdate{ListUpdate::kRevealRow, {}, {*request.row}, 0}
                                      : ListUpdate{ListUpdate::kRevealEnd, {}, {}, 0};
    backend_->update_native_view(*n->native_view, "vyr.list", fallback, std::nullopt);
}

void Tree::tree_list_scroll_anchor(NodeId list, std::uint64_t item, const ListScrollOptions& options) {
    std::shared_ptr<ListState> state = list_state_of(list);
    if (!state) return;
    const std::uint64_t count = state->spec->row_count ? state->spec->row_count() : 0;
    if (count == 0) return;
    std::optional<std::uint64_t> row;
    if (options.has_row) {
        // An item past the end is clamped to the last one: item 12 of 10 becomes 9. The zero count
        // handled above keeps count - 1 from wrapping around.
        row = std::min(item, count - 1);
        // With a row table, positions in the native list differ from item indexes, so the index is
        // translated. An item without a flat row ends the request.
        if (state->row_table) row = state->row_table->item_to_flat(*row);
        if (!row) return;
    }
    send_list_scroll(list, ListScrollRequest{row, options.alignment, options.animated && !vyr::core::reduce_motion()});
}

// A linear search that returns the first match. With a row table the result is a flat row; without
// one it is the item index, which also serves as the key when the spec has no row_key.
std::optional<std::uint64_t> list_flat_row_of(const ListState& state, std::uint64_t item_key) {
    if (state.row_table) {
        const std::uint64_t rows = state.row_table->flat_count();
        for (std::uint64_t flat = 0; flat < rows; ++flat)
            if (state.row_table->row_key(flat) == item_key) return flat;
        return std::nullopt;
    }
    const ListSpec& spec = *state.spec;
    const std::uint64_t count = spec.row_count ? spec.row_count() : 0;
    for (std::uint64_t item = 0; item < count; ++item)
        if ((spec.row_key ? spec.row_key(item) : item) == item_key) return item;
    return std::nullopt;
}

// ---- tree-view rows

std::optional<RowCell> Tree::tree_create_treeview_cell(NodeId tree_view, std::uint64_t container) {
    std::shared_ptr<TreeViewState> state = tree_view_state_of(tree_view);
    if (!state || container == 0) return std::nullopt;
    if (auto it = state->rows.find(container); it != state->rows.end()) {
        // Tree rows have no kinds to compare, so a rebind and a living cell are enough for reuse.
        if (it->second.rebind && lookup(it->second.cell)) {
            restore_element_ids(it->second.cell);
            return RowCell{it->second.cell, it->second.owner, it->second.rebind, true};
        }
        // Content without a rebind cannot show another node: it is built again.
        tree_treeview_remove_row(tree_view, container);
    }
    OwnerRef owner = vyr::reactive::reactive_create_child_owner();
    return RowCell{new_row_cell(tree_view_cell_layout_behaviour(), container, owner), owner, nullptr, false};
}

// As with lists, the caller creates the cell first and registers it here. Only the cell, owner and
// rebind come from the record; sizes are filled in by the layout.
void Tree::tree_treeview_insert_row(NodeId tree_view, std::uint64_t container,
                                    std::shared_ptr<TreeViewRowRecord> record) {
    std::shared_ptr<TreeViewState> state = tree_view_state_of(tree_view);
    if (!state || !record) return;
    TreeViewRow row;
    row.cell = record->cell;
    row.owner = record->owner;
    row.rebind = record->rebind;
    state->rows.insert_or_assign(container, std::move(row));
}

void Tree::tree_treeview_apply_row_size(NodeId tree_view, std::uint64_t container) {
    layout_tree_view_row(tree_view, container, true);
}

bool Tree::tree_treeview_set_row_size(NodeId tree_view, std::uint64_t container, double width) {
    TreeViewRow* row = row_in(tree_view_state_of(tree_view), container);
    if (!row) return false;
    row->reported_size = width;
    layout_tree_view_row(tree_view, container, false);
    return true;
}

bool Tree::tree_treeview_apply_measured(NodeId tree_view, std::uint64_t container, double width, double extent) {
    TreeViewRow* row = row_in(tree_view_state_of(tree_view), container);
    if (!row) return false;
    // A new extent has to force a fresh measurement even when the width is unchanged, so the
    // applied width is cleared too. The same extent again leaves the cached measurements in place.
    if (!row->native_extent || *row->native_extent != extent) {
        invalidate_subtree(row->cell);
        row->applied_size.reset();
    }
    row->native_extent = extent;
    row->reported_size = width;
    layout_tree_view_row(tree_view, container, false);
    return true;
}

void Tree::layout_tree_view_row(NodeId tree_view, std::uint64_t container, bool notify) {
    std::shared_ptr<TreeViewState> state = tree_view_state_of(tree_view);
    if (!state) return;
    auto it = state->rows.find(container);
    if (it == state->rows.end() || !lookup(it->second.cell)) return;
    const NodeId cell = it->second.cell;
    const double width = row_width(tree_view, it->second.reported_size);
    if (it->second.applied_size != width) {
        invalidate_subtree(cell);
        it->second.applied_size = width;
    }
    const double height = layout_measure_node(cell, LayoutProposal{width, std::nullopt}).height;
    // Looked up again because measuring can remove the row; the earlier iterator might then point
    // at nothing.
    it = state->rows.find(container);
    if (it == state->rows.end()) return;
    const std::optional<double> before = it->second.measured_height;
    it->second.measured_height = height;
    // Decided before the cell is arranged, so nothing after that step needs the row's iterator.
    const bool tell = notify && it->second.height_read && (!before || std::abs(*before - height) > kHeightSlack);
    arrange_row_cell(cell, width, height);
    // The backend asks for the heights again; the nodes stay as they are.
    if (tell)
        if (const Node* n = lookup(tree_view); n && n->native_view)
            backend_->update_native_view(*n->native_view, "vyr.tree", TreeViewUpdate{TreeViewUpdate::kRelayout},
                                         std::nullopt);
}

std::optional<double> Tree::tree_treeview_row_height(NodeId tree_view, std::uint64_t container) {
    std::shared_ptr<TreeViewState> state = tree_view_state_of(tree_view);
    if (!state) return std::nullopt;
    TreeViewRow* row = row_in(state, container);
    // A row without a measured height answers zero and is not marked as read, so its first layout
    // sends no notice.
    if (!row || !row->measured_height) return 0.0;
    row->height_read = true;
    return *row->measured_height;
}

bool Tree::tree_treeview_invalidate_row(NodeId tree_view, std::uint64_t container) {
    TreeViewRow* row = row_in(tree_view_state_of(tree_view), container);
    if (!row) return false;
    // Only the element ids are hidden. The measured height and the cell stay, ready for
    // tree_create_treeview_cell to restore the ids.
    stash_element_ids(row->cell);
    return true;
}

bool Tree::tree_treeview_remove_row(NodeId tree_view, std::uint64_t container) {
    std::optional<TreeViewRow> gone = take_row(tree_view_state_of(tree_view), container);
    if (gone) drop_row_content(gone->owner, gone->cell);
    return gone.has_value();
}

// ---- what the layout asks of the rows

void ListState::relayout_row(Tree& tree, NodeId list, std::uint64_t container) {
    // Asks for the notice, since this relayout comes from the tree's side and the backend may hold
    // an older height.
    tree.tree_list_apply_row_size(list, container);
}

void TreeViewState::relayout_row(Tree& tree, NodeId tree_view, std::uint64_t container) {
    tree.tree_treeview_apply_row_size(tree_view, container);
}

void ListState::forget_row_layouts(Tree& tree, NodeId list) {
    for (auto& [container, row] : rows) {
        // Without an applied width, the next layout of the row measures afresh. Nothing is laid
        // out here.
        row.applied_size.reset();
        // The insets are fixed when the behaviour is made, so changed list offsets reach existing
        // rows only through a new one.
        if (Node* c = tree.lookup(row.cell))
            c->behaviour = list_cell_layout_behaviour(tree.list_row_metrics(list, row.kind));
    }
}

void TreeViewState::forget_row_layouts(Tree&, NodeId) {
    // The tree-view cell behaviour takes no insets, so forgetting the width is enough here.
    for (auto& [container, row] : rows) row.applied_size.reset();
}

}  // namespace vyr::core
