/*
 * Writes script replies as compact JSON text and builds the ID catalog as nlohmann values. The
 * reply writers append straight to the caller's string, so members come in the order of the code,
 * and optional members that are unset are left out. Text that is not UTF-8 ends the writing with a
 * WriteError, and what was appended before it stays in the string, so a caller must discard the
 * output on failure.
 */
#include "vyr/script_protocol/reply.hpp"

#include <fmt/format.h>

#include "vyr/script_protocol/text.hpp"

namespace vyr::script_protocol {

namespace {

// Keeps track of the comma between the members of one object. It shares the string with its user,
// who may append a value directly after key(); each key must be followed by exactly one value.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void key(std::string_view name) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        // Copied without escaping, so a name must not hold quotes, backslashes or control
        // characters.
        out_ += name;
        out_ += "\":";
    }
    void boolean(bool v) { out_ += v ? "true" : "false"; }
    std::expected<void, WriteError> text(std::string_view v) {
        if (!append_json_string(out_, v)) return std::unexpected(WriteError{"text is not valid UTF-8"});
        return {};
    }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace

std::string_view evidence_class_name(EvidenceClass evidence) noexcept {
    switch (evidence) {
        case EvidenceClass::Interaction: return "interaction";
        case EvidenceClass::Assertion: return "assertion";
        case EvidenceClass::Observed: return "observed";
        case EvidenceClass::Negative: return "negative";
    }
    // Reached only for a value outside the enumerators.
    return "interaction";
}

std::expected<void, WriteError> serialize_id_evidence(std::span<const IdEvidence> evidence, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < evidence.size(); ++i) {
        if (i) out += ',';
        out += "{\"family\":";
        if (!append_json_string(out, evidence[i].family)) return std::unexpected(WriteError{"text is not valid UTF-8"});
        out += ",\"class\":\"";
        out += evidence_class_name(evidence[i].evidence_class);
        out += "\"}";
    }
    out += ']';
    return {};
}

std::expected<void, WriteError> serialize_memory_sample(const MemorySample& sample, std::string& out) {
    out += "{\"bytes\":";
    // An unknown size is written as null, so the member is present either way.
    out += sample.bytes ? fmt::format("{}", *sample.bytes) : std::string("null");
    out += ",\"metric\":";
    if (!append_json_string(out, sample.metric)) return std::unexpected(WriteError{"text is not valid UTF-8"});
    out += '}';
    return {};
}

// ok, retryable and screenshot_unsupported are written whatever their value; id_evidence appears
// only when it is not empty.
std::expected<void, WriteError> write_script_response(const ScriptResponse& r, std::string& out) {
    Writer w(out);
    out += '{';
    if (!r.id_evidence.empty()) {
        w.key("id_evidence");
        if (auto e = serialize_id_evidence(r.id_evidence, out); !e) return e;
    }
    w.key("ok");
    w.boolean(r.ok);
    if (r.error) {
        w.key("error");
        // A failure returns at once and leaves the object unclosed.
        if (auto e = w.text(*r.error); !e) return e;
    }
    w.key("retryable");
    w.boolean(r.retryable);
    if (r.png_base64) {
        w.key("png_base64");
        if (auto e = w.text(*r.png_base64); !e) return e;
    }
    w.key("screenshot_unsupported");
    w.boolean(r.screenshot_unsupported);
    if (r.capture_revision) {
        w.key("capture_revision");
        out += fmt::format("{}", *r.capture_revision);
    }
    if (r.fast_animations) {
        w.key("fast_animations");
        w.boolean(*r.fast_animations);
    }
    if (r.data) {
        w.key("data");
        try {
            // nlohmann objects keep their keys in byte order; non-finite numbers come out as null.
            out += r.data->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        } catch (const nlohmann::json::exception&) {
            return std::unexpected(WriteError{"data holds text that is not valid UTF-8"});
        }
    }
    if (r.memory_sample) {
        w.key("memory_sample");
        if (auto e = serialize_memory_sample(*r.memory_sample, out); !e) return e;
    }
    // Written only when true, so its absence means false.
    if (r.main_thread_stalled) {
        w.key("main_thread_stalled");
        w.boolean(true);
    }
    out += '}';
    return {};
}

nlohmann::json serialize_id_catalog_entry(const IdCatalogEntry& entry) {
    // Each inner pair starts with a string, which makes nlohmann build an object rather than an
    // array.
    return nlohmann::json{{"family", entry.family},
                          {"keyed", entry.keyed},
                          {"package", entry.package},
                          {"version", entry.version},
                          {"locations", entry.locations}};
}

// Declarations keep the catalog's order.
nlohmann::json serialize_id_catalog(const ElementIdCatalog& catalog) {
    nlohmann::json declarations = nlohmann::json::array();
    for (const IdCatalogEntry& entry : catalog.declarations) declarations.push_back(serialize_id_catalog_entry(entry));
    return nlohmann::json{{"schema_version", catalog.schema_version}, {"declarations", std::move(declarations)}};
}

}  // namespace vyr::script_protocol
