// The fake's state: the call log, handles, answers, kept callbacks, the post
// queues, and the helpers tests use to read them and to fire callbacks.

#include "fake_state.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "vyr/process/panic.hpp"

namespace vyr::xaml {

namespace {

// Wording for the panic messages of checked(). The switch has no default, so a compiler can warn
// when a new kind is not handled.
const char* kind_name(Arg::Kind kind) {
    switch (kind) {
        case Arg::Kind::None: return "nothing";
        case Arg::Kind::Int: return "an integer";
        case Arg::Kind::Uint: return "an unsigned integer";
        case Arg::Kind::Real: return "a double";
        case Arg::Kind::Text: return "a text";
        case Arg::Kind::Handle: return "a handle";
        case Arg::Kind::Pointer: return "a pointer";
        case Arg::Kind::Function: return "a callback";
        case Arg::Kind::Anim: return "an animation";
        case Arg::Kind::Date: return "a date";
        case Arg::Kind::Reals: return "a double array";
        case Arg::Kind::Ints: return "an integer array";
        case Arg::Kind::Uints: return "an unsigned array";
        case Arg::Kind::Bytes: return "a byte array";
    }
    return "?";
}

// All typed readers of Call go through here. A wrong index or kind stops the test with the logged
// call in the message. When several kinds are accepted, the message names the first one. The
// returned reference points into the call, so it is valid as long as that Call is.
const Arg& checked(const Call& call, std::size_t n, std::initializer_list<Arg::Kind> kinds) {
    if (n >= call.args.size()) {
        vyr::panic(fmt::format("fake: {} has {} arguments, none at {}", call.text(), call.args.size(), n));
    }
    const Arg& arg = call.args[n];
    for (Arg::Kind kind : kinds) {
        if (arg.kind == kind) return arg;
    }
    vyr::panic(fmt::format("fake: argument {} of {} is {}, not {}", n, call.text(), kind_name(arg.kind),
                           kind_name(*kinds.begin())));
}

// Makes a text printable on one line of the log. A tab becomes \t and a byte of value 1 becomes
// \x01.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned so that UTF-8 bytes above 0x7f are not negative; otherwise they would pass
    // the test against 0x20 and be escaped as control characters.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Formats numbers for the log: 2 and 3 give [2, 3], and no values give [].
template <class T>
std::string join_numbers(const std::vector<T>& values) {
    std::string out = "[";
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) out += ", ";
        out += fmt::format("{}", values[k]);
    }
    return out + "]";
}

}  // namespace

// ---- Call ----

std::int64_t Call::i(std::size_t n) const {
    const Arg& arg = checked(*this, n, {Arg::Kind::Int, Arg::Kind::Uint});
    // Signed and unsigned arguments can be read either way, with the bits kept: the largest 64-bit
    // unsigned value reads as -1 here, and -1 reads as that value through u().
    return arg.kind == Arg::Kind::Int ? arg.i : static_cast<std::int64_t>(arg.u);
}
std::uint64_t Call::u(std::size_t n) const {
    const Arg& arg = checked(*this, n, {Arg::Kind::Uint, Arg::Kind::Int});
    return arg.kind == Arg::Kind::Uint ? arg.u : static_cast<std::uint64_t>(arg.i);
}
double Call::f(std::size_t n) const { return checked(*this, n, {Arg::Kind::Real}).f; }
// A null text reads as an empty string here; use is_null to tell the two apart.
std::string Call::s(std::size_t n) const { return checked(*this, n, {Arg::Kind::Text}).text; }
// Works for every kind, so it checks the index itself instead of calling checked().
bool Call::is_null(std::size_t n) const {
    if (n >= args.size()) vyr::panic(fmt::format("fake: {} has no argument {}", text(), n));
    return args[n].null;
}
void* Call::h(std::size_t n) const {
    return const_cast<void*>(checked(*this, n, {Arg::Kind::Handle, Arg::Kind::Pointer}).ptr);
}
const std::vector<double>& Call::reals(std::size_t n) const { return checked(*this, n, {Arg::Kind::Reals}).reals; }
const std::vector<std::int64_t>& Call::ints(std::size_t n) const { return checked(*this, n, {Arg::Kind::Ints}).ints; }
const std::vector<std::uint64_t>& Call::uints(std::size_t n) const {
    return checked(*this, n, {Arg::Kind::Uints}).uints;
}
const std::vector<std::uint8_t>& Call::bytes(std::size_t n) const {
    return checked(*this, n, {Arg::Kind::Bytes}).bytes;
}
const Arg& Call::anim(std::size_t n) const { return checked(*this, n, {Arg::Kind::Anim}); }
VyrCivilDate Call::date(std::size_t n) const { return checked(*this, n, {Arg::Kind::Date}).date; }

// The handle a call is filed under: its first Handle argument, even if that one is null, and
// otherwise the handle it returned. For a popover that is the anchor, not the content, and for a
// constructor without handle arguments it is the new object.
void* Call::handle() const {
    for (const Arg& arg : args) {
        if (arg.kind == Arg::Kind::Handle) return const_cast<void*>(arg.ptr);
    }
    return result_handle();
}
void* Call::result_handle() const { return result.kind == Arg::Kind::Handle ? const_cast<void*>(result.ptr) : nullptr; }

