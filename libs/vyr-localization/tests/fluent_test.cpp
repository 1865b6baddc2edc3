// The message formatter: syntax, dedentation, junk recovery and resolution.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vyr/l10n/catalog.hpp"
#include "vyr/l10n/fluent.hpp"
#include "vyr/l10n/format.hpp"

namespace {

using namespace vyr::l10n;

// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE surround the text of a placeable
// that stands among other text. Both take three bytes in UTF-8, and the nesting test below counts
// on the two sizes being equal.
const std::string Fsi = "\u2068";
const std::string Pdi = "\u2069";

// A bundle like the catalogs get: NUMBER, DATETIME and the value formatter.
FluentBundle make_bundle(std::string_view locale, std::string_view ftl, std::size_t* junk = nullptr) {
    FluentBundle b(locale);
    b.add_function("NUMBER", number_function);
    b.add_function("DATETIME", datetime_function);
    b.set_formatter(value_formatter);
    auto res = FluentResource::parse(ftl);
    // Junk is the list of entries the parser gave up on. It is read from the syntax tree, because
    // a source with broken entries still gives a resource that can be added.
    if (junk) *junk = res->ast().junk.size();
    // The errors returned here are dropped, so a test about duplicate ids has to call add_resource
    // itself.
    b.add_resource(res);
    return b;
}

// A missing message or one without a value gives a marker such as "<no message m>", so the failed
// comparison names the id and no empty optional is dereferenced.
std::string format(const FluentBundle& b, std::string_view id, const FluentArgs* args = nullptr,
                   std::vector<ResolverError>* errors = nullptr) {
    const ast::Message* m = b.get_message(id);
    if (!m || !m->value) return "<no message " + std::string(id) + ">";
    return b.format_pattern(*m->value, args, errors);
}

struct PatternCase {
    const char* name;
    const char* ftl;
    const char* id;
    // A std::string and not a pointer like the other fields, since some expectations are joined at
    // run time with the isolation marks.
    std::string expected;
};

class PatternTextTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTextTest, FormatsAsWritten) {
    const PatternCase& c = GetParam();
    std::size_t junk = 0;
    FluentBundle b = make_bundle("en", c.ftl, &junk);
    // Checked before the text, so that a case whose source did not parse is told apart from one
    // that parsed but formatted wrongly.
    EXPECT_EQ(junk, 0u);
    EXPECT_EQ(format(b, c.id), c.expected);
}

// In common_indent_removed the continuation lines are indented by 2 and 5 spaces; the shared 2 go
// and "third" keeps 3. In nested_placeable the inner result gets marks because it stands between
// text, while the string literal in string_literal_not_isolated gets none. The names become part
// of the GoogleTest names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Syntax, PatternTextTest,
    ::testing::Values(
        PatternCase{"inline", "m = Hello world\n", "m", "Hello world"},
        PatternCase{"trailing_blanks_trimmed", "m = Hello   \n", "m", "Hello"},
        PatternCase{"block_start_dedented", "m =\n    one\n    two\n", "m", "one\ntwo"},
        PatternCase{"common_indent_removed", "m = first\n  second\n     third\n", "m", "first\nsecond\n   third"},
        PatternCase{"blank_lines_kept_inside", "m =\n  x\n\n  y\n\n\nn = z\n", "m", "x\n\ny"},
        PatternCase{"crlf_read_as_lf", "m =\r\n  a\r\n  b\r\n", "m", "a\nb"},
        PatternCase{"string_literal_escapes", "m = { \"\\u00e9\\\\\\\"\" }\n", "m", "\u00e9\\\""},
        PatternCase{"six_digit_escape", "m = { \"\\U01F600\" }\n", "m", "\U0001F600"},
        PatternCase{"surrogate_escape_replaced", "m = { \"\\uD800\" }\n", "m", "\uFFFD"},
        PatternCase{"string_literal_not_isolated", "m = a { \"b\" } c\n", "m", "a b c"},
        PatternCase{"number_literal_keeps_fraction", "m = { 1.50 }\n", "m", "1.50"},
        PatternCase{"term_reference", "-brand = Vyr\nm = About { -brand }\n", "m", "About Vyr"},
        PatternCase{
            "term_with_arguments",
            "-thing = { $case ->\n    [gen] of the thing\n   *[nom] the thing\n}\nm = Use { -thing(case: \"gen\") }\n",
            "m", "Use of the thing"},
        PatternCase{"message_attribute_reference", "dialog = Hi\n    .title = Title\nm = { dialog.title }!\n", "m",
                    "Title!"},
        PatternCase{"nested_placeable", "m = x { { \"y\" } } z\n", "m", "x " + Fsi + "y" + Pdi + " z"},
        PatternCase{"comments_skipped", "# one\n## group\n### file\nm = v\n", "m", "v"},
        PatternCase{"block_placeable_line", "m =\n    { \"a\" }\n    b\n", "m", "a\nb"},
        PatternCase{"select_on_string", "m = { \"b\" ->\n    [a] A\n    [b] B\n   *[c] C\n}\n", "m", "B"},
        PatternCase{"select_number_key", "m = { 3 ->\n    [3] three\n   *[other] other\n}\n", "m", "three"},
        PatternCase{"multiline_variant", "m = { \"a\" ->\n   *[a]\n        line one\n        line two\n}\n", "m",
                    "line one\nline two"}),
    [](const auto& info) { return std::string(info.param.name); });

