#pragma once
// Owners: reactive scopes. Disposing an owner disposes its child owners first
// (in creation order), then frees its own signals and effects, then runs its
// cleanups in registration order.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "vyr/reactive/runtime.hpp"

namespace vyr::reactive {

// A child of the current owner.
OwnerKey reactive_create_child_owner();
// A child of the given owner.
OwnerKey reactive_create_child_owner_of(OwnerKey parent);
inline OwnerKey reactive_create_child_owner_menus(OwnerKey parent) { return reactive_create_child_owner_of(parent); }
// An owner without parent, listed nowhere, disposed only explicitly.
OwnerKey reactive_create_root_owner();
bool reactive_owner_alive(OwnerKey key);

// Runs f with `key` current (unchecked) and restores the previous owner, also on failure.
template <class F>
decltype(auto) reactive_with_owner(OwnerKey key, F&& f) {
    struct Restore {
        OwnerKey saved;
        ~Restore() { reactive_restore_owner(saved); }
    } restore{reactive_current_owner()};
    reactive_set_current_owner(key);
    return std::forward<F>(f)();
}

namespace detail {
// Appends to the owner's cleanups; answers false (and leaves it) when the owner is gone.
bool owner_push_cleanup(OwnerKey key, std::move_only_function<void()>& cleanup);
}  // namespace detail

// Registers a cleanup; a cleanup for a disposed owner is dropped without being called.
template <class F>
void on_cleanup_webview_a(OwnerKey key, F&& callback) {
    std::move_only_function<void()> fn(std::forward<F>(callback));
    detail::owner_push_cleanup(key, fn);
}

// Keeps the value alive until the owner is disposed (released at once when it is gone).
template <class T>
void owner_keep_alive_app(OwnerKey key, std::shared_ptr<T> value) {
    std::move_only_function<void()> holder([v = std::move(value)] { (void)v; });
    detail::owner_push_cleanup(key, holder);
}

// Disposes the owner; a stale key does nothing. A failing cleanup propagates
// and the cleanups after it are not called.
void reactive_dispose_owner(OwnerKey key);

// After a contained failure: no batch, no drain in progress or requested, empty
// pending list and observer stack, the root owner current. Effects that were
// queued are left able to run again on their sources' next change.
void reactive_reset_runtime();

}  // namespace vyr::reactive