// Prints the call with its arguments, not its result. Known handles appear by ordinal and pointers
// as a fixed word, so the text can be compared between runs.
std::string Call::text() const {
    auto one = [](const Arg& arg) -> std::string {
        switch (arg.kind) {
            case Arg::Kind::None: return "";
            case Arg::Kind::Int: return fmt::format("{}", arg.i);
            case Arg::Kind::Uint: return fmt::format("{}", arg.u);
            case Arg::Kind::Real: return fmt::format("{}", arg.f);
            case Arg::Kind::Text: return arg.null ? "null" : quoted(arg.text);
            case Arg::Kind::Handle:
                if (arg.null) return "null";
                // Ordinals start at 1, so 0 means record() did not find the handle in its table;
                // the raw address is then shown after a question mark.
                return arg.u != 0 ? fmt::format("#{}", arg.u) : fmt::format("?{}", arg.ptr);
            case Arg::Kind::Pointer: return arg.null ? "null" : "ptr";
            case Arg::Kind::Function: return arg.null ? "null" : "fn";
            case Arg::Kind::Anim:
                if (arg.null) return "null";
                return fmt::format("anim{{{}, {}, {}, {}, {}}}", arg.anim.delay_ms, arg.anim.duration_ms,
                                   arg.anim.repeat, arg.anim.reverse, join_numbers(arg.reals));
            case Arg::Kind::Date: return fmt::format("{}-{}-{}", arg.date.year, arg.date.month, arg.date.day);
            case Arg::Kind::Reals: return arg.null ? "null" : join_numbers(arg.reals);
            case Arg::Kind::Ints: return arg.null ? "null" : join_numbers(arg.ints);
            case Arg::Kind::Uints: return arg.null ? "null" : join_numbers(arg.uints);
            // Shows the size alone, to keep images out of the log text.
            case Arg::Kind::Bytes: return arg.null ? "null" : fmt::format("bytes[{}]", arg.bytes.size());
        }
        return "?";
    };
    std::string out = name + "(";
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k > 0) out += ", ";
        out += one(args[k]);
    }
    return out + ")";
}

// ---- Fake: state and log ----

Fake& fake() {
    static Fake instance;
    return instance;
}

// Returns a mutable reference from a const method, so the const readers can lock the mutex too.
Fake::State& Fake::state() const {
    static State instance;
    return instance;
}

// Returns everything to the starting state. Call it between tests, not while handles are in use:
// handles from before become unknown to the fake.
void Fake::reset() {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.calls.clear();
    st.registrations.clear();
    st.handles.clear();
    // Frees the memory behind the handles. Later allocations may reuse an address, so an old
    // handle kept across a reset can look like a new one.
    st.storage.clear();
    // Restarting at 1 gives a test the same handle numbers whichever tests ran before it.
    st.next_ordinal = 1;
    st.faults.clear();
    st.answers.clear();
    st.null_answers.clear();
    st.outs.clear();
    st.monitors.clear();
    st.theme_colors.clear();
    st.font_families.clear();
    st.element_facts.clear();
    st.accessibility.clear();
    st.text_metrics = VyrTextMetrics{};
    st.visible_rows.clear();
    st.pinned_keys.clear();
    st.content_width = 800;
    st.content_height = 600;
    st.kept_images.clear();
    st.label_texts.clear();
    st.label_wraps.clear();
    st.secure_fields.clear();
    st.posts.clear();
    st.delayed.clear();
    st.delayed_seq = 0;
    st.now_ms = 0;
    st.quit = false;
    st.run_body = nullptr;
}

// Empties the log alone. Registrations stay, so callbacks set up earlier can still be fired.
void Fake::clear_calls() {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.calls.clear();
}

// Returns a copy, so the result does not change while further calls are recorded.
std::vector<Call> Fake::calls() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.calls;
}

std::vector<Call> Fake::calls(std::string_view name) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    std::vector<Call> out;
    for (const Call& call : st.calls) {
        if (call.name == name) out.push_back(call);
    }
    return out;
}

std::size_t Fake::count(std::string_view name) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return static_cast<std::size_t>(
        std::count_if(st.calls.begin(), st.calls.end(), [&](const Call& call) { return call.name == name; }));
}

// Searches from the newest call back and panics if there is none, so the result needs no check.
Call Fake::last(std::string_view name) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    for (auto it = st.calls.rbegin(); it != st.calls.rend(); ++it) {
        if (it->name == name) return *it;
    }
    vyr::panic(fmt::format("fake: no call of {}", name));
}

// Matches on Call::handle(), that is, the call's first handle argument or, without one, its
// result. A handle passed in a later position is not found this way.
Call Fake::last(std::string_view name, const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    for (auto it = st.calls.rbegin(); it != st.calls.rend(); ++it) {
        if (it->name == name && it->handle() == handle) return *it;
    }
    // ordinal() locks the mutex again while it is held here. An unknown handle is printed as #0.
    vyr::panic(fmt::format("fake: no call of {} for handle #{}", name, ordinal(handle)));
}

