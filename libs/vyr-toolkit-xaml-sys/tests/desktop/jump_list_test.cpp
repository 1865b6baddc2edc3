// The jump list as the launcher entry's menu on the private bus: a dock's client
// on GLib's D-Bus reads it from the launcher entry's signal and chooses a task;
// a replaced list takes its old items with it.

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <string>
#include <vector>

#include "../shell_support.hpp"
#include "desktop_support.hpp"

using shell_test::spin_until;

namespace {

// Global because the forward callback is a plain function without a context argument. Each test
// clears it before use.
std::vector<std::string> forwarded;
// Copies by length, as the forwarded bytes contain a zero between the option and the URL. Built
// from the pointer alone, the string would end after "--vyr-open-url".
void on_forward(const char* bytes, uint32_t length) { forwarded.emplace_back(bytes, length); }

// Collects the two signals in the order they arrive. QDBusConnection::connect finds the slots by
// their signature text, so they must match the SLOT strings in the test below, and the class needs
// the moc include at the end.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> updates;
    std::vector<uint> layouts;
public slots:
    void update(const QString&, const QVariantMap& properties) { updates.push_back(properties); }
    void layout_updated(uint revision, int) { layouts.push_back(revision); }
};

struct MenuNode {
    // The menu's root has the id 0, so -1 marks a node that was never read and cannot be mistaken
    // for the root.
    int id = -1;
    QVariantMap properties;
    std::vector<MenuNode> children;
};

// Reads one node as the menu protocol sends it: the id, the properties, then an array of children.
// QDBusArgument is read strictly in sequence, so the order of these steps must stay. Each child is
// wrapped in a variant that holds a structure of the same form, hence the recursion.
MenuNode read_node(const QDBusArgument& in) {
    MenuNode node;
    in.beginStructure();
    in >> node.id >> node.properties;
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        node.children.push_back(read_node(child.variant().value<QDBusArgument>()));
    }
    in.endArray();
    in.endStructure();
    return node;
}

// A client of the program's menu on a connection of its own; the program answers
// on this thread, so every call waits with the loop turning.
class MenuClient {
public:
    explicit MenuClient(QDBusConnection bus) : bus_(std::move(bus)) {}

    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service_, "/com/vyr/JumpList", "com.canonical.dbusmenu", method);
        message.setArguments(arguments);
        // The call itself gives up after 3000 ms, before the loop does at 4000, so a program that
        // does not answer shows up as an error reply and not as an unfinished call.
        QDBusPendingCall pending = bus_.asyncCall(message, 3000);
        spin_until([&] { return pending.isFinished(); }, 4000);
        return pending.reply();
    }
    // The reply carries a revision and then the root node of the layout asked for; only the node
    // is used. An error or a reply of another form gives a default node with id -1. Parent 0 with
    // depth -1 asks for the whole menu.
    MenuNode layout(int parent, int depth, const QStringList& names = {}) {
        QDBusMessage reply = call("GetLayout", {parent, depth, names});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return {};
        return read_node(reply.arguments()[1].value<QDBusArgument>());
    }
    // Must be called before the first call, which is addressed to this name.
    void set_service(QString service) { service_ = std::move(service); }

private:
    QDBusConnection bus_;
    QString service_;
};

std::vector<QString> labels(const MenuNode& node) {
    std::vector<QString> out;
    for (const MenuNode& child : node.children) out.push_back(child.properties.value("label").toString());
    return out;
}

}  // namespace

