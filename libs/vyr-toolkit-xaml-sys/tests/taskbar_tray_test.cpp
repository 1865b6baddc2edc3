// Launcher badge and progress (on a private session bus), window icon, jump list
// record, and notification-area icons with and without a tray.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMutex>
#include <QThread>
#include <QMenu>
#include <QSystemTrayIcon>

#include "session_support.hpp"
#include "shell_support.hpp"
#include "tests/support/fresh_process.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/process/log_capture.hpp"

using shell_test::PrivateBus;
using shell_test::PrivateDisplay;
using shell_test::spin_for;
using shell_test::spin_until;

namespace {

// Collects the launcher signals in arrival order. Delivery needs a turning event loop on the
// test's thread, so the test spins and watches the vector grow instead of reading it straight
// after a call.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<QString, QVariantMap>> updates;
public slots:
    // The parameter types must stay as the SLOT string in the connect call spells them, and they
    // must match the signal's string and string-to-variant map, or nothing is delivered.
    void update(const QString& app, const QVariantMap& properties) { updates.emplace_back(app, properties); }
};

// A notification-area host on the private bus: what a desktop's tray registers.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
    Q_PROPERTY(int ProtocolVersion READ protocol_version)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Fixed to true because Qt reads this property from the watcher before it reports a
    // notification area as available.
    bool host_registered() const { return true; }
    int protocol_version() const { return 0; }
    // Called on the test's thread while registrations arrive on the host thread. The list is
    // returned by value, so the lock has to cover only the copying.
    QStringList items() const {
        QMutexLocker lock(&mutex_);
        return registered_;
    }
public slots:
    // QtDBus runs this in the thread the watcher lives in, which is the host thread. The stored
    // name is later used as the bus destination for talking to the item.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        QMutexLocker lock(&mutex_);
        registered_ << service;
    }
    // Accepted and dropped: host_registered() answers true whether or not a host has called this.
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private:
    // Mutable so that the const reader items() can lock it too. It guards registered_.
    mutable QMutex mutex_;
    QStringList registered_;
};

// The callback is a plain function pointer with no context argument, so its calls can only be
// recorded in a global. It outlives a test, so a test that compares the whole vector clears it
// first.
std::vector<std::pair<int32_t, uint64_t>> status_calls;
void on_status(int32_t kind, uint64_t value) { status_calls.emplace_back(kind, value); }

// A linear search by id over the live icons. Null means that no icon with this id is kept, which
// the retain checks rely on.
const vyr::xaml::StatusIcon* icon_named(const std::string& id) {
    for (const vyr::xaml::StatusIcon* icon : vyr::xaml::status_icons())
        if (icon->id == id) return icon;
    return nullptr;
}

// Turns the event loop for up to two seconds until the status menu is the active popup. When the
// time runs out it returns what the last poll saw, null if no menu was open, so callers check the
// result before using it.
QMenu* shown_status_menu() {
    QMenu* menu = nullptr;
    spin_until(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The object name tells the status menu from any other popup that may be active.
            return menu != nullptr && menu->objectName() == "vyr_status_menu";
        },
        2000);
    return menu;
}

}  // namespace

