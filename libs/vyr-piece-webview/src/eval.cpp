#include "vyr/webview/eval.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "vyr/process/borrow.hpp"
#include "vyr/process/log.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::webview {

struct EvalSlot {
    std::optional<EvalResult> result;
    std::optional<vyr::core::Waker> waker;
};

namespace {

using vyr::process::BorrowCell;

struct Registry {
    std::uint64_t counter = 0;
    BorrowCell<std::unordered_map<std::uint64_t, std::string>> fallbacks{"vyr-piece-webview: eval fallbacks"};
    BorrowCell<std::unordered_map<std::uint64_t, ViewNode>> views{"vyr-piece-webview: eval views"};
    BorrowCell<std::unordered_map<std::uint64_t, EvalCallback>> callbacks{"vyr-piece-webview: eval callbacks"};
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<EvalSlot>>> slots{"vyr-piece-webview: eval slots"};
    BorrowCell<std::unordered_set<std::uint64_t>> unsupported{"vyr-piece-webview: eval unsupported views"};
};

Registry*& registry_ptr() {
    thread_local Registry* r = nullptr;
    return r;
}

Registry& registry() {
    Registry*& r = registry_ptr();
    if (!r) r = new Registry();  // lives as long as the thread's UI state
    return *r;
}

std::uint64_t next_request() { return ++registry().counter; }

template <class Map>
auto take(BorrowCell<Map>& cell, std::uint64_t key) -> std::optional<typename Map::mapped_type> {
    auto guard = cell.borrow();
    auto it = guard->find(key);
    if (it == guard->end()) return std::nullopt;
    auto v = std::move(it->second);
    guard->erase(it);
    return v;
}

void settle_slot(std::shared_ptr<EvalSlot> slot, EvalResult result) {
    slot->result = std::move(result);
    auto waker = std::move(slot->waker);
    slot->waker.reset();
    if (waker) waker->wake();
}

constexpr std::string_view kRefused = "VyrEvalRefused";

constexpr std::string_view kWrap1 = R"JS((function(){var v;try{eval("0");}catch(e){return "0\u001f)JS";
constexpr std::string_view kWrap3 = R"JS(\u001f"+((e&&e.message)||String(e));}try{v=eval()JS";
constexpr std::string_view kWrap5 =
    R"JS();}catch(e){return "0\u001f"+((e&&e.name)||"Error")+"\u001f"+((e&&e.message)||String(e));}try{var s=JSON.stringify(v);return "1\u001f"+(s===undefined?"null":s);}catch(e){return "0\u001f"+((e&&e.name)||"TypeError")+"\u001f"+((e&&e.message)||String(e));}})())JS";

}  // namespace

std::string EvalError::display() const {
    switch (kind) {
        case Kind::Unsupported: return "javascript evaluation is unsupported here";
        case Kind::Script: return name + ": " + message;
        case Kind::Gone: return "the web view is gone";
        case Kind::Undecodable: return "undecodable reply: " + text;
    }
    return {};
}

std::string js_string_literal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Bytes that need a look: controls, the quote, the backslash and the lead byte of U+2028/U+2029.
    static constexpr auto special = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 0x20; ++c) t[c] = true;
        t['"'] = t['\\'] = t[0xE2] = true;
        return t;
    }();
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain runs go over whole: packets are mostly Base64 and JSON punctuation.
        std::size_t run = i;
        while (run < text.size() && !special[static_cast<unsigned char>(text[run])]) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\t': out += "\\t"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            default: break;
        }
        if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
            ++i;
            continue;
        }
        // U+2028 and U+2029 end a line inside older script parsers.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 3;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    out.push_back('"');
    return out;
}

std::string eval_wrap_script(std::string_view script) {
    std::string out;
    out.reserve(script.size() + 400);
    out += kWrap1;
    out += kRefused;
    out += kWrap3;
    out += js_string_literal(script);
    out += kWrap5;
    return out;
}

std::string eval_expression_form(std::string_view script) {
    std::string out;
    out.reserve(script.size() + kWrap5.size() + 32);
    out += "(function(){var v;try{v=(\n";
    out += script;
    out += "\n";
    out += kWrap5;
    return out;
}

