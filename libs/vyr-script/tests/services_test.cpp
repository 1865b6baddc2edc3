#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

VYR_REGISTER(vyr::core::ElementIdDeclarations,
             vyr::core::ElementIdDecl{"probe", "vyr-script-tests", "9.9.9", "services_test.cpp", 12, false})
VYR_REGISTER(vyr::core::ElementIdDeclarations,
             vyr::core::ElementIdDecl{"row", "vyr-script-tests", "9.9.9", "", 0, true})

namespace {

using namespace vyr::script;
namespace ks = vyr::script_protocol::steps;

class ServicesTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        script_services() = script_services_defaults();
        id_catalog_reset_for_tests();
    }
    void TearDown() override {
        id_catalog_reset_for_tests();
        script_services() = script_services_defaults();
        TreeTest::TearDown();
    }
};

TEST_F(ServicesTest, TheCatalogAndEvidenceComeFromTheDeclarations) {
    auto catalog = run_step_with_evidence(ks::IdCatalog{}, 1);
    ASSERT_TRUE(catalog.ok) << catalog.error.value_or("");
    bool found = false;
    for (const auto& d : catalog.data->at("declarations"))
        if (d.at("family") == "probe") {
            found = true;
            EXPECT_EQ(d.at("package"), "vyr-script-tests");
            EXPECT_EQ(d.at("keyed"), false);
        }
    EXPECT_TRUE(found) << catalog.data->dump();
    EXPECT_EQ(run_step_with_evidence(ks::IdCatalog{}, 2).data, catalog.data) << "the same data on every call";

    vyr::core::NodeId node = view();
    tree->tree_append_child(root, node);
    log->sizes[view_of(node)] = vyr::core::Size{50, 20};
    run_layout();
    tree->tree_set_element_id(node, "row:%41");
    auto wait = run_step_with_evidence(ks::WaitFor{"row:%41", {}}, 3);
    ASSERT_TRUE(wait.ok) << wait.error.value_or("");
    EXPECT_TRUE(wait.id_evidence.empty()) << "a noncanonical key gives no evidence";
    tree->tree_set_element_id(node, "row:a");
    auto keyed = run_step_with_evidence(ks::WaitFor{"row:a", {}}, 4);
    ASSERT_EQ(keyed.id_evidence.size(), 1u);
    EXPECT_EQ(keyed.id_evidence[0].family, "row");
}

TEST_F(ServicesTest, WithoutWindowsCloseWindowFindsNothingToClose) {
    auto r = run_step_with_evidence(ks::CloseWindow{"nope"}, 1);
    EXPECT_TRUE(r.ok) << r.error.value_or("");
}

}  // namespace
