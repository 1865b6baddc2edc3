#pragma once
// Signal<T>: a copyable handle to a reactive source value. Reading it inside an
// effect subscribes the effect; writing it marks subscribers dirty, queues them
// and asks the scheduler hook (once per turn) for a drain.

#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "vyr/reactive/runtime.hpp"

namespace vyr::reactive {

namespace detail {

[[noreturn]] void panic_read_disposed(const std::source_location& created);
[[noreturn]] void panic_write_during_read();
[[noreturn]] void panic_read_during_write();
NodeKey signal_insert(ValueCell* cell, std::source_location location);
// Runs after a write: stamps the node, marks subscribers and requests a drain.
void signal_notify_core(NodeKey key, bool changed);

// Looks the cell up (tracked when `track`); answers it retained, or null when the
// node is gone, has no cell, or holds another type.
inline ValueCell* signal_cell(ReactiveRuntime& rt, NodeKey key, const void* type, bool track) {
    RuntimeBorrow b(rt);
    if (track) reactive_track_in(rt, key);
    Node* n = rt.nodes.get(key);
    if (!n || !n->cell || n->cell->type != type) return nullptr;
    cell_retain(n->cell);
    return n->cell;
}

// A shared borrow of a cell for one read.
class CellRead {
public:
    explicit CellRead(ValueCell* c) : c_(c) {
        if (c->borrow < 0) [[unlikely]] {
            cell_release(c);
            panic_read_during_write();
        }
        ++c->borrow;
    }
    ~CellRead() {
        --c_->borrow;
        cell_release(c_);
    }
    CellRead(const CellRead&) = delete;
    CellRead& operator=(const CellRead&) = delete;
    template <class T>
    const T& value() const noexcept {
        return static_cast<const TypedCell<T>*>(c_)->value;
    }

private:
    ValueCell* c_;
};

}  // namespace detail

template <class T>
class Signal {
public:
    using value_type = T;

    Signal() = default;
    Signal(NodeKey key, std::source_location location) noexcept : key_(key), location_(location) {}

    NodeKey key() const noexcept { return key_; }
    const std::source_location& location() const noexcept { return location_; }

    // Tracked read: calls f with the value. Stops the program when the signal was disposed.
    template <class F>
    decltype(auto) with(F&& f) const {
        detail::ValueCell* c = detail::signal_cell(reactive_runtime_get(), key_, detail::type_tag<T>(), true);
        if (!c) [[unlikely]]
            detail::panic_read_disposed(location_);
        detail::CellRead read(c);
        return std::forward<F>(f)(read.template value<T>());
    }

    // As with(), but answers nothing when the signal no longer exists.
    template <class F>
    auto try_with(F&& f) const {
        using R = std::invoke_result_t<F, const T&>;
        detail::ValueCell* c = detail::signal_cell(reactive_runtime_get(), key_, detail::type_tag<T>(), true);
        if constexpr (std::is_void_v<R>) {
            if (!c) return false;
            detail::CellRead read(c);
            std::forward<F>(f)(read.template value<T>());
            return true;
        } else {
            if (!c) return std::optional<R>{};
            detail::CellRead read(c);
            return std::optional<R>{std::forward<F>(f)(read.template value<T>())};
        }
    }

    // Tracked read that copies the value out.
    T get() const {
        detail::ValueCell* c = detail::signal_cell(reactive_runtime_get(), key_, detail::type_tag<T>(), true);
        if (!c) [[unlikely]]
            detail::panic_read_disposed(location_);
        detail::CellRead read(c);
        return read.template value<T>();
    }

    std::optional<T> try_get() const {
        detail::ValueCell* c = detail::signal_cell(reactive_runtime_get(), key_, detail::type_tag<T>(), true);
        if (!c) return std::nullopt;
        detail::CellRead read(c);
        return read.template value<T>();
    }

    // get() that subscribes nothing.
    T get_untracked() const {
        detail::ValueCell* c = detail::signal_cell(reactive_runtime_get(), key_, detail::type_tag<T>(), false);
        if (!c) [[unlikely]]
            detail::panic_read_disposed(location_);
        detail::CellRead read(c);
        return read.template value<T>();
    }

    // Replaces the value (equal or not) and notifies. A write to a disposed signal is dropped.
    void set(T value) const;

    friend bool operator==(const Signal& a, const Signal& b) noexcept { return a.key_ == b.key_; }

private:
    NodeKey key_{};
    std::source_location location_{};
};

namespace detail {

// Any-type lookup for writes: a write to a cell of another type stores nothing.
inline ValueCell* signal_cell_any(ReactiveRuntime& rt, NodeKey key) {
    RuntimeBorrow b(rt);
    Node* n = rt.nodes.get(key);
    if (!n || !n->cell) return nullptr;
    cell_retain(n->cell);
    return n->cell;
}

// The exclusive borrow of one write.
class CellWrite {
public:
    explicit CellWrite(ValueCell* c) noexcept : c_(c) { c_->borrow = -1; }
    ~CellWrite() {
        c_->borrow = 0;
        cell_release(c_);
    }
    CellWrite(const CellWrite&) = delete;
    CellWrite& operator=(const CellWrite&) = delete;

private:
    ValueCell* c_;
};

}  // namespace detail

template <class T>
void Signal<T>::set(T value) const {
    detail::ValueCell* c = detail::signal_cell_any(reactive_runtime_get(), key_);
    if (!c) return;
    if (c->borrow != 0) [[unlikely]] {
        detail::cell_release(c);
        detail::panic_write_during_read();
    }
    bool changed = false;
    {
        detail::CellWrite write(c);
        if (c->type == detail::type_tag<T>()) {
            static_cast<detail::TypedCell<T>*>(c)->value = std::move(value);
            changed = true;
        }
    }
    detail::signal_notify_core(key_, changed);
}

// Creates a signal under the current owner.
template <class T>
Signal<std::decay_t<T>> signal_new_core_a(T&& initial, std::source_location location = std::source_location::current()) {
    using V = std::decay_t<T>;
    auto* cell = new detail::TypedCell<V>(std::forward<T>(initial));
    return Signal<V>(detail::signal_insert(cell, location), location);
}

// A signal over one shared instance: every reader sees the same object.
template <class T>
Signal<std::shared_ptr<T>> signal_new_shared_webview(std::shared_ptr<T> shared,
                                                     std::source_location location = std::source_location::current()) {
    auto* cell = new detail::TypedCell<std::shared_ptr<T>>(std::move(shared));
    return Signal<std::shared_ptr<T>>(detail::signal_insert(cell, location), location);
}

}  // namespace vyr::reactive