std::vector<std::string> Fake::names() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    std::vector<std::string> out;
    out.reserve(st.calls.size());
    for (const Call& call : st.calls) out.push_back(call.name);
    return out;
}

std::vector<std::string> Fake::faults() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.faults;
}

void Fake::add_fault(std::string text) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.faults.push_back(std::move(text));
}

// ---- handles ----

void* Fake::issue(std::string_view kind) {
    State& st = state();
    std::lock_guard lock(st.mu);
    // A real allocation per handle: distinct, and kept until reset so that a stale
    // handle is reported rather than dereferenced.
    auto block = std::make_unique<std::uint64_t>(st.next_ordinal);
    void* handle = block.get();
    // Moving the pointer into the vector leaves the block at its address, and so does a later
    // growth of the vector, so the handle stays valid.
    st.storage.push_back(std::move(block));
    st.handles.emplace(handle, State::HandleRec{st.next_ordinal, std::string(kind), true});
    ++st.next_ordinal;
    return handle;
}

bool Fake::is_handle(const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.handles.contains(handle);
}

bool Fake::is_live(const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.handles.find(handle);
    return it != st.handles.end() && it->second.live;
}

// Answers for dead handles as well; an empty string means the handle is unknown.
std::string Fake::handle_kind(const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.handles.find(handle);
    return it == st.handles.end() ? std::string() : it->second.kind;
}

std::uint64_t Fake::ordinal(const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.handles.find(handle);
    return it == st.handles.end() ? 0 : it->second.ordinal;
}

std::vector<void*> Fake::live_handles() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    std::vector<std::pair<std::uint64_t, void*>> found;
    for (const auto& [handle, rec] : st.handles) {
        if (rec.live) found.emplace_back(rec.ordinal, const_cast<void*>(handle));
    }
    // Sorts by ordinal, the first of the pair, so handles come back in the order they were issued
    // and not in the map's order.
    std::sort(found.begin(), found.end());
    std::vector<void*> out;
    for (const auto& entry : found) out.push_back(entry.second);
    return out;
}

// Freed handles are left out, as the search starts from live_handles().
std::vector<void*> Fake::handles_of_kind(std::string_view kind) const {
    std::vector<void*> out;
    for (void* handle : live_handles()) {
        if (handle_kind(handle) == kind) out.push_back(handle);
    }
    return out;
}

void Fake::mark_dead(const void* handle, std::string_view entry) {
    if (handle == nullptr) return;
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.handles.find(handle);
    if (it == st.handles.end()) return;  // already reported as unknown by record()
    if (!it->second.live) {
        // The first free wins; a second one is reported and changes nothing.
        st.faults.push_back(fmt::format("{}: handle #{} ({}) freed twice", entry, it->second.ordinal, it->second.kind));
        return;
    }
    it->second.live = false;
}

// ---- answers ----

void Fake::answer(std::string_view name, double value) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.null_answers.erase(std::string(name));
    st.answers[std::string(name)] = value;
}

void Fake::answer_null(std::string_view name) {
    State& st = state();
    std::lock_guard lock(st.mu);
    // Takes effect for entries that return a handle. It lasts until answer() is called for the
    // same name or the fake is reset.
    st.null_answers.insert(std::string(name));
}

std::optional<double> Fake::answered(std::string_view name) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.answers.find(std::string(name));
    if (it == st.answers.end()) return std::nullopt;
    return it->second;
}

bool Fake::answers_null(std::string_view name) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.null_answers.contains(std::string(name));
}

// A null handle stores the default that applies to handles without values of their own.
void Fake::set_out(std::string_view name, std::vector<double> values) { set_out(name, nullptr, std::move(values)); }

void Fake::set_out(std::string_view name, const void* handle, std::vector<double> values) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.outs[{std::string(name), handle}] = std::move(values);
}

std::vector<double> Fake::out_values(std::string_view name, const void* handle, std::size_t count) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    std::vector<double> values(count, 0.0);
    auto it = st.outs.find({std::string(name), handle});
    // Values set for the handle win, and the default is used when there are none. A list that is
    // too short is not completed from the default: {5} for two outs gives 5 and 0.
    if (it == st.outs.end()) it = st.outs.find({std::string(name), nullptr});
    if (it != st.outs.end()) {
        for (std::size_t k = 0; k < count && k < it->second.size(); ++k) values[k] = it->second[k];
    }
    return values;
}

void Fake::set_monitors(std::vector<VyrMonitorRecord> monitors) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.monitors = std::move(monitors);
}

void Fake::set_theme_color(std::string_view key, bool dark, std::uint32_t argb) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.theme_colors[{std::string(key), dark}] = argb;
}

void Fake::set_font_families(std::string text) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.font_families = std::move(text);
}

void Fake::set_element_facts(const void* handle, const VyrElementFacts& facts, std::int32_t bits) {
    State& st = state();
    std::lock_guard lock(st.mu);
    // bits is the return value of vyr_xaml_query_element, stored together with the facts it copies
    // out.
    st.element_facts[handle] = {facts, bits};
}

void Fake::set_accessibility(const void* handle, AccessibilityAnswer answer) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.accessibility[handle] = std::move(answer);
}

