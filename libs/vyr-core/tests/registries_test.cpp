/*
 * Pins down the name tables and the process-wide registries used by the tree: piece kinds, key
 * names and their numeric codes, entries kept per view, key sets per node, placeholder warnings
 * and frame hooks. The table tests are pure lookups, while the registry tests insert, query and
 * remove through global state. For that reason the placeholder test resets its state before and
 * after, and the frame-hook test removes both hooks it adds.
 */
#include <gtest/gtest.h>

#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/log_capture.hpp"

using namespace vyr::core;
using vyr::spec::FunctionKey;
using vyr::spec::Key;
using vyr::spec::NamedKey;

TEST(PieceKinds, NamesAreExact) {
    EXPECT_EQ(piece_kind_from_name("vyr.container"), PieceKind::Container);
    EXPECT_EQ(piece_kind_from_name("vyr.list"), PieceKind::List);
    EXPECT_EQ(piece_kind_from_name("vyr.list_item"), PieceKind::ListItem);
    EXPECT_EQ(piece_kind_from_name("vyr.inspector_pane"), PieceKind::InspectorPane);
    // Case counts, and a name outside the enum gives nullopt instead of a fallback kind.
    EXPECT_EQ(piece_kind_from_name("vyr.Label"), std::nullopt);
    EXPECT_EQ(piece_kind_from_name("vyr.piece.webview"), std::nullopt);
    // Round trip over the enum values from 0 up to `ListItem`; a kind placed after `ListItem`
    // would not be covered by this loop.
    for (int i = 0; i <= static_cast<int>(PieceKind::ListItem); ++i)
        EXPECT_EQ(piece_kind_from_name(piece_kind_name(static_cast<PieceKind>(i))), static_cast<PieceKind>(i));
}

TEST(PieceKinds, WhichKindsMeasureHeight) {
    // The question is asked by name, so it can be answered for "vyr.piece.webview", which has no
    // `PieceKind`.
    for (std::string_view yes : {"vyr.label", "vyr.button", "vyr.text_field", "vyr.text_area", "vyr.picker", "vyr.tree",
                                 "vyr.list_item", "vyr.piece.webview"})
        EXPECT_TRUE(piece_kind_measures_height(yes)) << yes;
    for (std::string_view no : {"vyr.slider", "vyr.container", "vyr.list", "vyr.canvas"})
        EXPECT_FALSE(piece_kind_measures_height(no)) << no;
}