// The session bus is found once per process: a fresh one.
TEST(Launcher, BadgeAndProgressGoOutAsTheLauncherEntrySignal) {
    vyr::process::testing::in_fresh_process([] {
        // The bus has to exist before the application is created, because the process looks for
        // its session bus once.
        PrivateBus bus;
        if (!bus.up()) GTEST_SKIP() << "dbus-daemon could not start";
        QApplication* app = vyr::xaml::ensure_application();
        ASSERT_NE(app, nullptr);
        // A second connection under its own name, so what the test hears has gone out through the
        // bus daemon and not through a shortcut inside the process.
        QDBusConnection listener = QDBusConnection::connectToBus(bus.address(), "launcher-listener");
        ASSERT_TRUE(listener.isConnected());
        LauncherListener heard;
        // The empty service and path match every sender and object path; only the interface and
        // the signal name filter.
        ASSERT_TRUE(listener.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &heard,
                                     SLOT(update(QString, QVariantMap))));
        vyr_xaml_set_app_badge(1, 5);  // before the window: kept, sent when it opens
        ASSERT_NE(shell_test::start_main(), nullptr);
        // The signal comes back through the daemon, so it cannot be expected as soon as the window
        // is open.
        ASSERT_TRUE(spin_until([&] { return !heard.updates.empty(); }, 3000));
        EXPECT_TRUE(heard.updates.back().first.startsWith("application://"));
        EXPECT_EQ(heard.updates.back().second.value("count").toLongLong(), 5);
        EXPECT_TRUE(heard.updates.back().second.value("count-visible").toBool());

        struct Case {
            int32_t state;
            double value;
            double progress;
            bool visible;
        };
        // Values are limited to 0 to 1 and rounded to three decimals: 1.5 becomes 1.0, -0.2
        // becomes 0.0 and 0.4567 becomes 0.457. State 1 shows progress but sends 0.0 in place of
        // its 0.5, and the states 7 and -1 hide it.
        for (const Case& c : {Case{2, 1.5, 1.0, true}, Case{3, -0.2, 0.0, true}, Case{2, 0.4567, 0.457, true},
                              Case{1, 0.5, 0.0, true}, Case{7, 0.5, 0.0, false}, Case{-1, 0.5, 0.0, false}}) {
            SCOPED_TRACE(c.state);
            // Taken before the call, so that an update left from the previous case cannot satisfy
            // the wait below.
            const std::size_t before = heard.updates.size();
            vyr_xaml_set_app_progress(c.state, c.value);
            ASSERT_TRUE(spin_until([&] { return heard.updates.size() > before; }, 3000));
            EXPECT_DOUBLE_EQ(heard.updates.back().second.value("progress").toDouble(), c.progress);
            EXPECT_EQ(heard.updates.back().second.value("progress-visible").toBool(), c.visible);
        }

        const std::size_t before = heard.updates.size();
        vyr_xaml_set_app_badge(1, 0);  // a count of 0 clears the badge
        ASSERT_TRUE(spin_until([&] { return heard.updates.size() > before; }, 3000));
        EXPECT_FALSE(heard.updates.back().second.value("count-visible").toBool());
        EXPECT_FALSE(heard.updates.back().second.value("urgent").toBool());
        // The call passed kind 1, but with a count of 0 the kept state falls back to kind 0.
        EXPECT_EQ(vyr::xaml::launcher_state().badge_kind, 0);
    });
}

