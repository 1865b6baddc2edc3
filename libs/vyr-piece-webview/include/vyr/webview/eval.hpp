#pragma once
// Script evaluation in the page of one web view: numbered requests sent as Eval
// commands, answered by "webview:eval" events in the reply forms
//   "1" U+001F <JSON>            success
//   "0" U+001F <name> U+001F <message>   failure

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/task.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

struct EvalError {
    enum class Kind : std::uint8_t { Unsupported, Script, Gone, Undecodable };
    Kind kind = Kind::Gone;
    std::string name;     // Script
    std::string message;  // Script
    std::string text;     // Undecodable: the reply
    std::string display() const;
    friend bool operator==(const EvalError&, const EvalError&) = default;

    static EvalError unsupported() { return {Kind::Unsupported, {}, {}, {}}; }
    static EvalError gone() { return {Kind::Gone, {}, {}, {}}; }
    static EvalError script(std::string name, std::string message) {
        return {Kind::Script, std::move(name), std::move(message), {}};
    }
    static EvalError undecodable(std::string text) { return {Kind::Undecodable, {}, {}, std::move(text)}; }
};

// The success JSON text (not parsed here) or the error.
using EvalResult = std::expected<std::string, EvalError>;

struct EvalSlot;

// What webview_eval answers: nothing is sent before the first poll. Dropping an
// unfinished future forgets its request; a late reply is then ignored.
class EvalFuture {
public:
    EvalFuture(WebViewState state, std::string text, std::optional<std::string> fallback);
    EvalFuture(EvalFuture&& other) noexcept;
    EvalFuture& operator=(EvalFuture&&) = delete;
    EvalFuture(const EvalFuture&) = delete;
    ~EvalFuture();

    std::optional<EvalResult> poll(const vyr::core::Waker& waker);
    std::uint64_t request() const noexcept { return request_; }

private:
    void forget();
    std::string text_;
    std::optional<std::string> fallback_;
    WebViewState state_;
    std::uint64_t request_ = 0;
    std::shared_ptr<EvalSlot> slot_;
    bool sent_ = false;
    bool finished_ = false;
};

inline constexpr std::string_view kWebDataPrefix = "vyr-web-data:";

// The script wrapped so the page answers in the reply forms; the expression form as fallback.
EvalFuture webview_eval(const WebViewState& state, std::string_view script);
// "vyr-web-data:" + the compact JSON of the operation, unwrapped, without fallback.
EvalFuture webview_data_eval(const WebViewState& state, const nlohmann::json& operation);
// A text that answers in the reply forms by itself (the channel's guarded scripts).
EvalFuture webview_eval_raw(const WebViewState& state, std::string text);

std::string eval_wrap_script(std::string_view script);
std::string eval_expression_form(std::string_view script);
std::string js_string_literal(std::string_view text);
EvalResult eval_reply_decode(std::string_view text);

// For each "webview:eval" event: settles the request, or retries once in the expression form.
void eval_reply_deliver(std::uint64_t request, std::string_view text);
// The view started or finished loading a document: what its last one told of
// eval() no longer holds.
void eval_document_changed(ViewNode view);
// The requests still pending for the view, in ascending order.
std::vector<std::uint64_t> eval_requests_of_view(ViewNode view);
// Answers every pending request of a vanished view with Gone.
void eval_fail_view(ViewNode view);

// Automation: the callback gets (failed, JSON text or the error's display text) once.
using EvalCallback = std::function<void(bool failed, std::string text)>;
void webview_automation_eval(ViewNode view, std::string_view script, EvalCallback callback);
void canvas_automation_eval(ViewNode view, std::string_view script, EvalCallback callback);
// Views whose evaluations answer Unsupported at once (private browsing unavailable).
void eval_mark_unsupported(ViewNode view, bool unsupported);

// Registers "vyr.webview.eval" for the kinds "vyr.piece.webview" and "vyr.canvas"
// through the per-thread piece-operation registry hook.
using PieceOpHandler = std::function<void(ViewNode view, std::string_view script, EvalCallback callback)>;
using PieceOpRegistrar = std::function<void(std::string_view kind, std::string_view operation, PieceOpHandler handler)>;
void webview_set_piece_op_registrar(PieceOpRegistrar registrar);
void webview_register_eval();

// For tests: a fresh registry on this thread (request numbers start again at 1).
void eval_reset_for_tests();

}  // namespace vyr::webview
