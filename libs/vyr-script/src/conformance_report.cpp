// The two conformance payloads: the test listing and the run's report. Both are
// JSON objects whose members are ordered by key on the wire.

#include "vyr/core/runtime/capabilities.hpp"
#include "vyr/script/conformance.hpp"

namespace vyr::script {

using nlohmann::json;

// Starts the result as a pass, so whoever runs the case must overwrite the verdict when it fails
// or is skipped. Only name, kind, verdict and proves are set here; ms, shots, message, reason and
// native_unread keep their TestResult defaults.
TestResult test_result_new(const vyr::core::ConformanceCase& c) {
    TestResult r;
    r.name = c.name;
    r.kind = c.kind == vyr::core::CaseKind::Gui ? "gui" : "headless";
    r.verdict = "pass";
    r.proves = c.proves;
    return r;
}

// The optional members are left out when there is nothing to say, not written as null, so a reader
// must take a missing message, native_unread or reason as none.
json serialize_test_result(const TestResult& r) {
    json out = {{"kind", r.kind},     {"ms", r.ms},       {"name", r.name},
                {"proves", r.proves}, {"shots", r.shots}, {"verdict", r.verdict}};
    if (r.message) out["message"] = *r.message;
    if (!r.native_unread.empty()) out["native_unread"] = r.native_unread;
    if (r.reason) out["reason"] = *r.reason;
    return out;
}

json serialize_test_shot(const TestShot& s) {
    return {{"name", s.name}, {"png_base64", s.png_base64}, {"test", s.test}};
}

std::expected<json, std::string> serialize_test_report(const TestReport& report) {
    try {
        // Starting from an explicit object or array keeps an empty report at {} and []; a default
        // json value would be written as null.
        json caps = json::object();
        for (const auto& [name, letter] : report.caps) caps[name] = letter;
        json shots = json::array();
        for (const TestShot& s : report.shots) shots.push_back(serialize_test_shot(s));
        json tests = json::array();
        for (const TestResult& r : report.tests) tests.push_back(serialize_test_result(r));
        json out = {{"caps", std::move(caps)}, {"shots", std::move(shots)}, {"tests", std::move(tests)}};
        // The reply writer refuses what is not UTF-8; find it here, where the run can still say so.
        (void)out.dump();
        return out;
    } catch (const json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

// The name check comes first: a clash returns its text as the error and no partial list.
std::expected<json, std::string> list_conformance_tests() {
    if (auto clash = vyr::core::conformance_names_check()) return std::unexpected(*clash);
    json list = json::array();
    for (const vyr::core::ConformanceCase& c : vyr::core::conformance_tests_collect()) {
        // Capability codes go out as names, and a case that requires nothing still gets an empty
        // array.
        json requires_names = json::array();
        for (std::uint8_t code : c.required) requires_names.push_back(std::string(vyr::core::cap_name(code)));
        list.push_back({{"kind", c.kind == vyr::core::CaseKind::Gui ? "gui" : "headless"},
                        {"name", c.name},
                        {"proves", c.proves},
                        {"requires", std::move(requires_names)}});
    }
    return list;
}

}  // namespace vyr::script
