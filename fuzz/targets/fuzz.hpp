/*
 * Lets a target view its raw input as text and stop on a broken condition, which is printed to
 * stderr with its place.
 */
#pragma once
// Shared by the fuzz targets: a finding aborts, so libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The do/while makes it one statement, so it fits an unbraced if with an else.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// The view borrows the input: size alone bounds it, and NUL bytes count.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
