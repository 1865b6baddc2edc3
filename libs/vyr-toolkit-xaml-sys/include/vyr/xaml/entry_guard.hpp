#pragma once
// The guard every native entry runs its body in: nothing thrown crosses the C
// interface. A failing body yields the entry's neutral value (null, 0, 0.0 or
// nothing); state the body changed before it failed stays changed. The guard is
// silent; entries that owe a diagnostic line pass a reporter, which gets the
// failure's text and usually calls diagnostic_line.
//
//   void* vyr_xaml_container_new(void) {
//       return vyr::xaml::entry_guard([] { return make_container(); });
//   }
//   int32_t vyr_xaml_snapshot_window(void* w, const char* path) {
//       return vyr::xaml::entry_guard_or(int32_t{9}, [&] { return capture(w, path); },
//           [](std::string_view why) { vyr::xaml::diagnostic_line("capture threw {}", why); });
//   }

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "vyr/process/panic.hpp"

namespace vyr::xaml {

// The prefix of every diagnostic line the native layer writes.
inline constexpr std::string_view kDiagnosticPrefix = "vyr-toolkit-winui: ";

template <class R>
concept NeutralResult = std::is_void_v<R> || std::is_pointer_v<R> || std::is_arithmetic_v<R> || std::is_enum_v<R> ||
    std::is_null_pointer_v<R>;

// Writes "vyr-toolkit-winui: <text>\n" to stderr as one write and flushes it.
inline void diagnostic_text(std::string_view text) noexcept {
    try {
        std::string line;
        line.reserve(kDiagnosticPrefix.size() + text.size() + 1);
        line.append(kDiagnosticPrefix).append(text).push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Out of memory while reporting: the line is lost, the entry still returns.
    }
}

template <class... Args>
void diagnostic_line(fmt::format_string<Args...> format, Args&&... args) noexcept {
    try {
        diagnostic_text(fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {}
}

// The text of the failure being handled: a Panic's or standard exception's message.
inline std::string current_failure_text() noexcept {
    try {
        return vyr::process::panic_message(std::current_exception(), "unknown failure");
    } catch (...) {
        return {};
    }
}

namespace detail {

template <class Reporter>
void report_failure(Reporter& reporter) noexcept {
    try {
        std::string text = current_failure_text();
        std::invoke(reporter, std::string_view(text));
    } catch (...) {
        // A reporter that fails is contained too.
    }
}

struct SilentReporter {
    void operator()(std::string_view) const noexcept {}
};

}  // namespace detail

// Runs body; on any failure returns fallback after calling reporter(text).
template <class R, class F, class Reporter>
requires NeutralResult<R> &&(!std::is_void_v<R>)R entry_guard_or(R fallback, F&& body, Reporter&& reporter) noexcept {
    try {
        return static_cast<R>(std::invoke(std::forward<F>(body)));
    } catch (...) {
        detail::report_failure(reporter);
        return fallback;
    }
}

template <class R, class F>
requires NeutralResult<R> &&(!std::is_void_v<R>)R entry_guard_or(R fallback, F&& body) noexcept {
    return entry_guard_or(fallback, std::forward<F>(body), detail::SilentReporter{});
}

// Runs body; on any failure returns the neutral value of its result type
// (value-initialised: null, 0, 0.0) or, for a void body, simply ends.
template <class F, class Reporter>
requires NeutralResult<std::invoke_result_t<F>> std::invoke_result_t<F> entry_guard(F&& body, Reporter&& reporter)
noexcept {
    using R = std::invoke_result_t<F>;
    try {
        return std::invoke(std::forward<F>(body));
    } catch (...) {
        detail::report_failure(reporter);
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

template <class F>
requires NeutralResult<std::invoke_result_t<F>> std::invoke_result_t<F> entry_guard(F&& body)
noexcept { return entry_guard(std::forward<F>(body), detail::SilentReporter{}); }

}  // namespace vyr::xaml
