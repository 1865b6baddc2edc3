// Single instance: a second process hands its arguments to the first and exits.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "shell_support.hpp"
#include "tests/support/fresh_process.hpp"
#include "tests/support/process_testing.hpp"

using namespace shell_test;
using vyr::process::testing::in_fresh_process;

namespace {

// Tests the hand-over between two instances on a real local socket: this process claims an app id,
// the helper program claims the same id in a process of its own, and the helper's arguments come
// back through on_forward into this list. The fixture points both at one temporary runtime folder,
// which is where they meet, and gives the helper a separate working folder so that relative
// arguments resolve to a known place. The id is claimed before the helper starts, and the event
// loop must keep turning while it runs. The remaining tests stage a lock or a raw socket by hand
// to play a silent, dead or stalled peer.
std::vector<std::string> forwarded;
// Takes exactly `length` bytes, so the zero bytes between arguments survive; reading a C string
// would stop at the first of them.
void on_forward(const char* bytes, uint32_t length) { forwarded.emplace_back(bytes, length); }

// A process claims one app id and reads its runtime folder once, as it starts
// its application: every test runs in a fresh child process.
class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(cwd.isValid());
        // Set before a test claims an id, because the folder is read once. The helper gets the
        // same value through the environment that run_second copies.
        env.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
    }
    void TearDown() override {
        vyr::xaml::release_instance_for_tests();
        // The list is a global: what a test recorded in this process itself would otherwise count
        // in the next one's checks.
        forwarded.clear();
    }

    // Runs the second instance to its end while this one keeps its loop turning.
    int run_second(const std::string& app_id, const QStringList& arguments, QString* errors = nullptr) {
        // Negative results belong to this function: -1 when the helper did not start within 5
        // seconds, -2 when it still ran after 20 and was killed, -3 when it crashed. Otherwise the
        // result is the helper's exit code, 0 for handed over and 3 for starting on its own.
        QProcess process;
        process.setProgram(VYR_INSTANCE_HELPER);
        process.setArguments(arguments);
        process.setWorkingDirectory(cwd.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VYR_TEST_APP_ID", QString::fromStdString(app_id));
        process.setProcessEnvironment(environment);
        process.start();
        if (!process.waitForStarted(5000)) return -1;
        // Turns the loop instead of blocking in waitForFinished: the helper waits for an answer
        // that this process gives from its event loop, so a blocking wait would hold up both.
        if (!spin_until([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
            process.kill();
            process.waitForFinished();
            return -2;
        }
        if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    // Rebuilds the path the claim uses: 32 hex digits, the first 16 of the 32 digest bytes, so the
    // name has the same length for any id. Callers append ".sock" or ".lock".
    QString base_path(const std::string& app_id) {
        QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(app_id), QCryptographicHash::Sha256);
        return runtime.path() + "/vyr/instance-" + QString::fromLatin1(digest.toHex().left(32));
    }

    // Joins the name to the helper's working folder without folding dots, so callers pass the form
    // they expect to arrive: "n" for "./dot/../n".
    std::string in_cwd(const std::string& name) {
        return QDir(cwd.path()).absoluteFilePath(QString::fromStdString(name)).toStdString();
    }

    // Members are destroyed in reverse order, so the environment guard goes before the folders are
    // deleted.
    QTemporaryDir runtime;
    QTemporaryDir cwd;
    vyr::process::testing::EnvGuard env;
};

// Puts a zero byte between pieces and none at the end: "a", "", "b" gives a, 0, 0, b, which keeps
// an empty argument visible. No pieces and a single empty piece both give an empty string.
std::string joined(const std::vector<std::string>& pieces) {
    std::string bytes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) bytes.push_back('\0');
        bytes += pieces[i];
    }
    return bytes;
}

}  // namespace

TEST_F(SingleInstance, ASecondProcessHandsItsArgumentsOverAndExitsWithZero) {
    in_fresh_process([&] {
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.forward"), 1);
        vyr::xaml::HostWindow* window = start_main();
        ASSERT_NE(window, nullptr);
        vyr_xaml_set_forward_callback(on_forward);
        // Minimized beforehand, so that coming to the front is a change the last check can see.
        window->showMinimized();

        QStringList arguments{"rel/file.txt",
                              "",
                              "/abs/x",
                              "--vyr-open-url",
                              "https://example.com/a",
                              "--flag",
                              QString::fromUtf8("é.txt"),
                              "--vyr-open-files",
                              "-dash",
                              "u://x",
                              "./dot/../n"};
        ASSERT_EQ(run_second("vyr.test.forward", arguments), 0);
        ASSERT_TRUE(spin_until([] { return !forwarded.empty(); }));
        // All the arguments arrive in one call, not one call each.
        ASSERT_EQ(forwarded.size(), 1u);
        std::string expected =
            joined({in_cwd("rel/file.txt"), "", "/abs/x", "--vyr-open-url", "https://example.com/a", "--flag",
                    in_cwd("é.txt"), "--vyr-open-files", in_cwd("-dash"), "u://x", in_cwd("n")});
        EXPECT_EQ(forwarded[0], expected);
        // The first instance comes to the front.
        EXPECT_FALSE(window->isMinimized());
    });
}

