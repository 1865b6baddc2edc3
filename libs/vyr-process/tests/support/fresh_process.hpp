#pragma once
// For state a process sets once for good (the posters, a start-up's backend, the
// application object and its platform, a counter that starts at one): runs a
// test's body in a child that the threadsafe death-test style starts afresh for
// just that test, so the binary still passes run whole. The child's failures
// reach the parent on its standard error; a skip in the child skips the test.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vyr::process::testing {

inline constexpr int kSkippedInChild = 77;

inline void exit_with_the_tests_result() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed() || part.skipped())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    std::fflush(stderr);
    if (::testing::Test::HasFailure()) std::_Exit(1);
    std::_Exit(::testing::Test::IsSkipped() ? kSkippedInChild : 0);
}

template <class F>
void in_fresh_process(F&& body) {
    std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bool skipped = false;
    auto passed_or_skipped = [&skipped](int status) {
        if (!WIFEXITED(status)) return false;
        skipped = WEXITSTATUS(status) == kSkippedInChild;
        return WEXITSTATUS(status) == 0 || skipped;
    };
    EXPECT_EXIT(
        {
            body();
            exit_with_the_tests_result();
        },
        passed_or_skipped, "");
    GTEST_FLAG_SET(death_test_style, style);
    if (skipped) GTEST_SKIP() << "skipped in its child process";
}

}  // namespace vyr::process::testing
