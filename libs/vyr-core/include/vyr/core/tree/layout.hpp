#pragma once
// Layout behaviours and the context they call the tree back through. A measure
// pass asks a node how large it wants to be for a proposal; an arrange pass
// gives each child its rectangle. The tree caches measures per node, applies
// native frames above a 0.25 threshold and mirrors placement right to left.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core {

class Tree;

// What a label's text measurement gives; filled only by a backend that measures labels.
struct LabelMetrics {
    double width = 0, height = 0, first_baseline = 0;
    std::uint32_t lines = 0;
};

// The cache key of one proposal dimension: round(v * 10) saturated to u64,
// negative and NaN give 0; an absent dimension is 2^64 - 1.
std::uint64_t layout_cache_key(std::optional<double> dimension) noexcept;

class LayoutContext {
public:
    LayoutContext(Tree& tree, NodeId node, double origin_x, double origin_y, Size size, LayoutDirection direction)
        : tree_(tree), node_(node), origin_x_(origin_x), origin_y_(origin_y), size_(size), direction_(direction) {}

    NodeId node() const noexcept { return node_; }
    Size size() const noexcept { return size_; }
    LayoutDirection direction() const noexcept { return direction_; }
    double origin_x() const noexcept { return origin_x_; }
    double origin_y() const noexcept { return origin_y_; }

    double spacing() const noexcept { return 0.0; }
    std::optional<LabelMetrics> label_metrics(NodeId node);
    LayoutMetrics platform_metrics() const noexcept { return LayoutMetrics{}; }
    void noop() noexcept {}
    Size measure_child(NodeId node, const LayoutProposal& proposal);
    // Mirrored in a right-to-left context: x becomes width - x - rect width.
    void place_child(NodeId node, const Rect& rect);
    void place_child_unmirrored(NodeId node, const Rect& rect);
    TextStyle text_style(NodeId node);
    std::vector<NodeId> children(NodeId node);
    // The native view's intrinsic size for the context's own node; (0, 0) without one.
    Size intrinsic_size(const LayoutProposal& proposal);
    std::optional<double> child_baseline(NodeId node, double width, double height);
    void set_content_size(double width, double height);
    double spacing_b() const noexcept { return 0.0; }
    void noop_b() noexcept {}
    std::optional<double> own_node_query() const noexcept { return std::nullopt; }

private:
    Tree& tree_;
    NodeId node_;
    double origin_x_, origin_y_;
    Size size_;
    LayoutDirection direction_;
};

class LayoutBehaviour {
public:
    virtual ~LayoutBehaviour() = default;
    virtual Size measure(LayoutContext& context, const std::vector<NodeId>& children,
                         const LayoutProposal& proposal) = 0;
    // bounds is (0, 0, width, height) of the node itself.
    virtual void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect& bounds) = 0;
    virtual bool forwards_label_queries() const { return false; }
    virtual std::optional<double> baseline(LayoutContext& context, const std::vector<NodeId>& children, double width,
                                           double height);
};

// Measures by the native intrinsic size and places nothing; shared by every
// node created without a behaviour of its own.
std::shared_ptr<LayoutBehaviour> default_layout_behaviour();

// Lays out the first child over the whole node (window roots).
std::shared_ptr<LayoutBehaviour> root_layout_behaviour();

// A list row's cell: insets and a minimum height (NaN for none) around the first child.
struct ListCellInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    double min_height = std::numeric_limits<double>::quiet_NaN();
};
// A list item row's cell before the list's own row metrics are added; a section
// header takes the same insets without the minimum height.
inline constexpr ListCellInsets kListItemRowInsets{0, 12, 0, 12, 40};
std::shared_ptr<LayoutBehaviour> list_cell_layout_behaviour(ListCellInsets insets);

// A tree-view row's cell: the first child centred vertically.
std::shared_ptr<LayoutBehaviour> tree_view_cell_layout_behaviour();

}  // namespace vyr::core
