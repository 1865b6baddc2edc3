/*
 * Turns native events and route changes into script steps, prints each as a line and, while
 * recording, writes the whole script out again. The hooks set by install_recorder or
 * enable_action_log feed record_action and record_route_change, which add to, merge into or
 * replace the end of the step list and then publish it. All of them share one recorder per thread,
 * which is borrowed for short spans. The signals that tell others about a change are set only
 * after the borrow has ended, so that order has to be kept.
 */
#include "vyr/script/record.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/script/services.hpp"
#include "vyr/script_protocol/format.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;
namespace ev = vyr::core::ev;

namespace {
// steps and labels run in parallel: each step has a label slot, empty or not, and any change to
// one list must be made to the other. follow_up_open may be true only while there is a last step.
struct Recorder {
    bool recording = false;
    bool log_actions = false;
    std::vector<Step> steps;
    std::vector<std::optional<std::string>> labels;
    std::optional<std::filesystem::path> path;
    std::string failure_told;  // the kind of failure to write `path` the log said last
    // True after a recorded tap or select: the next route change may then replace that step.
    // follow_up_generation is the pump's drain count at that moment and limits how long this
    // holds.
    bool follow_up_open = false;
    std::uint64_t follow_up_generation = 0;
    // The id of the last click, kept so that a Tap event on the same element is not taken for a
    // second action.
    std::optional<std::string> last_click_id;
    // Counted even while no signal exists, so a signal made later starts from the current number.
    std::uint64_t revision = 0;
    std::optional<vyr::reactive::Signal<bool>> recording_signal;
    std::optional<vyr::reactive::Signal<std::uint64_t>> revision_signal;
};

// Each thread has a recorder of its own, so steps recorded on one thread do not show in a snapshot
// taken on another.
vyr::process::BorrowCell<Recorder>& recorder() {
    thread_local vyr::process::BorrowCell<Recorder> cell("vyr_script: recorder");
    return cell;
}

// Unlike the recorder, the sink is one object for the whole process. An empty function means
// standard output.
std::function<void(std::string_view)>& line_sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

void print_line(const std::string& line) {
    if (auto& sink = line_sink()) {
        sink(line);
        return;
    }
    // A sink gets the line without a newline; standard output gets line and newline in one write,
    // then a flush, so a program reading through a pipe sees it at once.
    std::string out = line + "\n";
    (void)std::fwrite(out.data(), 1, out.size(), stdout);
    (void)std::fflush(stdout);
}

// publish runs this before each write, so a change that updates only one of the lists panics
// instead of putting labels on the wrong steps.
void check_invariants(const Recorder& r) {
    if (r.steps.size() != r.labels.size()) vyr::panic("labels align with steps");
    if (r.follow_up_open && r.steps.empty()) vyr::panic("input_gen implies a last step");
}

// Signals are written outside the recorder's borrow.
void raise_revision() {
    std::optional<vyr::reactive::Signal<std::uint64_t>> signal;
    std::uint64_t value;
    {
        // The signal handle is copied out and set after this scope, so code that reacts to it can
        // borrow the recorder itself, for example through recorder_snapshot.
        auto r = recorder().borrow();
        value = ++r->revision;
        signal = r->revision_signal;
    }
    if (signal) signal->set(value);
}
void mark_recording() {
    std::optional<vyr::reactive::Signal<bool>> signal;
    {
        auto r = recorder().borrow();
        signal = r->recording_signal;
    }
    // Set only when it changes to true, so installing the recorder again with another path does
    // not raise this signal a second time.
    if (signal && !signal->get_untracked()) signal->set(true);
}

// A space is written only when another character follows, and never first, so both ends come out
// trimmed: "  Save \n file " becomes "Save file". Bytes outside ASCII pass through unchanged.
std::string collapse_whitespace(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (ws) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The shortest digits that read back to the same value, laid out without an
// exponent. Negative zero prints as 0: the sign means nothing to a control's value.
std::string plain_number(double v) {
    if (v == 0) return "0";
    // Infinity and NaN have no digits to lay out, so they keep the formatter's own spelling.
    if (!std::isfinite(v)) return fmt::format("{}", v);
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    if (error != std::errc()) return fmt::format("{}", v);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));  // [-]d[.ddd]e(+|-)dd
    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::size_t e = text.find('e');
    // Gathers the digits without the point: 1.2345e+03 gives 12345. Without a fraction, as in
    // 5e-01, e is 1 and the first digit is all there is.
    std::string digits(1, text.front());
    if (e > 1) digits.append(text.substr(2, e - 2));
    // Skips the sign as well, because from_chars accepts no plus; a minus is applied by hand
    // afterwards.
    std::string_view exponent_text = text.substr(e + 2);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    if (text[e + 1] == '-') exponent = -exponent;

