/*
 * Parses a whole JSON text strictly and hands its fields out by name, so that a reader either gets
 * a complete value or one error string. read_object runs parse_strict, checks that the top level
 * is an object, and passes a Fields view of it to the reader's function. That function pulls
 * fields through VYR_TRY, which leaves at the first error. Members that no reader asks for are
 * ignored, though a repeated name inside them still fails the text.
 */
#pragma once
// The strict JSON reading shared by the report readers: one whole text, a
// repeated member refused, required and defaulted fields by name.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/webview/reports.hpp"

namespace vyr::webview::detail {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// One JSON text, with the first repeated member name found in any object.
inline ReadResult<Json> parse_strict(std::string_view text) {
    // A stack with one set of names per open container. Arrays push a set too, unused, so that
    // each end event pops what its start pushed. Thus {"a":1,"b":{"a":2}} passes, while
    // {"a":1,"a":2} reports `a`.
    std::vector<std::set<std::string>> open;
    std::optional<std::string> duplicate;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start: open.emplace_back(); break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!open.empty()) open.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!duplicate && !open.empty() && !open.back().insert(parsed.get<std::string>()).second)
                    duplicate = parsed.get<std::string>();
                break;
            default: break;
        }
        // True keeps the value just parsed. Parsing goes on after a repeat, so a syntax error
        // later in the text is reported in place of the duplicate.
        return true;
    };
    // The final false turns exceptions off: bad input comes back as a discarded value, which must
    // be tested before any use.
    Json value = Json::parse(text.begin(), text.end(), callback, false);
    if (value.is_discarded()) {
        // Tell trailing characters from other faults: the prefix may still parse.
        return std::unexpected(std::string("invalid JSON or trailing characters"));
    }
    if (duplicate) return std::unexpected("duplicate field `" + *duplicate + "`");
    return value;
}

class Fields {
public:
    Fields(const Json& object, std::string_view record) : object_(object), record_(record) {}
    bool is_object() const { return object_.is_object(); }

    std::string error_missing(std::string_view name) const {
        return "missing field `" + std::string(name) + "` in " + record_;
    }
    std::string error_type(std::string_view name) const {
        return "invalid type for field `" + std::string(name) + "` in " + record_;
    }

    // The fallback covers an absent member, not a wrong one: "url": null is present and not a
    // string, so it is a type error even where a default exists.
    ReadResult<std::string> string(std::string_view name, std::optional<std::string> fallback = std::nullopt) const {
        auto it = object_.find(name);
        if (it == object_.end()) {
            if (fallback) return *fallback;
            return std::unexpected(error_missing(name));
        }
        if (!it->is_string()) return std::unexpected(error_type(name));
        return it->get<std::string>();
    }
    ReadResult<bool> boolean(std::string_view name, std::optional<bool> fallback = std::nullopt) const {
        auto it = object_.find(name);
        if (it == object_.end()) {
            if (fallback) return *fallback;
            return std::unexpected(error_missing(name));
        }
        if (!it->is_boolean()) return std::unexpected(error_type(name));
        return it->get<bool>();
    }
    ReadResult<std::uint64_t> u64(std::string_view name) const {
        auto it = object_.find(name);
        if (it == object_.end()) return std::unexpected(error_missing(name));
        // The parser stores integers without a minus sign as unsigned, so -1, 1.0 and values above
        // 2^64-1 (kept as floating point) are all refused here.
        if (!it->is_number_unsigned()) return std::unexpected(error_type(name));
        return it->get<std::uint64_t>();
    }
    ReadResult<std::int64_t> i64(std::string_view name, std::int64_t fallback) const {
        auto it = object_.find(name);
        if (it == object_.end()) return fallback;
        if (it->is_number_unsigned()) {
            auto v = it->get<std::uint64_t>();
            // The range is checked before the cast, which would otherwise turn large values
            // negative: 9223372036854775807 passes and 9223372036854775808 is a type error.
            if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected(error_type(name));
            return static_cast<std::int64_t>(v);
        }
        if (!it->is_number_integer()) return std::unexpected(error_type(name));
        return it->get<std::int64_t>();
    }

private:
    // A reference, not a copy: the JSON value must outlive this object and its copies.
    const Json& object_;
    std::string record_;
};

// Expands to several statements and declares both var and var_r in the enclosing scope, so it
// cannot be the unbraced body of an if, and a name can be used once per scope.
#define VYR_TRY(var, expr)                                 \
    auto var##_r = (expr);                                 \
    if (!var##_r) return std::unexpected(var##_r.error()); \
    auto var = std::move(*var##_r)

template <class T, class F>
ReadResult<T> read_object(std::string_view text, std::string_view record, F&& f) {
    auto value = parse_strict(text);
    if (!value) return std::unexpected(value.error());
    if (!value->is_object()) return std::unexpected("invalid type: expected " + std::string(record));
    // The Fields points into the local value, so f must return data it owns, as the getters'
    // results do.
    return f(Fields(*value, record));
}

}  // namespace vyr::webview::detail