void Fake::set_text_metrics(const VyrTextMetrics& metrics) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.text_metrics = metrics;
}

void Fake::set_visible_rows(const void* list, std::vector<WinuiListVisibleRow> rows) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.visible_rows[list] = std::move(rows);
}

void Fake::set_pinned_key(const void* list, std::uint64_t key) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.pinned_keys[list] = key;
}

// Changes the stored size without telling anyone. It is heard by a content size callback
// registered afterwards; to notify one already registered, use fire_content_size.
void Fake::set_content_size(std::uint32_t width, std::uint32_t height) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.content_width = width;
    st.content_height = height;
}

std::optional<std::vector<std::uint8_t>> Fake::kept_image(std::uint64_t id) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.kept_images.find(id);
    // No value means the id is not kept, which is different from a kept image with no bytes.
    if (it == st.kept_images.end()) return std::nullopt;
    return it->second;
}

std::string Fake::label_text(const void* label) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    auto it = st.label_texts.find(label);
    return it == st.label_texts.end() ? std::string() : it->second;
}

bool Fake::field_secure(const void* field) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.secure_fields.contains(field);
}

// ---- recording ----

Call Fake::record(std::string_view name, std::vector<Arg> args, const Result& result) {
    State& st = state();
    std::lock_guard lock(st.mu);
    Call call;
    call.name = std::string(name);
    for (Arg& arg : args) {
        if (arg.kind != Arg::Kind::Handle || arg.null) continue;
        auto it = st.handles.find(arg.ptr);
        if (it == st.handles.end()) {
            st.faults.push_back(fmt::format("{}: unknown handle {}", name, arg.ptr));
            continue;
        }
        // Stored in the argument now, so the log can name the handle without another lookup.
        arg.u = it->second.ordinal;
        if (!it->second.live) {
            st.faults.push_back(
                fmt::format("{}: handle #{} ({}) used after it was freed", name, it->second.ordinal, it->second.kind));
        }
    }
    call.args = std::move(args);
    if (result.kind == Result::Kind::Handle) {
        call.result.kind = Arg::Kind::Handle;
        // A null result keeps the Handle kind, so result_handle() returns null without the call
        // looking like one that has no result.
        if (st.null_answers.contains(call.name)) {
            call.result.null = true;
        } else {
            // issue() locks the same mutex again, so it must be one that a thread can lock
            // repeatedly.
            call.result.ptr = issue(result.handle_kind);
            call.result.u = st.handles.at(call.result.ptr).ordinal;
        }
    } else if (result.kind == Result::Kind::Value) {
        call.result.kind = Arg::Kind::Real;
        auto it = st.answers.find(call.name);
        call.result.f = it != st.answers.end() ? it->second : result.value;
    }
    st.calls.push_back(call);
    // The kind decides, not the value: a setter called with a null callback is kept too. As the
    // newest registration it hides the earlier one, which is how a callback is cleared.
    bool registers =
        std::any_of(call.args.begin(), call.args.end(), [](const Arg& arg) { return arg.kind == Arg::Kind::Function; });
    if (registers) st.registrations.push_back(call);
    return call;
}

void Fake::drop_registrations(const void* handle) {
    // Many registrations have no handle at all and answer null for one, so without this check a
    // null handle would remove the callbacks of the application-wide setters.
    if (handle == nullptr) return;
    State& st = state();
    std::lock_guard lock(st.mu);
    std::erase_if(st.registrations,
                  [&](const Call& call) { return call.handle() == handle || call.result_handle() == handle; });
}

// For entries whose key is not the first handle, such as the popover's content or a frame's token.
// The match runs with the lock held.
void Fake::drop_registration(std::string_view entry, const std::function<bool(const Call&)>& match) {
    State& st = state();
    std::lock_guard lock(st.mu);
    std::erase_if(st.registrations, [&](const Call& call) { return call.name == entry && match(call); });
}

// ---- callbacks ----

std::optional<Call> Fake::registration(std::string_view entry, const void* handle) const {
    State& st = state();
    std::lock_guard lock(st.mu);
    for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
        // The newest match wins. A null handle finds registrations made without one, and the extra
        // null check keeps it from also matching calls on some other handle that merely returned
        // none.
        if (it->name == entry && (it->handle() == handle || (handle != nullptr && it->result_handle() == handle))) {
            return *it;
        }
    }
    return std::nullopt;
}

// Finds the call that created the object, whatever its entry is called. The lookup matches on the
// result alone, so setters called on the object later are not mistaken for it.
std::optional<Call> Fake::constructor_registration(const void* handle) const {
    if (handle == nullptr) return std::nullopt;
    State& st = state();
    std::lock_guard lock(st.mu);
    for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
        if (it->result_handle() == handle) return *it;
    }
    return std::nullopt;
}

