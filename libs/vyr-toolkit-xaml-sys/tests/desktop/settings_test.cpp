// The desktop's settings through a settings portal on the private bus: text
// scale and animations read and followed, the colour scheme followed, and what
// the portal does not give said once.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>

#include "../shell_support.hpp"
#include "desktop_support.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/process/log_capture.hpp"

using shell_test::spin_for;
using shell_test::spin_until;

namespace {

// The settings portal of a desktop, answering on a thread of its own (the
// program reads it with blocking calls).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    void set(const QString& name_space, const QString& key, const QVariant& value) {
        QMutexLocker lock(&mutex_);
        values_[name_space + '\n' + key] = value;
    }
    // Changes a value and announces it, as the desktop does when the user changes it.
    void change(const QString& name_space, const QString& key, const QVariant& value) {
        set(name_space, key, value);
        QMetaObject::invokeMethod(this, [=, this] { emit SettingChanged(name_space, key, QDBusVariant(value)); });
    }

public slots:
    QDBusVariant Read(const QString& name_space, const QString& key) {
        QMutexLocker lock(&mutex_);
        auto found = values_.find(name_space + '\n' + key);
        if (found == values_.end()) {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        // Read answers the value inside a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

signals:
    void SettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);

private:
    QMutex mutex_;
    QMap<QString, QVariant> values_;
};

// The portal on its own connection and thread for as long as the test runs.
class PortalService {
public:
    // The portal's thread needs the application object: it is made first, before any portal.
    PortalService()
        : app_(vyr::xaml::ensure_application()),
          bus_(QDBusConnection::connectToBus(desktop_test::bus_address(), "settings-portal")) {
        thread_.start();
        portal_->moveToThread(&thread_);
    }
    ~PortalService() {
        // The portal is touched and deleted on its own thread only.
        QMetaObject::invokeMethod(
            portal_,
            [this] {
                bus_.unregisterService("org.freedesktop.portal.Desktop");
                bus_.unregisterObject("/org/freedesktop/portal/desktop");
                portal_->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus("settings-portal");
    }
    bool start() {
        bool started = false;
        QMetaObject::invokeMethod(
            portal_,
            [&] {
                started = bus_.registerObject("/org/freedesktop/portal/desktop", portal_,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                          bus_.registerService("org.freedesktop.portal.Desktop");
            },
            Qt::BlockingQueuedConnection);
        return started;
    }
    FakePortal& portal() { return *portal_; }

private:
    QApplication* app_;
    QDBusConnection bus_;
    QThread thread_;
    FakePortal* portal_ = new FakePortal;
};

constexpr const char* kInterface = "org.gnome.desktop.interface";

int text_scale_calls = 0;
void on_text_scale() { ++text_scale_calls; }
int reduce_motion_calls = 0;
void on_reduce_motion() { ++reduce_motion_calls; }
int other_calls = 0;
void on_other() { ++other_calls; }
int appearance_calls = 0;
void on_appearance() { ++appearance_calls; }

}  // namespace

TEST(DesktopSettings, TextScaleAndAnimationsAreReadFromThePortal) {
    REQUIRE_DESKTOP_BUS();
    PortalService service;
    service.portal().set(kInterface, "text-scaling-factor", 1.25);
    service.portal().set(kInterface, "enable-animations", false);
    ASSERT_TRUE(service.start());
    ASSERT_NE(vyr::xaml::ensure_application(), nullptr);
    vyr::xaml::read_system_settings();
    vyr::process::testing::EnvGuard env;
    env.unset("VYR_REDUCE_MOTION");
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.25);
    EXPECT_EQ(vyr_xaml_reduce_motion(), 1);

    service.portal().set(kInterface, "enable-animations", true);
    vyr::xaml::read_system_settings();
    EXPECT_EQ(vyr_xaml_reduce_motion(), 0);
    // The environment's "1" still asks for reduced motion; other values leave it to the desktop.
    env.set("VYR_REDUCE_MOTION", "1");
    EXPECT_EQ(vyr_xaml_reduce_motion(), 1);
    env.set("VYR_REDUCE_MOTION", "0");
    EXPECT_EQ(vyr_xaml_reduce_motion(), 0);

    // Values of the wrong type are not taken: the values without a desktop apply.
    service.portal().set(kInterface, "text-scaling-factor", QString("2"));
    service.portal().set(kInterface, "enable-animations", 0);
    vyr::xaml::read_system_settings();
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.0);
    env.unset("VYR_REDUCE_MOTION");
    EXPECT_EQ(vyr_xaml_reduce_motion(), 0);
}

