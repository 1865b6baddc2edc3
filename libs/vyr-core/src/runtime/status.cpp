#include "vyr/core/runtime/status.hpp"

#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::core {

namespace {

struct StatusState {
    ShellWindowMode mode = ShellWindowMode::Automatic;
    std::uint8_t last = 2;
    std::vector<std::string> items;
};

thread_local vyr::process::BorrowCell<StatusState> status_cell{"the status items"};

// The same rule decides the shell window and whether the last window ends the application.
bool keeps_resident(const StatusState& s) {
    return s.mode == ShellWindowMode::Always || (s.mode == ShellWindowMode::Automatic && !s.items.empty());
}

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

bool status_keeps_resident() {
    return status_cell.with([](StatusState& s) { return keeps_resident(s); });
}

std::uint8_t status_last_decision() {
    return status_cell.with([](StatusState& s) { return s.last; });
}

void status_refresh() {
    bool send = status_cell.with([](StatusState& s) {
        s.last = keeps_resident(s) ? 1 : 2;
        return s.last == 1;
    });
    if (!send || !tree_installed()) return;
    with_tree([](TreeOps& t) { t.tree_ensure_shell_window(true); });
}

void status_reset_for_tests() {
    status_cell.with([](StatusState& s) { s = StatusState{}; });
}

}  // namespace vyr::core
