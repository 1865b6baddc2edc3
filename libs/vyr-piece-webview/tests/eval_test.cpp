/*
 * Checks script evaluation at three levels: the text functions that escape, wrap and decode, the
 * generated scripts run under Node, and the bookkeeping of requests for a view. In the bookkeeping
 * tests the test plays the page: it starts an evaluation, takes the queued command with
 * take_evals(), and hands a reply to eval_reply_deliver under the same request number. An awaiting
 * task stores its result once run() has been called, while automation callbacks are answered
 * directly. Replies share one form, a status, a separator and the remaining fields. Tests that
 * need Node skip themselves when it is not installed.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fixture.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/eval.hpp"

namespace {

using namespace vyr::webview;
using webview_test::UiFixture;

// Kept as a character because writing "\x1f" in a literal before a digit or a letter from a to f
// would extend the escape.
constexpr char US = '\x1f';

// Joins fields with the separator: {"1", "2"} becomes 1, separator, 2. An empty last part leaves a
// trailing separator, which lets {"0", "TypeError", ""} serve as a prefix. The flag, rather than a
// test for empty output, keeps the separator after an empty first part.
std::string us(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (auto p : parts) {
        if (!first) out.push_back(US);
        first = false;
        out += p;
    }
    return out;
}

// Runs a script text under Node and answers what it evaluates to (as text).
std::optional<std::string> node_eval(const std::string& prelude, const std::string& script) {
    // Gives nullopt when Node cannot be started, and also below when no temporary file can be
    // made; callers treat both as a reason to skip.
    if (std::system("node --version > /dev/null 2>&1") != 0) return std::nullopt;
    char path[] = "/tmp/vyr-webview-evalXXXXXX";
    // mkstemp creates the file under a unique name; its descriptor is not needed, since the file
    // is written through a stream.
    int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    close(fd);
    {
        // The inner scope closes the stream, so the text is flushed to disk before Node reads it.
        std::ofstream f(path);
        // The script is placed inside String(...), so it has to be an expression; statements
        // belong in the prelude.
        f << prelude << "\nprocess.stdout.write(String(" << script << "));\n";
    }
    std::string cmd = std::string("node ") + path;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    std::remove(path);
    return out;
}

// Quotes, backslashes and control characters are escaped, while other non-ASCII text passes
// through. U+2028 and U+2029 are escaped as well, because older JavaScript treats them as line
// ends inside a string literal. The NUL case is built with an explicit length of 5, or the string
// would stop at the NUL.
TEST(EvalText, StringLiteralEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f\x01", "\"\\u001f\\u0001\""},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "\"line\\u2028para\\u2029\""},
        {"é✓", "\"é✓\""},
    };
    for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.out) << c.in;
}

TEST(EvalText, ReplyDecoding) {
    EXPECT_EQ(eval_reply_decode(us({"1", "{\"a\":1}"})), EvalResult("{\"a\":1}"));
    EXPECT_EQ(eval_reply_decode(us({"0", "TypeError", "x is not defined"})),
              EvalResult(std::unexpected(EvalError::script("TypeError", "x is not defined"))));
    // No second separator: the whole rest is the message.
    EXPECT_EQ(eval_reply_decode(us({"0", "just text"})),
              EvalResult(std::unexpected(EvalError::script("Error", "just text"))));
    // The status must be a single 0 or 1 followed by a separator, so "11", "2", a lone "1" and
    // empty text are refused. The error keeps the raw reply for its message.
    for (std::string bad :
         {std::string("11") + US + "x", std::string("2") + US + "x", std::string("1"), std::string()}) {
        auto r = eval_reply_decode(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), EvalError::undecodable(bad));
        EXPECT_EQ(r.error().display(), "undecodable reply: " + bad);
    }
    EXPECT_EQ(EvalError::unsupported().display(), "javascript evaluation is unsupported here");
    EXPECT_EQ(EvalError::gone().display(), "the web view is gone");
    EXPECT_EQ(EvalError::script("Error", "boom").display(), "Error: boom");
}

// Values come back as JSON text. Undefined and functions have no JSON form and are reported as
// null, and a thrown value that is not an error object gets the name "Error".
TEST(EvalText, WrapperAnswersInTheReplyFormsWhenRunInAPage) {
    struct Case {
        std::string script, reply;
    } cases[] = {
        {"1+1", us({"1", "2"})},
        {"({b:[1,'x']})", us({"1", "{\"b\":[1,\"x\"]}"})},
        {"undefined", us({"1", "null"})},
        {"(function(){})", us({"1", "null"})},
        {"throw 'boom'", us({"0", "Error", "boom"})},
        {"null.x", us({"0", "TypeError", "Cannot read properties of null (reading 'x')"})},
        {"var o={};o.o=o;o", us({"0", "TypeError", ""})},
        {"'line\\u2028'.length", us({"1", "5"})},
    };
    for (const auto& c : cases) {
        auto got = node_eval("", eval_wrap_script(c.script));
        if (!got) GTEST_SKIP() << "node is not installed";
        // The circular object makes JSON conversion throw, and the wording of that message belongs
        // to the engine, so only the status and the error name are compared.
        if (c.script.starts_with("var o")) {
            EXPECT_TRUE(got->starts_with(us({"0", "TypeError", ""}))) << *got;
            continue;
        }
        EXPECT_EQ(*got, c.reply) << c.script;
    }
}

TEST(EvalText, RefusedEvalIsReportedAndTheExpressionFormStillRuns) {
    // Replacing eval with a function that throws imitates a page whose policy forbids it. The
    // wrapper must report this under its own name, VyrEvalRefused, so it can be told from an error
    // of the script.
    const std::string refuse = "globalThis.eval = function(){ throw new EvalError('refused by policy'); };";
    auto refused = node_eval(refuse, eval_wrap_script("1+1"));
    if (!refused) GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(*refused, us({"0", "VyrEvalRefused", "refused by policy"}));
    // The expression form places the script directly in the code and does not call eval, so it
    // works under the same refusal, and it still catches what the script throws.
    EXPECT_EQ(*node_eval(refuse, eval_expression_form("1+1")), us({"1", "2"}));
    EXPECT_EQ(*node_eval(refuse, eval_expression_form("(() => { throw new RangeError('r'); })()")),
              us({"0", "RangeError", "r"}));
}

class EvalTest : public UiFixture {
protected:
    // A member rather than a local, because a test may end with evaluations still pending whose
    // tasks hold its address.
    std::optional<EvalResult> result_;
};

TEST_F(EvalTest, BeforeMountTheEvaluationIsGoneAndNothingIsSent) {
    std::optional<std::optional<EvalResult>> got;
    std::optional<EvalResult> result;
    vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, "1+1"), &result));
    run();
    ASSERT_TRUE(result);
    // An unmounted state has no view to ask, so the future settles as gone instead of waiting for
    // a mount.
    EXPECT_EQ(*result, EvalResult(std::unexpected(EvalError::gone())));
    EXPECT_TRUE(take_evals().empty());
}

TEST_F(EvalTest, AvailabilityDecidesBeforeSending) {
    mount();
    // Availability is checked before anything is sent, even for a mounted view: 1 gives the
    // unsupported error and 2 the gone error.
    state_.availability.set(1);
    std::optional<EvalResult> result;
    vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, "1"), &result));
    run();
    EXPECT_EQ(*result, EvalResult(std::unexpected(EvalError::unsupported())));
    state_.availability.set(2);
    vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, "1"), &result));
    run();
    EXPECT_EQ(*result, EvalResult(std::unexpected(EvalError::gone())));
    EXPECT_TRUE(take_evals().empty());
}

TEST_F(EvalTest, RequestsAreNumberedSentOnFirstPollAndSettledByTheirReply) {
    mount({7, 2});
    std::optional<EvalResult> a, b;
    // Creating the futures sends nothing and takes no number. Requests are numbered at the first
    // poll, so the order of spawning decides which is 1 and which is 2.
    auto fa = webview_eval(state_, "1+1");
    auto fb = webview_data_eval(state_, nlohmann::json{{"operation", "find"}, {"text", "x"}});
    EXPECT_TRUE(take_evals().empty()) << "nothing before the first poll";
    vyr::core::spawn_on_ui(webview_test::await_into(std::move(fa), &a));
    vyr::core::spawn_on_ui(webview_test::await_into(std::move(fb), &b));
    // No run() comes first: spawn_on_ui polls the task at once, so both commands are already
    // queued.
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 2u);
    EXPECT_EQ(evals[0].request, 1u);
    EXPECT_EQ(evals[0].text, eval_wrap_script("1+1"));
    EXPECT_EQ(evals[1].request, 2u);
    EXPECT_EQ(evals[1].text, "vyr-web-data:{\"operation\":\"find\",\"text\":\"x\"}");
    EXPECT_EQ(sent_.size(), 0u);
    EXPECT_EQ(eval_requests_of_view({7, 2}), (std::vector<std::uint64_t>{1, 2}));
    // The replies arrive in reverse order to show that they are matched by request number and not
    // by position.
    eval_reply_deliver(2, us({"0", "FindError", "Search interrupted"}));
    eval_reply_deliver(1, us({"1", "2"}));
    eval_reply_deliver(99, us({"1", "3"}));  // unknown: ignored
    run();
    EXPECT_EQ(*a, EvalResult("2"));
    EXPECT_EQ(*b, EvalResult(std::unexpected(EvalError::script("FindError", "Search interrupted"))));
    // A settled request is forgotten, so a second reply with its number would find nothing to
    // settle.
    EXPECT_TRUE(eval_requests_of_view({7, 2}).empty());
}

TEST_F(EvalTest, RefusalRetriesOnceInTheExpressionFormThenReportsEvalError) {
    mount();
    std::optional<EvalResult> result;
    vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, "1+1"), &result));
    auto first = take_evals();
    ASSERT_EQ(first.size(), 1u);
    // The refusal is not passed to the awaiting task. It triggers a second command with the same
    // request number, this time in the expression form.
    eval_reply_deliver(first[0].request, us({"0", "VyrEvalRefused", "csp"}));
    auto retry = take_evals();
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].request, first[0].request);
    EXPECT_EQ(retry[0].text, eval_expression_form("1+1"));
    run();
    EXPECT_FALSE(result);
    // There is just one retry: a second refusal settles the request, renamed to the ordinary
    // EvalError and carrying the latest message.
    eval_reply_deliver(first[0].request, us({"0", "VyrEvalRefused", "csp again"}));
    run();
    EXPECT_EQ(*result, EvalResult(std::unexpected(EvalError::script("EvalError", "csp again"))));
}

// A refusing document is remembered: later scripts go in the expression form at
// once, until the view loads a document again; a refusal that answers for a
// document the view has left is not taken for the new one.
TEST_F(EvalTest, ARefusingDocumentGetsTheExpressionFormUntilTheViewLoadsAgain) {
    mount();
    // Starts one evaluation and returns the single command it queued; the empty Eval avoids
    // indexing an empty list when the expectation fails.
    auto send = [&](std::string_view script) {
        vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, script), &result_));
        auto evals = take_evals();
        EXPECT_EQ(evals.size(), 1u) << script;
        return evals.empty() ? cmd::Eval{} : evals[0];
    };
    cmd::Eval first = send("1+1");
    EXPECT_EQ(first.text, eval_wrap_script("1+1"));
    eval_reply_deliver(first.request, us({"0", "VyrEvalRefused", "csp"}));
    // Discards the retry, so that the next send() sees only its own command.
    take_evals();
    eval_reply_deliver(first.request, us({"1", "2"}));
    run();

    cmd::Eval remembered = send("var a = 1; a");
    EXPECT_EQ(remembered.text, eval_expression_form("var a = 1; a"));
    // The script contains a statement, which the expression form cannot hold. Since that form is
    // already in use here, the syntax error is the final answer.
    eval_reply_deliver(remembered.request, us({"0", "SyntaxError", "Unexpected token 'var'"}));
    run();
    EXPECT_TRUE(take_evals().empty()) << "no retry of an answer that is already the expression form's";
    EXPECT_EQ(*result_, EvalResult(std::unexpected(EvalError::script("SyntaxError", "Unexpected token 'var'"))));

    // A load starts while a refusal is on its way from the old document.
    cmd::Eval late = send("2");
    // The change of document clears the remembered refusal. The late reply belongs to a request
    // made before it, so it must not set the memory again, and "3" starts in the wrapped form.
    eval_document_changed({3, 1});
    eval_reply_deliver(late.request, us({"0", "VyrEvalRefused", "old page"}));
    take_evals();
    EXPECT_EQ(send("3").text, eval_wrap_script("3"));
}

TEST_F(EvalTest, ALargeScriptAsksThePolicyFirstAndSendsOneFormAfterTheAnswer) {
    mount();
    // The padding sits in a comment, so the script is over 20000 characters long but still
    // evaluates to 1.
    const std::string big = "1 /*" + std::string(20000, ' ') + "*/";
    enum Form { Expression, Wrapped, Probe };
    // Sorts a command by comparing it with both full forms; what is left must be the probe, which
    // has to stay under 200 characters and so cannot contain the script.
    auto form_of = [&](const std::string& text) {
        if (text == eval_expression_form(big)) return Expression;
        if (text == eval_wrap_script(big)) return Wrapped;
        EXPECT_LT(text.size(), 200u) << "the probe does not carry the script";
        return Probe;
    };
    struct Case {
        std::string answer;  // the probe's reply
        Form follow;         // what follows under the same request
        Form next;           // what the next large script of the document starts with
    } cases[] = {
        // clang-format off
        {"1\x1f" "false", Expression, Expression},
        {"1\x1f" "true", Wrapped, Wrapped},
        // clang-format on
        {us({"0", "Error", "no result (page discarded)"}), Wrapped, Probe},
    };
    for (const auto& c : cases) {
        // Forgets the policy answer learned in the previous case, so each case begins with a
        // probe.
        eval_document_changed({3, 1});
        vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, big), &result_));
        auto probe = take_evals();
        ASSERT_EQ(probe.size(), 1u);
        EXPECT_EQ(form_of(probe[0].text), Probe);
        eval_reply_deliver(probe[0].request, c.answer);
        auto follow = take_evals();
        ASSERT_EQ(follow.size(), 1u) << c.answer;
        // Probe and script share one request number, so the caller sees a single evaluation.
        EXPECT_EQ(follow[0].request, probe[0].request);
        EXPECT_EQ(form_of(follow[0].text), c.follow) << c.answer;

        // A second large script shows what was remembered: after "false" it starts in the
        // expression form, after "true" in the wrapped form, and after a failed probe it has to
        // ask again.
        webview_automation_eval({3, 1}, big, [](bool, std::string) {});
        auto next = take_evals();
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(form_of(next[0].text), c.next) << c.answer;

        eval_reply_deliver(follow[0].request, us({"1", "1"}));
        run();
        EXPECT_EQ(*result_, EvalResult("1")) << c.answer;
        // Ends the automation request that is still open, so it does not carry over into the next
        // case.
        eval_fail_view({3, 1});
    }
}

