// Reply lines: key order and the omission rule of each field, byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "vyr/script_protocol/reply.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

// Returns the line for comparison. A failed write is recorded without stopping the test, because
// gtest's fatal assertions cannot be used in a function that returns a value. The message is
// evaluated only on failure, so error() is not touched after a successful write.
std::string written(const ScriptResponse& response) {
    std::string out;
    auto result = write_script_response(response, out);
    EXPECT_TRUE(result) << result.error().message;
    return out;
}

// The flags retryable and screenshot_unsupported are written even when false, while an unset error
// or memory_sample leaves no key at all.
TEST(ReplyTest, LinesOfTheCommonShapes) {
    ScriptResponse ok;
    ok.ok = true;
    EXPECT_EQ(written(ok), R"({"ok":true,"retryable":false,"screenshot_unsupported":false})");

    ScriptResponse failed;
    failed.error = "no element \"nope\"";
    failed.retryable = true;
    EXPECT_EQ(written(failed),
              R"({"ok":false,"error":"no element \"nope\"","retryable":true,"screenshot_unsupported":false})");

    ScriptResponse watch;
    watch.ok = true;
    watch.memory_sample = MemorySample{123456789, "working_set"};
    EXPECT_EQ(
        written(watch),
        R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"memory_sample":{"bytes":123456789,"metric":"working_set"}})");
    // Clearing the count keeps the sample: bytes turns into null and does not vanish, unlike the
    // unset optional fields of the response itself.
    watch.memory_sample->bytes.reset();
    EXPECT_EQ(
        written(watch),
        R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"memory_sample":{"bytes":null,"metric":"working_set"}})");
}

// Fixes the order of the keys, which is not alphabetical: id_evidence comes before ok. Several
// values are zero, false or null on purpose, to show that a field is left out for being unset and
// not for being falsy.
TEST(ReplyTest, EveryFieldInItsPlace) {
    ScriptResponse r;
    r.id_evidence = {{"sidebar", EvidenceClass::Interaction}, {"editor", EvidenceClass::Negative}};
    r.ok = true;
    r.error = "e";
    r.retryable = true;
    r.png_base64 = "iVBO";
    r.screenshot_unsupported = true;
    r.capture_revision = 0;
    r.fast_animations = false;
    // This is a set field that holds JSON null, so "data":null must appear; leaving data unset
    // would drop the key.
    r.data = json(nullptr);
    r.memory_sample = MemorySample{0, "working_set"};
    r.main_thread_stalled = true;
    // Set here but absent from the expected line, which ends with main_thread_stalled: this member
    // does not travel in the reply.
    r.fast_retry = true;
    EXPECT_EQ(written(r),
              R"({"id_evidence":[{"family":"sidebar","class":"interaction"},{"family":"editor","class":"negative"}],)"
              R"("ok":true,"error":"e","retryable":true,"png_base64":"iVBO","screenshot_unsupported":true,)"
              R"("capture_revision":0,"fast_animations":false,"data":null,)"
              R"("memory_sample":{"bytes":0,"metric":"working_set"},"main_thread_stalled":true})");
}

TEST(ReplyTest, EvidenceClassesAndOmittedDefaults) {
    ScriptResponse r;
    r.ok = true;
    r.id_evidence = {{"a", EvidenceClass::Assertion}, {"b", EvidenceClass::Observed}};
    // The largest 32-bit unsigned value, which would come out as -1 if it passed through a signed
    // 32-bit integer.
    r.capture_revision = 4294967295u;
    r.fast_animations = true;
    EXPECT_EQ(written(r), R"({"id_evidence":[{"family":"a","class":"assertion"},{"family":"b","class":"observed"}],)"
                          R"("ok":true,"retryable":false,"screenshot_unsupported":false,"capture_revision":4294967295,)"
                          R"("fast_animations":true})");
}

TEST(ReplyTest, DataObjectsAreWrittenWithSortedKeysAtEveryDepth) {
    ScriptResponse r;
    r.ok = true;
    json data = json::object();
    // The explicit json around the two pairs makes them an object, since each pair starts with a
    // string. Its keys are given as z, y and must come out as y, z, while the array keeps its
    // element order.
    data["b"] = json::array({json{{"z", 1}, {"y", 2}}, 1.5, "x\n"});
    data["a"] = nullptr;
    r.data = data;
    EXPECT_EQ(written(r), R"({"ok":true,"retryable":false,"screenshot_unsupported":false,)"
                          R"("data":{"a":null,"b":[{"y":2,"z":1},1.5,"x\n"]}})");
}

TEST(ReplyTest, TheCatalogTravelsInData) {
    ElementIdCatalog catalog;
    ScriptResponse r;
    r.ok = true;
    r.data = serialize_id_catalog(catalog);
    EXPECT_EQ(
        written(r),
        R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"data":{"declarations":[],"schema_version":1}})");

    // The members are given by position: family, keyed, package, version, locations. Only object
    // keys are sorted on output; the declarations stay in insertion order, so editor precedes
    // document_tab.
    catalog.declarations.push_back({"editor", false, "vyr-editor", "0.1.1", {"editor/src/lib.cpp"}});
    catalog.declarations.push_back({"document_tab", true, "vyr-editor", "0.1.1", {}});
    EXPECT_EQ(serialize_id_catalog(catalog).dump(),
              R"({"declarations":[{"family":"editor","keyed":false,"locations":["editor/src/lib.cpp"],)"
              R"("package":"vyr-editor","version":"0.1.1"},{"family":"document_tab","keyed":true,"locations":[],)"
              R"("package":"vyr-editor","version":"0.1.1"}],"schema_version":1})");
}

TEST(ReplyTest, TextsAreEscapedAndAppendedToTheBuffer) {
    ScriptResponse r;
    r.error = std::string("tab\tquote\"back\\ctl\x01 \xC3\xA9");
    // The writer appends, so text already in the buffer must survive in front of the reply.
    std::string out = "prefix";
    ASSERT_TRUE(write_script_response(r, out));
    EXPECT_EQ(out,
              "prefix{\"ok\":false,\"error\":\"tab\\tquote\\\"back\\\\ctl\\u0001 \xC3\xA9\","
              "\"retryable\":false,\"screenshot_unsupported\":false}");
}

// Each pass spoils one place that carries text: the error, a string inside data, and an evidence
// family. The bytes are invalid in different ways: 0xFF never occurs in UTF-8, 0xC3 lacks its
// continuation byte, and ED A0 80 encodes a surrogate.
TEST(ReplyTest, TextThatIsNotUtf8FailsTheWrite) {
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        ScriptResponse r;
        if (field == 0) r.error = "bad \xFF";
        if (field == 1) r.data = json("bad \xC3");
        if (field == 2) r.id_evidence = {{"bad \xED\xA0\x80", EvidenceClass::Interaction}};
        std::string out;
        EXPECT_FALSE(write_script_response(r, out));
    }
}

}  // namespace