// "id" or "id.attribute" and its formatted text; no text: it must not exist.
struct Kept {
    const char* path;
    const char* text;
};

struct JunkCase {
    const char* name;
    std::string ftl;
    // Left empty by cases that check no more than the junk count and the two healthy neighbours.
    std::vector<Kept> kept = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on failure,
// not the raw bytes of the struct.
void PrintTo(const JunkCase& c, std::ostream* os) { *os << c.name; }

class JunkTest : public ::testing::TestWithParam<JunkCase> {};

// Gives the formatted text of a message value or an attribute, or nullopt when the message, its
// value or the attribute is absent. For "m.label" it finds message "m" and then its attribute
// "label".
std::optional<std::string> lookup(const FluentBundle& b, std::string_view path) {
    std::size_t dot = path.find('.');
    // Without a dot the position is npos, and substr(0, npos) is the whole path.
    const ast::Message* m = b.get_message(path.substr(0, dot));
    if (!m) return std::nullopt;
    if (dot == std::string_view::npos) {
        if (!m->value) return std::nullopt;
        return b.format_pattern(*m->value, nullptr);
    }
    const ast::Attribute* a = m->attribute(path.substr(dot + 1));
    if (!a) return std::nullopt;
    return b.format_pattern(a->value, nullptr);
}

// Every broken entry (or broken attribute line) is one error; what parsed
// around it stays.
TEST_P(JunkTest, BrokenEntryBecomesOneErrorAndParsingGoesOn) {
    const JunkCase& c = GetParam();
    // The case text sits between two good entries. The newline added after it puts "after" at the
    // start of a line, where the parser can pick up again; without it the last entry would run on
    // from the broken one.
    std::string ftl = "before = ok\n" + c.ftl + "\nafter = fine\n";
    std::size_t junk = 0;
    FluentBundle b = make_bundle("en", ftl, &junk);
    // Exactly one, so junk that spans several lines must not be split into several errors, and a
    // good line next to it must not be counted.
    EXPECT_EQ(junk, 1u) << ftl;
    EXPECT_EQ(format(b, "before"), "ok");
    EXPECT_EQ(format(b, "after"), "fine");
    for (const Kept& k : c.kept) {
        // A null text must not reach the std::string constructor, which has undefined behaviour
        // for null, so absence is compared with nullopt in a branch of its own.
        if (k.text) EXPECT_EQ(lookup(b, k.path), std::optional<std::string>(k.text)) << k.path;
        else EXPECT_EQ(lookup(b, k.path), std::nullopt) << k.path;
    }
}

// Input nested n levels deep: placeables, selects in variants, calls in calls.
std::string nested_placeables(std::size_t n) { return "m = " + std::string(n, '{') + "\"x\"" + std::string(n, '}'); }
// For n = 1 this gives "m = { $x ->", then " *[a] x", then "}" on a line of its own. A larger n
// puts the next select where the x stands, and the closing braces pile up in the same number.
std::string nested_selects(std::size_t n) {
    std::string open, close;
    for (std::size_t i = 0; i < n; ++i) {
        open += "{ $x ->\n *[a] ";
        close += "\n}";
    }
    return "m = " + open + "x" + close;
}
// For n = 2 this gives "m = { NUMBER(NUMBER(1)) }". The surrounding placeable is a level too,
// which is why the test at the bound asks for one call fewer.
std::string nested_calls(std::size_t n) {
    std::string open;
    for (std::size_t i = 0; i < n; ++i) open += "NUMBER(";
    return "m = { " + open + "1" + std::string(n, ')') + " }";
}

INSTANTIATE_TEST_SUITE_P(
    Errors, JunkTest,
    ::testing::Values(
        JunkCase{"no_id", "= x"}, JunkCase{"open_brace", "m = {"}, JunkCase{"stray_close", "m = a } b"},
        JunkCase{"no_default", "m = { $x ->\n    [a] b\n}"},
        JunkCase{"two_defaults", "m = { $x ->\n   *[a] b\n   *[c] d\n}"},
        JunkCase{"message_selector", "m = { msg ->\n   *[a] b\n}"},
        JunkCase{"term_selector", "m = { -t ->\n   *[a] b\n}"}, JunkCase{"term_attribute_placeable", "m = { -t.attr }"},
        JunkCase{"bad_comment", "#bad comment"}, JunkCase{"term_without_value", "-term ="},
        JunkCase{"message_without_value", "m ="}, JunkCase{"unclosed_call", "m = { FOO( }"},
        JunkCase{"lower_case_callee", "m = { foo() }"}, JunkCase{"unterminated_string", "m = { \"abc }"},
        JunkCase{"bad_escape", "m = { \"\\q\" }"}, JunkCase{"named_then_positional", "m = { NUMBER(a: 1, $x) }"},
        JunkCase{"duplicate_named", "m = { NUMBER($x, a: 1, a: 2) }"},
        JunkCase{"junk_spans_continuation", "m = {\n  still junk\n  more"},
        // A broken attribute line costs only that line.
        JunkCase{"attribute_without_equals", "m = Value\n    .label", {{"m", "Value"}, {"m.label", nullptr}}},
        JunkCase{"attribute_bad_name", "m = Value\n    .1st = x", {{"m", "Value"}}},
        JunkCase{"attribute_without_value", "m = Value\n    .label =", {{"m", "Value"}, {"m.label", nullptr}}},
        JunkCase{"broken_among_good_attributes",
                 "m = Value\n    .one = One\n    .two = { \n    .three = Three",
                 {{"m", "Value"}, {"m.one", "One"}, {"m.two", nullptr}, {"m.three", "Three"}}},
        JunkCase{"broken_multiline_attribute",
                 "m =\n    .one = { $x ->\n        [a] A\n    }\n    .two = Two",
                 {{"m", nullptr}, {"m.one", nullptr}, {"m.two", "Two"}}},
        JunkCase{"term_attribute_line", "-t = T\n    .gender\nuse = { -t }", {{"use", "T"}}},
        // Without its attribute a message may have nothing left: then it is the entry that fails.
        JunkCase{"only_attribute_broken", "m =\n    .label", {{"m", nullptr}, {"m.label", nullptr}}},
        // Nesting is bounded: deeper input is an error, not a stack overflow.
        JunkCase{"deep_placeables", nested_placeables(10'000)}, JunkCase{"deep_selects", nested_selects(20'000)},
        JunkCase{"deep_calls", nested_calls(10'000)},
        JunkCase{"placeables_past_the_bound", nested_placeables(kMaxNestingDepth + 1)},
        JunkCase{"selects_past_the_bound", nested_selects(kMaxNestingDepth + 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limit: input at exactly kMaxNestingDepth levels must parse without junk
// and also format down to the innermost value, so the resolver has to cope with that depth as well
// as the parser.
TEST(FluentSyntaxTest, NestingUpToTheBoundParses) {
    struct Case {
        const char* name;
        std::string ftl;
        std::string expected;
    } cases[] = {
        {"placeables", nested_placeables(kMaxNestingDepth), "x"},
        {"selects", nested_selects(kMaxNestingDepth), "x"},
        {"calls", nested_calls(kMaxNestingDepth - 1), "1"},
    };
    for (const Case& c : cases) {
        std::size_t junk = 0;
        FluentBundle b = make_bundle("en", c.ftl + "\n", &junk);
        EXPECT_EQ(junk, 0u) << c.name;
        std::string out = format(b, "m");
        // Isolation marks around the inner placeables are not the point here.
        std::string plain;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Near the end of the text compare() looks at the bytes that are left, so a cut-off
            // mark does not match and nothing is read past the end.
            if (out.compare(i, Fsi.size(), Fsi) == 0 || out.compare(i, Pdi.size(), Pdi) == 0) {
                // Skips the mark's three bytes: two here and one by the loop's own increment. The
                // size of Fsi serves for Pdi as well.
                i += Fsi.size() - 1;
                continue;
            }
            plain += out[i];
        }
        EXPECT_EQ(plain, c.expected) << c.name;
    }
}

TEST(FluentResolveTest, PlaceablesAreIsolatedUnlessAlone) {
    FluentBundle b = make_bundle("en", "about = About { $app }\nonly = { $app }\n");
    FluentArgs args;
    args.set("app", std::string("Vyr"));
    EXPECT_EQ(format(b, "about", &args), "About " + Fsi + "Vyr" + Pdi);
    // A pattern made of a single placeable has no neighbouring text to be kept apart from, so no
    // marks are added.
    EXPECT_EQ(format(b, "only", &args), "Vyr");
    // The flag is read when formatting, so it takes effect on a bundle that already holds its
    // messages.
    b.set_use_isolating(false);
    EXPECT_EQ(format(b, "about", &args), "About Vyr");
}

TEST(FluentResolveTest, TermsSeeOnlyTheArgumentsOfTheirReference) {
    FluentBundle b = make_bundle("en",
                                 "-t = { $case ->\n   *[a] A\n    [b] B\n}\n"
                                 "-v = [{ $case }]\n"
                                 "plain = { -t }\ngiven = { -t(case: \"b\") }\nshown = { -v }\n");
    FluentArgs args;
    args.set("case", std::string("b"));
    // The caller passes case = "b", yet the term takes its default variant A: a term does not see
    // the arguments of the message that refers to it.
    EXPECT_EQ(format(b, "plain", &args), "A");
    EXPECT_EQ(format(b, "given", &args), "B");
    std::vector<ResolverError> errors;
    // $case is unknown inside -v and shows as its source form, with marks because the brackets are
    // text around it. The outer { -v } stands alone and adds no marks of its own.
    EXPECT_EQ(format(b, "shown", &args, &errors), "[" + Fsi + "{$case}" + Pdi + "]");
}

// Variables and function calls that fail keep their isolation marks, while failed message,
// attribute and term references show without them. A failed call is written with empty parentheses
// whatever its arguments were, so NOPE(1) shows as {NOPE()}. In "attr" the message var does exist,
// so the error is about the attribute.
TEST(FluentResolveTest, UnresolvedReferencesShowTheirSourceForm) {
    FluentBundle b = make_bundle("en",
                                 "var = a { $missing } b\n"
                                 "msg = a { nope } b\n"
                                 "attr = a { var.nope } b\n"
                                 "term = a { -nope } b\n"
                                 "func = a { NOPE(1) } b\n"
                                 "err = a { NUMBER() } b\n"
                                 "num = a { NUMBER(\"abc\") } b\n");
    struct Case {
        const char* id;
        std::string text;
        ResolverError::Kind kind;
    } cases[] = {
        {"var", "a " + Fsi + "{$missing}" + Pdi + " b", ResolverError::Kind::UnknownVariable},
        {"msg", "a {nope} b", ResolverError::Kind::UnknownMessage},
        {"attr", "a {var.nope} b", ResolverError::Kind::UnknownAttribute},
        {"term", "a {-nope} b", ResolverError::Kind::UnknownTerm},
        {"func", "a " + Fsi + "{NOPE()}" + Pdi + " b", ResolverError::Kind::UnknownFunction},
        {"err", "a " + Fsi + "{NUMBER()}" + Pdi + " b", ResolverError::Kind::FunctionError},
        {"num", "a " + Fsi + "{NUMBER()}" + Pdi + " b", ResolverError::Kind::FunctionError},
    };
    for (const auto& c : cases) {
        std::vector<ResolverError> errors;
        EXPECT_EQ(format(b, c.id, nullptr, &errors), c.text) << c.id;
        // An assertion and not an expectation, because front() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << c.id;
        EXPECT_EQ(errors.front().kind, c.kind) << c.id;
    }
}

TEST(FluentResolveTest, CyclicReferencesStopWithAnError) {
    FluentBundle b = make_bundle("en", "a = A { b }\nb = B { a }\nself = x { self } y\n");
    std::vector<ResolverError> errors;
    // Formatting a writes "A " and enters b, which writes "B " and refers back to a. As a is still
    // being formatted, the reference shows as {a} and one error is recorded.
    EXPECT_EQ(format(b, "a", nullptr, &errors), "A B {a}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, ResolverError::Kind::Cyclic);
    EXPECT_EQ(format(b, "self"), "x {self} y");
}

TEST(FluentResolveTest, ExpansionIsBoundedByThePlaceableLimit) {
    // Each level references the previous one ten times: 10^6 placeables unbounded.
    std::string ftl = "l0 = lol\n";
    // The line for l1 is "l1 = { l0 } { l0 } ..." with ten references, and so on up to l6.
    for (int i = 1; i <= 6; ++i) {
        ftl += "l" + std::to_string(i) + " =";
        for (int k = 0; k < 10; ++k) ftl += " { l" + std::to_string(i - 1) + " }";
        ftl += "\n";
    }
    FluentBundle b = make_bundle("en", ftl);
    std::vector<ResolverError> errors;
    std::string out = format(b, "l6", nullptr, &errors);
    // Without a limit the lengths would be 3 for l0, 39 for l1 (ten times 3 plus nine spaces), 399
    // for l2 and 3,999,999 for l6. A result under 2000 bytes means that not even one l3 was
    // written out in full.
    EXPECT_LT(out.size(), 2000u);
    ASSERT_FALSE(errors.empty());
    // The limit error has to be the last one, so nothing more is reported once resolution has
    // given up.
    EXPECT_EQ(errors.back().kind, ResolverError::Kind::TooManyPlaceables);
}

// The key [0] matches the number itself, so English 0 gives "none" although its plural category is
// other. French counts 1.5 as one, Arabic puts 3 in few and 11 in many, and Japanese has just
// other, so 1 falls to the default there.
TEST(FluentResolveTest, PluralSelectorsFollowTheLocale) {
    const char* ftl =
        "m = { $n ->\n    [0] none\n    [zero] zero\n    [one] one\n    [two] two\n    [few] few\n    [many] many\n"
        "   *[other] other\n}\n";
    struct Case {
        const char* locale;
        double n;
        const char* expected;
    } cases[] = {
        {"en", 0, "none"}, {"en", 1, "one"},   {"en", 2, "other"}, {"fr", 1.5, "one"}, {"fr", 2, "other"},
        {"ar", 3, "few"},  {"ar", 11, "many"}, {"ar", 2, "two"},   {"ja", 1, "other"}, {"de", 1, "one"},
    };
    for (const auto& c : cases) {
        // The plural rules come from the bundle's locale, which is given at construction, hence a
        // new bundle for each case.
        FluentBundle b = make_bundle(c.locale, ftl);
        FluentArgs args;
        args.set("n", fluent_number(c.n));
        EXPECT_EQ(format(b, "m", &args), c.expected) << c.locale << " " << c.n;
    }
}

TEST(FluentResolveTest, PluralSelectionSeesOptionsAndType) {
    FluentBundle b =
        make_bundle("en",
                    "frac = { NUMBER($n, minimumFractionDigits: 1) ->\n    [one] one\n   *[other] other\n}\n"
                    "ord = { NUMBER($n, type: \"ordinal\") ->\n    [one] st\n    [two] nd\n    [few] rd\n"
                    "   *[other] th\n}\n");
    FluentArgs args;
    args.set("n", fluent_number(1));
    // English uses the category one for 1 without visible fraction digits, so the formatting
    // option on the selector changes which variant is chosen.
    EXPECT_EQ(format(b, "frac", &args), "other");  // "1.0"
    // Naming std::pair once fixes the element type for the bare braces that follow. 11 gives "th"
    // and 22 gives "nd", so the ordinal rule looks at more than the last digit.
    for (auto [n, suffix] : {std::pair{1.0, "st"}, {2.0, "nd"}, {3.0, "rd"}, {4.0, "th"}, {11.0, "th"}, {22.0, "nd"}}) {
        args.set("n", fluent_number(n));
        EXPECT_EQ(format(b, "ord", &args), suffix) << n;
    }
}

TEST(FluentResolveTest, SelectorWithoutValueTakesTheDefault) {
    FluentBundle b = make_bundle("en", "m = { $n ->\n    [one] one\n   *[other] other\n}\n");
    std::vector<ResolverError> errors;
    // With no arguments $n cannot be resolved; the default variant is taken and the failure is
    // still reported once.
    EXPECT_EQ(format(b, "m", nullptr, &errors), "other");
    EXPECT_EQ(errors.size(), 1u);
    FluentArgs args;
    // A string selector is compared with the key as text, so "one" picks [one] without any plural
    // rule.
    args.set("n", std::string("one"));
    EXPECT_EQ(format(b, "m", &args), "one");
}

TEST(FluentBundleTest, FirstDefinitionOfAnIdStays) {
    FluentBundle b("en");
    auto errors = b.add_resource(FluentResource::parse("m = first\nm = second\n-t = a\n-t = b\n"));
    // Both duplicates are reported in source order, and a term's id keeps its leading dash. The
    // first definition stays usable in spite of the errors.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].id, "m");
    EXPECT_EQ(errors[1].id, "-t");
    EXPECT_EQ(format(b, "m"), "first");
    // A function name can be registered once; a second call for the same name returns false.
    EXPECT_FALSE(b.add_function("X", number_function) && b.add_function("X", number_function));
}

TEST(FluentBundleTest, MessageWithOnlyAttributesHasNoValue) {
    FluentBundle b = make_bundle("en", "dialog =\n    .title = Title\n    .ok = Fine\n");
    const ast::Message* m = b.get_message("dialog");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->value.has_value());
    ASSERT_NE(m->attribute("ok"), nullptr);
    // The format() helper above reads message values, so an attribute's pattern is passed to
    // format_pattern directly.
    EXPECT_EQ(b.format_pattern(m->attribute("ok")->value, nullptr), "Fine");
}

TEST(FluentBundleTest, LocaleFallsBackToEnglishWhenTheTagDoesNotParse) {
    // An underscore is accepted as a separator and comes back as a hyphen. A tag that cannot be
    // read, or an empty one, gives "en", so a bundle has a usable locale in these cases too.
    EXPECT_EQ(FluentBundle("fr_CA").locale(), "fr-CA");
    EXPECT_EQ(FluentBundle("zh-TW").locale(), "zh-TW");
    EXPECT_EQ(FluentBundle("not a tag!").locale(), "en");
    EXPECT_EQ(FluentBundle("").locale(), "en");
}

}  // namespace