TEST_F(SingleInstance, NoArgumentsHandOverAnEmptyPayload) {
    in_fresh_process([&] {
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.empty"), 1);
        vyr_xaml_set_forward_callback(on_forward);
        ASSERT_EQ(run_second("vyr.test.empty", {}), 0);
        // An empty payload is still a call: the list then holds one empty string, which differs
        // from nothing having arrived.
        ASSERT_TRUE(spin_until([] { return !forwarded.empty(); }));
        EXPECT_EQ(forwarded[0], "");
    });
}

TEST_F(SingleInstance, LinesThatArriveBeforeTheCallbackAreKeptForIt) {
    in_fresh_process([&] {
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.early"), 1);
        // Exit code 0 with no callback set shows that the sender is answered on receipt and does
        // not wait for delivery.
        ASSERT_EQ(run_second("vyr.test.early", {"/one"}), 0);
        ASSERT_EQ(run_second("vyr.test.early", {"/two"}), 0);
        spin_for(50);
        ASSERT_NE(start_main(), nullptr);
        vyr_xaml_set_forward_callback(on_forward);
        ASSERT_TRUE(spin_until([] { return forwarded.size() == 2; }));
        EXPECT_EQ(forwarded, (std::vector<std::string>{"/one", "/two"}));
    });
}

TEST_F(SingleInstance, AnEmptyIdMeansNoSingleInstance) {
    in_fresh_process([&] {
        EXPECT_EQ(vyr_xaml_claim_instance(""), 1);
        EXPECT_EQ(vyr_xaml_claim_instance(nullptr), 1);
        ASSERT_TRUE(vyr::xaml::ensure_application());
        EXPECT_EQ(run_second("", {"/x"}), 3);
        // Without an id not even the folder is created.
        EXPECT_FALSE(QFileInfo::exists(runtime.path() + "/vyr"));
    });
}

