// The reserved members: the values of $bytes and $menu calls, read as arrays or
// objects, and the context menu's commands as the page script takes them.

#include "vyr/webview/channel.hpp"

namespace vyr::webview {

namespace {

// An array is read by position and an object by name. Null means the member is absent, so callers
// test the pointer before the type.
const Json* member(const Json& v, std::size_t index, const char* name) {
    if (v.is_array()) return index < v.size() ? &v[index] : nullptr;
    auto it = v.find(name);
    return it == v.end() ? nullptr : &*it;
}

// An array must have exactly this many items. An object passes at any size: extra names go unread,
// and a missing one shows up later as a null from member.
bool shape_ok(const Json& v, std::size_t members) {
    if (v.is_array()) return v.size() == members;
    return v.is_object();
}

}  // namespace

std::optional<Block> block_read(const Json& v) {
    if (!shape_ok(v, 5)) return std::nullopt;
    const Json* method = member(v, 0, "method");
    const Json* stream = member(v, 1, "stream");
    const Json* offset = member(v, 2, "offset");
    const Json* end = member(v, 3, "end");
    const Json* data = member(v, 4, "data");
    // The unsigned test refuses negative numbers and fractions, so a parsed offset of -1 or 1.0
    // fails here and is never converted by the get below.
    if (!method || !method->is_string() || !stream || !stream->is_number_unsigned() || !offset ||
        !offset->is_number_unsigned() || !end || !end->is_boolean() || !data || !data->is_string())
        return std::nullopt;
    return Block{method->get<std::string>(), stream->get<std::uint64_t>(), offset->get<std::uint64_t>(),
                 end->get<bool>(), data->get<std::string>()};
}

std::optional<DocumentAction> document_action_read(const Json& v) {
    if (!shape_ok(v, 6)) return std::nullopt;
    const Json* id = member(v, 0, "id");
    const Json* target = member(v, 1, "target");
    const Json* x = member(v, 2, "x");
    const Json* y = member(v, 3, "y");
    const Json* selection = member(v, 4, "selection");
    const Json* truncated = member(v, 5, "truncated");
    // Coordinates may be any JSON number, negative or fractional, since both are read as double.
    if (!id || !id->is_string() || !target || !target->is_string() || !x || !x->is_number() || !y || !y->is_number() ||
        !selection || !selection->is_string() || !truncated || !truncated->is_boolean())
        return std::nullopt;
    return DocumentAction{id->get<std::string>(), target->get<std::string>(),    x->get<double>(),
                          y->get<double>(),       selection->get<std::string>(), truncated->get<bool>()};
}

Json document_commands_json(const std::vector<DocumentCommand>& commands) {
    // Starting from an explicit array makes an empty command list come out as [] and not as null.
    // A command without a target carries null, which channel_dispatch_call matches with every
    // target.
    Json out = Json::array();
    for (const auto& c : commands)
        out.push_back(Json{{"id", c.id}, {"label", c.label}, {"target", c.target ? Json(*c.target) : Json(nullptr)}});
    return out;
}

}  // namespace vyr::webview
