#include "vyr/core/runtime/conformance.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vyr/process/borrow.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::core {

VYR_DEFINE_REGISTRATION_TABLE(ConformanceCases)

namespace {

struct Running {
    std::optional<ConformanceCase> running;
    std::optional<std::string> result;
    std::shared_ptr<const std::function<void()>> hook;
};

struct Captures {
    std::optional<std::vector<std::string>> urls;
    std::optional<std::vector<std::string>> second;
};

thread_local vyr::process::BorrowCell<std::vector<ConformanceRegistration>> registrations{
    "the conformance registrations"};
thread_local vyr::process::BorrowCell<Running> running_case{"the running conformance case"};
thread_local vyr::process::BorrowCell<Captures> captures{"the conformance captures"};

void call_hook() {
    auto hook = running_case.with([](Running& r) { return r.hook; });
    if (hook && *hook) (*hook)();
}

}  // namespace

void conformance_register(ConformanceRegistration registration) {
    registrations.with([&](auto& list) { list.push_back(registration); });
}

std::string conformance_library_name(std::string_view module_path) {
    std::string_view head = module_path.substr(0, module_path.find("::"));
    std::string out(vyr::process::trim_white_space(head));
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

std::vector<ConformanceCase> conformance_tests_collect() {
    std::vector<ConformanceRegistration> all = ConformanceCases::list().records();
    auto local = registrations.with([](auto& list) { return list; });
    all.insert(all.end(), local.begin(), local.end());
    std::vector<ConformanceDescribe> taken;
    std::vector<ConformanceCase> cases;
    for (const ConformanceRegistration& r : all) {
        if (!r.describe || std::find(taken.begin(), taken.end(), r.describe) != taken.end()) continue;
        taken.push_back(r.describe);
        ConformanceCase c;
        r.describe(c);
        c.library = conformance_library_name(r.module_path);
        cases.push_back(std::move(c));
    }
    std::stable_sort(cases.begin(), cases.end(),
                     [](const ConformanceCase& a, const ConformanceCase& b) { return a.name < b.name; });
    return cases;
}

std::optional<std::string> conformance_names_check() {
    std::vector<std::string> seen;
    for (const ConformanceCase& c : conformance_tests_collect()) {
        if (std::find(seen.begin(), seen.end(), c.name) != seen.end())
            return fmt::format("duplicate conformance test name {}; rename one before running", c.name);
        seen.push_back(c.name);
    }
    return std::nullopt;
}

bool conformance_begin_case(ConformanceCase c) {
    auto hook = running_case.with([&](Running& r) {
        r.running = std::move(c);
        r.result.reset();
        return r.hook;
    });
    if (!hook || !*hook) return false;
    (*hook)();
    return true;
}

void conformance_end_case() {
    running_case.with([](Running& r) { r.running.reset(); });
    call_hook();
}

std::optional<std::string> conformance_running_case_name() {
    return running_case.with([](Running& r) -> std::optional<std::string> {
        if (!r.running) return std::nullopt;
        return r.running->name;
    });
}

std::shared_ptr<const std::function<void(NodeId)>> conformance_running_case_setup() {
    return running_case.with([](Running& r) -> std::shared_ptr<const std::function<void(NodeId)>> {
        if (!r.running) return nullptr;
        return r.running->setup;
    });
}

void conformance_set_result(std::string result) {
    running_case.with([&](Running& r) { r.result = std::move(result); });
}

std::optional<std::string> conformance_take_result() {
    return running_case.with([](Running& r) { return std::exchange(r.result, std::nullopt); });
}

void conformance_runner_hook_set(std::shared_ptr<const std::function<void()>> hook) {
    running_case.with([&](Running& r) { r.hook = std::move(hook); });
}

std::string conformance_failure_text(std::exception_ptr failure) {
    if (!failure) return "a panic with no message";
    return vyr::process::panic_message(failure, "a panic with no message");
}

void conformance_mode_set(bool on) {
    captures.with([&](Captures& c) {
        if (on) {
            c.urls.emplace();
            c.second.emplace();
        } else {
            c.urls.reset();
            c.second.reset();
        }
    });
}

bool conformance_open_url_hook(std::string_view url) {
    return captures.with([&](Captures& c) {
        if (!c.urls) return false;
        c.urls->emplace_back(url);
        return true;
    });
}

std::vector<std::string> conformance_events_snapshot() {
    return captures.with([](Captures& c) { return c.urls.value_or(std::vector<std::string>{}); });
}

std::vector<std::string> conformance_log_snapshot() {
    return captures.with([](Captures& c) { return c.second.value_or(std::vector<std::string>{}); });
}

std::optional<std::string> conformance_host_call(const ConformanceHost& host, const HostMessage& message) {
    if (!host) return std::nullopt;
    return host(message);
}

std::optional<std::string> conformance_host_send(const ConformanceHost& host) {
    return conformance_host_call(host, HostMessage{10, std::nullopt});
}

std::optional<std::string> conformance_host_send_text(const ConformanceHost& host, std::string text) {
    return conformance_host_call(host, HostMessage{12, std::move(text)});
}

std::optional<std::string> conformance_first_match_name(const std::vector<NamedEntry>& entries) {
    for (const NamedEntry& e : entries)
        if (e.kind && e.kind() == 2) return e.name;
    return std::nullopt;
}

void conformance_reset_for_tests() {
    registrations.with([](auto& list) { list.clear(); });
    running_case.with([](Running& r) { r = Running{}; });
    captures.with([](Captures& c) { c = Captures{}; });
}

}  // namespace vyr::core