// nth counts the callbacks of the entry from 0, including null ones, and not the argument
// positions. In vyr_xaml_nav_new, number 2 is back although it is argument 3. Null is returned if
// nothing is registered or that callback is null; a number past the last one panics.
void (*Fake::find_callback(std::string_view entry, const void* handle, std::size_t nth, const std::type_info& type,
                           std::uint64_t* token) const)() {
    std::optional<Call> reg = registration(entry, handle);
    if (!reg) return nullptr;
    std::size_t seen = 0;
    for (const Arg& arg : reg->args) {
        // Written before the callback is looked up, so the token is set even when null is returned
        // afterwards.
        if (arg.token && token != nullptr) *token = arg.u;
    }
    for (const Arg& arg : reg->args) {
        if (arg.kind != Arg::Kind::Function) continue;
        if (seen++ != nth) continue;
        if (arg.null) return nullptr;
        // Compares the type_info objects by value, because two of them may describe the same type
        // at different addresses.
        if (*arg.fn_type != type) {
            vyr::panic(fmt::format("fake: callback {} of {} is fired with the wrong type", nth, reg->text()));
        }
        return arg.fn;
    }
    vyr::panic(fmt::format("fake: {} has no callback {}", reg->text(), nth));
}

// Counts like find_callback but returns false for a number that is out of range instead of
// panicking.
bool Fake::has_callback(std::string_view entry, const void* handle, std::size_t nth) const {
    std::optional<Call> reg = registration(entry, handle);
    if (!reg) return false;
    std::size_t seen = 0;
    for (const Arg& arg : reg->args) {
        if (arg.kind == Arg::Kind::Function && seen++ == nth) return !arg.null;
    }
    return false;
}

// ---- posts and the loop ----

std::size_t Fake::run_posts(std::size_t limit) {
    State& st = state();
    std::size_t ran = 0;
    while (ran < limit) {
        State::Post post;
        {
            std::lock_guard lock(st.mu);
            if (st.posts.empty()) break;
            post = st.posts.front();
            st.posts.pop_front();
        }
        // Called with the lock released and the entry already removed, so the post may queue
        // others or call run_posts itself.
        if (post.fn != nullptr) post.fn(post.data);
        ++ran;
    }
    return ran;
}

std::size_t Fake::pending_posts() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.posts.size();
}

std::size_t Fake::pending_delayed() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.delayed.size();
}

std::size_t Fake::advance(std::uint32_t milliseconds) {
    State& st = state();
    {
        std::lock_guard lock(st.mu);
        // The clock jumps to its end value before anything runs. After advance(25) from 0, posts
        // due at 10 and 20 both run and see a time of 25, and one of them that posts with a delay
        // of 5 is due at 30 and waits.
        st.now_ms += milliseconds;
    }
    std::size_t ran = 0;
    for (;;) {
        State::Delayed due;
        {
            std::lock_guard lock(st.mu);
            // The earliest due time is searched afresh on each round, because the callback before
            // may have added posts. Equal times run in posting order.
            auto it = std::min_element(st.delayed.begin(), st.delayed.end(), [](const auto& a, const auto& b) {
                return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.seq < b.seq;
            });
            if (it == st.delayed.end() || it->due_ms > st.now_ms) break;
            due = *it;
            st.delayed.erase(it);
        }
        if (due.fn != nullptr) due.fn(due.data);
        ++ran;
    }
    return ran;
}

std::uint64_t Fake::now_ms() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.now_ms;
}

bool Fake::quit_requested() const {
    State& st = state();
    std::lock_guard lock(st.mu);
    return st.quit;
}

// Stores the work for the next vyr_xaml_run, replacing any body not yet run.
void Fake::on_run(std::function<void()> body) {
    State& st = state();
    std::lock_guard lock(st.mu);
    st.run_body = std::move(body);
}

// ---- named fire helpers ----

