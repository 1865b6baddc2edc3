#pragma once
// A session bus and an X server of a test's own, each for as long as its object
// lives: the desktop services the native layer talks to, without the machine's.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <filesystem>

#include "tests/support/process_testing.hpp"

namespace shell_test {

// A session bus of the test's own, for as long as the test runs; the variable
// naming it is put back afterwards. Its configuration names no service folders,
// so it starts nothing on demand: the machine's portal or accessibility bus never
// answers in place of what the test itself starts.
class PrivateBus {
public:
    PrivateBus() {
        const std::filesystem::path config = folder_ / "session.conf";
        vyr::process::testing::write_file(config, kConfig);
        daemon_.start("dbus-daemon",
                      {"--config-file=" + QString::fromStdString(config.string()), "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000)) return;
        for (int i = 0; i < 100 && !address_.contains('\n'); ++i) {
            daemon_.waitForReadyRead(100);
            address_ += daemon_.readAllStandardOutput();
        }
        address_ = address_.trimmed();
        if (!address_.isEmpty()) env_.set("DBUS_SESSION_BUS_ADDRESS", address_.toStdString());
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    bool up() const { return !address_.isEmpty(); }
    QString address() const { return QString::fromUtf8(address_); }

private:
    static constexpr const char* kConfig =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    vyr::process::testing::EnvGuard env_;
    vyr::process::testing::TempDir folder_;
    QProcess daemon_;
    QByteArray address_;
};

// An X server of the test's own, for what needs a window-system platform.
class PrivateDisplay {
public:
    PrivateDisplay() {
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!server_.waitForStarted(5000)) return;
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        number = number.trimmed();
        if (!number.isEmpty()) display_ = ":" + number;
    }
    ~PrivateDisplay() {
        server_.kill();
        server_.waitForFinished(2000);
    }
    const QByteArray& display() const { return display_; }

private:
    QProcess server_;
    QByteArray display_;
};

}  // namespace shell_test
