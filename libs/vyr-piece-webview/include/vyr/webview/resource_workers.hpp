#pragma once
// The resource workers: four threads answer the queued page requests in arrival
// order (C entries in resource_c.h).

#include <cstddef>

namespace vyr::webview {

// How many requests may wait; a request beyond it is answered at once with 503.
std::size_t resource_queue_bound() noexcept;

}  // namespace vyr::webview
