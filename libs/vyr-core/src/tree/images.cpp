// Image request maps and deferred releases. The maps are never borrowed across a
// delivery or a tree access: the entry is taken out first.

#include "vyr/core/tree/images.hpp"

#include <map>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_ops.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::core {

namespace {

template <ImageMap M>
using Map = vyr::process::BorrowCell<std::map<std::uint64_t, PendingImage<M>>>;

// Each value of M has its own map on each thread, so the same request number can be in use in two
// maps at once.
template <ImageMap M>
Map<M>& map_of() {
    // Indexed by the value of M, so the names must stay in the order of the ImageMap values.
    static constexpr const char* kNames[] = {"registered-image requests", "view-capture requests",
                                             "rendered-image requests", "image-result requests"};
    thread_local Map<M> map(kNames[static_cast<int>(M)]);
    return map;
}

vyr::process::BorrowCell<std::vector<std::uint64_t>>& deferred() {
    thread_local vyr::process::BorrowCell<std::vector<std::uint64_t>> list("deferred image releases");
    return list;
}

// Removing the entry before delivery means a second outcome for the same request finds nothing,
// and a callback can insert under the same number again.
template <ImageMap M>
std::optional<PendingImage<M>> take(std::uint64_t request) {
    return map_of<M>().with([&](auto& map) -> std::optional<PendingImage<M>> {
        auto it = map.find(request);
        if (it == map.end()) return std::nullopt;
        PendingImage<M> entry = std::move(it->second);
        map.erase(it);
        return entry;
    });
}

// An entry is answered in one of two ways: its callback if it has one, otherwise its slot. The
// slot must be set in the second case, since it is used without a check.
template <ImageMap M>
void deliver(PendingImage<M>& entry, ImageOutcome<M> outcome) {
    if (entry.on_complete) {
        auto callback = std::move(entry.on_complete);
        callback(std::move(outcome));
        entry.slot.reset();
        return;
    }
    // Stored before the waker runs, so whoever it wakes finds the result in place.
    entry.slot->result = std::move(outcome);
    if (auto waker = std::move(entry.slot->waker)) {
        // Cleared before the call, so a waker that is set in the slot during the call is not
        // wiped.
        entry.slot->waker = nullptr;
        waker();
    }
}

// When the tree cannot be entered at this moment the key is queued, and the mark makes the queued
// work known. image_releases_flush tries it again.
void release_now_or_later(std::uint64_t key) {
    if (try_with_tree([&](TreeOps& t) { t.tree_release_image(key); })) return;
    deferred().with([&](auto& list) { list.push_back(key); });
    pending_ops_mark_queued();
}

// Decoded and rendered images: a success nobody waits for is released.
template <ImageMap M>
void complete_image(std::uint64_t request, ImageOutcome<M> outcome) {
    std::optional<PendingImage<M>> entry = take<M>(request);
    if (!entry) return;
    // The callback is tested first, so the slot is read only for entries that have none.
    if (entry->on_complete || !entry->slot->receiver_gone) {
        deliver<M>(*entry, std::move(outcome));
        return;
    }
    // The request number is also the key of the image in the tree. A failure produced no image, so
    // there is nothing to release.
    if (outcome.has_value()) release_now_or_later(request);
}

// Captures and image results: delivered when someone waits, else dropped.
template <ImageMap M>
void complete_bytes(std::uint64_t request, ImageOutcome<M> outcome) {
    if (std::optional<PendingImage<M>> entry = take<M>(request)) deliver<M>(*entry, std::move(outcome));
}

}  // namespace

template <ImageMap M>
void image_request_insert(std::uint64_t request, PendingImage<M> entry) {
    // Inserting under a number already present replaces the earlier entry, which then gets no
    // delivery.
    map_of<M>().with([&](auto& map) { map.insert_or_assign(request, std::move(entry)); });
}

// The template is defined in this source file, so other translation units can link only against
// the instances listed here. A new ImageMap value needs its own line.
template void image_request_insert<ImageMap::Registered>(std::uint64_t, PendingImage<ImageMap::Registered>);
template void image_request_insert<ImageMap::Captured>(std::uint64_t, PendingImage<ImageMap::Captured>);
template void image_request_insert<ImageMap::Rendered>(std::uint64_t, PendingImage<ImageMap::Rendered>);
template void image_request_insert<ImageMap::Result>(std::uint64_t, PendingImage<ImageMap::Result>);

void image_outcome_deliver(const NativeEvent& event) {
    if (const auto* e = event.get_if<ev::ImageRegistered>()) {
        complete_image<ImageMap::Registered>(e->request, e->info);
    } else if (const auto* e = event.get_if<ev::CanvasImageRendered>()) {
        // This event carries an optional info and a separate failure, which are folded into one
        // outcome. The other events already hold theirs in that form.
        ImageOutcome<ImageMap::Rendered> outcome =
            e->info ? ImageOutcome<ImageMap::Rendered>(*e->info) : std::unexpected(e->failure);
        complete_image<ImageMap::Rendered>(e->request, std::move(outcome));
    } else if (const auto* e = event.get_if<ev::ViewCaptured>()) {
        complete_bytes<ImageMap::Captured>(e->request, e->bytes);
    } else if (const auto* e = event.get_if<ev::ImageResult>()) {
        complete_bytes<ImageMap::Result>(e->request, e->bytes);
    }
}

void image_releases_flush() {
    // The list is emptied before the tree is entered, so keys deferred during the releases go into
    // a fresh list and the borrow is not held meanwhile.
    std::vector<std::uint64_t> keys = deferred().with([](auto& list) { return std::exchange(list, {}); });
    std::vector<std::uint64_t> again;
    for (std::uint64_t key : keys)
        if (!try_with_tree([&](TreeOps& t) { t.tree_release_image(key); })) again.push_back(key);
    if (again.empty()) return;
    // Keys that failed again go to the front, ahead of newer ones: with 4 and 7 queued, 7 failing
    // and 9 arriving meanwhile, the list becomes 7, 9.
    deferred().with([&](auto& list) { list.insert(list.begin(), again.begin(), again.end()); });
}

// Answers a copy, so reading the list neither empties it nor ties the caller to it.
std::vector<std::uint64_t> image_deferred_releases() {
    return deferred().with([](auto& list) { return list; });
}

// Outstanding callbacks and wakers are dropped without being called, and deferred keys are
// forgotten without a release. This covers only the calling thread's maps.
void image_requests_reset() {
    map_of<ImageMap::Registered>().with([](auto& m) { m.clear(); });
    map_of<ImageMap::Captured>().with([](auto& m) { m.clear(); });
    map_of<ImageMap::Rendered>().with([](auto& m) { m.clear(); });
    map_of<ImageMap::Result>().with([](auto& m) { m.clear(); });
    deferred().with([](auto& list) { list.clear(); });
}

}  // namespace vyr::core
