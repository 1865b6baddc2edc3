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

constexpr std::string_view kRefused = "VyrEvalRefused";

// Past this size compiling the script's literal in the eval() attempt costs more
// than asking the page first whether it allows eval() at all.
constexpr std::size_t kProbeFrom = 16384;
constexpr std::string_view kProbe =
    R"JS((function(){try{eval("0");return "1\u001ftrue";}catch(e){return "1\u001ffalse";}})())JS";
constexpr std::string_view kProbePermits =
    "1\x1f"
    "true";
constexpr std::string_view kProbeRefused =
    "1\x1f"
    "false";

// Whether the view's current document lets eval() run. A document that refused it
// once always will (its policies only ever tighten), so the refusal is kept until
// the view loads another document.
enum class EvalPolicy : std::uint8_t { Unknown, Permits, Refuses };

struct DocumentRecord {
    std::uint64_t serial = 0;  // counts the documents the view loaded
    EvalPolicy policy = EvalPolicy::Unknown;
};

// A request in flight: its view and the document it was sent to.
struct SentTo {
    ViewNode view;
    std::uint64_t document = 0;
};

// The two forms of a large script, waiting for the probe's answer.
struct Forms {
    std::string wrapped, expression;
};

struct Registry {
    std::uint64_t counter = 0;
    BorrowCell<std::unordered_map<std::uint64_t, std::string>> fallbacks{"vyr-piece-webview: eval fallbacks"};
    BorrowCell<std::unordered_map<std::uint64_t, SentTo>> views{"vyr-piece-webview: eval views"};
    BorrowCell<std::unordered_map<std::uint64_t, Forms>> probes{"vyr-piece-webview: eval probes"};
    BorrowCell<std::unordered_map<std::uint64_t, DocumentRecord>> documents{"vyr-piece-webview: eval documents"};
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

std::optional<SentTo> sent_to(std::uint64_t request) {
    auto guard = registry().views.borrow();
    auto it = guard->find(request);
    if (it == guard->end()) return std::nullopt;
    return it->second;
}

// What an answer from the document the request went to tells of it; an answer
// from a document the view has left since tells nothing.
void learn(const SentTo& sent, EvalPolicy policy) {
    auto guard = registry().documents.borrow();
    auto& doc = (*guard)[sent.view.packed()];
    if (doc.serial == sent.document && doc.policy != EvalPolicy::Refuses) doc.policy = policy;
}

// Sends a script in the form the view's document runs: the expression form at
// once where eval() is known to be refused, else the eval() attempt with the
// expression form as its fallback (a large script after a probe of the policy).
void send_script(std::uint64_t request, ViewNode view, std::string wrapped, std::string expression) {
    Registry& r = registry();
    DocumentRecord doc = (*r.documents.borrow())[view.packed()];
    (*r.views.borrow())[request] = SentTo{view, doc.serial};
    if (doc.policy == EvalPolicy::Refuses) {
        renderer_send(view, cmd::Eval{request, std::move(expression)});
        return;
    }
    if (doc.policy == EvalPolicy::Unknown && wrapped.size() >= kProbeFrom) {
        (*r.probes.borrow())[request] = Forms{std::move(wrapped), std::move(expression)};
        renderer_send(view, cmd::Eval{request, std::string(kProbe)});
        return;
    }
    (*r.fallbacks.borrow())[request] = std::move(expression);
    renderer_send(view, cmd::Eval{request, std::move(wrapped)});
}

void settle_slot(std::shared_ptr<EvalSlot> slot, EvalResult result) {
    slot->result = std::move(result);
    auto waker = std::move(slot->waker);
    slot->waker.reset();
    if (waker) waker->wake();
}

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
            // clang-format off
            case '\t': out += "\\t"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            // clang-format on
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
    take(r.probes, request_);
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
    auto availability = vyr::reactive::untrack_core([&] { return state_.availability.try_get(); });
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
        {
            std::shared_ptr<EvalSlot> dropped;
            auto guard = r.slots.borrow();
            auto& entry = (*guard)[request_];
            dropped = std::move(entry);
            entry = slot_;
        }
        if (fallback_) {
            send_script(request_, view, std::move(text_), std::move(*fallback_));
        } else {
            (*r.views.borrow())[request_] = SentTo{view, (*r.documents.borrow())[view.packed()].serial};
            renderer_send(view, cmd::Eval{request_, std::move(text_)});
        }
        fallback_.reset();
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
    if (std::optional<Forms> forms = take(r.probes, request)) {
        std::optional<SentTo> sent = sent_to(request);
        if (!sent) return;
        const bool refuses = text == kProbeRefused;
        if (refuses || text == kProbePermits) learn(*sent, refuses ? EvalPolicy::Refuses : EvalPolicy::Permits);
        if (refuses) {
            renderer_send(sent->view, cmd::Eval{request, std::move(forms->expression)});
        } else {
            (*r.fallbacks.borrow())[request] = std::move(forms->expression);
            renderer_send(sent->view, cmd::Eval{request, std::move(forms->wrapped)});
        }
        return;
    }
    std::optional<std::string> fallback = take(r.fallbacks, request);
    EvalResult decoded = eval_reply_decode(text);
    if (!decoded && decoded.error().kind == EvalError::Kind::Script && decoded.error().name == kRefused) {
        std::optional<SentTo> sent = sent_to(request);
        if (sent) learn(*sent, EvalPolicy::Refuses);
        if (fallback && sent) {
            renderer_send(sent->view, cmd::Eval{request, std::move(*fallback)});
            return;
        }
        std::string changed(text);
        changed.replace(changed.find(kRefused), kRefused.size(), "EvalError");
        decoded = eval_reply_decode(changed);
    } else if (fallback && decoded) {
        if (std::optional<SentTo> sent = sent_to(request)) learn(*sent, EvalPolicy::Permits);
    }
    take(r.views, request);
    if (auto cb = take(r.callbacks, request)) {
        if (decoded) (*cb)(false, std::move(*decoded));
        else (*cb)(true, decoded.error().display());
        return;
    }
    if (auto slot = take(r.slots, request)) settle_slot(std::move(*slot), std::move(decoded));
}

