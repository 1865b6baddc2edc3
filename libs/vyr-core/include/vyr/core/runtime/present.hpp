#pragma once
// Modal presentation: a message, prompt or picker put to the user and awaited
// inside a UI task. In scripted dialog mode nothing is shown and the automation
// driver answers.
//
//   auto answer = co_await vyr::core::present_request_new(spec);

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vyr/core/runtime/task.hpp"
#include "vyr/spec/dialog.hpp"

namespace vyr::core {

// What the tree hands the backend to show, and to dismiss.
struct PresentationRequest {
    std::uint64_t id = 0;
    vyr::spec::DialogSpec spec;
};
struct DialogAnswer {
    std::uint64_t id = 0;
};

enum class DialogMode : std::uint8_t { Native, Scripted };

// "native" / "scripted".
std::string_view dialog_mode_name(DialogMode mode);

class PresentRequest {
public:
    struct Cell;
    PresentRequest(std::uint64_t id, vyr::spec::DialogSpec spec);
    PresentRequest(PresentRequest&&) noexcept;
    PresentRequest& operator=(PresentRequest&&) noexcept;
    ~PresentRequest();

    std::uint64_t id() const noexcept { return id_; }
    // The future's poll: shows the presentation on the first poll, then waits for its answer.
    std::optional<vyr::spec::DialogResponse> poll(const Waker& waker);

private:
    std::optional<vyr::spec::DialogSpec> spec_;
    std::uint64_t id_;
    bool started_ = false;
    std::shared_ptr<Cell> cell_;
};

PresentRequest present_request_new(vyr::spec::DialogSpec spec);
std::optional<vyr::spec::DialogResponse> present_spec(PresentRequest& request, const Waker& waker);

// Delivers an answer; late, duplicate and unknown answers are dropped.
void present_respond(std::uint64_t id, vyr::spec::DialogResponse response);
// The native result: kind 1 a button index, 2 a text, 3 paths joined by U+001F, else cancelled.
vyr::spec::DialogResponse dialog_response_from_native(std::int32_t kind, std::uint64_t number, std::string_view text);

bool dialog_respond(std::uint64_t id, vyr::spec::DialogResponse response);
std::optional<std::pair<std::uint64_t, vyr::spec::DialogSpec>> dialog_pending_oldest();

DialogMode dialog_mode();
std::expected<void, std::string> dialog_mode_set(DialogMode mode);

// For tests: a fresh presentation state (ids from 1, mode undecided).
void present_reset_for_tests();

}  // namespace vyr::core
