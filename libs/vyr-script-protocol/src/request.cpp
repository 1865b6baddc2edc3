/*
 * Turns JSON into a Request (a token and a step) or a bare Step, either from a JsonReader or from
 * an already parsed value. The opening bracket picks an object or an array body, and bracketed
 * runs that body between enter and leave. A step body resolves the op to an index, buffers
 * everything else in a BufferedStep and passes both to read_step_kind. Failures travel up as
 * std::expected; one raised without a position gets it in close_and_fix on its way out of the
 * bracket.
 */
#include "vyr/script_protocol/request.hpp"

#include <optional>
#include <utility>

#include "step_reader.hpp"

namespace vyr::script_protocol {

namespace {

// Carries a message and no position. Inside a bracketed body close_and_fix places it later;
// step_from_content has no text to point into and returns it as it is.
ReadError custom(std::string message) { return ReadError{std::move(message)}; }

// A failure inside a compound that has no position yet (a missing or repeated
// field, a kind reader's refusal) is placed where reading stands once the
// closing bracket, if it is next, has been read.
ReadError close_and_fix(JsonReader& reader, ReadError e, bool map) {
    // The bracket must be read before fix is called, because fix places the error where reading
    // stands. An error that already has a position does not need this, so the reader is not moved
    // for it.
    if (!e.has_position()) {
        // The result of closing is dropped on purpose: the first failure is the one to report, and
        // a failed close must not replace it.
        if (map) {
            (void)reader.end_map();
        } else {
            (void)reader.end_seq();
        }
    }
    return reader.fix(std::move(e));
}

// Returns the op's index, which is also its index in the StepKind variant. An unknown name is
// reported through reader.error rather than custom, so the reader itself builds that error at the
// name.
std::expected<std::size_t, ReadError> read_op(JsonReader& reader) {
    auto name = reader.parse_string_value("variant identifier");
    if (!name) return std::unexpected(name.error());
    auto index = step_op_index(*name);
    if (!index) return std::unexpected(reader.error(unknown_op_message(*name)));
    return *index;
}

// Members are buffered because the kind, and so the type of each field, is unknown until the op
// has been read, and the op may come last. For {"x":1,"op":"resize"} the pair (x, 1) waits in rest
// until the object ends.
std::expected<Step, ReadError> step_object(JsonReader& reader) {
    std::optional<std::size_t> op;
    BufferedStep rest;
    bool first = true;
    for (;;) {
        auto key = reader.next_key(first);
        if (!key) return std::unexpected(key.error());
        if (!*key) break;
        if (**key == "op") {
            // Tested before the colon, so the value of a second op is not parsed at all.
            if (op) return std::unexpected(custom("duplicate field `op`"));
            if (auto e = reader.parse_colon(); !e) return std::unexpected(e.error());
            auto index = read_op(reader);
            if (!index) return std::unexpected(index.error());
            op = *index;
        } else {
            if (auto e = reader.parse_colon(); !e) return std::unexpected(e.error());
            auto value = reader.parse_value();
            if (!value) return std::unexpected(value.error());
            // Repeated names are both kept, in text order. A JSON object would merge them, and
            // read_kind could then not report a duplicate field.
            rest.members.emplace_back(std::move(**key), std::move(*value));
        }
    }
    if (!op) return std::unexpected(custom("missing field `op`"));
    return read_step_kind(*op, std::move(rest));
}

// The first element has to be the op; the others are buffered in order, so ["resize",10,20] leaves
// 10 and 20 in elements. Their number is not judged here, since only read_kind knows how many
// fields the kind has.
std::expected<Step, ReadError> step_array(JsonReader& reader) {
    bool first = true;
    auto more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    // An empty array gives the same message as an object without an op.
    if (!*more) return std::unexpected(custom("missing field `op`"));
    auto op = read_op(reader);
    if (!op) return std::unexpected(op.error());
    BufferedStep rest;
    rest.array_form = true;
    for (;;) {
        more = reader.next_element(first);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        auto value = reader.parse_value();
        if (!value) return std::unexpected(value.error());
        rest.elements.push_back(std::move(*value));
    }
    return read_step_kind(*op, std::move(rest));
}

// Accepts token and step in either order, each at most once. Both are tested after the loop, token
// first, so {} reports the missing token and {"token":"t"} the missing step.
std::expected<Request, ReadError> request_object(JsonReader& reader) {
    std::optional<std::string> token;
    std::optional<Step> step;
    bool first = true;
    for (;;) {
        auto key = reader.next_key(first);
        if (!key) return std::unexpected(key.error());
        if (!*key) break;
        if (**key == "token") {
            if (token) return std::unexpected(custom("duplicate field `token`"));
            if (auto e = reader.parse_colon(); !e) return std::unexpected(e.error());
            auto text = reader.parse_string_value("a string");
            if (!text) return std::unexpected(text.error());
            token = std::move(*text);
        } else if (**key == "step") {
            if (step) return std::unexpected(custom("duplicate field `step`"));
            if (auto e = reader.parse_colon(); !e) return std::unexpected(e.error());
            // The nested step runs in its own bracketed level, so an error without a position is
            // placed against the step's bracket and not the request's.
            auto s = deserialize_step(reader);
            if (!s) return std::unexpected(s.error());
            step = std::move(*s);
        } else {
            if (auto e = reader.parse_colon(); !e) return std::unexpected(e.error());
            // Unknown keys are tolerated, but the value still has to be consumed, or the next
            // next_key call would start in the middle of it.
            if (auto e = reader.skip_value(); !e) return std::unexpected(e.error());
        }
    }
    if (!token) return std::unexpected(custom("missing field `token`"));
    if (!step) return std::unexpected(custom("missing field `step`"));
    return Request{std::move(*token), std::move(*step)};
}

// Reads token and step by position. Nothing here looks for a third element: in ["t",{...},1] the
// rest is still unread when bracketed calls end_seq.
std::expected<Request, ReadError> request_array(JsonReader& reader) {
    bool first = true;
    auto more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(custom("invalid length 0, expected struct Request with 2 elements"));
    auto token = reader.parse_string_value("a string");
    if (!token) return std::unexpected(token.error());
    more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(custom("invalid length 1, expected struct Request with 2 elements"));
    auto step = deserialize_step(reader);
    if (!step) return std::unexpected(step.error());
    return Request{std::move(*token), std::move(*step)};
}

// Reads a bracketed value with body, then its closing bracket.
template <class T, class Body>
std::expected<T, ReadError> bracketed(JsonReader& reader, bool map, Body body) {
    // enter and leave must stay paired. If enter fails, leave is not called; once it succeeds,
    // both outcomes of body run down to the single leave below, so an early return in between
    // would unbalance them.
    if (auto e = reader.enter(); !e) return std::unexpected(e.error());
    // Consumes the opening bracket, which the caller has only peeked at.
    reader.eat();
    auto result = body(reader);
    // Starts out holding a default-constructed T, so T must be default constructible. Each path
    // below overwrites it.
    std::expected<T, ReadError> out;
    if (result) {
        // A value that was read well is still discarded if its closing bracket does not follow.
        auto closed = map ? reader.end_map() : reader.end_seq();
        if (closed) {
            out = std::move(*result);
        } else {
            out = std::unexpected(closed.error());
        }
    } else {
        out = std::unexpected(close_and_fix(reader, std::move(result.error()), map));
    }
    reader.leave();
    return out;
}

}  // namespace

// Only peeks, leaving the bracket for bracketed to consume. The map flag must agree with the body
// passed along with it, since it selects end_map or end_seq.
std::expected<Step, ReadError> deserialize_step(JsonReader& reader) {
    auto c = reader.peek_nonspace();
    if (!c) return std::unexpected(reader.peek_error("EOF while parsing a value"));
    if (*c == '{') return bracketed<Step>(reader, true, step_object);
    if (*c == '[') return bracketed<Step>(reader, false, step_array);
    return std::unexpected(reader.peek_invalid_type("internally tagged enum Step"));
}

// Reads one request and does not check what follows it; read_script_request_text adds that check.
std::expected<Request, ReadError> read_script_request(JsonReader& reader) {
    auto c = reader.peek_nonspace();
    if (!c) return std::unexpected(reader.peek_error("EOF while parsing a value"));
    if (*c == '{') return bracketed<Request>(reader, true, request_object);
    if (*c == '[') return bracketed<Request>(reader, false, request_array);
    return std::unexpected(reader.peek_invalid_type("struct Request"));
}

std::expected<Request, ReadError> read_script_request_text(std::string_view text) {
    JsonReader reader(text);
    auto request = read_script_request(reader);
    if (!request) return request;
    // Runs only after a good request, so an error inside the request takes precedence over one
    // about trailing text.
    if (auto e = reader.end(); !e) return std::unexpected(e.error());
    return request;
}

// Does the work of step_object and step_array for a value that is already parsed. The value is
// owned here, so its members are moved out rather than copied. Object keys are unique by now, so
// no duplicate test is needed, and nlohmann::json iterates them in sorted order, which decides
// which of several bad fields is reported first.
std::expected<Step, ReadError> step_from_content(nlohmann::json value) {
    auto op_of = [](const nlohmann::json& op) -> std::expected<std::size_t, ReadError> {
        if (!op.is_string()) {
            return std::unexpected(custom("invalid type: " + describe_found(op) + ", expected variant identifier"));
        }
        auto index = step_op_index(op.get_ref<const std::string&>());
        if (!index) return std::unexpected(custom(unknown_op_message(op.get_ref<const std::string&>())));
        return *index;
    };
    BufferedStep rest;
    std::optional<std::size_t> op;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "op") {
                auto index = op_of(it.value());
                if (!index) return std::unexpected(index.error());
                op = *index;
            } else {
                rest.members.emplace_back(it.key(), std::move(it.value()));
            }
        }
    } else if (value.is_array()) {
        rest.array_form = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Element 0 is the op, so the others shift down by one: value[1] becomes elements[0].
            // An empty array skips the loop and ends at the missing op error below.
            if (i == 0) {
                auto index = op_of(value[0]);
                if (!index) return std::unexpected(index.error());
                op = *index;
            } else {
                rest.elements.push_back(std::move(value[i]));
            }
        }
    } else {
        return std::unexpected(
            custom("invalid type: " + describe_found(value) + ", expected internally tagged enum Step"));
    }
    if (!op) return std::unexpected(custom("missing field `op`"));
    return read_step_kind(*op, std::move(rest));
}

}  // namespace vyr::script_protocol
