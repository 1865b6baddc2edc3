// Lays out a tree of 10,000 nodes (containers of labels, six levels deep) on
// the recording backend, then changes one label's size and lays out again.
// Prints both times and, last, "ratio <full/incremental>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/recording_backend.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree.hpp"

using namespace vyr::core;
using Clock = std::chrono::steady_clock;

namespace {

// Children one under the other at the proposed width.
class Column final : public LayoutBehaviour {
public:
    // As wide as the widest child and as high as all of them together: four labels of 120 by 18
    // give 120 by 72. No height is proposed, so each child reports its own.
    Size measure(LayoutContext& c, const std::vector<NodeId>& children, const LayoutProposal& p) override {
        Size total;
        for (NodeId child : children) {
            Size s = c.measure_child(child, LayoutProposal{p.width, std::nullopt});
            total.width = std::max(total.width, s.width);
            total.height += s.height;
        }
        return total;
    }
    // Measures again, now at the final width, which may differ from the one proposed in measure().
    // y starts at 0 whatever the origin of bounds: four children 18 high land at 0, 18, 36 and 54.
    void arrange(LayoutContext& c, const std::vector<NodeId>& children, const Rect& bounds) override {
        double y = 0;
        for (NodeId child : children) {
            Size s = c.measure_child(child, LayoutProposal{bounds.width, std::nullopt});
            c.place_child(child, Rect{0, y, bounds.width, s.height});
            y += s.height;
        }
    }
};

constexpr int kTotalNodes = 10000;
// With four children per container the levels hold 1, 4, 16, 64 and 256 containers, 341 in all.
// That leaves 9659 labels for the 256 lowest ones, 37 or 38 each.
constexpr int kContainerLevels = 5;  // containers at depths 1..5, labels at depth 6
constexpr int kBranching = 4;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    rtl_flag_set(false);

    // Shared with the backend, which the tree owns, so the bench can still set label sizes and
    // read the counts.
    auto log = std::make_shared<testing::RecordingBackend::Log>();
    Tree tree(std::make_unique<testing::RecordingBackend>(log), 1, 1280, 800);
    auto column = std::make_shared<Column>();
    NodeId root = tree.tree_root();

    int created = 0;
    std::vector<NodeId> level{root};
    for (int depth = 1; depth <= kContainerLevels; ++depth) {
        std::vector<NodeId> next;
        for (NodeId parent : level) {
            int n = parent == root ? 1 : kBranching;  // one top container under the window root
            for (int i = 0; i < n; ++i) {
                // One Column serves all containers, which works because it keeps no state.
                NodeId c = tree.tree_create_node("vyr.container", std::any{}, column, TextStyle{}, true, false, {});
                tree.tree_append_child(parent, c);
                next.push_back(c);
                ++created;
            }
        }
        level = std::move(next);
    }
    std::vector<NodeId> labels;
    // created goes on from the container count, while i deals the labels out to the lowest
    // containers in turn.
    for (std::size_t i = 0; created < kTotalNodes; ++created, ++i) {
        NodeId parent = level[i % level.size()];
        NodeId label = tree.tree_create_node("vyr.label", props::StyledText{std::nullopt, "label"}, nullptr,
                                             TextStyle{}, true, false, {});
        log->sizes[*tree.tree_native_view(label)] = Size{120, 18};
        tree.tree_append_child(parent, label);
        labels.push_back(label);
    }
    // Drops what building the tree has logged, so the counts below belong to the layout.
    log->clear();

    auto t0 = Clock::now();
    tree.tree_run_layout();
    auto full = Clock::now() - t0;
    // Read after the clock has stopped, and before the loop below clears the log.
    std::size_t full_frames = log->count("frame");
    std::size_t full_measures = log->measure_calls;

    // One label deep in the tree changes size, back and forth; the median run counts.
    NodeId leaf = labels[labels.size() / 2];
    NativeView leaf_view = *tree.tree_native_view(leaf);
    std::vector<double> runs;
    for (int i = 0; i < 41; ++i) {
        log->clear();
        // Starts with 36 because the label was laid out at 18; beginning with 18 would make the
        // first run change nothing.
        log->sizes[leaf_view] = Size{120, i % 2 ? 18.0 : 36.0};
        auto t1 = Clock::now();
        // The new size was written to the log behind the tree's back, so the tree has to be told.
        // This call is part of the measured time.
        tree.tree_invalidate_layout(leaf);
        tree.tree_run_layout();
        runs.push_back(ms(Clock::now() - t1));
    }
    std::sort(runs.begin(), runs.end());
    // 41 runs is an odd number, so index 20 is the exact middle.
    double incremental = runs[runs.size() / 2];

    std::printf("nodes %zu\n", tree.live_node_count());
    std::printf("full layout %.3f ms (%zu frames, %zu native measures)\n", ms(full), full_frames, full_measures);
    std::printf("incremental layout %.4f ms (median of %zu; last run %zu frames, %zu native measures)\n", incremental,
                runs.size(), log->count("frame"), log->measure_calls);
    std::printf("ratio %.1f\n", ms(full) / incremental);
    return 0;
}
