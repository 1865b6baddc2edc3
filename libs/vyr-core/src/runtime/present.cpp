#include "vyr/core/runtime/present.hpp"

#include <cstdlib>
#include <map>

#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/spec/value_text.hpp"

namespace vyr::core {

struct PresentRequest::Cell {
    std::optional<vyr::spec::DialogResponse> response;
    std::optional<Waker> waker;
};

namespace {

struct Pending {
    vyr::spec::DialogSpec spec;
    std::shared_ptr<PresentRequest::Cell> cell;
    bool shown = false;
};

struct PresentState {
    std::uint64_t next_id = 1;
    // Ordered by id, so the oldest pending presentation is the first.
    std::map<std::uint64_t, Pending> pending;
    std::optional<DialogMode> mode;
};

thread_local vyr::process::BorrowCell<PresentState> present_state{"the presentation state"};

template <class F>
decltype(auto) with_present(F&& f) {
    return present_state.with(std::forward<F>(f));
}

DialogMode decide_mode() {
    const char* v = std::getenv("VYR_TEST_DIALOGS");
    return v && std::string_view(v) == "scripted" ? DialogMode::Scripted : DialogMode::Native;
}

DialogMode resolved_mode(PresentState& s) {
    if (!s.mode) s.mode = decide_mode();
    return *s.mode;
}

}  // namespace

std::string_view dialog_mode_name(DialogMode mode) { return mode == DialogMode::Scripted ? "scripted" : "native"; }

PresentRequest::PresentRequest(std::uint64_t id, vyr::spec::DialogSpec spec)
    : spec_(std::move(spec)), id_(id), cell_(std::make_shared<Cell>()) {}
PresentRequest::PresentRequest(PresentRequest&&) noexcept = default;
PresentRequest& PresentRequest::operator=(PresentRequest&&) noexcept = default;
PresentRequest::~PresentRequest() = default;

PresentRequest present_request_new(vyr::spec::DialogSpec spec) {
    std::uint64_t id = with_present([](PresentState& s) { return s.next_id++; });
    return PresentRequest(id, std::move(spec));
}

std::optional<vyr::spec::DialogResponse> PresentRequest::poll(const Waker& waker) {
    if (cell_->response) return std::exchange(cell_->response, std::nullopt);
    if (!started_) {
        started_ = true;
        if (!spec_) vyr::panic("present spec");
        vyr::spec::DialogSpec spec = std::move(*spec_);
        spec_.reset();
        bool shown = with_present([&](PresentState& s) {
            bool show = resolved_mode(s) != DialogMode::Scripted;
            s.pending.insert_or_assign(id_, Pending{spec, cell_, show});
            return show;
        });
        if (shown) {
            auto& present = runtime_ports().present;
            if (!present) vyr::panic("vyr: no tree installed on this thread");
            present(id_, spec);
        }
        // The answer may have come while the backend showed it.
        if (cell_->response) return std::exchange(cell_->response, std::nullopt);
    }
    cell_->waker = waker.clone();
    return std::nullopt;
}

std::optional<vyr::spec::DialogResponse> present_spec(PresentRequest& request, const Waker& waker) {
    return request.poll(waker);
}

void present_respond(std::uint64_t id, vyr::spec::DialogResponse response) {
    std::optional<Pending> entry = with_present([&](PresentState& s) -> std::optional<Pending> {
        auto it = s.pending.find(id);
        if (it == s.pending.end()) return std::nullopt;
        Pending p = std::move(it->second);
        s.pending.erase(it);
        return p;
    });
    if (!entry) return;
    entry->cell->response = std::move(response);
    if (auto waker = std::exchange(entry->cell->waker, std::nullopt)) waker->wake();
}

vyr::spec::DialogResponse dialog_response_from_native(std::int32_t kind, std::uint64_t number, std::string_view text) {
    return vyr::spec::spec_value_from_parts(kind, number, std::string(text));
}

bool dialog_respond(std::uint64_t id, vyr::spec::DialogResponse response) {
    std::optional<bool> shown = with_present([&](PresentState& s) -> std::optional<bool> {
        auto it = s.pending.find(id);
        if (it == s.pending.end()) return std::nullopt;
        return it->second.shown;
    });
    if (!shown) return false;
    present_respond(id, std::move(response));
    if (*shown) {
        auto& dismiss = runtime_ports().dialog_respond;
        if (!dismiss) vyr::panic("vyr: no tree installed on this thread");
        dismiss(id);
    }
    return true;
}

std::optional<std::pair<std::uint64_t, vyr::spec::DialogSpec>> dialog_pending_oldest() {
    return with_present([](PresentState& s) -> std::optional<std::pair<std::uint64_t, vyr::spec::DialogSpec>> {
        if (s.pending.empty()) return std::nullopt;
        return std::pair{s.pending.begin()->first, s.pending.begin()->second.spec};
    });
}

DialogMode dialog_mode() {
    return with_present([](PresentState& s) { return resolved_mode(s); });
}

std::expected<void, std::string> dialog_mode_set(DialogMode mode) {
    return with_present([&](PresentState& s) -> std::expected<void, std::string> {
        if (resolved_mode(s) != mode && !s.pending.empty())
            return std::unexpected(std::string("answer pending dialogs with respond before changing dialog_mode"));
        s.mode = mode;
        return {};
    });
}

void present_reset_for_tests() {
    with_present([](PresentState& s) { s = PresentState{}; });
}

}  // namespace vyr::core
