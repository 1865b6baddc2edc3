#include "vyr/process/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vyr {

void panic(std::string message) { throw Panic(std::move(message)); }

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