void eval_document_changed(ViewNode view) {
    auto guard = registry().documents.borrow();
    auto& doc = (*guard)[view.packed()];
    doc.serial += 1;
    doc.policy = EvalPolicy::Unknown;
}

std::vector<std::uint64_t> eval_requests_of_view(ViewNode view) {
    std::vector<std::uint64_t> out;
    {
        auto guard = registry().views.borrow();
        for (const auto& [req, sent] : *guard)
            if (sent.view == view) out.push_back(req);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void eval_fail_view(ViewNode view) {
    Registry& r = registry();
    r.documents.borrow()->erase(view.packed());
    for (std::uint64_t req : eval_requests_of_view(view)) {
        take(r.views, req);
        take(r.fallbacks, req);
        take(r.probes, req);
        if (auto cb = take(r.callbacks, req)) (*cb)(true, EvalError::gone().display());
        if (auto slot = take(r.slots, req)) settle_slot(std::move(*slot), std::unexpected(EvalError::gone()));
    }
}

void eval_mark_unsupported(ViewNode view, bool unsupported) {
    auto guard = registry().unsupported.borrow();
    if (unsupported) guard->insert(view.packed());
    else guard->erase(view.packed());
}

void webview_automation_eval(ViewNode view, std::string_view script, EvalCallback callback) {
    Registry& r = registry();
    if (r.unsupported.borrow()->contains(view.packed())) {
        callback(true, EvalError::unsupported().display());
        return;
    }
    std::uint64_t request = next_request();
    {
        EvalCallback dropped;
        auto guard = r.callbacks.borrow();
        auto& entry = (*guard)[request];
        dropped = std::move(entry);
        entry = std::move(callback);
    }
    send_script(request, view, eval_wrap_script(script), eval_expression_form(script));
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
