/*
 * Reads one complete request, a token with an undo step, and passes if that succeeds.
 */
#include <gtest/gtest.h>

#include "vyr/script_protocol/request.hpp"

namespace {
TEST(Smoke, Builds) { EXPECT_TRUE(vyr::script_protocol::read_script_request_text(R"({"token":"t","step":{"op":"undo"}})")); }
}