    std::string out = negative ? "-" : "";
    // Where the point falls selects the layout. 1.25e-03 has point -2 and gives 0.00125,
    // 1.2345e+03 has point 4 and gives 1234.5, and 1e+21 has point 22, so 21 zeros follow the 1.
    long point = exponent + 1;  // digits before the decimal point
    auto count = static_cast<long>(digits.size());
    if (point <= 0) out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (point >= count) out += digits + std::string(static_cast<std::size_t>(point - count), '0');
    else
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    return out;
}

// Returns a pointer into the step, or null for a kind that has no string id. It is valid only
// while that step is neither moved nor replaced.
const std::string* step_id(const Step& step) {
    return std::visit(
        [](const auto& k) -> const std::string* {
            if constexpr (requires { k.id; }) {
                if constexpr (std::is_same_v<decltype(k.id), std::string>) return &k.id;
            }
            return nullptr;
        },
        step.kind);
}

bool is_tap_or_select(const Step& s) {
    return std::holds_alternative<sp::steps::Tap>(s.kind) || std::holds_alternative<sp::steps::Select>(s.kind);
}

// Each failure to write the file is said once, until a write succeeds again.
void say_once(Recorder& r, std::string kind, std::string_view message) {
    // Only the last kind is remembered. The error number is part of some kinds, so a different
    // error on the same path is told again.
    if (r.failure_told == kind) return;
    vyr::process::log_warn("vyr_script", "vyr record: {}", message);
    r.failure_told = std::move(kind);
}

// Truncated and written in place: the path may be a link (its target gets the
// script), a pipe or a terminal, none of which a rename may replace. Opened
// without blocking, so a pipe with no reader never holds the UI thread. A pipe
// gets the script whole or not at all: only once its reader has taken the last
// one, and only when the pipe can hold all of it. What is not written is
// written again after the next action.
void write_script(Recorder& r, std::string_view text) {
    const std::string path = r.path->string();
    // O_NONBLOCK also makes the open of a pipe without a reader fail with ENXIO, which gets its
    // own message below. The mode counts only when the file is created.
    int fd = ::open(r.path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved first, because formatting the message could change errno.
        const int error = errno;
        if (error == ENXIO)
            say_once(
                r, "no reader",
                fmt::format("{} is a pipe with no reader; the script is written again after the next action", path));
        else
            say_once(r, fmt::format("open {}", error),
                     fmt::format("cannot write {}: {}; the script is written again after the next action", path,
                                 std::strerror(error)));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        int capacity = ::fcntl(fd, F_GETPIPE_SZ);
        if (capacity >= 0 && static_cast<std::size_t>(capacity) < text.size()) {
            // Asks for a pipe big enough for the script. The call returns the size actually set,
            // which may be larger than asked; if it is refused, the old capacity stands and the
            // script may be turned away as too large.
            int grown = ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
            if (grown >= 0) capacity = grown;
        }
        int queued = 0;
        if (capacity >= 0 && static_cast<std::size_t>(capacity) < text.size()) {
            ::close(fd);
            say_once(r, "too large",
                     fmt::format("the script ({} bytes) does not fit in the pipe {} ({} bytes) and is not written",
                                 text.size(), path, capacity));
            return;
        }
        // Unread bytes mean the last script is still in the pipe. Writing now would append to it
        // and could run out of room halfway, so this script is left out.
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
            ::close(fd);
            say_once(r, "reader behind",
                     fmt::format("the reader of {} has not read the last script yet; the script is written whole "
                                 "once it has, after the next action",
                                 path));
            return;
        }
    }
    // Kept because text shrinks as it is written: with 500 bytes in all and 120 left, the message
    // reports 380 written.
    const std::size_t size = text.size();
    // A write may take only part of the text, so the loop goes on with the rest, and a signal
    // interruption is simply retried. Any other failure, a full non-blocking target included, ends
    // the attempt; the next publish starts again from the first byte.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            say_once(r, fmt::format("write {}", error),
                     fmt::format("the script written to {} was cut short after {} of {} bytes ({}); it is written "
                                 "whole again after the next action",
                                 path, size - text.size(), size, std::strerror(error)));
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A complete write re-arms the messages, so the same failure is told again if it comes back.
    r.failure_told.clear();
}

