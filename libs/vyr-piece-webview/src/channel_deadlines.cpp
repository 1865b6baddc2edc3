// Deadline holds: while one is alive, no page call's time limit counts.

#include "channel_record.hpp"

namespace vyr::webview {

void wake_deadlines(const Channel& ch) {
    // Taking the list out ends the borrow before the first waker runs. A call still waiting enters
    // itself again when CallDeadline::poll next runs.
    auto waiters = std::exchange(borrow(ch)->deadline_waiters, {});
    for (const auto& [key, w] : waiters) w.wake();
}

CallDeadlineHold channel_hold_call_deadlines(const Channel& ch) {
    {
        auto g = borrow(ch);
        // Only the step from 0 to 1 moves the serial, so overlapping holds count as one. A changed
        // serial tells CallDeadline::poll to start its limit afresh.
        if (g->deadline_holds++ == 0) ++g->hold_serial;
    }
    wake_deadlines(ch);
    CallDeadlineHold hold;
    hold.record_ = ch.shared();
    return hold;
}

CallDeadlineHold& CallDeadlineHold::operator=(CallDeadlineHold&& other) noexcept {
    if (this != &other) {
        release();
        record_ = std::move(other.record_);
    }
    return *this;
}

void CallDeadlineHold::release() {
    if (!record_) return;
    Channel ch(std::exchange(record_, nullptr));
    bool last;
    {
        auto g = borrow(ch);
        last = --g->deadline_holds == 0;
    }
    if (last) wake_deadlines(ch);
}

}  // namespace vyr::webview
