// Evaluations through the piece against the real engine: a page whose policy
// refuses eval() answers every script as the expression form answers it, the
// first time (the refusal found out) and afterwards (the refusal remembered).
#include <map>
#include <string>
#include <vector>

#include "engine_harness.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/state.hpp"

namespace {

using namespace host_test;
using namespace vyr::webview;

// One evaluation's outcome: the result as JSON text, or the error's display text when failed is
// set. Equality compares both fields, so an error never matches a success that happens to have the
// same text.
struct Answer {
    bool failed = false;
    std::string text;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// Lets a failed comparison print readable values: a RangeError shows as "1 RangeError: r", a
// success as "0 2".
std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << a.failed << " " << a.text; }

// What the piece answered for today's way through a refusing page: the expression form's reply.
Answer expected_from(const std::string& reply) {
    // Decodes the host's raw reply with the piece's own decoder, so the expected answer and the
    // one that run() collects have gone through the same reading.
    EvalResult decoded = eval_reply_decode(reply);
    if (decoded) return {false, *decoded};
    return {true, decoded.error().display()};
}

TEST(WebHostEval, ARefusingPageAnswersStatementsAndExpressionsAlikeBeforeAndAfterTheRefusalIsKnown) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self'\"><p>x</p>");
    assets.put("open/index.html", "<!doctype html><p>y</p>");
    std::map<std::uint64_t, void*> views;  // piece node index -> host view
    std::vector<std::string> sent;
    // Plays the renderer's part: an evaluation goes to the host view filed under the node's index,
    // and its text is kept in sent. Other commands are dropped.
    webview_set_command_sink([&](ViewNode node, WebCommand command) {
        if (auto* e = std::get_if<cmd::Eval>(&command)) {
            sent.push_back(e->text);
            vyr_webview_xaml_eval(views[node.index], e->request, e->text.c_str());
        }
    });
    // Replaces the harness's callback. The harness's eval() numbers its requests from 1001, so
    // only numbers below 1000 belong to the piece and are delivered to it. Both kinds are
    // recorded, because eval() waits on that record.
    vyr_webview_xaml_set_eval_callback([](std::uint64_t, std::uint64_t request, const char* reply) {
        recorded().evals[request] = reply;
        if (request < 1000) eval_reply_deliver(request, reply);
    });
    const ViewNode refusing{4, 1}, permissive{5, 1};
    views[refusing.index] = open_site(assets, 7);
    ASSERT_TRUE(wait_for([&] { return loaded("vyr-resource://assets.vyr.invalid/site/index.html"); }));
    // Built by hand because open_site always names the asset site "site"; this view needs "open",
    // whose page carries no policy.
    views[permissive.index] = vyr_webview_xaml_new("", 8, &on_url, "open", nullptr, assets.root().c_str(), &on_link, 0,
                                                   nullptr, "vyr-test", "", 0, 0, "");
    ASSERT_TRUE(wait_for([&] { return loaded("vyr-resource://assets.vyr.invalid/open/index.html"); }));

    auto run = [&](ViewNode node, const std::string& script) {
        std::optional<Answer> got;
        webview_automation_eval(node, script, [&](bool failed, std::string text) { got = Answer{failed, text}; });
        // A missing answer becomes a value that no case expects, so the comparison fails with its
        // label.
        if (!wait_for([&] { return got.has_value(); })) return Answer{true, "<no answer>"};
        return *got;
    };
    // A comment of 20,004 characters. It leaves a script's value alone and only makes its text
    // long.
    const std::string padding = "/*" + std::string(20000, '-') + "*/";
    struct Case {
        std::string script;
        Answer permitted;  // the answer where eval() runs
    } cases[] = {
        {"1+1", {false, "2"}},
        {"var a = 2; a * 3", {false, "6"}},
        {"throw new RangeError('r')", {true, "RangeError: r"}},
        {"[1, 2].map(function (x) { return x * 2; })" + padding, {false, "[2,4]"}},
        {"var s = 'abc'; s.length" + padding, {false, "3"}},
    };
    for (const auto& c : cases) {
        const std::string label = c.script.substr(0, 40);
        // Asks the refusing page directly, past the piece, so the expectation is whatever the
        // expression form really yields there.
        const Answer today = expected_from(eval(views[refusing.index], eval_expression_form(c.script)));
        // Forgets what was learnt about this document, so the next run has to meet the refusal
        // again.
        eval_document_changed(refusing);
        EXPECT_EQ(run(refusing, c.script), today) << label << ": found out";
        sent.clear();
        EXPECT_EQ(run(refusing, c.script), today) << label << ": remembered";
        // Exactly one command, already in the expression form: no eval() attempt went ahead of it.
        EXPECT_EQ(sent, std::vector<std::string>{eval_expression_form(c.script)}) << label;

        eval_document_changed(permissive);
        EXPECT_EQ(run(permissive, c.script), c.permitted) << label << ": found out";
        EXPECT_EQ(run(permissive, c.script), c.permitted) << label << ": known";
    }
    // The sink holds references to sent and views, so it must be removed before they go out of
    // scope.
    webview_set_command_sink(nullptr);
}

}  // namespace