// Renders the full list each time instead of appending, because merging and replacing can change a
// step that was already written.
void publish(Recorder& r) {
    check_invariants(r);
    if (!r.path) return;
    write_script(r, render_recorded_script(r.steps, r.labels));
}

// Keeps only the latest of two adjacent steps when both are Navigate, or both are Select, Input or
// Toggle on the same id. Text events with "a", "ab" and "abc" in one field leave a single Input
// with "abc". Other kinds are appended each time, so two taps stay two taps.
void push_recorded_step(Recorder& r, Step step, std::optional<std::string> label) {
    if (!r.steps.empty()) {
        const Step& last = r.steps.back();
        bool merge = false;
        if (std::holds_alternative<sp::steps::Navigate>(last.kind) &&
            std::holds_alternative<sp::steps::Navigate>(step.kind))
            merge = true;
        auto same_id = [&] {
            const std::string* a = step_id(last);
            const std::string* b = step_id(step);
            return a && b && *a == *b;
        };
        if (std::holds_alternative<sp::steps::Select>(last.kind) &&
            std::holds_alternative<sp::steps::Select>(step.kind) && same_id())
            merge = true;
        if (std::holds_alternative<sp::steps::Input>(last.kind) &&
            std::holds_alternative<sp::steps::Input>(step.kind) && same_id())
            merge = true;
        if (std::holds_alternative<sp::steps::Toggle>(last.kind) &&
            std::holds_alternative<sp::steps::Toggle>(step.kind) && same_id())
            merge = true;
        if (merge) {
            // The label is replaced along with the step, even by an empty one, or it would
            // describe the step that is gone.
            r.steps.back() = std::move(step);
            r.labels.back() = std::move(label);
            return;
        }
    }
    r.steps.push_back(std::move(step));
    r.labels.push_back(std::move(label));
}

// The callbacks carry no state of their own. The functions they call check the recorder's flags
// first and return when neither recording nor logging is on.
void install_hooks() {
    vyr::core::tree_set_observer(vyr::core::TreeEventObserver(
        [](std::uint64_t node, const vyr::core::NativeEvent& event) { record_action(node, event); }));
    vyr::core::nav_watch_route([](std::string_view route) { record_route_change(route, std::nullopt); });
}
}  // namespace

// Builds the one-line form for the log, not the script's own syntax: a Select on id list with
// index 2 reads "select list = 2" after the prefix. Kinds without a branch print just their op
// name.
std::string format_recorded_action(const Step& step, const std::optional<std::string>& label, bool recording) {
    std::string line = recording ? "vyr record \u25B8 " : "vyrscript \u25B8 ";
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, sp::steps::Tap>) line += "tap " + k.id;
            else if constexpr (std::is_same_v<K, sp::steps::Input>)
                line += "input " + k.id + " = " + sp::quote_text(k.text.value_or(""));
            // clang-format off
            else if constexpr (std::is_same_v<K, sp::steps::SetValue>) line += "set_value " + k.id + " = " + plain_number(k.value);
            else if constexpr (std::is_same_v<K, sp::steps::Activate>) line += fmt::format("activate {} = {}", k.id, k.index);
            else if constexpr (std::is_same_v<K, sp::steps::Select>) line += fmt::format("select {} = {}", k.id, k.index);
            // clang-format on
            else if constexpr (std::is_same_v<K, sp::steps::Toggle>)
                line += fmt::format("toggle {} = {}", k.id, k.value.value_or(false) ? "true" : "false");
            else if constexpr (std::is_same_v<K, sp::steps::Navigate>)
                line += "navigate \u2192 " + (k.route.empty() ? std::string("/") : k.route);
            else line += std::string(K::op);
        },
        step.kind);
    // Collapsing the whitespace keeps a label with line breaks from splitting the log line.
    if (label) line += "  \"" + collapse_whitespace(*label) + "\"";
    return line;
}