TEST_F(EvalTest, DroppingAnAwaitingFutureForgetsItsRequest) {
    mount();
    std::optional<EvalResult> result;
    auto id = vyr::core::spawn_on_ui(webview_test::await_into(webview_eval(state_, "x"), &result));
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 1u);
    // Cancelling destroys the waiting future, which removes its request. The reply delivered
    // afterwards finds no request and leaves result empty.
    vyr::core::task_cancel(id);
    EXPECT_TRUE(eval_requests_of_view({3, 1}).empty());
    eval_reply_deliver(evals[0].request, us({"1", "1"}));
    run();
    EXPECT_FALSE(result);
}

TEST_F(EvalTest, AutomationEvalAnswersItsCallbackAndFailsForAGoneView) {
    std::vector<std::pair<bool, std::string>> answers;
    auto cb = [&](bool failed, std::string text) { answers.emplace_back(failed, std::move(text)); };
    webview_automation_eval({5, 1}, "document.title", cb);
    webview_automation_eval({5, 1}, "1", cb);
    auto evals = take_evals();
    ASSERT_EQ(evals.size(), 2u);
    eval_reply_deliver(evals[0].request, us({"1", "\"T\""}));
    // Only the second request is still open, since the first has had its reply; that one fails
    // with the gone message.
    eval_fail_view({5, 1});
    // For a view marked unsupported, both the web view and the canvas entry answer the callback
    // straight away.
    eval_mark_unsupported({6, 1}, true);
    webview_automation_eval({6, 1}, "1", cb);
    canvas_automation_eval({6, 1}, "1", cb);
    EXPECT_EQ(answers,
              (std::vector<std::pair<bool, std::string>>{{false, "\"T\""},
                                                         {true, "the web view is gone"},
                                                         {true, "javascript evaluation is unsupported here"},
                                                         {true, "javascript evaluation is unsupported here"}}));
}

}  // namespace

