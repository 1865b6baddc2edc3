/*
 * Presents dialogs through the WinUI backend against the recording fake and checks what reaches
 * the native calls, argument by argument. Each test builds a spec, presents it under an id and
 * reads the last recorded call by position. The answer test runs the other way: the fake fires the
 * present callback, the sink recorder collects the events, and their payloads are decoded into
 * spec responses. Ids are the link between a request and its answer.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"

namespace vyr::winui {
namespace {

using vyr::spec::DialogSpec;
using vyr::xaml::fake;
namespace ev = vyr::core::ev;

class DialogTest : public ::testing::Test {
protected:
    // Declared before the backend, so it is constructed first and destroyed last; the backend's
    // destructor still runs inside the scope.
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    void SetUp() override {
        VyrXamlChrome chrome{};
        backend.main_window = vyr_xaml_window_new("main", 800, 600, 0, 0, &chrome);
    }
    void present(std::uint64_t id, DialogSpec spec) {
        backend.present_dialog(id, vyr::core::PresentationRequest{id, spec});
    }
};

TEST_F(DialogTest, MessageDialogJoinsButtons) {
    DialogSpec::Message m;
    m.title = "Unsaved";
    m.buttons = {{"Save", 0}, {"Cancel", 1}};
    present(4, DialogSpec{m});
    auto call = fake().last("vyr_xaml_present_dialog");
    EXPECT_EQ(call.u(0), 4u);
    EXPECT_EQ(call.s(1), "Unsaved");
    EXPECT_EQ(call.s(2), "");
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the C and a of Cancel would become part of the escape.
    EXPECT_EQ(call.s(3),
              "Save\x1F"
              "Cancel");
    // The second member of each button pair, comma-joined in button order, so labels and numbers
    // stay parallel.
    EXPECT_EQ(call.s(4), "0,1");
    EXPECT_EQ(call.h(5), backend.main_window);
    // With no buttons both joined strings are empty, with no stray separator.
    m.buttons.clear();
    present(5, DialogSpec{m});
    EXPECT_EQ(fake().last("vyr_xaml_present_dialog").s(3), "");
    EXPECT_EQ(fake().last("vyr_xaml_present_dialog").s(4), "");
}

TEST_F(DialogTest, PickersCarryTheirFilters) {
    std::vector<vyr::spec::FileFilter> filters = {{"Text", {"txt", "md"}}, {"Images", {"png"}}};
    DialogSpec::FileSave save;
    save.title = "Save as";
    save.file_name = "notes.md";
    save.staged_path = "/tmp/staged";
    save.filters = filters;
    present(6, DialogSpec{save});
    auto s = fake().last("vyr_xaml_present_file_save");
    EXPECT_EQ(s.s(2), "notes.md");
    EXPECT_EQ(s.s(3), "Text|txt,md\x1FImages|png");

    DialogSpec::FileOpen open;
    open.title = "Open";
    open.filters = filters;
    open.multiple = true;
    present(7, DialogSpec{open});
    auto o = fake().last("vyr_xaml_present_file_open");
    EXPECT_EQ(o.s(2), "Text|txt,md\x1FImages|png");
    EXPECT_EQ(o.i(3), 1);

    present(8, DialogSpec{DialogSpec::FolderOpen{"Pick a folder"}});
    EXPECT_EQ(fake().last("vyr_xaml_present_folder_open").s(1), "Pick a folder");
}

TEST_F(DialogTest, PromptWithoutMessageSendsEmptyText) {
    DialogSpec::Prompt p;
    p.title = "Rename";
    p.placeholder = "name";
    p.text = "old";
    p.accept_label = "OK";
    p.cancel_label = "Cancel";
    present(9, DialogSpec{p});
    auto call = fake().last("vyr_xaml_present_prompt");
    EXPECT_EQ((std::vector<std::string>{call.s(1), call.s(2), call.s(3), call.s(4), call.s(5), call.s(6)}),
              (std::vector<std::string>{"Rename", "", "name", "old", "OK", "Cancel"}));
}

TEST_F(DialogTest, AnswersComeBackWithTheirIds) {
    test::SinkRecorder sink;
    // Has to be set before the fake fires, since this callback turns the native answer into an
    // event.
    vyr_xaml_set_present_callback(&on_dialog_result);
    present(10, DialogSpec{DialogSpec::FolderOpen{"a"}});
    present(11, DialogSpec{DialogSpec::FolderOpen{"b"}});
    // Answered in the opposite order of presenting, so matching by order would fail and only the
    // id can pair them. Kind 3 carries paths split at the separator, giving /x and /y; kind 7
    // decodes to a cancel.
    fake().fire_present(11, 3, 0, "/x\x1F/y");
    fake().fire_present(10, 7, 0, "");
    ASSERT_EQ(sink.events.size(), 2u);
    const auto* first = sink.events[0].second.get_if<ev::DialogResponse>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->token, 11u);
    EXPECT_EQ(vyr::core::dialog_response_from_native(first->kind, first->number, first->text),
              (vyr::spec::DialogResponse{vyr::spec::DialogResponse::Paths{{"/x", "/y"}}}));
    const auto* second = sink.events[1].second.get_if<ev::DialogResponse>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->token, 10u);
    EXPECT_EQ(vyr::core::dialog_response_from_native(second->kind, second->number, second->text),
              (vyr::spec::DialogResponse{vyr::spec::DialogResponse::Cancelled{}}));
    backend.dismiss_dialog(10);
    EXPECT_EQ(fake().last("vyr_xaml_dismiss_dialog").u(0), 10u);
}

}  // namespace
}  // namespace vyr::winui
