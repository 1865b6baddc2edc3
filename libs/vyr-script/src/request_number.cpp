// Request numbers, taken by the dispatcher and by the conformance driver alike.

#include <atomic>

#include "vyr/script/dispatch.hpp"

namespace vyr::script {

namespace {
std::atomic<std::uint32_t> request_counter{1};
}  // namespace

std::uint32_t take_request_number() { return request_counter.fetch_add(1, std::memory_order_relaxed); }

}  // namespace vyr::script
