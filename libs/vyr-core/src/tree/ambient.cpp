// Size classes and safe-area insets per root, as signals under the thread's
// root owner, and the per-thread registry of piece operations.

#include "vyr/core/tree/ambient.hpp"

#include <charconv>
#include <cstdlib>
#include <map>
#include <variant>
#include <utility>
#include <vector>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"

namespace vyr::core {

namespace {

// Per-thread store. Records form a flat list searched by node, and ambient_entry_get adds an entry
// on first use.
struct AmbientState {
    std::vector<std::pair<NodeId, AmbientRecord>> records;
    // Insets that arrived before there was a record to hold them. The next record created takes
    // them, whichever node it is for, and empties this field.
    std::optional<Insets> pending_insets;
    NodeId script_target = kNullNodeId;
};

vyr::process::BorrowCell<AmbientState>& ambient_cell() {
    thread_local vyr::process::BorrowCell<AmbientState> cell("vyr: ambient records");
    return cell;
}

std::optional<double> parse_f64(std::string_view text) {
    // from_chars rejects a leading plus sign, so one is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be a number: "+12.5" gives 12.5, while "12px" stops at the "p" and
    // gives nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Stored insets win over the environment variable, and text that does not parse falls through to
// zero on all sides.
Insets initial_insets(std::optional<Insets> pending) {
    if (pending) return *pending;
    if (const char* top = std::getenv("VYR_SAFE_AREA_TOP"))
        if (auto t = parse_f64(top)) return Insets{*t, 0, 0, 0};
    return Insets{0, 0, 0, 0};
}

using AmbientValue = std::variant<SizeClass, Insets>;

void run_layout_if_free() {
    try_with_tree([](TreeOps& t) { t.tree_run_layout(); });
}

// Common path for size classes and insets. A null node stands for the root, looked up when the
// update really runs, so a deferred call uses the root of that later moment.
void ambient_set(NodeId node, AmbientValue value) {
    if (!tree_installed()) return;
    if (tree_is_held()) {
        // While the tree is held the update is queued with its own copies of node and value. The
        // rerun starts from the top and so repeats the checks for an installed tree and a live
        // node.
        run_or_defer([node, value] { ambient_set(node, value); });
        return;
    }
    NodeId target = node.is_null() ? with_tree_root() : node;
    if (!with_tree([&](TreeOps& t) { return t.tree_contains(target); })) return;
    AmbientRecord record = ambient_entry_get(target);
    if (const SizeClass* sc = std::get_if<SizeClass>(&value)) {
        // The window's own class is recorded before the override check, which lets
        // ambient_script_clear return to the latest window value after a pin.
        if (record.window.get_untracked() != *sc) record.window.set(*sc);
        if (record.script_override.get_untracked()) return;
        if (record.effective.get_untracked() == *sc) return;
        record.effective.set(*sc);
        run_layout_if_free();
    } else {
        const Insets& in = std::get<Insets>(value);
        // Equal insets stop here, so a repeated report neither notifies readers nor runs a layout.
        if (record.insets.get_untracked() == in) return;
        record.insets.set(in);
        run_layout_if_free();
    }
}

}  // namespace

SizeClass ambient_root_size_update(NodeId, double width, double height) {
    SizeClass c;
    // Thresholds are tested from the largest down and are inclusive: 1000 by 700 gives width class
    // 2 and height class 1, and a width of exactly 600 gives 1.
    c.width = width >= 1600 ? 4 : width >= 1200 ? 3 : width >= 840 ? 2 : width >= 600 ? 1 : 0;
    c.height = height >= 900 ? 2 : height >= 480 ? 1 : 0;
    return c;
}

AmbientRecord ambient_entry_get(NodeId node) {
    {
        // The borrow lasts for this search alone. It must be over before the signals are created
        // below, because reactive code may come back to this cell.
        auto state = ambient_cell().borrow();
        for (const auto& [id, record] : state->records)
            if (id == node) return record;
    }
    std::optional<Insets> pending;
    {
        auto state = ambient_cell().borrow();
        pending = std::exchange(state->pending_insets, std::nullopt);
    }
    Insets start = initial_insets(pending);
    // Creating the signals under the root owner ties their lifetime to the thread's root and not
    // to whichever computation first asked for the record.
    AmbientRecord record = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(), [&] {
        return AmbientRecord{vyr::reactive::signal_new_core_a(SizeClass{}),
                             vyr::reactive::signal_new_core_a(SizeClass{}), vyr::reactive::signal_new_core_a(false),
                             vyr::reactive::signal_new_core_a(start)};
    });
    ambient_cell().borrow()->records.emplace_back(node, record);
    return record;
}

void ambient_set_size_class(NodeId node, std::uint8_t width_class, std::uint8_t height_class) {
    ambient_set(node, SizeClass{width_class, height_class});
}

void ambient_set_insets(NodeId node, Insets insets) { ambient_set(node, insets); }

void ambient_set_insets_main(Insets insets) { ambient_set(kNullNodeId, insets); }

void window_insets_store(Insets insets) { ambient_cell().borrow()->pending_insets = insets; }

// With a known root the insets are applied directly. Without one they are posted to the main
// thread if a tree and a poster exist, and otherwise stored for the first record created later.
void ambient_overlay_title_bar(std::optional<NodeId> root, double height) {
    Insets insets{height, 0, 0, 0};
    if (root) {
        ambient_set_insets(*root, insets);
    } else if (tree_installed() && vyr::reactive::main_poster_installed()) {
        vyr::reactive::post_to_main([insets] { ambient_set_insets_main(insets); });
    } else {
        window_insets_store(insets);
    }
}

// Pins the root's effective class. True means a layout ran, so false also covers a pin equal to
// the current class; the override is on even then and holds back later window changes.
bool ambient_script_set(std::uint8_t width_class, std::uint8_t height_class) {
    std::optional<NodeId> root = try_with_tree_root();
    if (!root) return false;
    AmbientRecord record = ambient_entry_get(*root);
    record.script_override.set(true);
    SizeClass pin{width_class, height_class};
    if (record.effective.get_untracked() == pin) return false;
    record.effective.set(pin);
    return try_with_tree([](TreeOps& t) { t.tree_run_layout(); });
}

bool ambient_script_clear() {
    std::optional<NodeId> root = try_with_tree_root();
    if (!root) return false;
    AmbientRecord record = ambient_entry_get(*root);
    record.script_override.set(false);
    SizeClass window = record.window.get_untracked();
    // The override is already off at this point. A recorded window width of 255 leaves the pinned
    // class in effect until the window reports a new one.
    if (window.width == 255 || record.effective.get_untracked() == window) return false;
    record.effective.set(window);
    return try_with_tree([](TreeOps& t) { t.tree_run_layout(); });
}

SizeClass ambient_read_root() {
    NodeId target = ambient_cell().borrow()->script_target;
    if (target.is_null()) {
        std::optional<NodeId> root = try_with_tree_root();
        if (!root) return SizeClass{};
        target = *root;
    }
    // This is a tracked read, unlike the get_untracked calls in the setters, so a computation that
    // calls this runs again when the effective class changes.
    return ambient_entry_get(target).effective.get();
}

void ambient_script_target_set(NodeId node) { ambient_cell().borrow()->script_target = node; }

// Drops the node's record. A later ambient_entry_get for the same node builds new signals, and
// holders of the old record no longer see updates.
void ambient_safe_area_query(NodeId node) {
    auto state = ambient_cell().borrow();
    std::erase_if(state->records, [&](const auto& entry) { return entry.first == node; });
}

void ambient_reset_for_tests() {
    auto state = ambient_cell().borrow();
    state->records.clear();
    state->pending_insets.reset();
    state->script_target = kNullNodeId;
}

// ---------------------------------------------------------------------------
// Piece operations

namespace {
vyr::process::BorrowCell<std::map<std::pair<std::string, std::string>, PieceOperation, std::less<>>>& piece_ops() {
    thread_local vyr::process::BorrowCell<std::map<std::pair<std::string, std::string>, PieceOperation, std::less<>>>
        cell("vyr: piece operations");
    return cell;
}
}  // namespace

void piece_op_register(std::string_view kind, std::string_view name, PieceOperation operation) {
    // Declared outside the block so that a replaced operation is destroyed after the borrow ends;
    // its destructor may then use the registry.
    PieceOperation old;
    {
        auto ops = piece_ops().borrow();
        auto& slot = (*ops)[{std::string(kind), std::string(name)}];
        old = std::exchange(slot, std::move(operation));
    }
}

// False means that no operation ran and the reply was not called: the node has no kind, nothing is
// registered for that kind and name, or the registered operation is empty.
bool piece_op_invoke(NodeId node, std::string_view name, std::string argument, PieceOpReply reply) {
    std::optional<std::string> kind = with_tree_node_kind(node);
    if (!kind) return false;
    PieceOperation op;
    {
        auto ops = piece_ops().borrow();
        auto it = ops->find(std::pair<std::string, std::string>{*kind, std::string(name)});
        if (it == ops->end() || !it->second) return false;
        // The operation is copied out and called with no borrow held, so it may register or invoke
        // operations itself, even replace its own entry.
        op = it->second;
    }
    (*op)(node, std::move(argument), std::move(reply));
    return true;
}

}  // namespace vyr::core
