#pragma once
// Signal<T>: a copyable handle to a reactive source value. Reading it inside an
// effect subscribes the effect; writing it marks subscribers dirty, queues them
// and asks the scheduler hook (once per turn) for a drain.
//
// Small trivially copyable values (numbers, flags, keys) live in the node
// itself; other values live in a counted cell, so a read in progress keeps the
// value alive even when its owner is disposed meanwhile.

#include <cstring>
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
NodeKey signal_insert_inline(const void* type, const void* bytes, std::size_t size, std::source_location location);
// Runs after a write: stamps the node, marks subscribers and requests a drain.
void signal_notify_core(NodeKey key, bool changed);
void signal_notify_in(ReactiveRuntime& rt, NodeKey key);
// The whole write of an inline value: checks, store and notify in one step.
void signal_set_inline(ReactiveRuntime& rt, NodeKey key, const void* type, const void* bytes, std::size_t size);

template <class T>
inline constexpr bool inline_value = std::is_trivially_copyable_v<T>&& std::is_default_constructible_v<T> &&
                                     sizeof(T) <= sizeof(NodeHot::inline_value) && alignof(T) <= 8;

// The inline value of a live node holding a T, or null; tracked when `track`.
// The caller holds the runtime's borrow.
template <class T>
[[gnu::always_inline]] inline const unsigned char* inline_bytes(ReactiveRuntime& rt, NodeKey key, bool track) {
    // The record is looked up first: its load then starts before the tracking's stores.
    NodeHot* h = rt.nodes.hot(key);
    if (track) reactive_track_in(rt, key);
    if (!h || h->value_type != type_tag<T>()) return nullptr;
    return h->inline_value;
}

template <class T>
inline T inline_load(const unsigned char* bytes) noexcept {
    T v;
    std::memcpy(static_cast<void*>(&v), bytes, sizeof(T));
    return v;
}

// Copies an inline value out; answers false when the node is gone or holds another type.
template <class T>
[[gnu::always_inline]] inline bool inline_read(ReactiveRuntime& rt, NodeKey key, bool track, T& out) {
    // Nothing here can re-enter the runtime, so checking the borrow is enough.
    if (rt.borrowed) [[unlikely]]
        panic_runtime_borrowed();
    const unsigned char* bytes = inline_bytes<T>(rt, key, track);
    if (!bytes) return false;
    out = inline_load<T>(bytes);
    return true;
}

