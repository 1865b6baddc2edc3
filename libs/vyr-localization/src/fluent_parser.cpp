// Catalog text parser. Follows the Fluent 1.0 grammar: an entry that does not
// parse becomes junk up to the next line that can start an entry, and parsing
// goes on from there. A broken attribute line costs only that attribute: the
// message keeps its value and its other attributes.

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "vyr/l10n/fluent.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::l10n {
namespace {

// What cur() and at() give past the end. A NUL can also occur in the text, so code that must tell
// the two apart asks at_eof().
constexpr char Eof = '\0';

// Thrown by fail() and caught per attribute or per entry, so it does not leave the parser. message
// points at a string literal and needs no owner.
struct SyntaxError {
    std::size_t offset;
    const char* message;
};

// Plain ASCII tests, independent of the C locale and valid for negative char values.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_id_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Function names are upper-case: NUMBER and DATE_2 pass, Number does not.
bool is_callee(std::string_view id) {
    if (id.empty() || !(id[0] >= 'A' && id[0] <= 'Z')) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-'; });
}

// A piece of a pattern before dedentation: text, an indent (line breaks and the
// blanks of the next line), or a placeable.
struct RawElement {
    enum Kind { Text, Indent, Placeable } kind;
    std::string text;
    std::unique_ptr<ast::Expression> placeable;
};

class Parser {
public:
    // Keeps a view, so the text must outlive the parser.
    explicit Parser(std::string_view src) : s_(src) {}

