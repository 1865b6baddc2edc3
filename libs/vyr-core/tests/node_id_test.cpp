/*
 * Checks the 64-bit packing of node ids, the odd generation that unpacking guarantees, and the
 * null id.
 */
#include <gtest/gtest.h>

#include "vyr/core/tree/node_id.hpp"

using namespace vyr::core;

TEST(NodeId, PacksGenerationHighAndIndexLow) {
    // The generation fills the upper 32 bits: {2, 3} becomes 3 above 2.
    struct Case {
        NodeId id;
        std::uint64_t packed;
    } cases[] = {
        {{1, 1}, 0x0000000100000001ull},
        {{2, 3}, 0x0000000300000002ull},
        {{0xFFFFFFFFu, 1}, 0x00000001FFFFFFFFull},
        {{0x12345678u, 0x9ABCDEF1u}, 0x9ABCDEF112345678ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node_id_pack(c.id), c.packed);
        EXPECT_EQ(node_id_unpack(c.packed), c.id);
    }
}

TEST(NodeId, UnpackingAlwaysGivesAnOddGeneration) {
    // Unpacking sets the lowest generation bit, so 4 becomes 5 and 0 becomes 1.
    EXPECT_EQ(node_id_unpack(0x0000000400000007ull), (NodeId{7, 5}));
    EXPECT_EQ(node_id_unpack(0x0000000000000007ull), (NodeId{7, 1}));
    // All ones (no target) unpacks to an id no live node has.
    EXPECT_EQ(node_id_unpack(kNoTarget), (NodeId{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(NodeId, NullIdIsTheLastIndexWithGenerationOne) {
    EXPECT_EQ(kNullNodeId.index, 0xFFFFFFFFu);
    EXPECT_EQ(kNullNodeId.generation, 1u);
    EXPECT_TRUE(NodeId{}.is_null());
    // The last index alone is not null; the generation must be 1 too.
    EXPECT_FALSE((NodeId{0xFFFFFFFFu, 3}).is_null());
    EXPECT_EQ(fmt::format("{}", NodeId{3, 5}), "NodeId { index: 3, generation: 5 }");
}
