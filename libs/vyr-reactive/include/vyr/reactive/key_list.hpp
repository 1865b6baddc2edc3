/*
 * Stores keys contiguously, either in a two-slot array or in a heap buffer that shares its bytes
 * through a union. The capacity alone tells which of the two is in use, so every access goes
 * through that test. Appending moves a full list to a buffer twice as large, while removals only
 * lower the size and keep the buffer for reuse. Moves hand the buffer over and leave the source
 * empty.
 */
#pragma once
// A list of node keys that keeps up to two keys inside itself: most effects
// read one or two sources, and their links then need no allocation and share
// a cache line with the rest of the record.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "vyr/reactive/keys.hpp"

namespace vyr::reactive {

class KeyList {
public:
    using value_type = NodeKey;
    using iterator = NodeKey*;
    using const_iterator = const NodeKey*;

    KeyList() noexcept : inline_{} {}
    ~KeyList() { release(); }
    KeyList(const KeyList& other) : KeyList() { assign(other.begin(), other.end()); }
    KeyList(KeyList&& other) noexcept : KeyList() { take(other); }
    KeyList& operator=(const KeyList& other) {
        if (this != &other) {
            // Clearing keeps the capacity, so a heap buffer that is already large enough is
            // refilled without allocating.
            clear();
            assign(other.begin(), other.end());
        }
        return *this;
    }
    KeyList& operator=(KeyList&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    NodeKey* data() noexcept { return cap_ > kInlineCapacity ? heap_ : inline_; }
    const NodeKey* data() const noexcept { return cap_ > kInlineCapacity ? heap_ : inline_; }
    NodeKey* begin() noexcept { return data(); }
    NodeKey* end() noexcept { return data() + size_; }
    const NodeKey* begin() const noexcept { return data(); }
    const NodeKey* end() const noexcept { return data() + size_; }
    NodeKey& operator[](std::size_t i) noexcept { return data()[i]; }
    const NodeKey& operator[](std::size_t i) const noexcept { return data()[i]; }
    NodeKey& back() noexcept { return data()[size_ - 1]; }

    // The key is taken by value, so pushing an element of this same list stays valid when growing
    // frees the old storage.
    void push_back(NodeKey key) {
        if (size_ == cap_) grow();
        data()[size_++] = key;
    }
    // The list must not be empty: the size is unsigned and would wrap.
    void pop_back() noexcept { --size_; }
    void clear() noexcept { size_ = 0; }
    // Shrinks to n keys (n never exceeds the size).
    void truncate(std::size_t n) noexcept { size_ = static_cast<std::uint32_t>(std::min<std::size_t>(n, size_)); }
    // Removes the key at `it`, keeping the order of the rest.
    void erase(NodeKey* it) noexcept {
        std::move(it + 1, end(), it);
        --size_;
    }

    friend bool operator==(const KeyList& a, const KeyList& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const KeyList& a, const std::vector<NodeKey>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInlineCapacity = 2;

    // Doubles the capacity: the third key takes it from 2 to 4, the fifth from 4 to 8. If the
    // allocation throws, the list is unchanged.
    void grow() {
        std::uint32_t cap = cap_ * 2;
        auto* heap = static_cast<NodeKey*>(::operator new(sizeof(NodeKey) * cap));
        // The copy must come before heap_ is set, since that pointer overwrites the inline keys.
        std::memcpy(static_cast<void*>(heap), data(), sizeof(NodeKey) * size_);
        release();
        heap_ = heap;
        cap_ = cap;
    }
    // Leaves size_ as it was; callers must then set the storage or the size themselves.
    void release() noexcept {
        if (cap_ > kInlineCapacity) ::operator delete(heap_);
        cap_ = kInlineCapacity;
    }
    // Any heap buffer held here must be released first, or it would leak.
    void take(KeyList& other) noexcept {
        size_ = other.size_;
        cap_ = other.cap_;
        if (cap_ > kInlineCapacity) {
            heap_ = other.heap_;
        } else {
            std::memcpy(static_cast<void*>(inline_), other.inline_, sizeof inline_);
        }
        other.size_ = 0;
        // Back at inline capacity, the source no longer frees the buffer it gave away.
        other.cap_ = kInlineCapacity;
    }
    void assign(const NodeKey* first, const NodeKey* last) {
        for (; first != last; ++first) push_back(*first);
    }

    union {
        NodeKey inline_[kInlineCapacity];
        NodeKey* heap_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = kInlineCapacity;
};

}  // namespace vyr::reactive