TEST(DesktopSettings, EveryChangeCallsTheWatcherFromTheLoop) {
    REQUIRE_DESKTOP_BUS();
    PortalService service;
    service.portal().set(kInterface, "text-scaling-factor", 1.0);
    service.portal().set(kInterface, "enable-animations", true);
    ASSERT_TRUE(service.start());
    // Watchers are called from posted work, which runs once a main window started.
    ASSERT_NE(shell_test::start_main(), nullptr);
    vyr::xaml::read_system_settings();
    text_scale_calls = reduce_motion_calls = other_calls = 0;
    // The later watcher replaces the earlier one.
    vyr_xaml_watch_text_scale(on_other);
    vyr_xaml_watch_text_scale(on_text_scale);
    vyr_xaml_watch_reduce_motion(on_reduce_motion);

    service.portal().change(kInterface, "text-scaling-factor", 1.5);
    ASSERT_TRUE(spin_until([] { return text_scale_calls == 1; }, 3000));
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.5);
    service.portal().change(kInterface, "enable-animations", false);
    ASSERT_TRUE(spin_until([] { return reduce_motion_calls == 1; }, 3000));
    EXPECT_EQ(vyr_xaml_reduce_motion(), 1);
    service.portal().change(kInterface, "text-scaling-factor", 2.0);
    ASSERT_TRUE(spin_until([] { return text_scale_calls == 2; }, 3000));
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 2.0);

    // The same value again, another namespace's key and a value of the wrong type change nothing.
    service.portal().change(kInterface, "text-scaling-factor", 2.0);
    service.portal().change("org.example.other", "text-scaling-factor", 3.0);
    service.portal().change(kInterface, "enable-animations", QString("true"));
    spin_for(300);
    EXPECT_EQ(text_scale_calls, 2);
    EXPECT_EQ(reduce_motion_calls, 1);
    EXPECT_EQ(other_calls, 0);
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 2.0);

    // Without a watcher a change is still followed.
    vyr_xaml_watch_text_scale(nullptr);
    service.portal().change(kInterface, "text-scaling-factor", 1.0);
    ASSERT_TRUE(spin_until([] { return vyr_xaml_system_text_scale() == 1.0; }, 3000));
    EXPECT_EQ(text_scale_calls, 2);
    vyr_xaml_watch_reduce_motion(nullptr);
}

TEST(DesktopSettings, TheColourSchemeIsFollowed) {
    REQUIRE_DESKTOP_BUS();
    PortalService service;
    ASSERT_TRUE(service.start());
    vyr::process::testing::EnvGuard env;
    env.unset("VYR_THEME");
    ASSERT_NE(shell_test::start_main(), nullptr);
    vyr_xaml_set_app_theme(0);
    vyr_xaml_set_appearance_callback(on_appearance);
    appearance_calls = 0;
    service.portal().change("org.freedesktop.appearance", "color-scheme", 1u);
    ASSERT_TRUE(spin_until([] { return appearance_calls == 1; }, 3000));
    EXPECT_EQ(vyr_xaml_is_dark_theme(), 1);
    service.portal().change("org.freedesktop.appearance", "color-scheme", 2u);
    ASSERT_TRUE(spin_until([] { return appearance_calls == 2; }, 3000));
    EXPECT_EQ(vyr_xaml_is_dark_theme(), 0);
    vyr_xaml_set_appearance_callback(nullptr);
}

TEST(DesktopSettings, WhatThePortalDoesNotGiveIsSaidOnce) {
    REQUIRE_DESKTOP_BUS();
    PortalService service;
    service.portal().set(kInterface, "enable-animations", false);
    ASSERT_TRUE(service.start());
    ASSERT_NE(vyr::xaml::ensure_application(), nullptr);
    vyr::process::LogCapture capture;
    vyr::xaml::read_system_settings();
    vyr::xaml::read_system_settings();
    EXPECT_EQ(capture.count_containing(
                  "text-scaling-factor not read (the settings portal does not give it): the text scale stays 1"),
              1u);
    EXPECT_EQ(capture.count_containing("enable-animations"), 0u);
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), 1.0);
    EXPECT_EQ(vyr_xaml_reduce_motion(), 1);
}

