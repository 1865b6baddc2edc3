#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "tests/support/tree_fixture.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/script/record.hpp"
#include "vyr/script/server.hpp"
#include "tests/support/process_testing.hpp"

namespace {

using namespace std::chrono;

std::uint16_t free_port() {
    vyr::script::BindResult probe = vyr::script::bind_loopback_listener(0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(probe.fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe.fd);
    return ntohs(addr.sin_port);
}

int connect_with_retries(std::uint16_t port) {
    for (int i = 0; i < 200; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(milliseconds(50));
    }
    return -1;
}

std::string read_line(int fd) {
    std::string line;
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
}

// The local address of the listening socket on the port, from the kernel's table.
std::optional<std::string> listening_address(std::uint16_t port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == want) return local.substr(0, 8);
    }
    return std::nullopt;
}

class StartTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        poster = &vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
    }
    // Sends a line and pumps this (UI) thread until the reply arrives.
    std::string exchange(int fd, const std::string& line) {
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        auto reply = std::async(std::launch::async, [fd] { return read_line(fd); });
        while (reply.wait_for(milliseconds(5)) != std::future_status::ready) poster->run_pending();
        return reply.get();
    }
    vyr::reactive::testing::TestPoster* poster = nullptr;
};

TEST_F(StartTest, PortAndTokenStartALoopbackServerThatRunsStepsOnTheUiThread) {
    std::uint16_t port = free_port();
    ::setenv("VYRSCRIPT_PORT", ("+" + std::to_string(port)).c_str(), 1);
    ::setenv("VYRSCRIPT_TOKEN", "t0ken-0123456789", 1);
    vyr::script::start_script_server();
    EXPECT_EQ(std::getenv("VYRSCRIPT_TOKEN"), nullptr) << "child processes do not inherit the token";
    int fd = connect_with_retries(port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(listening_address(port), "0100007F") << "bound to 127.0.0.1 only";
    EXPECT_EQ(exchange(fd, R"({"token":"t0ken-0123456789","step":{"op":"wait_idle"}})"
                           "\n"),
              R"({"ok":true,"retryable":false,"screenshot_unsupported":false,"fast_animations":false})");
    EXPECT_EQ(
        exchange(fd, R"(["t0ken-0123456789",["undo"]])"
                     "\n"),
        R"({"ok":false,"error":"no undo stack installed","retryable":false,"screenshot_unsupported":false,"fast_animations":false})");
    EXPECT_EQ(exchange(fd, R"({"token":"t0ken-0123456788","step":{"op":"wait_idle"}})"
                           "\n"),
              R"({"ok":false,"error":"bad token","retryable":false,"screenshot_unsupported":false})");
    ::close(fd);
}

std::size_t thread_count() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

TEST(StartWithoutServer, PortsThatDoNotParseStartNothing) {
    std::size_t before = thread_count();
    for (const char* text : {" 8080", "8080 ", "-1", "65536", "", "0x1F90"}) {
        ::setenv("VYRSCRIPT_PORT", text, 1);
        ::setenv("VYRSCRIPT_TOKEN", "long-enough-token-0123", 1);
        vyr::script::start_script_server();
        EXPECT_EQ(std::getenv("VYRSCRIPT_TOKEN"), nullptr) << "taken out even when no server starts";
    }
    ::unsetenv("VYRSCRIPT_PORT");
    vyr::script::start_script_server();
    ::setenv("VYRSCRIPT_PORT", "8080", 1);
    ::unsetenv("VYRSCRIPT_TOKEN");
    vyr::script::start_script_server();
    EXPECT_EQ(thread_count(), before) << "no server thread was started";
}

TEST(StartWithoutServer, EmptyShortOrNonUtf8TokensStartNothingAndSaySo) {
    struct Case {
        const char* token;
        const char* log;
    } cases[] = {
        {"", "vyr-script: VYRSCRIPT_TOKEN is empty; the script server is not started"},
        {"t", "vyr-script: VYRSCRIPT_TOKEN is shorter than 16 characters; the script server is not started"},
        {"0123456789abcde",
         "vyr-script: VYRSCRIPT_TOKEN is shorter than 16 characters; the script server is not started"},
        // 15 characters in 30 bytes: characters count, not bytes
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "vyr-script: VYRSCRIPT_TOKEN is shorter than 16 characters; the script server is not started"},
        {"0123456789abcdef\xff", "vyr-script: VYRSCRIPT_TOKEN is not valid UTF-8; the script server is not started"},
    };
    std::size_t before = thread_count();
    ::setenv("VYRSCRIPT_PORT", "0", 1);
    for (const Case& c : cases) {
        vyr::process::LogCapture logs;
        ::setenv("VYRSCRIPT_TOKEN", c.token, 1);
        vyr::script::start_script_server();
        EXPECT_EQ(logs.count_containing(c.log), 1u) << '"' << c.token << '"';
        EXPECT_EQ(std::getenv("VYRSCRIPT_TOKEN"), nullptr);
    }
    ::unsetenv("VYRSCRIPT_PORT");
    EXPECT_EQ(thread_count(), before) << "no server thread was started";
}

TEST(StartWithoutServer, TheRefusalReachesStandardErrorBeforeTheBackendStarts) {
    vyr::process::Logger* before = vyr::process::exchange_logger_for_tests(nullptr);  // as in a fresh process
    ::setenv("VYRSCRIPT_PORT", "0", 1);
    ::setenv("VYRSCRIPT_TOKEN", "short", 1);
    ::setenv("VYR_LOG", "info", 1);
    ::testing::internal::CaptureStderr();
    vyr::script::start_script_server();
    std::string err = ::testing::internal::GetCapturedStderr();
    vyr::process::exchange_logger_for_tests(before);
    ::unsetenv("VYRSCRIPT_PORT");
    ::unsetenv("VYR_LOG");
    EXPECT_NE(
        err.find(
            "vyr_script: vyr-script: VYRSCRIPT_TOKEN is shorter than 16 characters; the script server is not started"),
        std::string::npos)
        << err;
}

TEST_F(StartTest, RecordAndActionLogComeFromTheEnvironment) {
    ::unsetenv("VYRSCRIPT_PORT");
    vyr::process::testing::TempDir temp;
    auto path = temp / "record.yaml";
    ::setenv("VYR_RECORD", "", 1);
    ::setenv("VYR_LOG_ACTIONS", "1 ", 1);
    vyr::script::start_script_server();
    EXPECT_FALSE(vyr::script::recorder_snapshot().recording) << "an empty VYR_RECORD installs no recorder";
    EXPECT_FALSE(vyr::script::recorder_snapshot().log_actions) << "only exactly 1 turns the log on";
    ::setenv("VYR_RECORD", path.c_str(), 1);
    ::setenv("VYR_LOG_ACTIONS", "1", 1);
    vyr::script::start_script_server();
    EXPECT_TRUE(vyr::script::recorder_snapshot().recording);
    EXPECT_TRUE(vyr::script::recorder_snapshot().log_actions);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "flow: []\n");
    ::unsetenv("VYR_RECORD");
    ::unsetenv("VYR_LOG_ACTIONS");
}

}  // namespace
