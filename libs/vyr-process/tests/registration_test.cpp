/*
 * Checks that records registered at namespace scope are already in their table when a test runs,
 * in the order they are written.
 */
#include <gtest/gtest.h>

#include <string>

#include "vyr/process/registration.hpp"

namespace {

struct Fruit {
    std::string name;
};
struct Fruits {
    using Record = Fruit;
    // Only declared here; VYR_DEFINE_REGISTRATION_TABLE below supplies the definition.
    static vyr::process::RegistrationList<Record>& list();
};

}  // namespace

VYR_DEFINE_REGISTRATION_TABLE(Fruits)
VYR_REGISTER(Fruits, Fruit{"apple"})
VYR_REGISTER(Fruits, Fruit{"pear"})

namespace {

TEST(RegistrationTest, RecordsAreCollectedBeforeMainInOrder) {
    auto records = Fruits::list().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "apple");
    EXPECT_EQ(records[1].name, "pear");
}

}  // namespace
