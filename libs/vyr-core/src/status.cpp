/*
 * Decides, per thread, whether the tree should be asked for its shell window, from a stored mode
 * and item list. The setters just store, so a change has no effect until the next refresh, which
 * records its decision and then calls the tree.
 */
#include "vyr/core/status.hpp"

#include "vyr/core/startup.hpp"
#include "vyr/core/tree_driver.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::core {

namespace {

struct StatusState {
    ShellWindowMode mode = ShellWindowMode::Automatic;
    // 1 once a refresh has decided to ask for the window, otherwise 2. It stays 1 even when no
    // tree is installed to receive the request.
    std::uint8_t last = 2;
    std::vector<std::string> items;
};

thread_local vyr::process::BorrowCell<StatusState> status_cell{"the status items"};

// The window-content mount asks for one refresh.
const bool status_hook_installed = [] {
    startup_hooks().status_refresh = [] { status_refresh(); };
    return true;
}();

}  // namespace

void status_set_mode(ShellWindowMode mode) {
    status_cell.with([&](StatusState& s) { s.mode = mode; });
}

void status_items_set(std::vector<std::string> items) {
    status_cell.with([&](StatusState& s) { s.items = std::move(items); });
}

std::vector<std::string> status_items() {
    return status_cell.with([](StatusState& s) { return s.items; });
}

std::uint8_t status_last_decision() {
    return status_cell.with([](StatusState& s) { return s.last; });
}

void status_refresh() {
    bool send = status_cell.with([](StatusState& s) {
        s.last = 2;
        if (s.mode == ShellWindowMode::Never) return false;
        if (s.mode == ShellWindowMode::Automatic && s.items.empty()) return false;
        s.last = 1;
        return true;
    });
    // The tree is called after the borrow of the cell has ended, so tree code may read the status
    // state again.
    if (!send || !tree_installed()) return;
    with_tree([](TreeOps& t) { t.tree_ensure_shell_window(true); });
}

void status_reset_for_tests() {
    status_cell.with([](StatusState& s) { s = StatusState{}; });
}

}  // namespace vyr::core
