#!/usr/bin/python3
"""A dock's side of the launcher entry, on GLib's D-Bus (not Qt's).

Waits for a launcher-entry Update whose quicklist names a menu, reads that menu
from the signal's sender as a dock does, prints what it read as one JSON line,
and chooses the task labelled as the first argument. Prints "ready" once it
listens. Exits 0 when it chose the task, 1 when no task had that label, 2 when
no menu came within 20 seconds.
"""
import json
import sys

from gi.repository import Gio, GLib

MENU = "com.canonical.dbusmenu"


def main():
    wanted = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    outcome = {"code": 2}

    def on_update(_connection, sender, _path, _interface, _signal, parameters):
        app_uri, properties = parameters.unpack()
        path = properties.get("quicklist", "")
        if not path:
            return
        reply = bus.call_sync(sender, path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                              GLib.VariantType("(u(ia{sv}av))"), Gio.DBusCallFlags.NONE, 5000, None)
        revision, (root_id, root_properties, children) = reply.unpack()
        version = bus.call_sync(sender, path, "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", (MENU, "Version")), GLib.VariantType("(v)"),
                                Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        items = [[child[0], child[1].get("label")] for child in children]
        print(json.dumps({"app": app_uri, "path": path, "revision": revision, "root": root_id,
                          "root_properties": root_properties, "version": version, "items": items}), flush=True)
        outcome["code"] = 1
        for item_id, label in items:
            if label == wanted:
                bus.call_sync(sender, path, MENU, "Event",
                              GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)),
                              None, Gio.DBusCallFlags.NONE, 5000, None)
                outcome["code"] = 0
                break
        loop.quit()

    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, on_update)
    # The bus takes the subscription before any later call of ours: once this
    # answers, no Update can pass unseen.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", None,
                  GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    GLib.timeout_add_seconds(20, loop.quit)
    print("ready", flush=True)
    loop.run()
    return outcome["code"]


if __name__ == "__main__":
    sys.exit(main())
