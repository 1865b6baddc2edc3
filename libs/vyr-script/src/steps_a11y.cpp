// The accessibility audit: what the framework declares for a view (element id,
// role, label, value) against what its native automation peer reports.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "steps.hpp"
#include "vyr/core/tree/tree_driver.hpp"

namespace vyr::script {

namespace {

// One node that carries an element id: what the framework declares, and what the native peer reports.
struct AuditRecord {
    std::string element_id;
    // Empty means the framework declares nothing here, and audit_findings then skips the
    // comparison.
    std::optional<std::string> label, value;
    std::uint8_t role = 0, heading_level = 0;
    bool native_present = false;
    // Without this flag a differing native identifier is not a finding.
    bool identifier_expected = false;
    std::optional<std::string> native_identifier;
    // Role 0 stands for no role and turns the role comparison off.
    std::uint8_t native_role = 0, native_heading_level = 0;
    std::optional<std::string> native_label, native_value;
};

// The role names of replies, by code 0 to 12.
std::string accessibility_role_name(std::uint8_t role, std::uint8_t heading_level) {
    static constexpr std::array<std::string_view, 13> names = {"None",     "Button", "Toggle", "Slider", "TextInput",
                                                               "Heading",  "Image",  "Meter",  "Group",  "Tree",
                                                               "TreeItem", "Tab",    "TabList"};
    // Only headings carry their level in the name, as in "Heading(2)". Codes outside the table
    // read as "None".
    if (role == 5) return fmt::format("Heading({})", heading_level);
    return std::string(role < names.size() ? names[role] : "None");
}

// Each of the four checks adds at most one line, and an empty result means the node passed. What
// the native side reports beyond the declared label and value is not a finding.
std::vector<std::string> audit_findings(const AuditRecord& r) {
    // Native texts may be absent, so they print as Some(...) or None. That keeps a missing text
    // apart from an empty one.
    auto shown = [](const std::optional<std::string>& text) {
        return text ? fmt::format("Some({})", qtext(*text)) : std::string("None");
    };
    std::vector<std::string> findings;
    // An absent native identifier compares unequal to the element id, so it is reported as None
    // and not skipped.
    if (r.native_present && r.identifier_expected && r.native_identifier != r.element_id)
        findings.push_back(fmt::format("{}: native identifier {} ≠ {}", r.element_id, shown(r.native_identifier),
                                       qtext(r.element_id)));
    // Compared only when both sides state a role. The heading levels go into the message but take
    // no part in the comparison.
    if (r.role != 0 && r.native_role != 0 && r.role != r.native_role)
        findings.push_back(fmt::format("{}: role {} ≠ expected {}", r.element_id,
                                       accessibility_role_name(r.native_role, r.native_heading_level),
                                       accessibility_role_name(r.role, r.heading_level)));
    // A declared label that the peer doesn't report is a finding too, shown as None; the value
    // check below works the same way.
    if (r.label && r.native_label != r.label)
        findings.push_back(
            fmt::format("{}: label {} ≠ expected {}", r.element_id, shown(r.native_label), qtext(*r.label)));
    if (r.value && r.native_value != r.value)
        findings.push_back(
            fmt::format("{}: value {} ≠ expected {}", r.element_id, shown(r.native_value), qtext(*r.value)));
    return findings;
}

// Takes the snapshots in one visit to the tree and flattens them into records afterwards. Their
// strings are moved out, so a snapshot must not be read again after its turn in the loop.
std::vector<AuditRecord> audit_records() {
    auto snapshots = vyr::core::with_tree([](vyr::core::TreeOps& t) { return t.tree_accessibility_snapshots(); });
    std::vector<AuditRecord> records;
    records.reserve(snapshots.size());
    for (vyr::core::AccessibilitySnapshot& s : snapshots) {
        AuditRecord r;
        r.element_id = std::move(s.element_id);
        r.label = std::move(s.record.label);
        r.value = std::move(s.record.value);
        // A declared role above 12 has no name in the table. It is stored as 0, which leaves the
        // role out of the audit for that node.
        r.role = s.record.role.value_or(0) <= 12 ? s.record.role.value_or(0) : 0;
        r.heading_level = s.record.heading_level;
        r.native_present = s.info.present;
        // The element id reaches the native view with the record.
        r.identifier_expected = s.record.name.has_value();
        r.native_identifier = std::move(s.info.automation_id);
        r.native_role = s.info.role;
        r.native_heading_level = s.info.heading_level;
        r.native_label = std::move(s.info.name);
        // The framework's value is written as the item status.
        r.native_value = std::move(s.info.status);
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace

namespace steps {

ScriptResponse run(const k::A11yAudit& s) {
    std::vector<AuditRecord> records = audit_records();
    if (s.id) {
        // Filtering by id can leave nothing, which means no audited node carries it. That is
        // retryable, since the element may still appear. Without an id, an empty tree simply has
        // no findings and passes.
        std::erase_if(records, [&](const AuditRecord& r) { return r.element_id != *s.id; });
        if (records.empty()) return reply_fail(fmt::format("a11y_audit: no element {}", qtext(*s.id)), true);
    }
    // Findings of all the nodes are gathered before replying, so one run names every mismatch,
    // separated by "; ".
    std::vector<std::string> findings;
    for (const AuditRecord& r : records)
        for (std::string& f : audit_findings(r)) findings.push_back(std::move(f));
    if (findings.empty()) return reply_ok();
    // Unlike a missing element, a mismatch is final and the client is told not to retry.
    return reply_fail(fmt::format("a11y_audit: {}", fmt::join(findings, "; ")), false);
}

}  // namespace steps

}  // namespace vyr::script