bool Fake::fire_menu(std::uint64_t id) { return call<VyrMenuFn>("vyr_xaml_set_menu_callback", nullptr, 0, id); }
bool Fake::fire_toolbar(std::uint64_t action, std::uint64_t kind, std::uint64_t value, const char* text) {
    return call<VyrToolbarFn>("vyr_xaml_set_toolbar_callback", nullptr, 0, action, kind, value, text);
}
bool Fake::fire_present(std::uint64_t token, std::int32_t kind, std::uint64_t index, const char* text) {
    return call<VyrPresentFn>("vyr_xaml_set_present_callback", nullptr, 0, token, kind, index, text);
}
bool Fake::fire_status_icon(std::int32_t kind, std::uint64_t value) {
    return call<VyrStatusIconFn>("vyr_xaml_set_status_icon_callback", nullptr, 0, kind, value);
}
bool Fake::fire_forward(std::string_view arguments) {
    std::string copy(arguments);  // NUL-terminated for the callee, length without it
    return call<VyrForwardFn>("vyr_xaml_set_forward_callback", nullptr, 0, copy.c_str(),
                              static_cast<std::uint32_t>(arguments.size()));
}
bool Fake::fire_main_activate(std::int32_t state) {
    return call<VyrMainActivateFn>("vyr_xaml_set_main_activate_callback", nullptr, 0, state);
}
bool Fake::fire_request_close() { return call<VyrVoidFn>("vyr_xaml_set_request_close_callback", nullptr, 0); }
bool Fake::fire_appearance() { return call<VyrVoidFn>("vyr_xaml_set_appearance_callback", nullptr, 0); }
bool Fake::fire_inset(std::uint64_t token, double inset) {
    return call<VyrInsetFn>("vyr_xaml_set_inset_callback", nullptr, 0, token, inset);
}
bool Fake::fire_window_state(std::uint64_t token, std::uint32_t state) {
    return call<VyrWindowStateFn>("vyr_xaml_set_window_state_callback", nullptr, 0, token, state);
}
bool Fake::fire_window_size(std::uint64_t token, std::uint32_t width, std::uint32_t height) {
    // The three window callbacks sit in one setter, in the order size, close, activate, so the
    // number passed to call must follow that order.
    return call<VyrWindowSizeFn>("vyr_xaml_set_window_callbacks", nullptr, 0, token, width, height);
}
bool Fake::fire_window_close(std::uint64_t token) {
    return call<VyrTokenFn>("vyr_xaml_set_window_callbacks", nullptr, 1, token);
}
bool Fake::fire_window_activate(std::uint64_t token, std::int32_t active) {
    return call<VyrWindowActivateFn>("vyr_xaml_set_window_callbacks", nullptr, 2, token, active);
}
bool Fake::fire_content_size(std::uint32_t width, std::uint32_t height) {
    // The setter's window argument is not used, so its registration carries whatever the caller passed.
    State& st = state();
    VyrContentSizeFn fn = nullptr;
    {
        std::lock_guard lock(st.mu);
        for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
            if (it->name != "vyr_xaml_set_content_size_callback") continue;
            const Arg& arg = it->args.at(1);
            // The newest setter call decides, so a null callback there makes this return false
            // even if an older one was set.
            if (!arg.null) fn = reinterpret_cast<VyrContentSizeFn>(arg.fn);
            break;
        }
    }
    if (fn == nullptr) return false;
    fn(width, height);
    return true;
}
bool Fake::fire_text_scale() { return call<VyrVoidFn>("vyr_xaml_watch_text_scale", nullptr, 0); }
bool Fake::fire_reduce_motion() { return call<VyrVoidFn>("vyr_xaml_watch_reduce_motion", nullptr, 0); }
bool Fake::fire_pointer_kind(std::int32_t kind) {
    return call<VyrPointerKindFn>("vyr_xaml_set_pointer_kind_callback", nullptr, 0, kind);
}
bool Fake::fire_trace(std::uint64_t token, const char* text) {
    return call<VyrTraceFn>("vyr_xaml_set_trace_callback", nullptr, 0, token, text);
}
// No value means no callback is registered; otherwise the result is what the callback answered,
// which may be 0.
std::optional<std::int32_t> Fake::fire_escape(std::uint64_t token, const char* key, std::int32_t modifiers) {
    VyrNavKeyFn fn = callback<VyrNavKeyFn>("vyr_xaml_set_escape_callback", nullptr, 0);
    if (fn == nullptr) return std::nullopt;
    return fn(token, key, modifiers);
}
bool Fake::fire_label_link(std::uint64_t token, const char* url) {
    return call<VyrLinkFn>("vyr_xaml_label_link_callback", nullptr, 0, token, url);
}

bool Fake::fire_loaded(const void* element) { return fire<VyrTokenFn>("vyr_xaml_on_control_loaded", element, 0); }
bool Fake::fire_cover_escape(const void* element) { return fire<VyrTokenFn>("vyr_xaml_cover_escape", element, 0); }

bool Fake::fire_popover_dismissed(const void* content) {
    // The popover's registration is keyed by its content (argument 1), not its anchor.
    State& st = state();
    std::optional<Call> reg;
    {
        std::lock_guard lock(st.mu);
        for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
            if (it->name == "vyr_xaml_popover" && it->args.at(1).ptr == content) {
                reg = *it;
                // base() of a reverse iterator points one element past it, so the step with next
                // is needed to erase the matched one. Removing it before the call means a popover
                // is dismissed once, and the callback may show the same content again without
                // losing the new registration.
                st.registrations.erase(std::next(it).base());
                break;
            }
        }
    }
    if (!reg) return false;
    const Arg& fn = reg->args.at(5);
    if (fn.null) return false;
    // Argument 4 is the token and 5 the callback, as recorded by vyr_xaml_popover.
    reinterpret_cast<VyrTokenFn>(fn.fn)(reg->args.at(4).u);
    return true;
}

bool Fake::fire_frame(std::uint64_t token, double seconds) {
    State& st = state();
    VyrFrameFn fn = nullptr;
    {
        std::lock_guard lock(st.mu);
        for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
            if (it->name == "vyr_xaml_request_frame" && it->args.at(0).u == token) {
                if (!it->args.at(1).null) fn = reinterpret_cast<VyrFrameFn>(it->args.at(1).fn);
                // Erased before the callback runs, so that a callback asking for the next frame
                // with the same token adds a request that survives.
                st.registrations.erase(std::next(it).base());  // one call per request
                break;
            }
        }
    }
    if (fn == nullptr) return false;
    fn(token, seconds);
    return true;
}

