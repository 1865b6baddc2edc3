// The drop step: a drag from outside the application, offered to the drop
// target that covers an element.

#include "steps.hpp"
#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/spec/transfer.hpp"

namespace vyr::script::steps {

namespace {

// The drop target of the node or of its nearest ancestor that has one.
std::shared_ptr<const vyr::core::DropTarget> drop_target_covering(vyr::core::NodeId node) {
    // The walk starts at the node itself, so its own target wins over that of an ancestor. It ends
    // when a node has no parent, and the caller then gets null.
    std::optional<vyr::core::NodeId> at = node;
    while (at) {
        auto target = vyr::core::with_tree([&](vyr::core::TreeOps& t) { return t.tree_drop_target_of(*at); });
        if (target) return target;
        at = vyr::core::with_tree([&](vyr::core::TreeOps& t) { return t.tree_parent(*at); });
    }
    return nullptr;
}

}  // namespace

std::expected<vyr::spec::TransferPayload, std::string> drop_payload(const std::vector<std::string>& files,
                                                                    const std::optional<std::string>& text) {
    // Files and text become two entries of a single item, since they are representations of one
    // dragged thing. With neither, the payload still holds one item without entries.
    vyr::spec::TransferItem item;
    if (!files.empty()) {
        std::string list;
        for (const std::string& path : files) {
            // Each path is one line of the list: a line break inside one would smuggle in another entry.
            if (path.find_first_of("\r\n") != std::string::npos)
                return std::unexpected("drop: the file path " + qtext(path) + " contains a line break");
            list += "file://" + path + "\r\n";
        }
        item.entries.push_back(vyr::spec::TransferEntry::make("text/uri-list", std::string_view(list)));
    }
    // Tests for presence, not content: an empty text still adds a text/plain entry.
    if (text) item.entries.push_back(vyr::spec::TransferEntry::make("text/plain", std::string_view(*text)));
    vyr::spec::TransferPayload payload;
    payload.items.push_back(std::move(item));
    return payload;
}

ScriptResponse run(const k::Drop& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    // Looked up before the payload is built. A missing target is retryable because one may still
    // be mounted, whereas a bad file path is a permanent error.
    std::shared_ptr<const vyr::core::DropTarget> target = drop_target_covering(*node.value);
    if (!target) return reply_fail(qtext(s.id) + " has no drop target", true);
    auto payload = drop_payload(s.files, s.text);
    if (!payload) return reply_fail(payload.error(), false);
    auto [x, y] = default_point(*node.value, s.at);
    vyr::spec::DropOffer offer;
    // The offer names only the types. It has to be filled in here, while the payload is intact,
    // because delivery moves the payload away.
    offer.types = vyr::spec::transfer_types_list(*payload);
    offer.allowed = {1, 2, 3};
    offer.x = x;
    offer.y = y;
    const std::string phase = s.phase.value_or("drop");
    if (phase == "drop") {
        // The target must accept the hover before it receives the data, as in a real drag. A hover
        // result of 0 short-circuits the condition, so the payload is not delivered after a
        // refusal.
        if (vyr::spec::transfer_drop_hover(*target, offer) == 0 ||
            vyr::spec::transfer_drop_deliver(*target, offer, std::move(*payload)) == 0)
            return reply_fail(qtext(s.id) + " refused the drop", false);
    } else if (phase == "enter") {
        // Entering only hovers. The target sees the types and the position but not the data, and
        // the drag stays over it until a later leave or drop step.
        if (vyr::spec::transfer_drop_hover(*target, offer) == 0)
            return reply_fail(qtext(s.id) + " refuses this drag", false);
    } else if (phase == "leave") {
        // Leaving cannot be refused, so there is no result to check. The payload was built all the
        // same, so a path with a line break fails this phase too.
        vyr::spec::transfer_drop_leave(*target);
    } else {
        return reply_fail("unknown drop phase " + qtext(phase) + " (enter, leave or drop)", false);
    }
    vyr::reactive::reactive_drain();
    return reply_ok();
}

}  // namespace vyr::script::steps
