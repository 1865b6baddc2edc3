#pragma once
// Runs a test body on a fresh thread, so it gets a runtime of its own (turn-end
// hooks cannot be removed, and the binary may be run as one process).

#include <exception>
#include <thread>
#include <utility>

namespace vyr::reactive::testing {

template <class F>
void run_isolated(F&& body) {
    std::exception_ptr failure;
    std::thread t([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vyr::reactive::testing