TEST_F(SingleInstance, TheSocketIsPrivateAndNamedFromAHashSoAnyIdFits) {
    in_fresh_process([&] {
        // Longer than a file name or a socket address may be on Linux, and it ends in separators
        // and a non-ASCII letter, so it could not be used in a path as it is.
        std::string long_id(3000, 'x');
        long_id += "/../\\ü";
        ASSERT_EQ(vyr_xaml_claim_instance(long_id.c_str()), 1);
        vyr_xaml_set_forward_callback(on_forward);
        struct stat folder {};
        ASSERT_EQ(::stat((runtime.path() + "/vyr").toLocal8Bit().constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        QString socket = base_path(long_id) + ".sock";
        struct stat entry {};
        ASSERT_EQ(::stat(socket.toLocal8Bit().constData(), &entry), 0);
        EXPECT_TRUE(S_ISSOCK(entry.st_mode));
        // The mask picks the bits for group and others: a mode of 0600 gives 0 and passes, 0660
        // gives 060 and fails.
        EXPECT_EQ(entry.st_mode & 077, 0u);
        ASSERT_EQ(run_second(long_id, {"/y"}), 0);
        ASSERT_TRUE(spin_until([] { return !forwarded.empty(); }));
        EXPECT_EQ(forwarded[0], "/y");
    });
}

TEST_F(SingleInstance, AFolderWithWideAccessIsMadePrivateFirst) {
    in_fresh_process([&] {
        QString folder = runtime.path() + "/vyr";
        ASSERT_TRUE(QDir().mkdir(folder));
        // A separate chmod is needed because the mode given to mkdir is cut by the umask.
        ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.mode"), 1);
        struct stat info {};
        ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    });
}

TEST_F(SingleInstance, AMessageWithoutTheTagIsAnsweredWithZeroAndIgnored) {
    in_fresh_process([&] {
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.tag"), 1);
        vyr_xaml_set_forward_callback(on_forward);
        QLocalSocket socket;
        socket.connectToServer(base_path("vyr.test.tag") + ".sock");
        ASSERT_TRUE(socket.waitForConnected(2000));
        // Four bytes of tag, a big-endian length of 1 and one byte of payload, so only the tag is
        // wrong. The explicit 9 keeps the zero bytes, where a plain literal would end early.
        socket.write(QByteArray("XYZ1\0\0\0\1/", 9));
        socket.flush();
        QByteArray reply;
        ASSERT_TRUE(spin_until([&] {
            reply += socket.readAll();
            return !reply.isEmpty();
        }));
        EXPECT_EQ(reply[0], 0);
        // Leaves time for a wrong delivery to show up before its absence is checked.
        spin_for(30);
        EXPECT_TRUE(forwarded.empty());
    });
}

TEST_F(SingleInstance, AnInstanceThatDoesNotAnswerLeavesTheSecondOneRunning) {
    in_fresh_process([&] {
        ASSERT_TRUE(vyr::xaml::ensure_application());
        ASSERT_TRUE(QDir().mkpath(runtime.path() + "/vyr"));
        // The lock is held by a live process but nothing listens on the socket, which is how an
        // instance that hangs looks to the second one.
        QLockFile lock(base_path("vyr.test.silent") + ".lock");
        ASSERT_TRUE(lock.tryLock(0));
        QString errors;
        EXPECT_EQ(run_second("vyr.test.silent", {"/z"}, &errors), 3);
        EXPECT_TRUE(errors.contains("vyr-toolkit-winui: another instance holds the app id but did not answer\n"))
            << errors.toStdString();
    });
}

TEST_F(SingleInstance, ALockLeftByACrashedInstanceIsTakenOver) {
    in_fresh_process([&] {
        ASSERT_TRUE(vyr::xaml::ensure_application());
        ASSERT_TRUE(QDir().mkpath(runtime.path() + "/vyr"));
        QProcess gone;
        gone.start("/bin/true");
        ASSERT_TRUE(gone.waitForFinished(5000));
        qint64 dead_pid = gone.processId();
        // processId() answers 0 once the program has ended, so a fixed high number takes its
        // place.
        if (dead_pid <= 0) dead_pid = 999999;
        QFile lock(base_path("vyr.test.stale") + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The lines of a QLockFile: process id, application name, host name. The host must be this
        // machine, since only then can Qt look the process up and find it gone.
        lock.write(QByteArray::number(dead_pid) + "\nvyr\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.stale"), 1);
        vyr_xaml_set_forward_callback(on_forward);
        ASSERT_EQ(run_second("vyr.test.stale", {"/after"}), 0);
        ASSERT_TRUE(spin_until([] { return !forwarded.empty(); }));
        EXPECT_EQ(forwarded[0], "/after");
    });
}

TEST_F(SingleInstance, StalledHandOversAreDroppedInTimeAndHoldLittleTogether) {
    const vyr::xaml::HandOverLimits quick{.deadline_ms = 400, .pending_bytes_most = 1 << 20};
    // Limits are shared by the whole process and this test runs without a child process, so the
    // old ones are kept for the end.
    const vyr::xaml::HandOverLimits before = vyr::xaml::exchange_hand_over_limits_for_tests(quick);
    ASSERT_EQ(vyr_xaml_claim_instance("vyr.test.stall"), 1);
    vyr_xaml_set_forward_callback(on_forward);
    // Each announces 16 MiB, sends 300 KiB of it and stalls.
    QByteArray stalled("VYR1\x01\x00\x00\x00", 8);
    // The length bytes 01 00 00 00 read big-endian as 16,777,216, far more than what follows.
    stalled.append(QByteArray(300 << 10, 'x'));
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    for (int i = 0; i < 5; ++i) {
        senders.push_back(std::make_unique<QLocalSocket>());
        senders.back()->connectToServer(base_path("vyr.test.stall") + ".sock");
        ASSERT_TRUE(senders.back()->waitForConnected(2000));
        senders.back()->write(stalled);
    }
    // Long enough for the data to arrive, yet well inside the 400 ms deadline, so a socket closed
    // by now was closed for the size bound and not for time.
    spin_for(150);
    // Three senders of 300 KiB make 900 KiB and fit under 1 MiB; a fourth would make 1200 KiB.
    // That is why at least two of the five must be closed.
    EXPECT_LE(vyr::xaml::hand_over_bytes_held(), quick.pending_bytes_most);
    EXPECT_GT(vyr::xaml::hand_over_bytes_held(), 0);
    const auto closed = std::count_if(senders.begin(), senders.end(),
                                      [](auto& s) { return s->state() == QLocalSocket::UnconnectedState; });
    EXPECT_GE(closed, 2) << "the ones past the bound are refused at once";
    EXPECT_LT(closed, 5) << "the others are still heard";
    // At the deadline every stalled one is dropped and what they held is free.
    EXPECT_TRUE(spin_until(
        [&] {
            return std::all_of(senders.begin(), senders.end(),
                               [](auto& s) { return s->state() == QLocalSocket::UnconnectedState; });
        },
        3000));
    EXPECT_EQ(vyr::xaml::hand_over_bytes_held(), 0);
    EXPECT_TRUE(forwarded.empty());
    // A real hand-over still gets through.
    ASSERT_EQ(run_second("vyr.test.stall", {"/late"}), 0);
    ASSERT_TRUE(spin_until([] { return !forwarded.empty(); }));
    EXPECT_EQ(forwarded[0], "/late");
    vyr::xaml::exchange_hand_over_limits_for_tests(before);
}
