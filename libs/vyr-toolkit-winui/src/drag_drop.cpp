// Drag sources and drop targets: each view's spec kept by its native element,
// and the native callbacks that turn blobs into payloads and back.

#include "vyr/winui/drag_drop.hpp"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/spec/transfer.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {
namespace {

// Keeps the drag and drop specs by native element and answers the native callbacks from them.
// Registering stores the spec and then hooks the element to the callbacks, which find the spec
// again by the element pointer alone. On the way out a payload is encoded into a malloc buffer; on
// the way in the bytes are decoded and delivered to the target. The maps are per thread, so
// registration, callbacks and forgetting must run on the same thread.
struct Tables {
    std::map<void*, std::shared_ptr<const vyr::core::DragSource>> sources;
    std::map<void*, std::shared_ptr<const vyr::core::DropTarget>> targets;
};

Tables& tables() {
    thread_local Tables t;
    return t;
}

// Returns a copy of the shared pointer, so the spec stays alive through a callback that replaces
// or forgets the view's entry.
template <class Map>
typename Map::mapped_type find_in(const Map& map, void* view) {
    auto it = map.find(view);
    return it == map.end() ? nullptr : it->second;
}

// One drag operation, copy, is all the native layer offers.
vyr::spec::DropOffer offer_of(std::vector<std::string> types, double x, double y, std::int32_t inside) {
    vyr::spec::DropOffer offer;
    offer.types = std::move(types);
    offer.allowed = {1};
    offer.x = x;
    offer.y = y;
    offer.extra = inside != 0 ? 1 : 0;
    return offer;
}

// The map is filled before the native hook is set, so a callback finds its spec from the first
// moment.
void register_source(void* view, std::shared_ptr<const vyr::core::DragSource> source) {
    tables().sources[view] = std::move(source);
    vyr_xaml_drag_source(view, &on_drag_start, &on_drag_free);
}

void register_target(void* view, std::shared_ptr<const vyr::core::DropTarget> target) {
    tables().targets[view] = std::move(target);
    vyr_xaml_drop_target(view, &on_drop_query, &on_drop, &on_drop_leave);
}

}  // namespace

void drag_drop_forget(void* view) {
    tables().sources.erase(view);
    tables().targets.erase(view);
}

void drag_drop_move(void* from, void* to) {
    // Both specs are taken out first because forgetting erases them; the locals then keep them
    // alive until they are registered under the new element.
    auto source = find_in(tables().sources, from);
    auto target = find_in(tables().targets, from);
    drag_drop_forget(from);
    if (source) register_source(to, std::move(source));
    if (target) register_target(to, std::move(target));
}

std::uint8_t* on_drag_start(void* view, double x, double y, std::uint64_t* length) {
    return vyr::process::ffi_guard(static_cast<std::uint8_t*>(nullptr), [&]() -> std::uint8_t* {
        auto source = find_in(tables().sources, view);
        // The length is written only on success, so a null result leaves it untouched.
        if (!source || !source->provide || length == nullptr) return nullptr;
        std::optional<vyr::spec::TransferPayload> payload = source->provide(x, y);
        if (!payload) return nullptr;
        auto blob = vyr::spec::transfer_payload_encode(*payload);
        if (!blob || blob->empty()) return nullptr;
        // The buffer comes from malloc because on_drag_free releases it with free; the two must
        // change together.
        auto* buffer = static_cast<std::uint8_t*>(std::malloc(blob->size()));
        if (buffer == nullptr) return nullptr;
        std::memcpy(buffer, blob->data(), blob->size());
        *length = blob->size();
        return buffer;
    });
}

void on_drag_free(std::uint8_t* buffer, std::uint64_t) { std::free(buffer); }

std::int32_t on_drop_query(void* view, double x, double y, const char* types, std::int32_t inside) {
    return vyr::process::ffi_guard(std::int32_t{0}, [&]() -> std::int32_t {
        auto target = find_in(tables().targets, view);
        if (!target) return 0;
        std::vector<std::string> offered;
        std::string_view text = types != nullptr ? std::string_view(types) : std::string_view();
        // Splits the newline-separated types and drops empty lines: "a\n\nb" gives a and b.
        // Without a final newline, the rest of the text is the last type.
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty()) offered.emplace_back(line);
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return vyr::spec::transfer_drop_hover(*target, offer_of(std::move(offered), x, y, inside)) ==
                       vyr::spec::kTransferCopy
                   ? 1
                   : 0;
    });
}

std::int32_t on_drop(void* view, double x, double y, const std::uint8_t* data, std::uint64_t length,
                     std::int32_t inside) {
    return vyr::process::ffi_guard(std::int32_t{0}, [&]() -> std::int32_t {
        // The size limit is checked before decoding. Null data passes only with length zero and
        // then forms an empty span.
        if (length > vyr::spec::kTransferMaxBytes || (data == nullptr && length != 0)) return 0;
        auto payload = vyr::spec::transfer_payload_decode(std::span<const std::uint8_t>(data, length));
        if (!payload) return 0;
        auto target = find_in(tables().targets, view);
        if (!target) return 0;
        // The offer is built before the payload is moved into the delivery, since its types are
        // read from that payload.
        vyr::spec::DropOffer offer = offer_of(vyr::spec::transfer_types_list(*payload), x, y, inside);
        return vyr::spec::transfer_drop_deliver(*target, offer, std::move(*payload)) == vyr::spec::kTransferCopy ? 1
                                                                                                                 : 0;
    });
}

void on_drop_leave(void* view) {
    vyr::process::ffi_guard([&] {
        if (auto target = find_in(tables().targets, view)) vyr::spec::transfer_drop_leave(*target);
    });
}

void WinuiBackend::set_drag_source(vyr::core::NativeView view, std::shared_ptr<const vyr::core::DragSource> provider) {
    if (provider) register_source(native_handle(view), std::move(provider));
}

void WinuiBackend::set_drop_target(vyr::core::NativeView view, std::shared_ptr<const vyr::core::DropTarget> target) {
    if (target) register_target(native_handle(view), std::move(target));
}

}  // namespace vyr::winui