// The session bus is found once per process: a fresh one that has none.
TEST(Launcher, WithoutABusTheStateIsKept) {
    vyr::process::testing::in_fresh_process([] {
        vyr::process::testing::EnvGuard env;
        // Must come before the application starts, since the bus is not looked for again later.
        env.unset("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(shell_test::start_main(), nullptr);
        vyr::process::LogCapture capture;
        vyr_xaml_set_jump_list("vyr.editor", "New\tvyr://new");
        vyr_xaml_set_jump_list("vyr.editor", "Open\tvyr://open");
        // The second call replaces the first list: one entry is left, not two.
        EXPECT_EQ(vyr::xaml::launcher_state().jump_entries.size(), 1u);
        EXPECT_TRUE(vyr::xaml::launcher_state().quicklist.isEmpty());
        // Two calls were made without a bus, but the message is logged for the first one only.
        EXPECT_EQ(capture.count_containing("there is no session bus: the jump list is kept but shown nowhere"), 1u);
        vyr_xaml_set_app_badge(2, 0);
        vyr_xaml_set_app_progress(2, 0.25);
        EXPECT_EQ(vyr::xaml::launcher_state().badge_kind, 2);
        EXPECT_EQ(vyr::xaml::launcher_state().progress_state, 2);
        // The properties are built from the state alone, so they can be checked with no bus to
        // send them on. Badge kind 2 turns into the urgent flag.
        EXPECT_EQ(vyr::xaml::launcher_properties(vyr::xaml::launcher_state()).value("urgent").toBool(), true);
    });
}

TEST(Launcher, JumpListKeepsOnlyLinesWithTitleAndUrl) {
    ASSERT_NE(shell_test::start_main(), nullptr);
    // Of the five lines two survive. "broken" has no tab, the next line has an empty title and "No
    // URL" has an empty address. On the last line the third field, "extra", is ignored and the
    // entry is still kept.
    vyr_xaml_set_jump_list("vyr.editor",
                           "New\tvyr://new\nbroken\n\tvyr://no-title\nNo URL\t\nOpen\tvyr://open\textra\n");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(vyr::xaml::launcher_state().jump_entries, (Entries{{"New", "vyr://new"}, {"Open", "vyr://open"}}));
    EXPECT_EQ(vyr::xaml::launcher_state().jump_app_id, "vyr.editor");
    // A list without one usable line still replaces the old one, so it empties the jump list.
    vyr_xaml_set_jump_list("vyr.editor", "nothing usable\n");
    EXPECT_TRUE(vyr::xaml::launcher_state().jump_entries.empty());
}

TEST(Launcher, WindowIconComesFromTheFileAndBadPathsChangeNothing) {
    vyr::process::testing::TempDir dir;
    const std::string path = (dir.path() / "icon.png").string();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    vyr::xaml::HostWindow* window = shell_test::start_main();
    ASSERT_NE(window, nullptr);
    vyr_xaml_set_app_icon(window, path.c_str());
    EXPECT_FALSE(window->windowIcon().isNull());
    // The cache key identifies the icon's contents: if a later call had set another icon, even an
    // empty one, the key would differ.
    const qint64 key = window->windowIcon().cacheKey();
    vyr_xaml_set_app_icon(window, (dir.path() / "missing.png").string().c_str());
    vyr_xaml_set_app_icon(window, "");
    // The path is good here, so the null window alone has to stop the call.
    vyr_xaml_set_app_icon(nullptr, path.c_str());
    EXPECT_EQ(window->windowIcon().cacheKey(), key);
}

TEST(Tray, WithoutATrayIconsAreKeptClicksStillAnswerAndOneLineIsLogged) {
    vyr::process::testing::EnvGuard env;
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    // Starts before the window opens, so the message is counted whether it is logged at startup or
    // with the first icon.
    vyr::process::LogCapture capture;
    ASSERT_NE(shell_test::start_main(), nullptr);
    // Everything below assumes that there is no tray; with one, the logged line would be missing.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    status_calls.clear();
    vyr_xaml_set_status_icon_callback(on_status);
    // Four lines give three actions: an item that reports 0 and 12, a quit item that reports 1 and
    // 0, and a separator. The R line with 0 in its third field yields no action.
    const std::string menu = "A\t12\t\t\t\t1\tShow & Hide\nR\t0\t8\t\t\t1\tQuit\nR\t0\t0\t\t\t1\tIgnored\n-\n";
    vyr_xaml_status_icon_set("clock", std::string(200, 't').c_str(), "E81C", "", 0, 99, menu.c_str());
    vyr_xaml_status_icon_set("plain", "Plain", "", "", 0, 0, menu.c_str());
    // The same id again updates the icon that is there: the tooltip checked below is the new one,
    // not the 200 characters of the first call.
    vyr_xaml_status_icon_set("clock", "Clock", "E81C", "", 0, 99, menu.c_str());
    EXPECT_EQ(capture.count_containing("no notification area"), 1u);

    const vyr::xaml::StatusIcon* clock = icon_named("clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->tooltip, "Clock");
    // The picture is made from the glyph code even when no tray can show it.
    EXPECT_FALSE(clock->icon->icon().isNull());

    // A click on an icon with a token runs it; a context request opens the menu.
    emit clock->icon->activated(QSystemTrayIcon::Trigger);
    // The token 99 arrives with kind 0, the same kind a chosen menu item reports.
    EXPECT_EQ(status_calls, (std::vector<std::pair<int32_t, uint64_t>>{{0, 99}}));
    emit clock->icon->activated(QSystemTrayIcon::Context);
    QMenu* shown = shown_status_menu();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->actions().size(), 3);  // item, quit, separator
    // Qt reads a single ampersand as a shortcut mark, so it has to be doubled to appear in the
    // text.
    EXPECT_EQ(shown->actions()[0]->text(), "Show && Hide");
    shown->actions()[1]->trigger();
    EXPECT_EQ(status_calls.back(), (std::pair<int32_t, uint64_t>{1, 0}));
    // Closed before the next click, or shown_status_menu() could find this menu again instead of
    // the new one.
    shown->close();

    // Without a token even a click opens the menu.
    emit icon_named("plain")->icon->activated(QSystemTrayIcon::Trigger);
    QMenu* plain_menu = shown_status_menu();
    ASSERT_NE(plain_menu, nullptr);
    plain_menu->actions()[0]->trigger();
    EXPECT_EQ(status_calls.back(), (std::pair<int32_t, uint64_t>{0, 12}));
    plain_menu->close();

    // The argument lists the ids to keep, one per line, and the other icons go away. Hence "clock"
    // disappears here, and the empty list below removes the rest.
    vyr_xaml_status_icon_retain("plain\n");
    EXPECT_EQ(icon_named("clock"), nullptr);
    EXPECT_NE(icon_named("plain"), nullptr);
    vyr_xaml_status_icon_retain("");
    EXPECT_TRUE(vyr::xaml::status_icons().empty());
}

TEST(Tray, LongTooltipsAreCutAndOnlyPictureChangesRebuildTheIcon) {
    ASSERT_NE(shell_test::start_main(), nullptr);
    vyr_xaml_status_icon_set("a", std::string(200, 'x').c_str(), "E81C", "", 0, 0, "");
    const vyr::xaml::StatusIcon* a = icon_named("a");
    ASSERT_NE(a, nullptr);
    // 200 characters go in and 127 are kept.
    EXPECT_EQ(a->tooltip.size(), 127);
    const qint64 first = a->icon->icon().cacheKey();
    vyr_xaml_status_icon_set("a", "new tip", "E81C", "", 0, 0, "");
    // Only the tooltip changed, so the icon keeps its cache key. The next call changes the glyph
    // from E81C to E81D, and the key has to change.
    EXPECT_EQ(a->icon->icon().cacheKey(), first);
    vyr_xaml_status_icon_set("a", "new tip", "E81D", "", 0, 0, "");
    EXPECT_NE(a->icon->icon().cacheKey(), first);
    // Copied out, because the record is removed by the next call.
    const uint64_t number = a->number;
    vyr_xaml_status_icon_retain("");
    vyr_xaml_status_icon_set("a", "again", "E81C", "", 0, 0, "");
    EXPECT_GT(icon_named("a")->number, number);  // numbers are never reused
}

// The window-system platform is chosen with the application: a fresh process.
TEST(Tray, WithAHostTheIconIsRegisteredAndNothingIsLogged) {
    vyr::process::testing::in_fresh_process([] {
        PrivateBus bus;
        PrivateDisplay display;
        if (!bus.up() || display.display().isEmpty()) GTEST_SKIP() << "dbus-daemon or Xvfb could not start";
        vyr::process::testing::EnvGuard env;
        // Qt reads the platform and the display when the application is created, so both are set
        // before start_main().
        env.set("QT_QPA_PLATFORM", "xcb");
        env.set("DISPLAY", display.display().toStdString());
        // Qt chooses its platform theme by this variable; without it the result does not depend on
        // the desktop the tests are run from.
        env.unset("XDG_CURRENT_DESKTOP");
        QDBusConnection host = QDBusConnection::connectToBus(bus.address(), "tray-host");
        ASSERT_TRUE(host.isConnected());
        // The host answers on a thread of its own: the program asks it with blocking calls.
        QThread host_thread;
        host_thread.start();
        TrayWatcher watcher;
        // QtDBus calls an object in the thread it lives in, so after the move the watcher can
        // answer while the test's thread is blocked in a call to it.
        watcher.moveToThread(&host_thread);
        // Locals are destroyed in reverse order, so the thread ends before the watcher and the
        // QThread go away. This also holds when a failed ASSERT returns early; destroying a
        // QThread that still runs would abort the process.
        struct Stop {
            QThread& thread;
            ~Stop() {
                thread.quit();
                thread.wait();
            }
        } stop{host_thread};
        // The two methods are exported as scriptable slots. The properties are not marked
        // scriptable, so they need the flag that exports all of them.
        ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &watcher,
                                        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties));
        // The object is registered before the name, so that whoever finds the name can already
        // call it.
        ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

        vyr::process::LogCapture capture;
        ASSERT_NE(shell_test::start_main(), nullptr);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
        vyr_xaml_status_icon_set("clock", "Clock", "E81C", "", 0, 5, "A\t1\t\t\t\t1\tOpen\n");
        // The registration travels over the bus to the host thread, so it is waited for.
        ASSERT_TRUE(spin_until([&] { return !watcher.items().isEmpty(); }, 5000));
        EXPECT_EQ(capture.count_containing("no notification area"), 0u);
        EXPECT_TRUE(icon_named("clock")->icon->isVisible());

        // The item Qt put on the bus carries the tooltip's text.
        const QString service = watcher.items().front();
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        // Get takes the interface and then the property name; the property asked for is Status.
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Status");
        // Qt answers for the item on this thread: wait with the loop turning.
        QDBusPendingCall pending = host.asyncCall(get, 3000);
        // The wait is longer than the call's own 3000 ms limit, so an unanswered call ends as an
        // error reply, and the check below can print its message.
        ASSERT_TRUE(spin_until([&] { return pending.isFinished(); }, 4000));
        QDBusMessage answer = pending.reply();
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        // Get wraps its result in a D-Bus variant, so the string has to be unwrapped from a
        // QDBusVariant first.
        EXPECT_EQ(answer.arguments().value(0).value<QDBusVariant>().variant().toString(), "Active");
    });
}

#include "taskbar_tray_test.moc"