// Looks the cell up (tracked when `track`); answers it retained, or null when the
// node is gone, has no cell, or holds another type.
inline ValueCell* signal_cell(ReactiveRuntime& rt, NodeKey key, const void* type, bool track) {
    RuntimeBorrow b(rt);
    if (track) reactive_track_in(rt, key);
    NodeSource* n = rt.nodes.source(key);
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

// A with() read of an inline value: the callback gets a copy while the node
// counts the read, so a write meanwhile is refused as it is for cells.
template <class T>
class InlineRead {
public:
    InlineRead(ReactiveRuntime& rt, NodeKey key) : rt_(rt), key_(key) {}
    // Answers false when the node is gone or holds another type.
    bool begin(bool track) {
        RuntimeBorrow b(rt_);
        const unsigned char* bytes = inline_bytes<T>(rt_, key_, track);
        if (!bytes) return false;
        value_ = inline_load<T>(bytes);
        ++rt_.nodes.source_of(key_).inline_borrow;
        active_ = true;
        return true;
    }
    ~InlineRead() {
        if (!active_) return;
        RuntimeBorrow b(rt_);
        // A node freed meanwhile took its count with it.
        if (NodeSource* n = rt_.nodes.source(key_)) --n->inline_borrow;
    }
    InlineRead(const InlineRead&) = delete;
    InlineRead& operator=(const InlineRead&) = delete;
    const T& value() const noexcept { return value_; }

private:
    ReactiveRuntime& rt_;
    NodeKey key_;
    T value_{};
    bool active_ = false;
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
        ReactiveRuntime& rt = reactive_runtime_get();
        if constexpr (detail::inline_value<T>) {
            detail::InlineRead<T> read(rt, key_);
            if (!read.begin(true)) [[unlikely]]
                detail::panic_read_disposed(location_);
            return std::forward<F>(f)(read.value());
        } else {
            detail::ValueCell* c = detail::signal_cell(rt, key_, detail::type_tag<T>(), true);
            if (!c) [[unlikely]]
                detail::panic_read_disposed(location_);
            detail::CellRead read(c);
            return std::forward<F>(f)(read.template value<T>());
        }
    }

    // As with(), but answers nothing when the signal no longer exists
    // (true/false for a callback without result).
    template <class F>
    auto try_with(F&& f) const {
        using R = std::invoke_result_t<F, const T&>;
        ReactiveRuntime& rt = reactive_runtime_get();
        auto call = [&](const T& v) {
            if constexpr (std::is_void_v<R>) {
                std::forward<F>(f)(v);
                return true;
            } else {
                return std::optional<R>{std::forward<F>(f)(v)};
            }
        };
        using Out = decltype(call(std::declval<const T&>()));
        if constexpr (detail::inline_value<T>) {
            detail::InlineRead<T> read(rt, key_);
            if (!read.begin(true)) return Out{};
            return call(read.value());
        } else {
            detail::ValueCell* c = detail::signal_cell(rt, key_, detail::type_tag<T>(), true);
            if (!c) return Out{};
            detail::CellRead read(c);
            return call(read.template value<T>());
        }
    }

    // Tracked read that copies the value out.
    [[gnu::always_inline]] T get() const { return read_or_stop(true); }

    std::optional<T> try_get() const {
        ReactiveRuntime& rt = reactive_runtime_get();
        if constexpr (detail::inline_value<T>) {
            T v;
            if (!detail::inline_read<T>(rt, key_, true, v)) return std::nullopt;
            return v;
        } else {
            detail::ValueCell* c = detail::signal_cell(rt, key_, detail::type_tag<T>(), true);
            if (!c) return std::nullopt;
            detail::CellRead read(c);
            return read.template value<T>();
        }
    }

    // get() that subscribes nothing.
    T get_untracked() const { return read_or_stop(false); }

    // Replaces the value (equal or not) and notifies. A write to a disposed signal is dropped.
    void set(T value) const;

    friend bool operator==(const Signal& a, const Signal& b) noexcept { return a.key_ == b.key_; }

private:
    [[gnu::always_inline]] T read_or_stop(bool track) const {
        ReactiveRuntime& rt = reactive_runtime_get();
        if constexpr (detail::inline_value<T>) {
            T v;
            if (!detail::inline_read<T>(rt, key_, track, v)) [[unlikely]]
                detail::panic_read_disposed(location_);
            return v;
        } else {
            detail::ValueCell* c = detail::signal_cell(rt, key_, detail::type_tag<T>(), track);
            if (!c) [[unlikely]]
                detail::panic_read_disposed(location_);
            detail::CellRead read(c);
            return read.template value<T>();
        }
    }

    NodeKey key_{};
    std::source_location location_{};
};

namespace detail {

// The exclusive borrow of one write to a cell.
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
    ReactiveRuntime& rt = reactive_runtime_get();
    if constexpr (detail::inline_value<T>) {
        detail::signal_set_inline(rt, key_, detail::type_tag<T>(), &value, sizeof(T));
    } else {
        detail::ValueCell* c = nullptr;
        {
            detail::RuntimeBorrow b(rt);
            NodeSource* n = rt.nodes.source(key_);
            if (!n) return;
            if (!rt.nodes.hot_of(key_).value_type && !n->cell) return;  // no value: not a signal
            if (n->inline_borrow != 0 || (n->cell && n->cell->borrow != 0)) [[unlikely]]
                detail::panic_write_during_read();
            if (!n->cell || n->cell->type != detail::type_tag<T>()) return;  // stores nothing, notifies nothing
            c = n->cell;
            detail::cell_retain(c);
        }
        {
            // The assignment (and the old value's destructor) runs without the runtime's borrow.
            detail::CellWrite write(c);
            static_cast<detail::TypedCell<T>*>(c)->value = std::move(value);
        }
        detail::signal_notify_in(rt, key_);
    }
}

// Creates a signal under the current owner.
template <class T>
Signal<std::decay_t<T>> signal_new_core_a(T&& initial,
                                          std::source_location location = std::source_location::current()) {
    using V = std::decay_t<T>;
    if constexpr (detail::inline_value<V>) {
        V v(std::forward<T>(initial));
        return Signal<V>(detail::signal_insert_inline(detail::type_tag<V>(), &v, sizeof(V), location), location);
    } else {
        auto* cell = new detail::TypedCell<V>(std::forward<T>(initial));
        return Signal<V>(detail::signal_insert(cell, location), location);
    }
}

// A signal over one shared instance: every reader sees the same object.
template <class T>
Signal<std::shared_ptr<T>> signal_new_shared_webview(std::shared_ptr<T> shared,
                                                     std::source_location location = std::source_location::current()) {
    auto* cell = new detail::TypedCell<std::shared_ptr<T>>(std::move(shared));
    return Signal<std::shared_ptr<T>>(detail::signal_insert(cell, location), location);
}

}  // namespace vyr::reactive