// Adds the labels as trailing comments to the text made by script_doc_to_text. It finds the steps
// by counting lines, so it relies on each step starting with "- " in the first column, in list
// order.
std::string render_recorded_script(const std::vector<Step>& steps,
                                   const std::vector<std::optional<std::string>>& labels) {
    std::string text = sp::script_doc_to_text(steps);
    std::string out;
    // Starts at -1 so that lines before the first step get no label.
    long counter = -1;
    bool done = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::string_view line(text.data() + pos, (lf == std::string::npos ? text.size() : lf) - pos);
        pos = lf == std::string::npos ? text.size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only an unindented dash counts, so a list nested inside a step does not move the counter
        // on.
        if (line.size() >= 2 && line[0] == '-' && line[1] == ' ') {
            ++counter;
            done = false;
        }
        out += line;
        if (counter >= 0 && static_cast<std::size_t>(counter) < steps.size() &&
            static_cast<std::size_t>(counter) < labels.size() && labels[counter] && !done) {
            const Step& step = steps[counter];
            std::string_view trimmed = line;
            while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
            bool id_kind = std::holds_alternative<sp::steps::Tap>(step.kind) ||
                           std::holds_alternative<sp::steps::Input>(step.kind) ||
                           std::holds_alternative<sp::steps::Activate>(step.kind) ||
                           std::holds_alternative<sp::steps::Select>(step.kind) ||
                           std::holds_alternative<sp::steps::Toggle>(step.kind);
            bool nav = std::holds_alternative<sp::steps::Navigate>(step.kind);
            // The label goes on the line that names the target, which is indented, hence the
            // trimmed copy. done keeps a second matching line in the same step from getting it
            // too.
            if ((id_kind && trimmed.starts_with("id:")) || (nav && trimmed.starts_with("route:"))) {
                std::string label = collapse_whitespace(*labels[counter]);
                // Line breaks are already gone, which matters because the rest of a broken label
                // would land in the script as live text. Quotes are dropped so that the pair
                // around the label stays the only one: Say "hi" is written as "Say hi".
                std::erase(label, '"');
                out += " # \"" + label + "\"";
                done = true;
            }
        }
        // Each line ends in a plain newline, the last one included, whatever ending the source
        // text had.
        out += '\n';
    }
    return out;
}

void record_action(std::uint64_t node, const vyr::core::NativeEvent& event) {
    {
        // A short borrow for the early exit only. It ends before the tree is asked for the id and
        // label, so those calls run with the recorder free.
        auto r = recorder().borrow();
        if (!r->recording && !r->log_actions) return;
    }
    std::optional<std::string> id = vyr::core::try_with_tree([&](vyr::core::TreeOps& t) {
                                        return t.tree_element_id_of(vyr::core::node_id_unpack(node));
                                    }).value_or(std::nullopt);
    // Steps name their target by id, so an event on an element without one cannot be replayed and
    // is neither recorded nor printed.
    if (!id) return;
    bool click = event.is<ev::Click>();
    bool tap = event.is<ev::Tap>();
    std::optional<Step> step;
    if (click || tap) {
        // Click and Tap events both become a Tap step; which of the two came in matters only for
        // the duplicate check further down.
        step = Step(sp::steps::Tap{*id, false, 1u, std::nullopt, {}});
    } else if (auto* text = event.get_if<ev::TextChanged>()) {
        // Text typed into a password field is never recorded or printed.
        auto& secure = script_services().is_secure_field;
        if (!secure) service_missing("is_secure_field");
        if (secure && secure(node)) return;
        step = Step(sp::steps::Input{*id, text->text, std::nullopt, std::nullopt});
    } else if (auto* value = event.get_if<ev::ValueCommitted>()) {
        step = Step(sp::steps::SetValue{*id, value->value});
    } else if (auto* selection = event.get_if<ev::SelectionChanged>()) {
        step = Step(sp::steps::Select{*id, selection->index, false});
    } else if (auto* row = event.get_if<ev::RowActivated>()) {
        step = Step(sp::steps::Activate{*id, static_cast<std::uint64_t>(row->index)});
    } else if (auto* toggled = event.get_if<ev::Toggled>()) {
        // Recorded as a toggle with its new state: it replays as the same event.
        step = Step(sp::steps::Toggle{*id, toggled->on});
    }
    if (!step) return;
    std::optional<std::string> label = vyr::core::with_tree_describe_node(node);
    {
        auto r = recorder().borrow();
        // A press can arrive as Click and then Tap. After a Click on "save" a Tap on "save" is
        // dropped, while a Tap on another id is kept and clears the remembered click, as does any
        // other recorded kind of event.
        bool drop = tap && r->last_click_id == *id;
        if (!drop) {
            r->last_click_id = click ? std::optional<std::string>(*id) : std::nullopt;
            print_line(format_recorded_action(*step, label, r->recording));
            if (r->recording) {
                // Worked out before the step is moved into the list, after which it could no
                // longer be inspected. Printing comes first for the same reason.
                bool follow = is_tap_or_select(*step);
                push_recorded_step(*r, std::move(*step), std::move(label));
                // Set for each recorded step, so anything other than a tap or select closes the
                // window an earlier tap had opened.
                r->follow_up_open = follow;
                if (follow) r->follow_up_generation = vyr::core::pump_drain_count();
                publish(*r);
            }
        }
    }
    raise_revision();
}