bool Fake::fire_gesture(const void* element, std::int32_t kind, std::int32_t phase, double a, double b, double c,
                        double d) {
    State& st = state();
    VyrGestureFn fn = nullptr;
    std::uint64_t token = 0;
    {
        std::lock_guard lock(st.mu);
        for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
            // An element can have several gestures, so the kind in argument 2 is part of the key.
            // Looking up by entry and element alone would find the latest gesture, whichever it
            // was.
            if (it->name == "vyr_xaml_enable_gesture" && it->handle() == element && it->args.at(2).i == kind) {
                if (!it->args.at(3).null) fn = reinterpret_cast<VyrGestureFn>(it->args.at(3).fn);
                token = it->args.at(1).u;
                break;
            }
        }
    }
    if (fn == nullptr) return false;
    fn(token, phase, a, b, c, d);
    return true;
}

bool Fake::fire_scroll(const void* scroll, std::int32_t kind, double a, double b) {
    return fire<VyrScrollFn>("vyr_xaml_scroll_configure", scroll, 0, kind, a, b);
}

namespace {
// The key handlers of an element come from vyr_xaml_set_focusable, or from the
// canvas constructor for a canvas.
const char* key_entry(const Fake& f, const void* element) {
    return f.registration("vyr_xaml_set_focusable", element) ? "vyr_xaml_set_focusable" : "vyr_xaml_canvas_new";
}
}  // namespace

// Both entries must list their callbacks in the same order for this to work: 0 is asked by
// ask_enabled, 1 by ask_full_keyboard, and 2 gets the keys.
bool Fake::fire_key(const void* element, const char* key, const char* text, std::int32_t modifiers) {
    return fire<VyrKeyFn>(key_entry(*this, element), element, 2, key, text, modifiers);
}
std::optional<std::int32_t> Fake::ask_enabled(const void* element) {
    std::uint64_t token = 0;
    VyrPredicateFn fn = callback<VyrPredicateFn>(key_entry(*this, element), element, 0, &token);
    if (fn == nullptr) return std::nullopt;
    return fn(token);
}
std::optional<std::int32_t> Fake::ask_full_keyboard(const void* element) {
    std::uint64_t token = 0;
    VyrPredicateFn fn = callback<VyrPredicateFn>(key_entry(*this, element), element, 1, &token);
    if (fn == nullptr) return std::nullopt;
    return fn(token);
}

bool Fake::fire_focus(const void* element, std::int32_t state_value) {
    // The latest of vyr_xaml_set_focusable and vyr_xaml_enable_focus for the element wins.
    State& st = state();
    VyrFocusFn fn = nullptr;
    std::uint64_t token = 0;
    {
        std::lock_guard lock(st.mu);
        for (auto it = st.registrations.rbegin(); it != st.registrations.rend(); ++it) {
            if (it->handle() != element) continue;
            std::size_t index = 0;
            if (it->name == "vyr_xaml_set_focusable") {
                // These are argument positions, unlike the callback numbers passed to
                // find_callback. Both entries have the token at argument 1.
                index = 5;
            } else if (it->name == "vyr_xaml_enable_focus") {
                index = 2;
            } else {
                continue;
            }
            // The search stops at the newest match even if its callback is null, so a null there
            // turns focus reports off instead of falling back to an older one.
            if (!it->args.at(index).null) fn = reinterpret_cast<VyrFocusFn>(it->args.at(index).fn);
            token = it->args.at(1).u;
            break;
        }
    }
    if (fn == nullptr) return false;
    fn(token, state_value);
    return true;
}

// Plays a whole drag start: ask the source for its bytes, copy them, and give the buffer back. No
// value means there is no source or it declined with a null buffer.
std::optional<std::vector<std::uint8_t>> Fake::drag_payload(const void* element, double x, double y) {
    VyrDragPayloadFn payload = callback<VyrDragPayloadFn>("vyr_xaml_drag_source", element, 0);
    VyrDragFreeFn release = callback<VyrDragFreeFn>("vyr_xaml_drag_source", element, 1);
    if (payload == nullptr) return std::nullopt;
    std::uint64_t length = 0;
    std::uint8_t* buffer = payload(const_cast<void*>(element), x, y, &length);
    if (buffer == nullptr) return std::nullopt;
    // Copied before the release, after which the buffer must not be read.
    std::vector<std::uint8_t> copy(buffer, buffer + length);
    if (release != nullptr) {
        release(buffer, length);
    } else {
        add_fault("vyr_xaml_drag_source: a payload buffer came back with no free callback to return it to");
    }
    return copy;
}

std::optional<bool> Fake::drop_over(const void* element, double x, double y, const char* types, bool inside) {
    VyrDropOverFn fn = callback<VyrDropOverFn>("vyr_xaml_drop_target", element, 0);
    if (fn == nullptr) return std::nullopt;
    // A registered target that refuses gives false, while no value means there is no target to
    // ask.
    return fn(const_cast<void*>(element), x, y, types, inside ? 1 : 0) != 0;
}

std::optional<bool> Fake::drop(const void* element, double x, double y, std::span<const std::uint8_t> blob,
                               bool inside) {
    VyrDropFn fn = callback<VyrDropFn>("vyr_xaml_drop_target", element, 1);
    if (fn == nullptr) return std::nullopt;
    return fn(const_cast<void*>(element), x, y, blob.data(), blob.size(), inside ? 1 : 0) != 0;
}

