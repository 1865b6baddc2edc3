#pragma once
// Image requests: the per-thread maps that connect an outcome of the native
// layer (decoded, captured, rendered images and image results) to whoever waits
// for it, and the release of native images that nobody waits for any more.
// UI thread only; the pump delivers outcomes here.
//
// A requester takes a fresh request id, inserts its pending entry (a shared
// result slot and an optional callback) into the map of the outcome kind, and
// only then asks the tree to start the work.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vyr/core/tree/native_event.hpp"

namespace vyr::core {

enum class ImageMap : std::uint8_t { Registered, Captured, Rendered, Result };

template <ImageMap M>
struct ImageOutcomeOf;
template <>
struct ImageOutcomeOf<ImageMap::Registered> {
    using type = std::optional<ImageInfo>;
};
template <>
struct ImageOutcomeOf<ImageMap::Captured> {
    using type = std::optional<std::vector<std::uint8_t>>;
};
template <>
struct ImageOutcomeOf<ImageMap::Rendered> {
    using type = std::expected<ImageInfo, std::string>;
};
template <>
struct ImageOutcomeOf<ImageMap::Result> {
    using type = std::optional<std::vector<std::uint8_t>>;
};
template <ImageMap M>
using ImageOutcome = typename ImageOutcomeOf<M>::type;

// Shared between the pending entry and the awaiting side.
template <class T>
struct ImageResultSlot {
    std::optional<T> result;      // absent until delivered; a later delivery replaces it
    std::function<void()> waker;  // taken and called on delivery
    bool receiver_gone = false;   // the awaiting side was dropped
};

template <ImageMap M>
struct PendingImage {
    std::shared_ptr<ImageResultSlot<ImageOutcome<M>>> slot = std::make_shared<ImageResultSlot<ImageOutcome<M>>>();
    std::function<void(ImageOutcome<M>)> on_complete;  // called instead of filling the slot
};

template <ImageMap M>
void image_request_insert(std::uint64_t request, PendingImage<M> entry);

// The pump's entry for outcome tags 39 to 42; other events are ignored.
void image_outcome_deliver(const NativeEvent& event);
// At the start of each pump pass: releases the deferred keys while the tree is free.
void image_releases_flush();
// The keys waiting for a free tree (tests).
std::vector<std::uint64_t> image_deferred_releases();
// Empties the maps and the deferred list (tests).
void image_requests_reset();

}  // namespace vyr::core
