// The fill modifier: a wrapper whose layout hands its child the whole proposal
// on the flagged axes.
#include <algorithm>
#include <cmath>

#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/mount.hpp"
#include "vyr/core/runtime/startup.hpp"

namespace vyr::core {

namespace {

// The child is measured with the proposal unchanged. A flag alters only the size reported to the
// parent and the size the child is placed at.
class FillLayout final : public LayoutBehaviour {
public:
    FillLayout(bool width, bool height) : width_(width), height_(height) {}

    Size measure(LayoutContext& context, const std::vector<NodeId>& children, const LayoutProposal& proposal) override {
        Size child = children.empty() ? Size{} : context.measure_child(children.front(), proposal);
        return Size{fill(width_, child.width, proposal.width), fill(height_, child.height, proposal.height)};
    }
    void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect& bounds) override {
        if (children.empty()) return;
        // Measured again because the final bounds may differ from the earlier proposal. A flagged
        // axis takes the bounds exactly, even where the child measured larger.
        Size child = context.measure_child(children.front(), LayoutProposal{bounds.width, bounds.height});
        context.place_child(children.front(),
                            Rect{0, 0, width_ ? bounds.width : child.width, height_ ? bounds.height : child.height});
    }

private:
    // With the flag set, a child of 80 and a proposal of 200 give 200, while a child of 250 stays
    // 250. Without a flag or a proposal the child's size stands.
    static double fill(bool flagged, double child, std::optional<double> proposed) {
        if (!flagged || !proposed) return child;
        // std::max would return a NaN first argument, because comparisons with NaN are false.
        if (std::isnan(child)) return *proposed;
        return std::max(child, *proposed);
    }
    bool width_, height_;
};

}  // namespace

std::shared_ptr<LayoutBehaviour> fill_layout_behaviour(bool fill_width, bool fill_height) {
    return std::make_shared<FillLayout>(fill_width, fill_height);
}

ViewWrapper fill_wrapper(FillAxis axis) {
    // Only the opposite single axis clears a flag, so a value that is neither Vertical nor
    // Horizontal fills both.
    bool w = axis != FillAxis::Vertical;
    bool h = axis != FillAxis::Horizontal;
    return [w, h](View inner) {
        auto shared = std::make_shared<View>(std::move(inner));
        return View{[w, h, shared](NodeId parent) {
                        NodeId node = layout_node_mount(parent, fill_layout_behaviour(w, h), TextStyle{}, false);
                        NodeId content = shared->build(node);
                        // The inner callbacks get the content node. The outer view carries an
                        // empty list, so it does not repeat them with the wrapper node.
                        for (auto& callback : shared->mount_callbacks) callback(content);
                        return node;
                    },
                    {}};
    };
}

View fill_modifier(View view, FillAxis axis) { return fill_wrapper(axis)(std::move(view)); }

}  // namespace vyr::core