namespace {

// Settings unlike the ones the program holds now, so that reading them is a change.
struct Desktop {
    double text_scale;
    bool animations;
    uint32_t scheme;  // 1 dark, 2 light
};

Desktop unlike_now() {
    return {vyr::xaml::system_text_scale() + 0.5, !vyr::xaml::system_animations(),
            vyr_xaml_is_dark_theme() == 1 ? 2u : 1u};
}

void serve(PortalService& service, const Desktop& desktop) {
    service.portal().set(kInterface, "text-scaling-factor", desktop.text_scale);
    service.portal().set(kInterface, "enable-animations", desktop.animations);
    service.portal().set("org.freedesktop.appearance", "color-scheme", desktop.scheme);
}

bool holds(const Desktop& desktop) {
    return vyr::xaml::system_text_scale() == desktop.text_scale &&
           vyr::xaml::system_animations() == desktop.animations &&
           vyr_xaml_is_dark_theme() == (desktop.scheme == 1 ? 1 : 0);
}

// Watchers of all three settings on a running main window, counted from zero.
class Watched {
public:
    Watched() {
        env_.unset("VYR_THEME");
        env_.unset("VYR_REDUCE_MOTION");
        main_ = shell_test::start_main();
        vyr_xaml_set_app_theme(0);
        text_scale_calls = reduce_motion_calls = appearance_calls = 0;
        vyr_xaml_watch_text_scale(on_text_scale);
        vyr_xaml_watch_reduce_motion(on_reduce_motion);
        vyr_xaml_set_appearance_callback(on_appearance);
    }
    ~Watched() {
        vyr_xaml_watch_text_scale(nullptr);
        vyr_xaml_watch_reduce_motion(nullptr);
        vyr_xaml_set_appearance_callback(nullptr);
    }
    bool up() const { return main_ != nullptr; }
    // Each watcher once more than before, and the settings as the desktop gives them.
    static bool followed(const Desktop& desktop, int calls) {
        return spin_until(
            [&] {
                return holds(desktop) && text_scale_calls == calls && reduce_motion_calls == calls &&
                       appearance_calls == calls;
            },
            3000);
    }

private:
    vyr::process::testing::EnvGuard env_;
    vyr::xaml::HostWindow* main_ = nullptr;
};

}  // namespace

// The order of start-up differs from desktop to desktop: the program may be up
// before the portal (a login, a portal activated late), or see it start again.
TEST(DesktopSettings, APortalThatStartsAfterTheProgramIsReadAndFollowed) {
    REQUIRE_DESKTOP_BUS();
    Watched watched;
    ASSERT_TRUE(watched.up());
    // No portal yet: what the program has stays.
    ASSERT_EQ(vyr::xaml::portal_setting(kInterface, "text-scaling-factor").error(), vyr::xaml::PortalMiss::no_portal);

    PortalService service;
    const Desktop late = unlike_now();
    serve(service, late);
    ASSERT_TRUE(service.start());
    EXPECT_TRUE(Watched::followed(late, 1));

    // Its changes are followed too.
    service.portal().change(kInterface, "text-scaling-factor", late.text_scale + 0.25);
    ASSERT_TRUE(spin_until([] { return text_scale_calls == 2; }, 3000));
    EXPECT_DOUBLE_EQ(vyr_xaml_system_text_scale(), late.text_scale + 0.25);
}

TEST(DesktopSettings, APortalThatStartsAgainIsReadAgain) {
    REQUIRE_DESKTOP_BUS();
    Watched watched;
    ASSERT_TRUE(watched.up());
    Desktop first = unlike_now();
    {
        PortalService service;
        serve(service, first);
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(Watched::followed(first, 1));
    }
    // The same values from the new portal change nothing and call no watcher.
    {
        PortalService service;
        serve(service, first);
        ASSERT_TRUE(service.start());
        spin_for(300);
        EXPECT_TRUE(Watched::followed(first, 1));
    }
    PortalService service;
    const Desktop second = unlike_now();
    serve(service, second);
    ASSERT_TRUE(service.start());
    EXPECT_TRUE(Watched::followed(second, 2));
    service.portal().change("org.freedesktop.appearance", "color-scheme", first.scheme);
    ASSERT_TRUE(spin_until([] { return appearance_calls == 3; }, 3000));
    EXPECT_EQ(vyr_xaml_is_dark_theme(), first.scheme == 1 ? 1 : 0);
}

#include "settings_test.moc"