// F followed by a number is a function key only from 1 to 12, with a leading zero or plus sign
// allowed ("F05" and "F+5" are both F5). Otherwise a text must be a key name or exactly one valid
// UTF-8 character, so "F" alone is the letter and a lone "\xC3" is nothing. "Space" gives the
// space character, not a named key.
TEST(KeyNames, ParseNamedFunctionAndCharacterKeys) {
    struct Case {
        std::string_view text;
        std::optional<Key> key;
    } cases[] = {
        // clang-format off
        {"ArrowLeft", Key{NamedKey::ArrowLeft}}, {"Insert", Key{NamedKey::Insert}}, {"Space", Key{char32_t{U' '}}},
        {"F1", Key{FunctionKey{1}}},             {"F12", Key{FunctionKey{12}}},      {"F+5", Key{FunctionKey{5}}},
        {"F05", Key{FunctionKey{5}}},            {"F13", std::nullopt},              {"F0", std::nullopt},
        {"FF", std::nullopt},                    {"f1", std::nullopt},               {"F", Key{char32_t{U'F'}}},
        {"\xC3\xA9", Key{char32_t{0xE9}}},       {"", std::nullopt},                 {"ab", std::nullopt},
        {"F256", std::nullopt},                  {"\xC3", std::nullopt},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(key_from_name(c.text), c.key) << c.text;
    EXPECT_EQ(key_from_name_owned("Enter"), Key{NamedKey::Enter});
}

TEST(KeyNames, KeyCodes) {
    // Bit 32 marks a code made from the first character of a text that names no key. It lies above
    // the largest code point, 0x10FFFF, so such a code cannot equal that of a real character.
    constexpr std::uint64_t other = std::uint64_t{1} << 32;
    // A character's code is its code point and a named key's is its enum value. Function key n
    // gives 15 + n * 256, so F12 is 15 + 3072 = 3087. Some literals are split because a hex escape
    // takes in every hex digit that follows: "\xC3a" would be read as one escape.
    struct Case {
        std::string_view name;
        std::uint64_t code;
    } cases[] = {
        {"a", 'a'},
        {"Space", ' '},
        {"\xC3\xA9", 0xE9},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"Enter", static_cast<std::uint64_t>(NamedKey::Enter)},
        {"ArrowDown", static_cast<std::uint64_t>(NamedKey::ArrowDown)},
        {"F1", 15 + 256},
        {"F12", 15 + 12 * 256},
        {"F13", 'F' | other},  // no key: its first character
        {"ab", 'a' | other},
        {"\xC3\x96lkey", 0xD6 | other},  // the first character, not its first byte
        {"\xE2\x82\xAC"
         "x",
         0x20AC | other},
        {"", 0},
        {"\xC3"
         "a",
         0},  // no valid first character
        {"\xFF", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(key_code_from_name(c.name), c.code) << testing::PrintToString(c.name);
    // This call skips the key lookup, so even the name of a real key gives its marked first
    // letter.
    EXPECT_EQ(key_code_of_first_character("Enter"), 'E' | other);
    EXPECT_EQ(key_code(Key{FunctionKey{5}}), 15u + 5 * 256);
}

TEST(ViewRegistries, DestroyingAViewRemovesItsEntriesEverywhere) {
    // Two registries of different value types share view id 7, to show that one unregister call
    // reaches both.
    auto& drags = view_registry<std::shared_ptr<int>>("drag sources");
    auto& limits = view_registry<std::uint32_t>("text-area limits");
    auto payload = std::make_shared<int>(3);
    std::weak_ptr<int> weak = payload;
    // The pointer is moved in, so the registry holds the only strong reference and `weak` tells
    // whether the entry was really destroyed.
    EXPECT_EQ(drags.view_registry_insert(7, std::move(payload)), std::nullopt);
    EXPECT_EQ(limits.view_registry_insert(7, 4u), std::nullopt);
    // Inserting over an entry replaces it and returns the old value, here 4.
    EXPECT_EQ(limits.view_registry_insert(7, 5u), 4u);
    limits.view_registry_insert(8, 1u);
    spec_registry_unregister_view(9);  // nothing registered: nothing changes
    EXPECT_EQ(limits.size(), 2u);
    spec_registry_unregister_view(7);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(drags.view_registry_lookup(7), std::nullopt);
    EXPECT_EQ(limits.view_registry_lookup(7), std::nullopt);
    EXPECT_EQ(limits.view_registry_lookup(8), 1u);
}

TEST(KeySets, StartEmptyAndForgetRemovedNodes) {
    EXPECT_FALSE(spec_registry_contains(5));
    spec_registry_add_key_target(5);
    EXPECT_TRUE(spec_registry_contains(5));
    // A key target is contained but does not pass the check; that takes
    // `spec_registry_add_all_keys`. Removing the node clears both answers.
    EXPECT_FALSE(spec_registry_check(5));
    spec_registry_add_all_keys(5);
    EXPECT_TRUE(spec_registry_check(5));
    spec_registry_remove(5);
    EXPECT_FALSE(spec_registry_contains(5));
    EXPECT_FALSE(spec_registry_check(5));
}

TEST(Placeholders, EachKindIsReportedOnce) {
    placeholder_kinds_reset_for_tests();
    vyr::process::LogCapture capture;
    spec_placeholder_warning("vyr.piece.zeta", "xaml");
    spec_placeholder_warning("vyr.piece.alpha", "xaml");
    spec_placeholder_warning("vyr.piece.zeta", "xaml");
    EXPECT_EQ(capture.messages("vyr_spec::placeholder"),
              (std::vector<std::string>{
                  "no renderer for piece kind \"vyr.piece.zeta\" on xaml — is the piece's xaml feature enabled? "
                  "(rendering a placeholder)",
                  "no renderer for piece kind \"vyr.piece.alpha\" on xaml — is the piece's xaml feature enabled? "
                  "(rendering a placeholder)"}));
    // The snapshot is sorted by name, while the messages above keep the order of first use.
    EXPECT_EQ(placeholder_kinds_snapshot(), (std::vector<std::string>{"vyr.piece.alpha", "vyr.piece.zeta"}));
    placeholder_kinds_reset_for_tests();
}

TEST(HostFrames, SettledUntilAHookSaysOtherwise) {
    EXPECT_TRUE(host_frames_settled());
    int calls = 0;
    // The comma expression counts the call and then returns the hook's verdict. This hook is added
    // first and so asked first, which is why the settled one is not reached until it is removed.
    std::uint64_t pending = host_frame_hook_add([&] { return ++calls, false; });
    std::uint64_t settled = host_frame_hook_add([&] { return ++calls, true; });
    EXPECT_FALSE(host_frames_settled());
    EXPECT_EQ(calls, 1);  // stops at the first false
    host_frame_hook_remove(pending);
    EXPECT_TRUE(host_frames_settled());
    EXPECT_EQ(calls, 2);
    // The hooks refer to the local `calls`, so none may stay registered after the test.
    host_frame_hook_remove(settled);
}
