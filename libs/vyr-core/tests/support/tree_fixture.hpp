#pragma once
// A tree on a recording backend, installed on the test thread, with the
// runtime's context queries answered by fields the test can change.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/support/recording_backend.hpp"
#include "vyr/core/runtime_hooks.hpp"
#include "vyr/core/tree.hpp"
#include "vyr/core/tree_driver.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::core::testing {

struct ContextAnswers {
    bool reduce_motion = false;
    bool rtl = false;
    std::optional<AnimationSpec> frame_animation;
};

inline ContextAnswers& context_answers() {
    static ContextAnswers answers;
    return answers;
}

inline void install_context_hooks() {
    auto& h = core_runtime_hooks();
    h.reduce_motion = [] { return context_answers().reduce_motion; };
    h.rtl_layout = [] { return context_answers().rtl; };
    h.current_frame_animation = [] { return context_answers().frame_animation; };
    h.nav_publish_route = [] {};
    h.nav_notify_observers = [] {};
}

class TreeTest : public ::testing::Test {
protected:
    static constexpr NativeView window_view = 1;

    void SetUp() override {
        context_answers() = {};  // a test that changed them must not steer the next one
        install_context_hooks();
        auto backend = std::make_unique<RecordingBackend>(log);
        auto owned = tree_new(std::move(backend), window_view, 800, 600);
        tree = owned.get();
        tree_install(std::move(owned));
        root = tree->tree_root();
    }
    void TearDown() override { tree_uninstall_for_tests(); }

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
