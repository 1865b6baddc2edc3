// Web view evaluations for the web_eval step: the pending table kept between
// attempts, and the route to the web view piece's evaluator.

#include <map>

#include "vyr/core/tree/ambient.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/webview/eval.hpp"

namespace vyr::script {

namespace {
struct PendingEval {
    std::uint32_t attempts = 0;
    std::shared_ptr<WebEvalCell> cell;
};
using Key = std::pair<std::string, std::string>;
vyr::process::BorrowCell<std::map<Key, PendingEval>>& pending() {
    thread_local vyr::process::BorrowCell<std::map<Key, PendingEval>> cell("vyr_script: pending web evaluations");
    return cell;
}

// One request is answered at a time, so one judgment is all there is to keep.
struct Judgment {
    std::uint32_t request_number = 0;
    Key key;
    ScriptResponse failure;
};
std::optional<Judgment>& last_judgment() {
    thread_local std::optional<Judgment> judgment;
    return judgment;
}

// Failures travel through the piece operation's one text behind this mark,
// which no JSON text begins with.
constexpr char kFailureMark = '\x01';
}  // namespace

std::shared_ptr<WebEvalCell> pending_web_eval_find(const std::string& id, const std::string& script) {
    auto table = pending().borrow();
    auto it = table->find({id, script});
    return it == table->end() ? nullptr : it->second.cell;
}

void pending_web_eval_start(const std::string& id, const std::string& script, std::shared_ptr<WebEvalCell> cell) {
    PendingEval replaced;
    auto table = pending().borrow();
    PendingEval& slot = (*table)[{id, script}];
    replaced = std::exchange(slot, PendingEval{0, std::move(cell)});
}

bool pending_web_eval_count_attempt(const std::string& id, const std::string& script) {
    auto table = pending().borrow();
    auto it = table->find({id, script});
    if (it == table->end()) return false;
    return ++it->second.attempts >= 26;
}

std::optional<std::pair<std::uint32_t, std::shared_ptr<WebEvalCell>>> pending_web_eval_remove(
    const std::string& id, const std::string& script) {
    auto table = pending().borrow();
    auto it = table->find({id, script});
    if (it == table->end()) return std::nullopt;
    std::pair<std::uint32_t, std::shared_ptr<WebEvalCell>> out{it->second.attempts, std::move(it->second.cell)};
    table->erase(it);
    return out;
}

void web_eval_judgment_keep(std::uint32_t request_number, const std::string& id, const std::string& script,
                            ScriptResponse failure) {
    last_judgment() = Judgment{request_number, {id, script}, std::move(failure)};
}

std::optional<ScriptResponse> web_eval_judgment(std::uint32_t request_number, const std::string& id,
                                                const std::string& script) {
    const std::optional<Judgment>& kept = last_judgment();
    if (!kept || kept->request_number != request_number || kept->key != Key{id, script}) return std::nullopt;
    return kept->failure;
}

void pending_web_evals_reset_for_tests() {
    pending().borrow()->clear();
    last_judgment().reset();
}

void install_web_eval_bridge() {
    vyr::webview::webview_set_piece_op_registrar([](std::string_view kind, std::string_view operation,
                                                    vyr::webview::PieceOpHandler handler) {
        auto op = std::make_shared<const std::function<void(vyr::core::NodeId, std::string, vyr::core::PieceOpReply)>>(
            [handler](vyr::core::NodeId node, std::string script, vyr::core::PieceOpReply reply) {
                auto shared = std::make_shared<vyr::core::PieceOpReply>(std::move(reply));
                handler(vyr::webview::ViewNode{node.index, node.generation}, script,
                        [shared](bool failed, std::string text) {
                            if (!*shared) return;
                            auto once = std::exchange(*shared, nullptr);
                            if (failed) text.insert(text.begin(), kFailureMark);
                            once(std::move(text));
                        });
            });
        vyr::core::piece_op_register(kind, operation, std::move(op));
    });
    vyr::webview::webview_register_eval();
}

bool web_eval_start(vyr::core::NodeId node, std::string script, std::shared_ptr<WebEvalCell> cell) {
    vyr::core::PieceOpReply reply = [cell](const std::string& text) {
        if (text.rfind(kFailureMark, 0) == 0) {
            cell->state = WebEvalCell::State::Failed;
            cell->text.assign(text, 1);
        } else {
            cell->state = WebEvalCell::State::Finished;
            cell->text = text;
        }
    };
    return vyr::core::piece_op_invoke(node, "vyr.webview.eval", std::move(script), std::move(reply));
}

}  // namespace vyr::script
