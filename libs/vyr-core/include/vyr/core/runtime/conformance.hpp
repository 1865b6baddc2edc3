#pragma once
// What the in-process conformance runner needs of the runtime: the registered
// cases, the case that is running and its result, a mode that captures URLs
// instead of opening them, and messages to the application's test host.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/runtime/testing.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::core {

struct NamedEntry {
    std::string name;
    std::function<std::uint8_t()> kind;
};

enum class CaseKind : std::uint8_t { Gui, Headless };

struct ConformanceCase {
    std::string library;  // from the module path: before the first "::", trimmed, "_" as "-"
    std::string name;
    std::optional<double> timeout;       // seconds, the case's own deadline
    std::vector<std::string> proves;     // "kind:<piece kind>" entries also gate on placeholders
    std::vector<std::uint8_t> required;  // capability codes ("requires" is a keyword)
    std::vector<NamedEntry> probes;      // each answers a support level 0, 1 or 2
    std::vector<std::string> shots;      // taken once the case's view is idle, before the body
    // Handed to the test host unread: mounts a gui case's view under the host's node.
    std::shared_ptr<const std::function<void(NodeId)>> setup;
    std::shared_ptr<const TestBody> body;
    CaseKind kind = CaseKind::Gui;
};

using ConformanceDescribe = void (*)(ConformanceCase&);

struct ConformanceRegistration {
    std::string_view module_path;
    ConformanceDescribe describe = nullptr;
};

// The link-time table of cases; this system registers none.
struct ConformanceCases {
    using Record = ConformanceRegistration;
    static vyr::process::RegistrationList<Record>& list();
};

// Adds a registration at run time.
void conformance_register(ConformanceRegistration registration);

// The library name of a module path ("vyr_core::menu" gives "vyr-core").
std::string conformance_library_name(std::string_view module_path);

// Every registration's case, each description function taken once, sorted by name.
std::vector<ConformanceCase> conformance_tests_collect();
std::optional<std::string> conformance_names_check();

bool conformance_begin_case(ConformanceCase running);
void conformance_end_case();
std::optional<std::string> conformance_running_case_name();
// The running case's setup, for the test host to mount.
std::shared_ptr<const std::function<void(NodeId)>> conformance_running_case_setup();
void conformance_set_result(std::string result);
std::optional<std::string> conformance_take_result();
// Called when a case begins and when it ends.
void conformance_runner_hook_set(std::shared_ptr<const std::function<void()>> hook);

// The failure's text, or "a panic with no message".
std::string conformance_failure_text(std::exception_ptr failure);

void conformance_mode_set(bool on);
// True (and the URL recorded) while conformance mode is on: the caller then opens nothing.
bool conformance_open_url_hook(std::string_view url);
std::vector<std::string> conformance_events_snapshot();
std::vector<std::string> conformance_log_snapshot();

struct HostMessage {
    std::uint32_t kind = 0;
    std::optional<std::string> text;
    friend bool operator==(const HostMessage&, const HostMessage&) = default;
};
// The application's test host; none answers an empty result.
using ConformanceHost = std::function<std::optional<std::string>(const HostMessage&)>;
std::optional<std::string> conformance_host_call(const ConformanceHost& host, const HostMessage& message);
std::optional<std::string> conformance_host_send(const ConformanceHost& host);
std::optional<std::string> conformance_host_send_text(const ConformanceHost& host, std::string text);

std::optional<std::string> conformance_first_match_name(const std::vector<NamedEntry>& entries);

// For tests: forget this thread's registrations, running case, result, hook and captures.
void conformance_reset_for_tests();

}  // namespace vyr::core