EvalResult eval_reply_decode(std::string_view text) {
    std::size_t sep = text.find('\x1f');
    if (sep != 1) return std::unexpected(EvalError::undecodable(std::string(text)));
    std::string_view rest = text.substr(2);
    if (text[0] == '1') return std::string(rest);
    if (text[0] == '0') {
        std::size_t next = rest.find('\x1f');
        if (next == std::string_view::npos) return std::unexpected(EvalError::script("Error", std::string(rest)));
        return std::unexpected(
            EvalError::script(std::string(rest.substr(0, next)), std::string(rest.substr(next + 1))));
    }
    return std::unexpected(EvalError::undecodable(std::string(text)));
}

// ---- futures ---------------------------------------------------------------------

EvalFuture::EvalFuture(WebViewState state, std::string text, std::optional<std::string> fallback)
    : text_(std::move(text)), fallback_(std::move(fallback)), state_(state), request_(next_request()),
      slot_(std::make_shared<EvalSlot>()) {}

EvalFuture::EvalFuture(EvalFuture&& other) noexcept
    : text_(std::move(other.text_)), fallback_(std::move(other.fallback_)), state_(other.state_),
      request_(other.request_), slot_(std::move(other.slot_)), sent_(other.sent_), finished_(other.finished_) {
    other.finished_ = true;
}

EvalFuture::~EvalFuture() {
    if (sent_ && !finished_) forget();
}

void EvalFuture::forget() {
    Registry& r = registry();
    take(r.views, request_);
    std::optional<std::shared_ptr<EvalSlot>> slot;
    {
        auto guard = r.slots.borrow();
        // Only our own slot: a later request may not share the number, but be exact.
        if (auto it = guard->find(request_); it != guard->end() && it->second == slot_) {
            slot = std::move(it->second);
            guard->erase(it);
        }
    }
    take(r.fallbacks, request_);
}

std::optional<EvalResult> EvalFuture::poll(const vyr::core::Waker& waker) {
    if (finished_) return EvalResult(std::unexpected(EvalError::gone()));
    auto finish = [&](EvalResult result) {
        finished_ = true;
        if (sent_) forget();
        return std::optional<EvalResult>(std::move(result));
    };
    if (slot_->result) {
        EvalResult r = std::move(*slot_->result);
        slot_->result.reset();
        return finish(std::move(r));
    }
    auto availability =
        vyr::reactive::untrack_core([&] { return state_.availability.try_get(); });
    // A disposed state means the view and its owner are gone.
    if (!availability || *availability == static_cast<std::uint8_t>(Availability::Gone))
        return finish(std::unexpected(EvalError::gone()));
    if (*availability == static_cast<std::uint8_t>(Availability::Unsupported))
        return finish(std::unexpected(EvalError::unsupported()));
    if (!sent_) {
        auto node = vyr::reactive::untrack_core([&] { return state_.node.try_get(); });
        if (!node || !*node) return finish(std::unexpected(EvalError::gone()));
        ViewNode view = **node;
        sent_ = true;
        Registry& r = registry();
        (*r.views.borrow())[request_] = view;
        if (fallback_) (*r.fallbacks.borrow())[request_] = std::move(*fallback_);
        fallback_.reset();
        {
            std::shared_ptr<EvalSlot> dropped;
            auto guard = r.slots.borrow();
            auto& entry = (*guard)[request_];
            dropped = std::move(entry);
            entry = slot_;
        }
        renderer_send(view, cmd::Eval{request_, std::move(text_)});
        text_.clear();
        if (slot_->result) {
            EvalResult res = std::move(*slot_->result);
            slot_->result.reset();
            finished_ = true;
            return res;
        }
    }
    slot_->waker = waker;
    return std::nullopt;
}

EvalFuture webview_eval(const WebViewState& state, std::string_view script) {
    return EvalFuture(state, eval_wrap_script(script), eval_expression_form(script));
}

EvalFuture webview_data_eval(const WebViewState& state, const nlohmann::json& operation) {
    std::string text(kWebDataPrefix);
    text += operation.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return EvalFuture(state, std::move(text), std::nullopt);
}

