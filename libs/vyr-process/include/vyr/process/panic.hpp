#pragma once
// Broken invariants: vyr::panic throws vyr::Panic. ffi_guard, the pending-op pump
// and posted-task runners contain it; anywhere else it ends the process, and the
// terminate handler installed by this library prints the message first.

#include <exception>
#include <string>

namespace vyr {

class Panic : public std::exception {
public:
    explicit Panic(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

[[noreturn]] void panic(std::string message);

}  // namespace vyr

namespace vyr::process {

// The text a contained failure is reported with: the message of a Panic or a
// standard exception, a thrown string as is, else "<non-string panic>".
std::string panic_message(std::exception_ptr failure, std::string_view non_text = "<non-string panic>");

}  // namespace vyr::process