// Callback 2 of the drop target entry, after the over and drop callbacks at 0 and 1.
bool Fake::drop_leave(const void* element) {
    return call<VyrDropLeaveFn>("vyr_xaml_drop_target", element, 2, const_cast<void*>(element));
}

// The list helpers find their callbacks through the handle that the constructor returned. The
// numbers 0 to 6 follow its callback order, and after vyr_winui_list_free they find nothing.
bool Fake::list_request_reconcile(const void* list) {
    return call<WinuiListFn>("vyr_winui_list_new", list, 0, const_cast<void*>(list));
}
bool Fake::list_row_invoked(const void* list, std::int32_t row, std::int32_t code) {
    return call<WinuiListRowInvokedFn>("vyr_winui_list_new", list, 1, const_cast<void*>(list), row, code);
}
bool Fake::list_row_actions(const void* list, std::uint64_t cell_key, std::int32_t row) {
    return call<WinuiListRowActionsFn>("vyr_winui_list_new", list, 2, const_cast<void*>(list), cell_key, row);
}
bool Fake::list_action_invoked(const void* list, std::int32_t row, std::uint64_t row_key, std::int32_t side,
                               std::int32_t index) {
    return call<WinuiListActionInvokedFn>("vyr_winui_list_new", list, 3, const_cast<void*>(list), row, row_key, side,
                                          index);
}
std::optional<std::int32_t> Fake::list_move_target(const void* list, std::int32_t from, std::int32_t to) {
    WinuiListMoveTargetFn fn = callback<WinuiListMoveTargetFn>("vyr_winui_list_new", list, 4);
    if (fn == nullptr) return std::nullopt;
    return fn(const_cast<void*>(list), from, to);
}
bool Fake::list_row_moved(const void* list, std::int32_t from, std::int32_t to) {
    return call<WinuiListRowMovedFn>("vyr_winui_list_new", list, 5, const_cast<void*>(list), from, to);
}
bool Fake::list_user_scrolled(const void* list) {
    return call<WinuiListFn>("vyr_winui_list_new", list, 6, const_cast<void*>(list));
}
bool Fake::tree_rows_changed(const void* tree) {
    return call<VyrTreeRowsFn>("vyr_xaml_tree_new", tree, 2, const_cast<void*>(tree));
}

bool Fake::webview_url(const void* view, const char* url) {
    return fire<VyrWebUrlFn>("vyr_webview_xaml_new", view, 0, url);
}
bool Fake::webview_link(const void* view, const char* url) {
    return fire<VyrWebUrlFn>("vyr_webview_xaml_new", view, 1, url);
}
bool Fake::webview_navigation_request(const void* view, const char* url, bool background) {
    // The policy callback carries the view's token from vyr_webview_xaml_new.
    std::optional<Call> created = constructor_registration(view);
    VyrWebPolicyFn fn = callback<VyrWebPolicyFn>("vyr_webview_xaml_set_navigation_policy", view, 0);
    if (!created || fn == nullptr) return false;
    fn(created->args.at(1).u, url, background ? 1 : 0);
    return true;
}
bool Fake::webview_context_menu(const void* view, const char* id, const char* url, const char* page_url) {
    std::optional<Call> created = constructor_registration(view);
    VyrWebMenuFn fn = callback<VyrWebMenuFn>("vyr_webview_xaml_set_menu", view, 0);
    if (!created || fn == nullptr) return false;
    // Argument 1 of the constructor is the token here as well.
    fn(created->args.at(1).u, id, url, page_url);
    return true;
}
std::optional<std::uint8_t> Fake::webview_request_filter(std::uint64_t content_key, const char* uri,
                                                         std::int32_t context, bool main_document, const char* method) {
    // Callback 0 of the content setter; webview_message below uses number 1 of the same one.
    VyrWebFilterFn fn = callback<VyrWebFilterFn>("vyr_webview_xaml_set_content_callbacks", nullptr, 0);
    if (fn == nullptr) return std::nullopt;
    return fn(content_key, uri, "", context, main_document ? 1 : 0, method);
}
bool Fake::webview_message(std::uint64_t token, const char* message, const char* source) {
    return call<VyrWebMessageFn>("vyr_webview_xaml_set_content_callbacks", nullptr, 1, token, message, source);
}
bool Fake::webview_eval_result(std::uint64_t token, std::uint64_t request, const char* reply) {
    return call<VyrWebEvalFn>("vyr_webview_xaml_set_eval_callback", nullptr, 0, token, request, reply);
}
bool Fake::webview_state(std::uint64_t token, const char* state_text) {
    return call<VyrWebStateFn>("vyr_webview_xaml_set_state_callback", nullptr, 0, token, state_text);
}
bool Fake::webview_files(std::uint64_t token, std::uint64_t request, const char* accept, bool multiple) {
    return call<VyrWebFilesFn>("vyr_webview_xaml_set_files_callback", nullptr, 0, token, request, accept,
                               static_cast<std::uint8_t>(multiple ? 1 : 0));
}

}  // namespace vyr::xaml
