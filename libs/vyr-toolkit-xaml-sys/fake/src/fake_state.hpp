#pragma once
// The fake's process-wide state, shared by the helpers (fake.cpp) and the
// entries (entries.cpp). One recursive mutex guards it: posts may come from any
// thread, and entries that issue handles record under the same lock.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vyr/xaml/fake.hpp"

namespace vyr::xaml {

struct Fake::State {
    struct HandleRec {
        std::uint64_t ordinal = 0;
        std::string kind;
        bool live = true;
    };
    struct Post {
        VyrPostFn fn = nullptr;
        void* data = nullptr;
    };
    struct Delayed {
        VyrPostFn fn = nullptr;
        void* data = nullptr;
        std::uint64_t due_ms = 0;
        std::uint64_t seq = 0;
    };

    std::recursive_mutex mu;

    std::vector<Call> calls;
    std::vector<Call> registrations;  // calls that passed callbacks, latest last
    std::map<const void*, HandleRec> handles;
    std::vector<std::unique_ptr<std::uint64_t>> storage;
    std::uint64_t next_ordinal = 1;
    std::vector<std::string> faults;

    std::map<std::string, double> answers;
    std::set<std::string> null_answers;
    std::map<std::pair<std::string, const void*>, std::vector<double>> outs;
    std::vector<VyrMonitorRecord> monitors;
    std::map<std::pair<std::string, bool>, std::uint32_t> theme_colors;
    std::string font_families;
    std::map<const void*, std::pair<VyrElementFacts, std::int32_t>> element_facts;
    std::map<const void*, AccessibilityAnswer> accessibility;
    VyrTextMetrics text_metrics{};
    std::map<const void*, std::vector<WinuiListVisibleRow>> visible_rows;
    std::map<const void*, std::uint64_t> pinned_keys;
    std::uint32_t content_width = 800;
    std::uint32_t content_height = 600;

    std::map<std::uint64_t, std::vector<std::uint8_t>> kept_images;
    std::map<const void*, std::string> label_texts;
    std::map<const void*, bool> label_wraps;
    std::set<const void*> secure_fields;

    std::deque<Post> posts;
    std::vector<Delayed> delayed;
    std::uint64_t delayed_seq = 0;
    std::uint64_t now_ms = 0;
    bool quit = false;
    std::function<void()> run_body;
};

}  // namespace vyr::xaml
