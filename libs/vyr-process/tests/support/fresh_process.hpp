#pragma once
// For state a process sets once for good (the posters, a start-up's backend, a
// counter that starts at one): runs a test's body in a child that the threadsafe
// death-test style starts afresh for just that test, so the binary still passes
// run whole. The child's failures reach the parent on its standard error.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vyr::process::testing {

inline void exit_with_the_tests_result() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    std::fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

template <class F>
void in_fresh_process(F&& body) {
    std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            exit_with_the_tests_result();
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace vyr::process::testing
