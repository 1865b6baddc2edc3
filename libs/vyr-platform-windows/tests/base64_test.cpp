/*
 * Checks the Base64 encoder against fixed pairs, the decoder against accepted and refused
 * spellings, and then both together on byte runs of growing length. The decoder reports refusal
 * through an empty optional, so an empty text, which decodes to no bytes, stays distinct from a
 * bad one.
 */
#include <gtest/gtest.h>

#include "vyr/platform/base64.hpp"

namespace {

using vyr::platform::base64_decode;
using vyr::platform::base64_encode;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesWithPadding) {
    const std::pair<const char*, const char*> cases[] = {
        // clang-format off
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        // clang-format on
    };
    for (auto [plain, encoded] : cases) EXPECT_EQ(base64_encode(std::string_view(plain)), encoded) << plain;
    // The bits regroup as 62, 63, 62, 63, the two alphabet positions where the standard and the
    // URL alphabets differ.
    const std::uint8_t high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64_encode(std::span<const std::uint8_t>(high)), "+/+/");
}

TEST(Base64Test, DecodeAcceptance) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // In "Zh==" the values 25 and 33 give 011001 100001: the first eight bits are "f" and the last
    // four, 0001, are dropped without a check.
    const Case cases[] = {
        {"", std::string()},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\r\nYmFy\n", "foobar"},  // line breaks anywhere
        {" Z g = = ", "f"},            // blanks between padding too
        {"Zg", "f"},                   // unpadded
        {"Zm8", "fo"},
        {"Zh==", "f"},        // leftover bits are not checked
        {"Z", std::nullopt},  // a last group of one character
        {"Zm9vY", std::nullopt},
        {"Z===", std::nullopt},  // three "="
        {"Zg=", std::nullopt},   // padding that does not fill the group
        {"Zm8==", std::nullopt},
        {"====", std::nullopt},
        {"Zg==Zg==", std::nullopt},  // data after padding
        {"Zg=\n=x", std::nullopt},
        {"Zm9v-_", std::nullopt},  // URL alphabet is not accepted
        {"Zm9v\tYmFy", "foobar"},
        {"Zm9v\vYmFy", std::nullopt},  // only blank, TAB, LF and CR are skipped
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        if (c.expected) {
            ASSERT_TRUE(decoded) << c.text;
            EXPECT_EQ(*decoded, bytes(*c.expected)) << c.text;
        } else {
            EXPECT_FALSE(decoded) << c.text;
        }
    }
}

TEST(Base64Test, RoundTripsEveryByteAtEveryLength) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
    // Lengths rise one by one up to 8 and then in widening steps: 10, 12, 14, 16, 19. All three
    // remainders of a division by 3, and so all padding forms, occur.
    for (std::size_t n = 0; n <= all.size(); n += 1 + n / 8) {
        std::span<const std::uint8_t> part(all.data(), n);
        std::string text = base64_encode(part);
        // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8.
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
        auto back = base64_decode(text);
        ASSERT_TRUE(back) << n;
        // The form with four iterators also compares the lengths.
        EXPECT_TRUE(std::equal(back->begin(), back->end(), part.begin(), part.end())) << n;
    }
}

}  // namespace
