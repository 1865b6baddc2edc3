// The jump list as a com.canonical.dbusmenu menu on the session bus. The
// launcher entry's "quicklist" property names its object path; a dock reads the
// menu from the connection that sent the launcher entry's signal, so both go out
// on the same connection. Choosing a task hands its URL over as a second start
// with "--vyr-open-url" and the URL would.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QObject>

#include <string>
#include <vector>

#include "shell.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

constexpr const char* kMenuPath = "/com/vyr/JumpList";
// Task ids start at 1, so the root's id can never match a task, and a lookup of it among the tasks
// comes back null.
constexpr int kRootId = 0;

}  // namespace
}  // namespace vyr::xaml

// One node of the menu's layout, (ia{sv}av): its id, its properties, its children each in a variant.
struct VyrMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<VyrMenuLayout> children;
};
// One item's properties, (ia{sv}).
struct VyrMenuItem {
    int id = 0;
    QVariantMap properties;
};
// One event of a group, (isvu).
struct VyrMenuEvent {
    int id = 0;
    QString name;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(VyrMenuLayout)
Q_DECLARE_METATYPE(VyrMenuItem)
Q_DECLARE_METATYPE(VyrMenuEvent)

QDBusArgument& operator<<(QDBusArgument& out, const VyrMenuLayout& layout) {
    // The order of writes here is the wire signature, and the reading operator below must take the
    // fields in the same order.
    out.beginStructure();
    out << layout.id << layout.properties;
    // A D-Bus signature cannot contain itself, so the array's element type is the variant and not
    // the layout. Wrapping each child calls this operator again for the next level down.
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const VyrMenuLayout& child : layout.children) out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, VyrMenuLayout& layout) {
    in.beginStructure();
    in >> layout.id >> layout.properties;
    in.beginArray();
    // The target may already hold children from an earlier read, and the loop only appends.
    layout.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // A structure inside a received variant arrives still marshalled. The cast unpacks it
        // through this same operator, so nested levels are read by recursion.
        layout.children.push_back(qdbus_cast<VyrMenuLayout>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const VyrMenuItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, VyrMenuItem& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

// Writes the fields as i, s, v, u; changing their order or types changes the signature that
// callers of EventGroup have to match.
QDBusArgument& operator<<(QDBusArgument& out, const VyrMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.name << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, VyrMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.name >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

namespace vyr::xaml {
namespace {

struct JumpTask {
    int id;
    QString title;
    // Kept as the bytes that came in, since it is handed on as an argument and never shown; the
    // title is a QString because it goes out on the bus.
    std::string url;
};

// The menu: a root whose children are the tasks. Item ids are never reused, so
// a dock still showing an older list cannot start a task that took its place.
class JumpMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ text_direction)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ icon_theme_path)

public:
    uint version() const { return 3; }
    QString text_direction() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList icon_theme_path() const { return {}; }

    // Swaps the whole list and keeps counting ids: two tasks get 1 and 2, and the next two get 3
    // and 4, so a late click on 1 finds nothing.
    void replace(const std::vector<std::pair<std::string, std::string>>& entries) {
        tasks_.clear();
        for (const auto& [title, url] : entries) tasks_.push_back({next_id_++, qt_text_of(title), url});
        // Raised before the signal, so a GetLayout made in answer to it returns the number the
        // signal carried. Naming the root as parent marks the whole menu as changed.
        ++revision_;
        emit LayoutUpdated(revision_, kRootId);
    }

public slots:
    // Qt sends the return value first and the reference parameter after it, so the reply is the
    // revision followed by the layout. For an unknown id the error reply takes the place of both.
    uint GetLayout(int parent_id, int depth, const QStringList& names, VyrMenuLayout& layout) {
        if (parent_id == kRootId) {
            layout = root(depth, names);
        } else if (const JumpTask* task = find(parent_id)) {
            layout = {task->id, properties(*task, names), {}};
        } else {
            unknown(parent_id);
        }
        return revision_;
    }

    // An empty id list asks for the root and every task. Unknown ids are left out of the answer
    // without an error.
    QList<VyrMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& names) {
        QList<VyrMenuItem> items;
        auto add = [&](int id) {
            if (id == kRootId) items.push_back({kRootId, root(0, names).properties});
            else if (const JumpTask* task = find(id)) items.push_back({id, properties(*task, names)});
        };
        if (ids.isEmpty()) {
            add(kRootId);
            for (const JumpTask& task : tasks_) add(task.id);
        }
        for (int id : ids) add(id);
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        const JumpTask* task = find(id);
        // The root has no entry among the tasks, so a null task is an error only for other ids;
        // below, null therefore means the root.
        if (id != kRootId && task == nullptr) {
            unknown(id);
            return QDBusVariant(QString());
        }
        QVariantMap all = task != nullptr ? properties(*task, {}) : root(0, {}).properties;
        if (!all.contains(name)) {
            if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no property %1").arg(name));
            return QDBusVariant(QString());
        }
        return QDBusVariant(all.value(name));
    }

    void Event(int id, const QString& name, const QDBusVariant&, uint) {
        if (id != kRootId && find(id) == nullptr) {
            unknown(id);
            return;
        }
        handle(id, name);
    }

    // Unlike Event, an unknown id does not end the call: it is collected for the reply and the
    // remaining events are still handled.
    QList<int> EventGroup(const QList<VyrMenuEvent>& events) {
        QList<int> unknown_ids;
        for (const VyrMenuEvent& event : events) {
            if (event.id != kRootId && find(event.id) == nullptr) unknown_ids.push_back(event.id);
            else handle(event.id, event.name);
        }
        return unknown_ids;
    }

    // False tells the dock that its layout needs no refetch before opening, because replace has
    // already announced each change.
    bool AboutToShow(int) { return false; }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& id_errors) {
        id_errors.clear();
        for (int id : ids)
            if (id != kRootId && find(id) == nullptr) id_errors.push_back(id);
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    // The pointer reaches into tasks_ and is valid only until the next replace, so use it at once
    // and don't store it.
    const JumpTask* find(int id) const {
        for (const JumpTask& task : tasks_)
            if (task.id == id) return &task;
        return nullptr;
    }

    // No names means no filter. A requested name the item lacks is skipped.
    static QVariantMap only(QVariantMap all, const QStringList& names) {
        if (names.isEmpty()) return all;
        QVariantMap kept;
        for (const QString& name : names)
            if (all.contains(name)) kept.insert(name, all.value(name));
        return kept;
    }

    static QVariantMap properties(const JumpTask& task, const QStringList& names) {
        return only({{QStringLiteral("label"), task.title}}, names);
    }

    // The tree is one level deep, so any depth other than 0 gives the same result: 1 and -1 both
    // list all tasks.
    VyrMenuLayout root(int depth, const QStringList& names) const {
        VyrMenuLayout layout{
            kRootId, only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names), {}};
        if (depth == 0) return layout;
        for (const JumpTask& task : tasks_) layout.children.push_back({task.id, properties(task, names), {}});
        return layout;
    }

    void unknown(int id) {
        // Outside a D-Bus call there is no message to answer.
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
    }

    void handle(int id, const QString& name) {
        if (name != QLatin1String("clicked")) return;
        const JumpTask* task = find(id);
        if (task == nullptr) return;
        entry_guard([&] {
            std::string arguments = "--vyr-open-url";
            // The two arguments are joined by a NUL byte, pushed as a character because appending
            // a C string would stop at it.
            arguments.push_back('\0');
            arguments += task->url;
            deliver_forwarded(std::move(arguments));
        });
    }

    std::vector<JumpTask> tasks_;
    int next_id_ = 1;
    uint revision_ = 0;
};