    ast::Resource parse() {
        ast::Resource res;
        skip_blank_block();
        while (pos_ < s_.size()) {
            std::size_t start = pos_;
            try {
                parse_entry(res);
                // Junk from broken attributes is handed over only if the rest of the entry parsed.
                for (auto& j : attribute_junk_) res.junk.push_back(std::move(j));
            } catch (const SyntaxError& e) {
                // The entry's own junk covers its broken attribute lines.
                pos_ = start;
                // Restarting from the entry's first character takes at least one whole line or
                // reaches the end, so the loop moves forward after each failure.
                skip_junk();
                // The offset is where the parse failed, which may lie well after the start of the
                // stored junk text.
                res.junk.push_back(ast::Junk{std::string(s_.substr(start, pos_ - start)), e.message, e.offset});
            }
            attribute_junk_.clear();
            skip_blank_block();
        }
        return res;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::vector<ast::Junk> attribute_junk_;  // of the entry being parsed

    // Counts one level of nesting (a placeable or a call) while it is parsed.
    class Nesting {
    public:
        explicit Nesting(Parser& p) : p_(p) {
            // Thrown before the count goes up. The destructor does not run for a constructor that
            // throws, so the count stays balanced and is back at zero for the next entry.
            if (p_.depth_ >= kMaxNestingDepth) p_.fail("Too deeply nested");
            ++p_.depth_;
        }
        ~Nesting() { --p_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    char cur() const { return pos_ < s_.size() ? s_[pos_] : Eof; }
    char at(std::size_t p) const { return p < s_.size() ? s_[p] : Eof; }
    bool at_eof() const { return pos_ >= s_.size(); }
    // Reports the current position, so callers must not move past the offending character before
    // they call it.
    [[noreturn]] void fail(const char* message) const { throw SyntaxError{pos_, message}; }
    void expect(char c, const char* message) {
        if (cur() != c || at_eof()) fail(message);
        ++pos_;
    }

    // Counts spaces alone; a tab is ordinary content here.
    std::size_t skip_blank_inline() {
        std::size_t start = pos_;
        while (cur() == ' ') ++pos_;
        return pos_ - start;
    }
    void skip_blank() {
        while (cur() == ' ' || cur() == '\n') ++pos_;
    }
    // Skips whole blank lines; stops at the start of the first line with content.
    void skip_blank_block() {
        for (;;) {
            std::size_t line = pos_;
            skip_blank_inline();
            if (cur() == '\n') {
                ++pos_;
                continue;
            }
            if (at_eof()) return;
            // Goes back to the line's start, so the indentation stays visible: an indented line
            // cannot start an entry and becomes junk.
            pos_ = line;
            return;
        }
    }
    void expect_line_end() {
        // The end of the text counts as a line end, so the last entry needs no newline.
        if (at_eof()) return;
        if (cur() != '\n') fail("Expected a line end");
        ++pos_;
    }
    void skip_junk() {
        // The rest of this line, then every following line that cannot start an entry.
        for (;;) {
            while (!at_eof() && cur() != '\n') ++pos_;
            if (at_eof()) return;
            ++pos_;
            char c = cur();
            // The test is on the first column, so indented lines stay part of the junk.
            if (c == '#' || c == '-' || is_alpha(c)) return;
        }
    }

    std::string identifier() {
        if (!is_alpha(cur())) fail("Expected an identifier");
        std::size_t start = pos_;
        while (is_id_char(cur())) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    void parse_entry(ast::Resource& res) {
        char c = cur();
        if (c == '#') {
            parse_comment();
            return;
        }
        if (c == '-') {
            ++pos_;
            ast::Term term = parse_message_body(true);
            // Checked before the entry is stored, so an entry with something left over on its line
            // goes to junk as a whole.
            expect_line_end();
            res.terms.push_back(std::move(term));
            return;
        }
        if (is_alpha(c)) {
            ast::Message msg = parse_message_body(false);
            expect_line_end();
            res.messages.push_back(std::move(msg));
            return;
        }
        fail("Expected an entry start");
    }

    void parse_comment() {
        std::size_t hashes = 0;
        // One to three hashes are accepted; a fourth fails the test below. The comment's text is
        // not kept.
        while (cur() == '#' && hashes < 3) {
            ++pos_;
            ++hashes;
        }
        if (cur() != ' ' && cur() != '\n' && !at_eof()) fail("Expected a space after the comment sigil");
        while (!at_eof() && cur() != '\n') ++pos_;
        expect_line_end();
    }

    // Shared by messages and terms. A message may lack a value if it has attributes, while a term
    // needs one. If a message has no value and its only attribute is broken, the whole entry fails
    // and becomes one piece of junk.
    ast::Message parse_message_body(bool term) {
        ast::Message msg;
        msg.id = identifier();
        skip_blank_inline();
        expect('=', "Expected \"=\"");
        msg.value = maybe_pattern();
        msg.attributes = attributes();
        if (term && !msg.value) fail("Expected term to have a value");
        if (!msg.value && msg.attributes.empty()) fail("Expected message to have a value or attributes");
        return msg;
    }

    std::vector<ast::Attribute> attributes() {
        std::vector<ast::Attribute> attrs;
        for (;;) {
            // skip_blank crosses line ends, so without an attribute the position must go back for
            // the caller to find its line end.
            std::size_t save = pos_;
            skip_blank();
            if (cur() != '.') {
                pos_ = save;
                return attrs;
            }
            std::size_t line = pos_;
            while (line > 0 && s_[line - 1] == ' ') --line;
            try {
                attrs.push_back(attribute());
            } catch (const SyntaxError& e) {
                skip_attribute_junk(line);
                attribute_junk_.push_back(ast::Junk{std::string(s_.substr(line, pos_ - line)), e.message, e.offset});
                // Leave the position at the line end, where the next attribute may begin.
                if (pos_ > line && s_[pos_ - 1] == '\n') --pos_;
            }
        }
    }

    ast::Attribute attribute() {
        expect('.', "Expected \".\"");
        ast::Attribute a;
        a.id = identifier();
        skip_blank_inline();
        expect('=', "Expected \"=\"");
        auto value = maybe_pattern();
        if (!value) fail("Expected a value");
        a.value = std::move(*value);
        return a;
    }

    // From the start of a broken attribute line: that line and the lines after
    // it up to the next attribute or entry.
    void skip_attribute_junk(std::size_t line) {
        pos_ = line;
        for (;;) {
            while (!at_eof() && cur() != '\n') ++pos_;
            if (at_eof()) return;
            ++pos_;
            char c = cur();
            if (c == '#' || c == '-' || is_alpha(c)) return;
            // Looks ahead with its own index, so pos_ stays at the start of the line and the next
            // attribute keeps its indentation.
            std::size_t p = pos_;
            while (at(p) == ' ') ++p;
            if (at(p) == '.') return;
        }
    }

    // Where a continuation line begins after a line end at pos (pointing at the
    // '\n'): answers the number of line breaks and the indent, or nothing.
    bool value_continuation(std::size_t& lines, std::size_t& indent, std::size_t& content) const {
        std::size_t p = pos_;
        lines = 0;
        for (;;) {
            if (at(p) != '\n') break;
            ++p;
            ++lines;
            std::size_t q = p;
            while (at(q) == ' ') ++q;
            // Blank lines count as line breaks, but their spaces are dropped. For "\n\n  foo" the
            // result is 2 breaks, an indent of 2 and content at the f.
            if (at(q) == '\n') {
                p = q;
                continue;
            }
            // Only blanks remain up to the end, so they are trailing space and not part of the
            // value.
            if (q >= s_.size()) return false;
            indent = q - p;
            content = q;
            char c = at(q);
            // A placeable may continue a value even in the first column, while text needs at least
            // one space.
            if (c == '{') return true;
            if (indent == 0) return false;
            // These characters close a placeable or begin an attribute or a variant, so an
            // indented line that starts with one ends the value. Text that should start with them
            // has to be written as a string literal in a placeable.
            return c != '}' && c != '.' && c != '[' && c != '*';
        }
        return false;
    }

    std::optional<ast::Pattern> maybe_pattern() {
        std::size_t save = pos_;
        skip_blank_inline();
        if (!at_eof() && cur() != '\n') return pattern(false, 0);
        // The value may start on a following, indented line.
        std::size_t lines = 0, indent = 0, content = 0;
        if (value_continuation(lines, indent, content)) {
            pos_ = content;
            return pattern(true, indent);
        }
        // Nothing was found, so the position is as it was and attributes may follow after "=".
        pos_ = save;
        return std::nullopt;
    }

    // Collects raw pieces up to the end of the value and leaves pos_ on the line end for the
    // caller. common is the smallest indent of the lines, which dedent then removes.
    ast::Pattern pattern(bool block_start, std::size_t first_indent) {
        std::vector<RawElement> raw;
        std::size_t common = std::numeric_limits<std::size_t>::max();
        // A value that starts on its own line has its first indent counted too. One that starts
        // after "=" has none to count.
        if (block_start) {
            raw.push_back(RawElement{RawElement::Indent, std::string(first_indent, ' '), nullptr});
            common = first_indent;
        }
        for (;;) {
            char c = cur();
            if (at_eof()) break;
            if (c == '\n') {
                std::size_t lines = 0, indent = 0, content = 0;
                if (!value_continuation(lines, indent, content)) break;
                raw.push_back(
                    RawElement{RawElement::Indent, std::string(lines, '\n') + std::string(indent, ' '), nullptr});
                common = std::min(common, indent);
                pos_ = content;
                continue;
            }
            if (c == '{') {
                raw.push_back(RawElement{RawElement::Placeable, {}, placeable()});
                continue;
            }
            if (c == '}') fail("Unbalanced closing brace in a pattern");
            std::size_t start = pos_;
            while (!at_eof() && cur() != '{' && cur() != '}' && cur() != '\n') ++pos_;
            raw.push_back(RawElement{RawElement::Text, std::string(s_.substr(start, pos_ - start)), nullptr});
        }
        // Still at the maximum when the value has a single line, so there is nothing to remove.
        return dedent(std::move(raw), common == std::numeric_limits<std::size_t>::max() ? 0 : common);
    }

    static ast::Pattern dedent(std::vector<RawElement> raw, std::size_t common) {
        ast::Pattern out;
        for (auto& e : raw) {
            if (e.kind == RawElement::Placeable) {
                out.elements.push_back(ast::PatternElement{{}, std::move(e.placeable)});
                continue;
            }
            if (e.kind == RawElement::Indent) {
                // Cuts the common indent from the end, where the spaces are, and keeps the line
                // breaks. With indents of 4 and 6, common is 4: the lines keep 0 and 2 spaces.
                e.text.resize(e.text.size() - std::min(common, e.text.size()));
                if (e.text.empty()) continue;
            }
            // Neighbouring text is merged, so a pattern without placeables has one element at
            // most. Pattern::plain_text relies on that.
            if (!out.elements.empty() && !out.elements.back().placeable) {
                out.elements.back().text += e.text;
                continue;
            }
            out.elements.push_back(ast::PatternElement{std::move(e.text), nullptr});
        }
        // Trailing blanks are cut from text alone, so a blank written as {" "} at the end
        // survives. If no text is left, the element goes: "{$x} " becomes a single placeable,
        // which write_pattern leaves without isolation marks.
        if (!out.elements.empty() && !out.elements.back().placeable) {
            std::string& t = out.elements.back().text;
            std::size_t end = t.size();
            while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\n')) --end;
            t.resize(end);
            if (t.empty()) out.elements.pop_back();
        }
        return out;
    }

    std::unique_ptr<ast::Expression> placeable() {
        Nesting level(*this);
        expect('{', "Expected \"{\"");
        skip_blank();
        auto e = std::make_unique<ast::Expression>(expression());
        skip_blank();
        expect('}', "Expected \"}\"");
        return e;
    }

    // Reads an inline expression first and learns from a following "->" whether it was a selector.
    // An identifier may contain a dash, so "$n->" reads the name as "n-"; a blank is needed before
    // the arrow.
    ast::Expression expression() {
        ast::Expression selector = inline_expression();
        std::size_t save = pos_;
        skip_blank();
        if (cur() == '-' && at(pos_ + 1) == '>') {
            switch (selector.kind) {
                case ast::ExprKind::MessageRef:
                    fail(selector.has_attribute ? "Message attributes cannot be used as selectors"
                                                : "Message references cannot be used as selectors");
                case ast::ExprKind::TermRef:
                    // Attributes of terms are the reverse of other references: allowed as
                    // selectors, and refused further down as placeables.
                    if (!selector.has_attribute) fail("Terms cannot be used as selectors");
                    break;
                case ast::ExprKind::Placeable: fail("Expected a simple expression as selector");
                default: break;
            }
            pos_ += 2;
            skip_blank_inline();
            if (cur() != '\n') fail("Expected a line end after \"->\"");
            ast::Expression sel;
            sel.kind = ast::ExprKind::Select;
            sel.inner = std::make_unique<ast::Expression>(std::move(selector));
            sel.variants = variants();
            return sel;
        }
        // No arrow, so the blanks are given back and placeable() skips them itself.
        pos_ = save;
        if (selector.kind == ast::ExprKind::TermRef && selector.has_attribute)
            fail("Attributes of terms cannot be used as placeables");
        return selector;
    }

    // Ends at the first line that starts no variant. There must be exactly one default, which
    // write_expression falls back on when no key matches.
    std::vector<ast::Variant> variants() {
        std::vector<ast::Variant> out;
        bool has_default = false;
        skip_blank();
        while (cur() == '[' || (cur() == '*' && at(pos_ + 1) == '[')) {
            ast::Variant v;
            if (cur() == '*') {
                if (has_default) fail("Only one variant can be marked as default (*)");
                ++pos_;
                v.is_default = true;
                has_default = true;
            }
            expect('[', "Expected \"[\"");
            skip_blank();
            // A leading dash can only mean a negative number here, since identifiers start with a
            // letter.
            if (is_digit(cur()) || cur() == '-') {
                ast::Expression n = number_literal();
                v.key.is_number = true;
                v.key.name = std::move(n.id);
                v.key.number = n.number;
            } else {
                v.key.name = identifier();
            }
            skip_blank();
            expect(']', "Expected \"]\"");
            auto value = maybe_pattern();
            if (!value) fail("Expected a value");
            v.value = std::move(*value);
            out.push_back(std::move(v));
            // Each variant ends its line, so the closing brace of the select belongs on a later
            // one.
            expect_line_end();
            skip_blank();
        }
        if (out.empty()) fail("Expected at least one variant after \"->\"");
        if (!has_default) fail("Expected one of the variants to be marked as default (*)");
        return out;
    }

    ast::Expression number_literal() {
        std::size_t start = pos_;
        if (cur() == '-') ++pos_;
        if (!is_digit(cur())) fail("Expected a number");
        while (is_digit(cur())) ++pos_;
        std::size_t fraction = 0;
        if (cur() == '.') {
            ++pos_;
            if (!is_digit(cur())) fail("Expected a number");
            std::size_t f = pos_;
            while (is_digit(cur())) ++pos_;
            fraction = pos_ - f;
        }
        ast::Expression e;
        e.kind = ast::ExprKind::NumberLiteral;
        // Keeps the number as written beside its parsed value: -3.10 has the id "-3.10", the
        // number -3.1 and 2 fraction digits.
        e.id = std::string(s_.substr(start, pos_ - start));
        // Clamped because the count is stored in eight bits; 256 digits would wrap to 0.
        e.fraction_digits = static_cast<std::uint8_t>(std::min<std::size_t>(fraction, 255));
        std::from_chars(e.id.data(), e.id.data() + e.id.size(), e.number);
        return e;
    }

    ast::Expression string_literal() {
        expect('"', "Expected \"\"\"");
        ast::Expression e;
        e.kind = ast::ExprKind::StringLiteral;
        for (;;) {
            char c = cur();
            // A string literal must close on its own line. The end is tested by position, so a NUL
            // inside the string does not end it.
            if (at_eof() || c == '\n') fail("Unterminated string expression");
            ++pos_;
            if (c == '"') break;
            if (c != '\\') {
                e.id += c;
                continue;
            }
            char k = cur();
            if (k == '\\' || k == '"') {
                e.id += k;
                ++pos_;
            } else if (k == 'u' || k == 'U') {
                std::size_t n = k == 'u' ? 4 : 6;
                ++pos_;
                char32_t cp = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    char h = cur();
                    if (!is_hex(h)) fail("Invalid Unicode escape sequence");
                    // Setting bit 0x20 turns upper-case letters into lower case: 'F' becomes 'f',
                    // and 'f' - 'a' + 10 is 15.
                    cp = cp * 16 + static_cast<char32_t>(is_digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++pos_;
                }
                // Surrogates and values above the Unicode range have no valid UTF-8 form, so
                // U+FFFD takes their place and the entry still parses.
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                vyr::process::utf8_append(e.id, cp);
            } else {
                fail("Unknown escape sequence");
            }
        }
        return e;
    }

    std::unique_ptr<ast::CallArguments> call_arguments() {
        // Calls count toward the same depth as placeables, so mixed nesting is limited as well.
        Nesting level(*this);
        expect('(', "Expected \"(\"");
        auto args = std::make_unique<ast::CallArguments>();
        skip_blank();
        for (;;) {
            // Accepts an empty list and also a trailing comma, since the loop comes back here
            // after each comma.
            if (cur() == ')') break;
            ast::Expression e = inline_expression();
            skip_blank();
            if (cur() == ':') {
                // A name is first read as a message reference, and the colon shows that it names
                // an argument. Other kinds, or "a.b:", are refused.
                if (e.kind != ast::ExprKind::MessageRef || e.has_attribute) fail("Expected an argument name");
                ++pos_;
                skip_blank();
                ast::NamedArgument named;
                named.name = std::move(e.id);
                if (cur() == '"') {
                    named.value = string_literal();
                } else if (is_digit(cur()) || cur() == '-') {
                    named.value = number_literal();
                } else {
                    fail("Named arguments take a string or number literal");
                }
                for (const auto& other : args->named)
                    if (other.name == named.name) fail("Named arguments must be unique");
                args->named.push_back(std::move(named));
            } else {
                if (!args->named.empty()) fail("Positional arguments must not follow named arguments");
                args->positional.push_back(std::move(e));
            }
            skip_blank();
            if (cur() == ',') {
                ++pos_;
                skip_blank();
                continue;
            }
            if (cur() == ')') break;
            fail("Expected \",\" or \")\"");
        }
        ++pos_;
        return args;
    }

    // Moves to the parenthesis only if there is one. Otherwise the blanks stay unread, as they may
    // precede an arrow or a closing brace.
    bool call_follows() {
        std::size_t p = pos_;
        while (at(p) == ' ' || at(p) == '\n') ++p;
        if (at(p) != '(') return false;
        pos_ = p;
        return true;
    }

    ast::Expression inline_expression() {
        char c = cur();
        if (c == '{') {
            ast::Expression e;
            e.kind = ast::ExprKind::Placeable;
            e.inner = placeable();
            return e;
        }
        // A dash before a digit is a negative number; before a letter it opens a term reference.
        if (is_digit(c) || (c == '-' && is_digit(at(pos_ + 1)))) return number_literal();
        if (c == '"') return string_literal();
        ast::Expression e;
        if (c == '$') {
            ++pos_;
            e.kind = ast::ExprKind::VariableRef;
            e.id = identifier();
            return e;
        }
        if (c == '-') {
            ++pos_;
            e.kind = ast::ExprKind::TermRef;
            e.id = identifier();
            if (cur() == '.') {
                ++pos_;
                e.has_attribute = true;
                e.attribute = identifier();
            }
            if (call_follows()) e.args = call_arguments();
            return e;
        }
        if (is_alpha(c)) {
            e.id = identifier();
            if (call_follows()) {
                // The parenthesis has already been seen, so a lower-case name here is an error and
                // not a message reference followed by text.
                if (!is_callee(e.id)) fail("The callee has to be an upper-case identifier or a term");
                e.kind = ast::ExprKind::FunctionRef;
                e.args = call_arguments();
                return e;
            }
            e.kind = ast::ExprKind::MessageRef;
            if (cur() == '.') {
                ++pos_;
                e.has_attribute = true;
                e.attribute = identifier();
            }
            return e;
        }
        fail("Expected an inline expression");
    }
};

// Line ends are LF inside the parser.
std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only in front of LF: "a\r\nb" becomes "a\nb", while a lone CR stays as text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

const std::string& ast::Pattern::plain_text() const noexcept {
    // A static object, because the function returns a reference that must outlive the call when
    // the pattern has no elements.
    static const std::string empty;
    return elements.empty() ? empty : elements[0].text;
}

// Syntax errors do not make this fail: the result holds all that parsed, and errors() lists the
// rest.
std::shared_ptr<const FluentResource> FluentResource::parse(std::string_view text) {
    auto res = std::make_shared<FluentResource>();
    // Text without a CR is parsed in place and needs no copy. The normalized copy may go after the
    // parse, because the tree keeps its own strings.
    if (text.find('\r') != std::string_view::npos) {
        std::string normal = normalize_line_ends(text);
        res->ast_ = Parser(normal).parse();
    } else {
        res->ast_ = Parser(text).parse();
    }
    return res;
}

std::vector<ParseError> FluentResource::errors() const {
    std::vector<ParseError> out;
    // One error per piece of junk, in the order the parser stored them.
    for (const auto& j : ast_.junk) out.push_back(ParseError{j.offset, j.message});
    return out;
}

}  // namespace vyr::l10n