TEST(JumpList, ADockReadsTheMenuFromTheLauncherEntryAndStartsATask) {
    REQUIRE_DESKTOP_BUS();
    ASSERT_NE(shell_test::start_main(), nullptr);
    vyr_xaml_set_forward_callback(on_forward);
    forwarded.clear();

    QProcess dock;
    dock.start("/usr/bin/python3", {VYR_JUMP_LIST_CLIENT, "Open recent"});
    ASSERT_TRUE(dock.waitForStarted(5000));
    // Also ends when the client exits early, so its error text is shown at once and not after the
    // full ten seconds.
    ASSERT_TRUE(spin_until([&] { return dock.canReadLine() || dock.state() == QProcess::NotRunning; }, 10000));
    // The client prints this line before the list is set below. Without waiting for it, the signal
    // could be sent before the client listens and would be lost.
    ASSERT_EQ(dock.readLine().trimmed(), "ready") << dock.readAllStandardError().toStdString();

    vyr_xaml_set_jump_list("dev.vyr.jump", "New file\teditor://new\nOpen recent\teditor://recent?name=\"a b\"");
    // The client's exit and the forwarded task reach this process by different ways and in no
    // fixed order, so both are awaited.
    ASSERT_TRUE(spin_until([&] { return dock.state() == QProcess::NotRunning && !forwarded.empty(); }, 20000))
        << dock.readAllStandardError().toStdString();
    EXPECT_EQ(dock.exitCode(), 0) << dock.readAllStandardError().toStdString();

    QJsonObject seen = QJsonDocument::fromJson(dock.readLine()).object();
    EXPECT_TRUE(seen["app"].toString().startsWith("application://")) << seen["app"].toString().toStdString();
    EXPECT_EQ(seen["path"].toString(), "/com/vyr/JumpList");
    // A missing field would read as 0 by default and pass as the root's id; with -1 as the default
    // it fails.
    EXPECT_EQ(seen["root"].toInt(-1), 0);
    EXPECT_EQ(seen["root_properties"].toObject()["children-display"].toString(), "submenu");
    EXPECT_EQ(seen["version"].toInt(), 3);
    QJsonArray items = seen["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toArray()[1].toString(), "New file");
    EXPECT_EQ(items[1].toArray()[1].toString(), "Open recent");
    EXPECT_GT(items[0].toArray()[0].toInt(), 0);
    EXPECT_NE(items[0].toArray()[0].toInt(), items[1].toArray()[0].toInt());

    // The task arrives as a second start's arguments would, its URL unchanged.
    using namespace std::string_literals;
    ASSERT_EQ(forwarded.size(), 1u);
    // The s suffix keeps the zero inside the literal, so the comparison covers the option, the
    // separator and the whole URL with its space and quotes.
    EXPECT_EQ(forwarded[0], "--vyr-open-url\0editor://recent?name=\"a b\""s);
    vyr_xaml_set_forward_callback(nullptr);
}

TEST(JumpList, AReplacedListTakesItsItemsAwayAndAnEmptyOneTheMenu) {
    REQUIRE_DESKTOP_BUS();
    ASSERT_NE(shell_test::start_main(), nullptr);
    vyr_xaml_set_forward_callback(on_forward);
    forwarded.clear();
    QDBusConnection bus = QDBusConnection::connectToBus(desktop_test::bus_address(), "menu-client");
    ASSERT_TRUE(bus.isConnected());
    LauncherListener heard;
    // Empty service and path match the signal from whichever sender and object it comes, as a dock
    // would listen. The layout signal below is bound to the menu's path.
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &heard,
                            SLOT(update(QString, QVariantMap))));
    ASSERT_TRUE(bus.connect(QString(), "/com/vyr/JumpList", "com.canonical.dbusmenu", "LayoutUpdated", &heard,
                            SLOT(layout_updated(uint, int))));
    // A call on the same connection answers after the bus took both subscriptions.
    ASSERT_TRUE(bus.interface()->isServiceRegistered("org.freedesktop.DBus").value());
    MenuClient menu(bus);
    // Addresses the program by its unique name on the session bus, since the client uses a second
    // connection.
    menu.set_service(QDBusConnection::sessionBus().baseService());

    vyr_xaml_set_jump_list("dev.vyr.jump", "One\teditor://one\nTwo\teditor://two");
    ASSERT_TRUE(spin_until([&] { return !heard.updates.empty() && !heard.layouts.empty(); }, 3000));
    EXPECT_EQ(heard.updates.back().value("quicklist").toString(), "/com/vyr/JumpList");
    MenuNode first = menu.layout(0, -1);
    ASSERT_EQ(labels(first), (std::vector<QString>{"One", "Two"}));
    // Depth 0 is the root alone; an item's own layout has only the properties asked for.
    EXPECT_TRUE(menu.layout(0, 0).children.empty());
    MenuNode two = menu.layout(first.children[1].id, -1, {"label"});
    EXPECT_EQ(two.id, first.children[1].id);
    EXPECT_EQ(two.properties, (QVariantMap{{"label", "Two"}}));

    // Counted before the list is replaced, so the wait below ends only on a new signal and not on
    // one from the first list.
    const std::size_t layouts_before = heard.layouts.size();
    vyr_xaml_set_jump_list("dev.vyr.jump", "Three\teditor://three");
    ASSERT_TRUE(spin_until([&] { return heard.layouts.size() > layouts_before; }, 3000));
    // The revision has to grow from the last one of the old list, as that is how a client knows
    // its copy is out of date.
    EXPECT_GT(heard.layouts.back(), heard.layouts[layouts_before - 1]);
    MenuNode second = menu.layout(0, -1);
    ASSERT_EQ(labels(second), (std::vector<QString>{"Three"}));
    // The new item may take neither of the old ids. Otherwise a click in a menu still showing the
    // old list would start the new task.
    EXPECT_NE(second.children[0].id, first.children[0].id);
    EXPECT_NE(second.children[0].id, first.children[1].id);
    // A dock still showing the old list: its items are gone and start nothing.
    QDBusMessage stale = menu.call(
        "Event", {first.children[0].id, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(stale.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(menu.call("GetLayout", {first.children[0].id, -1, QStringList{}}).type(), QDBusMessage::ErrorMessage);
    // Events other than a click start nothing either.
    EXPECT_EQ(menu.call("Event",
                        {second.children[0].id, QString("hovered"), QVariant::fromValue(QDBusVariant(QString())), 0u})
                  .type(),
              QDBusMessage::ReplyMessage);
    // When all is well the condition stays false and the full 300 ms pass, which gives a task
    // wrongly started by the stale click or the hover time to arrive.
    spin_until([] { return !forwarded.empty(); }, 300);
    EXPECT_TRUE(forwarded.empty());

    const std::size_t updates_before = heard.updates.size();
    vyr_xaml_set_jump_list("dev.vyr.jump", "");
    ASSERT_TRUE(spin_until([&] { return heard.updates.size() > updates_before; }, 3000));
    // An empty list is announced by the same signal with an empty path, so a dock learns that
    // there is no menu any more.
    EXPECT_EQ(heard.updates.back().value("quicklist").toString(), "");
    EXPECT_TRUE(menu.layout(0, -1).children.empty());

    vyr_xaml_set_forward_callback(nullptr);
    // Qt keeps a named connection in its own table until it is dropped by name, so it is released
    // here.
    QDBusConnection::disconnectFromBus("menu-client");
}

#include "jump_list_test.moc"