namespace {

// The guarded channel evaluations, run as the page would run them.
TEST(ChannelGuard, RunsOnlyOnTheSitesPagesAndAnswersInTheReplyForms) {
    const std::string prefix = vyr::webview::channel_page_prefix("site");
    // The smallest page the channel script needs under Node: window is the global object, its
    // location lies under the prefix, and the messaging and event functions do nothing.
    const std::string page =
        "var window = globalThis; window.location = { href: " + vyr::webview::js_string_literal(prefix + "index.html") +
        " }; window.vyrMessage = function(){ return Promise.resolve(null); };"
        "window.CustomEvent = CustomEvent; window.addEventListener = function(){};"
        "window.dispatchEvent = function(){};";
    auto install =
        node_eval(page, vyr::webview::channel_guard_script(prefix, vyr::webview::channel_install_text(4, "[]")));
    if (!install) GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(*install, us({"1", "true"}));
    // Installed and exchanged in one run: the page has nothing queued.
    auto both = node_eval(
        page + "eval(" +
            js_string_literal(vyr::webview::channel_guard_script(prefix, vyr::webview::channel_install_text(4, "[]"))) +
            ");",
        vyr::webview::channel_guard_script(prefix, "window.vyrChannel.exchange(4,null)"));
    // The exchange is called with 4, the number the channel was installed with, and answers an
    // empty object because nothing is queued.
    EXPECT_EQ(*both, us({"1", "{}"}));
    auto stale = node_eval(
        page + "eval(" +
            js_string_literal(vyr::webview::channel_guard_script(prefix, vyr::webview::channel_install_text(4, "[]"))) +
            ");",
        vyr::webview::channel_guard_script(prefix, "window.vyrChannel.exchange(3,null)"));
    // Number 3 does not match the installed 4, so the exchange answers null rather than data.
    EXPECT_EQ(*stale, us({"1", "null"}));
    // Another address: nothing runs.
    auto elsewhere = node_eval(
        "var window = globalThis; window.location = { href: 'https://evil.example/' };"
        "globalThis.ran = false;",
        vyr::webview::channel_guard_script(prefix, "(globalThis.ran = true)") + " + (globalThis.ran ? ' ran' : '')");
    // The appended check would add " ran" to the output had the guarded expression been evaluated,
    // so the bare null reply proves that it was not.
    EXPECT_EQ(*elsewhere, us({"1", "null"}));
    // A page without the channel fails the exchange evaluation.
    auto missing = node_eval(page, vyr::webview::channel_guard_script(prefix, "window.vyrChannel.exchange(1,null)"));
    EXPECT_TRUE(missing->starts_with(us({"0", "TypeError", ""}))) << *missing;
}

}  // namespace
