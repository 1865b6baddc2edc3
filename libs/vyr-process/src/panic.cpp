/*
 * Raises failures as Panic exceptions, turns a caught exception of several kinds into text, and
 * prints a reason when the process terminates. The panic function leaves its text in a per-thread
 * string before it throws, and the terminate handler falls back on that string when no exception
 * is current. A static initializer puts the handler in place.
 */
#include "vyr/process/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vyr {

namespace {
// The last panic of this thread, for a terminate that cannot see the exception.
thread_local std::string last_panic;
}  // namespace

void panic(std::string message) {
    // Copied first, because the throw moves the text out of message.
    last_panic = message;
    throw Panic(std::move(message));
}

}  // namespace vyr

namespace vyr::process {

std::string panic_message(std::exception_ptr failure, std::string_view non_text) {
    if (!failure) return std::string(non_text);
    try {
        std::rethrow_exception(failure);
    } catch (const Panic& p) {
        return p.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        // Building a std::string from a null pointer is undefined, so a thrown null gets the
        // fallback text.
        return s ? std::string(s) : std::string(non_text);
    } catch (std::string_view s) {
        return std::string(s);
    } catch (...) {
        return std::string(non_text);
    }
}

namespace {

[[noreturn]] void on_terminate() noexcept {
    if (auto failure = std::current_exception()) {
        std::string message = panic_message(failure, "unknown failure");
        std::fprintf(stderr, "vyr: stopped: %s\n", message.c_str());
    } else if (!vyr::last_panic.empty()) {
        std::fprintf(stderr, "vyr: stopped: %s\n", vyr::last_panic.c_str());
    } else {
        std::fputs("vyr: stopped\n", stderr);
    }
    std::fflush(stderr);
    std::abort();
}

// Installed when the library is loaded, before main.
const bool terminate_handler_installed = [] {
    std::set_terminate(on_terminate);
    return true;
}();

}  // namespace
}  // namespace vyr::process
