#pragma once
// Automation replies: one compact JSON object per request, keys in a fixed
// order, some left out when empty; memory-watch lines use the same record.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/script_protocol/ids.hpp"

namespace vyr::script_protocol {

enum class EvidenceClass : std::uint8_t { Interaction, Assertion, Observed, Negative };

// "interaction", "assertion", "observed" or "negative".
std::string_view evidence_class_name(EvidenceClass evidence) noexcept;

// One element-ID family a step touched. Written {"family":…,"class":…}.
struct IdEvidence {
    std::string family;
    EvidenceClass evidence_class = EvidenceClass::Interaction;
    bool operator==(const IdEvidence&) const = default;
};

struct MemorySample {
    std::optional<std::uint64_t> bytes;  // none when the measurement failed: written null
    std::string metric;
    bool operator==(const MemorySample&) const = default;
};

// Fields in key order. A new reply has every field empty, false or absent.
struct ScriptResponse {
    std::vector<IdEvidence> id_evidence;            // written when not empty
    bool ok = false;                                // always
    std::optional<std::string> error;               // when present
    bool retryable = false;                         // always
    std::optional<std::string> png_base64;          // when present
    bool screenshot_unsupported = false;            // always
    std::optional<std::uint32_t> capture_revision;  // when present, 0 included
    std::optional<bool> fast_animations;            // when present, false included
    std::optional<nlohmann::json> data;             // when present, JSON null included; keys sorted
    std::optional<MemorySample> memory_sample;      // when present
    bool main_thread_stalled = false;               // only when true
    bool fast_retry = false;                        // never written: asks the dispatcher for the short pause
};

struct WriteError {
    std::string message;
};

// Appends the reply as one JSON object without blanks and without a line
// feed. On an error (a text that is not UTF-8) the buffer holds a partial object.
std::expected<void, WriteError> write_script_response(const ScriptResponse& response, std::string& out);

// The id_evidence array and one memory_sample object, as the reply writes them.
std::expected<void, WriteError> serialize_id_evidence(std::span<const IdEvidence> evidence, std::string& out);
std::expected<void, WriteError> serialize_memory_sample(const MemorySample& sample, std::string& out);

// The catalog as the JSON value that travels in a reply's data:
// {"declarations":[{"family","keyed","locations","package","version"}…],"schema_version":N}.
nlohmann::json serialize_id_catalog(const ElementIdCatalog& catalog);
nlohmann::json serialize_id_catalog_entry(const IdCatalogEntry& entry);

}  // namespace vyr::script_protocol