EvalFuture webview_eval_raw(const WebViewState& state, std::string text) {
    return EvalFuture(state, std::move(text), std::nullopt);
}

// ---- delivery --------------------------------------------------------------------

void eval_reply_deliver(std::uint64_t request, std::string_view text) {
    Registry& r = registry();
    std::optional<std::string> fallback = take(r.fallbacks, request);
    EvalResult decoded = eval_reply_decode(text);
    if (!decoded && decoded.error().kind == EvalError::Kind::Script && decoded.error().name == kRefused) {
        std::optional<ViewNode> view;
        if (fallback) {
            auto guard = r.views.borrow();
            if (auto it = guard->find(request); it != guard->end()) view = it->second;
        }
        if (fallback && view) {
            renderer_send(*view, cmd::Eval{request, std::move(*fallback)});
            return;
        }
        std::string changed(text);
        changed.replace(changed.find(kRefused), kRefused.size(), "EvalError");
        decoded = eval_reply_decode(changed);
    }
    take(r.views, request);
    if (auto cb = take(r.callbacks, request)) {
        if (decoded)
            (*cb)(false, std::move(*decoded));
        else
            (*cb)(true, decoded.error().display());
        return;
    }
    if (auto slot = take(r.slots, request)) settle_slot(std::move(*slot), std::move(decoded));
}

std::vector<std::uint64_t> eval_requests_of_view(ViewNode view) {
    std::vector<std::uint64_t> out;
    {
        auto guard = registry().views.borrow();
        for (const auto& [req, v] : *guard)
            if (v == view) out.push_back(req);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void eval_fail_view(ViewNode view) {
    Registry& r = registry();
    for (std::uint64_t req : eval_requests_of_view(view)) {
        take(r.views, req);
        take(r.fallbacks, req);
        if (auto cb = take(r.callbacks, req)) (*cb)(true, EvalError::gone().display());
        if (auto slot = take(r.slots, req)) settle_slot(std::move(*slot), std::unexpected(EvalError::gone()));
    }
}

void eval_mark_unsupported(ViewNode view, bool unsupported) {
    auto guard = registry().unsupported.borrow();
    if (unsupported)
        guard->insert(view.packed());
    else
        guard->erase(view.packed());
}

void webview_automation_eval(ViewNode view, std::string_view script, EvalCallback callback) {
    Registry& r = registry();
    if (r.unsupported.borrow()->contains(view.packed())) {
        callback(true, EvalError::unsupported().display());
        return;
    }
    std::uint64_t request = next_request();
    (*r.views.borrow())[request] = view;
    (*r.fallbacks.borrow())[request] = eval_expression_form(script);
    {
        EvalCallback dropped;
        auto guard = r.callbacks.borrow();
        auto& entry = (*guard)[request];
        dropped = std::move(entry);
        entry = std::move(callback);
    }
    renderer_send(view, cmd::Eval{request, eval_wrap_script(script)});
}

void canvas_automation_eval(ViewNode, std::string_view, EvalCallback callback) {
    // No web renderer draws canvases in this program.
    callback(true, EvalError::unsupported().display());
}

namespace {
thread_local PieceOpRegistrar tls_registrar;
thread_local bool tls_registrar_warned = false;
}  // namespace

void webview_set_piece_op_registrar(PieceOpRegistrar registrar) { tls_registrar = std::move(registrar); }

void webview_register_eval() {
    if (!tls_registrar) {
        if (!tls_registrar_warned) {
            tls_registrar_warned = true;
            vyr::process::log_warn("vyr_piece_webview::eval",
                                   "vyr-piece-webview: piece operation registry not built yet; "
                                   "vyr.webview.eval not registered");
        }
        return;
    }
    tls_registrar("vyr.piece.webview", "vyr.webview.eval", webview_automation_eval);
    tls_registrar("vyr.canvas", "vyr.webview.eval", canvas_automation_eval);
}

void eval_reset_for_tests() {
    delete registry_ptr();
    registry_ptr() = nullptr;
}

}  // namespace vyr::webview
