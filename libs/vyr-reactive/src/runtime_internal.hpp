#pragma once
// Helpers shared by the runtime's sources.

#include <algorithm>
#include <vector>

#include "vyr/reactive/runtime.hpp"

namespace vyr::reactive::detail {

inline constexpr const char* kLogTarget = "vyr_reactive";

// Removes the first equal entry by moving the last entry into its place.
template <class List, class K>
void remove_first(List& list, K key) noexcept {
    auto it = std::find(list.begin(), list.end(), key);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

void run_effect(ReactiveRuntime& rt, NodeKey key);

}  // namespace vyr::reactive::detail