// The types must be registered before the object is exported and its slots called, or Qt cannot
// marshal their arguments. The menu is created once and never deleted, so the bus keeps a valid
// object.
JumpMenu* exported_menu() {
    static JumpMenu* menu = [] {
        qDBusRegisterMetaType<VyrMenuLayout>();
        qDBusRegisterMetaType<VyrMenuItem>();
        qDBusRegisterMetaType<VyrMenuEvent>();
        qDBusRegisterMetaType<QList<VyrMenuItem>>();
        qDBusRegisterMetaType<QList<VyrMenuEvent>>();
        return new JumpMenu;
    }();
    return menu;
}

}  // namespace

QString show_jump_list(const std::vector<std::pair<std::string, std::string>>& entries) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        static bool said = false;
        if (!entries.empty() && !std::exchange(said, true))
            vyr::process::log_info("vyr_toolkit_xaml_sys",
                                   "there is no session bus: the jump list is kept but shown nowhere");
        return {};
    }
    JumpMenu* menu = exported_menu();
    // Set only by a successful registration, so a failed one is tried again on the next call.
    static bool registered = false;
    if (!registered) {
        registered = bus.registerObject(
            kMenuPath, menu,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
    }
    // On the bus first, so the layout's change is announced.
    menu->replace(entries);
    // An empty list gives no path, though the object stays registered and now answers with an
    // empty menu.
    return registered && !entries.empty() ? QString::fromLatin1(kMenuPath) : QString();
}

}  // namespace vyr::xaml

#include "jump_list.moc"
