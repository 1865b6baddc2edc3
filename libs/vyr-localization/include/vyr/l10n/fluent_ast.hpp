#pragma once
// The parsed form of a catalog text: messages, terms and their patterns.
// Comments are not kept; unparsable entries are kept as junk so that the
// caller can count them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyr::l10n::ast {

struct Expression;

struct PatternElement {
    std::string text;  // when placeable is null
    std::unique_ptr<Expression> placeable;
};

struct Pattern {
    std::vector<PatternElement> elements;
    // The whole text when the pattern is one text element (or empty): formatted without resolving.
    bool is_plain() const noexcept { return elements.empty() || (elements.size() == 1 && !elements[0].placeable); }
    const std::string& plain_text() const noexcept;
};

struct VariantKey {
    bool is_number = false;
    std::string name;   // identifier, or the number's text
    double number = 0;  // when is_number
};

struct Variant {
    VariantKey key;
    Pattern value;
    bool is_default = false;
};

struct NamedArgument;

struct CallArguments {
    std::vector<Expression> positional;
    std::vector<NamedArgument> named;
};

enum class ExprKind : std::uint8_t {
    StringLiteral,  // id holds the unescaped value
    NumberLiteral,  // id holds the text; number, fraction_digits
    VariableRef,    // id
    MessageRef,     // id, attribute
    TermRef,        // id, attribute, args (optional)
    FunctionRef,    // id, args
    Placeable,      // inner
    Select,         // inner = selector, variants
};

struct Expression {
    ExprKind kind = ExprKind::StringLiteral;
    bool has_attribute = false;
    std::uint8_t fraction_digits = 0;
    std::string id;
    std::string attribute;
    double number = 0;
    std::unique_ptr<CallArguments> args;
    std::unique_ptr<Expression> inner;
    std::vector<Variant> variants;
};

struct NamedArgument {
    std::string name;
    Expression value;  // a string or number literal
};

struct Attribute {
    std::string id;
    Pattern value;
};

struct Message {
    std::string id;
    std::optional<Pattern> value;
    std::vector<Attribute> attributes;
    const Attribute* attribute(std::string_view name) const noexcept {
        for (const auto& a : attributes)
            if (a.id == name) return &a;
        return nullptr;
    }
};

// A term: a message whose id starts with '-' in the catalog; stored without the '-'.
using Term = Message;

struct Junk {
    std::string content;
    std::string message;  // why the entry did not parse
    std::size_t offset = 0;
};

struct Resource {
    std::vector<Message> messages;
    std::vector<Term> terms;
    std::vector<Junk> junk;
};

}  // namespace vyr::l10n::ast