// Records a Navigate step, or lets it take the place of the tap or select that led to it, so the
// script keeps the destination and not both. With only the action log on, the line is printed and
// the step list stays as it is.
void record_route_change(std::string_view route, std::optional<std::string> label) {
    {
        auto r = recorder().borrow();
        if (!r->recording && !r->log_actions) return;
        Step step = sp::steps::Navigate{std::string(route)};
        if (!r->recording) {
            print_line(format_recorded_action(step, label, false));
        } else {
            std::uint64_t now = vyr::core::pump_drain_count();
            // With a tap at drain count 40, a route change at 40 or 41 replaces it and one at 42
            // is added as a step of its own. A count below the stored one is treated as 0 passed,
            // so the unsigned subtraction cannot wrap.
            std::uint64_t since = now >= r->follow_up_generation ? now - r->follow_up_generation : 0;
            bool replaces = r->follow_up_open && since <= 1 && !r->steps.empty() && is_tap_or_select(r->steps.back());
            print_line(format_recorded_action(step, label, true));
            if (replaces) {
                // Replaced in place without the merge rules, so a Navigate that stood before the
                // tap stays as a separate step.
                r->steps.back() = std::move(step);
                r->labels.back() = std::move(label);
            } else {
                push_recorded_step(*r, std::move(step), std::move(label));
            }
            // One tap accounts for one route change. A second one right after goes through
            // push_recorded_step, which merges it into the Navigate just written.
            r->follow_up_open = false;
            publish(*r);
        }
    }
    raise_revision();
}

// Starts a recording, or redirects a running one. The first call drops old steps; a call while
// recording keeps them and changes only the path, so the new file begins with everything recorded
// so far.
void install_recorder(std::filesystem::path path) {
    {
        auto r = recorder().borrow();
        if (!r->recording) {
            r->steps.clear();
            r->labels.clear();
            r->follow_up_open = false;
            r->path.reset();
            r->recording = true;
        }
        r->path = std::move(path);
        // Written at once, before any action, so an unusable path is reported now and an old file
        // does not keep its former content.
        publish(*r);
    }
    install_hooks();
    mark_recording();
    raise_revision();
}

void enable_action_log() {
    // The borrow ends with this statement, before the hooks are installed. Steps and path are
    // untouched, so logging can be turned on during a recording.
    recorder().borrow()->log_actions = true;
    install_hooks();
}

vyr::reactive::Signal<bool> recorder_recording_signal() {
    auto r = recorder().borrow();
    if (!r->recording_signal) {
        bool value = r->recording;
        // Made on the first request and kept, so later callers on this thread get the same signal.
        // It belongs to the root owner and not to the scope that happened to ask first, whose end
        // would otherwise take the signal along.
        r->recording_signal = vyr::reactive::reactive_with_owner(
            vyr::reactive::reactive_root_owner(), [&] { return vyr::reactive::signal_new_core_a(value); });
    }
    return *r->recording_signal;
}

vyr::reactive::Signal<std::uint64_t> recorder_revision_signal() {
    auto r = recorder().borrow();
    if (!r->revision_signal) {
        // Starts from the count so far: if seven changes came before the first request, the signal
        // begins at 7, in step with the value in the snapshot.
        std::uint64_t value = r->revision;
        r->revision_signal = vyr::reactive::reactive_with_owner(
            vyr::reactive::reactive_root_owner(), [&] { return vyr::reactive::signal_new_core_a(value); });
    }
    return *r->revision_signal;
}

// Reads all fields under one borrow, so steps, labels and revision belong to the same moment.
RecorderView recorder_snapshot() {
    auto r = recorder().borrow();
    return RecorderView{r->recording, r->log_actions, r->steps, r->labels, r->revision};
}

// Passing an empty function sends the lines back to standard output.
void set_action_line_sink_for_tests(std::function<void(std::string_view)> sink) { line_sink() = std::move(sink); }

// Resets only the calling thread's recorder and also forgets both signals, so signals handed out
// earlier are no longer updated. The route watcher stays installed but returns early, since both
// flags are now false. A line sink that was set stays in place.
void recorder_reset_for_tests() {
    *recorder().borrow() = Recorder{};
    vyr::core::tree_set_observer(std::nullopt);
}

}  // namespace vyr::script
