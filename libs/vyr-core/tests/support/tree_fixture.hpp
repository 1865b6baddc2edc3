#pragma once
// A tree on a recording backend, installed on the test thread, left-to-right
// with motion allowed and no ambient frame animation.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/support/recording_backend.hpp"
#include "vyr/core/runtime/ambient_animation.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::core::testing {

// Clears the ambient frame animation a test may have set, and sets the theme's
// direction to left-to-right, whatever VYR_LOCALE says.
inline void install_context_hooks() {
    current_frame_animation_set(std::nullopt);
    rtl_flag_set(false);
}

// Places every child at a fixed rectangle.
class PlaceAt final : public LayoutBehaviour {
public:
    explicit PlaceAt(Rect r) : rect_(r) {}
    Size measure(LayoutContext&, const std::vector<NodeId>&, const LayoutProposal&) override {
        return Size{rect_.width, rect_.height};
    }
    void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect&) override {
        for (NodeId c : children) context.place_child(c, rect_);
    }

private:
    Rect rect_;
};

class TreeTest : public ::testing::Test {
protected:
    static constexpr NativeView kWindowView = 1;

    void SetUp() override {
        install_context_hooks();  // a test that changed them must not steer the next one
        auto backend = std::make_unique<RecordingBackend>(log);
        auto owned = tree_new(std::move(backend), kWindowView, 800, 600);
        tree = owned.get();
        tree_install(std::move(owned));
        root = tree->tree_root();
    }
    void TearDown() override {
        tree_uninstall_for_tests();
        theme_reset_for_tests();
    }

    // The system's reduce-motion setting as the backend reports it, read the way the runtime reads it.
    void set_system_reduce_motion(bool on) {
        log->reduce_motion = on;
        reduce_motion_refresh();
    }

    // A node with a native view of the kind (and a default behaviour unless given).
    NodeId view(std::string_view kind = "vyr.label", std::shared_ptr<LayoutBehaviour> b = nullptr) {
        return tree->tree_create_node(kind, std::any{}, std::move(b), TextStyle{}, true, false,
                                      vyr::reactive::reactive_root_owner());
    }
    // A view-less wrapper node.
    NodeId wrapper(std::shared_ptr<LayoutBehaviour> b = nullptr, bool stop = false) {
        return tree->tree_create_node("vyr.layout", std::any{}, std::move(b), TextStyle{}, false, stop,
                                      vyr::reactive::reactive_root_owner());
    }
    // A chain of `depth` view-less wrappers above a label; answers (top, label).
    std::pair<NodeId, NodeId> wrapper_chain(int depth) {
        NodeId top = wrapper(), cur = top;
        for (int i = 1; i < depth; ++i) {
            NodeId next = wrapper();
            tree->tree_append_child(cur, next);
            cur = next;
        }
        NodeId leaf = view();
        tree->tree_append_child(cur, leaf);
        return {top, leaf};
    }
    NativeView view_of(NodeId id) { return *tree->tree_native_view(id); }
    void run_layout() { tree->tree_run_layout(); }

    std::shared_ptr<RecordingBackend::Log> log = std::make_shared<RecordingBackend::Log>();
    Tree* tree = nullptr;
    NodeId root;
};

}  // namespace vyr::core::testing
