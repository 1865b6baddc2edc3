#!/usr/bin/python3
"""Opens menus the way a person does (real keys and clicks on a window manager)
and checks that a screen reader is told each menu's name as it opens, over AT-SPI.

    dbus-run-session -- /usr/bin/python3 menu_names_client.py <vyr-editor>

A menu of the menu bar opened by its access key shows itself under its title
and moves the focus to its first item, whose menu is read by that title; the
text's context menu shows itself under the text's name. Exits 77 (skipped) only
when the accessibility bus cannot start.
"""
import os
import subprocess
import sys

from a11y_client import fail, find_all, run_editor
from a11y_editing_client import Heard


class HeardMenus(Heard):
    def __init__(self, pyatspi):
        self.parents = {}  # an event's index: the name of its source's parent
        super().__init__(pyatspi)

    def on_event(self, event):
        try:
            parent = event.source.parent
            parent_name = parent.name if parent is not None else None
        except Exception:  # an object already gone
            parent_name = None
        before = len(self.events)
        super().on_event(event)
        if len(self.events) > before:
            self.parents[before] = parent_name

    def menus_shown(self, since):
        """The names of the menus that showed themselves since `since`."""
        return [e[2] for e in self.events[since:] if e[0] == "object:state-changed:showing" and e[1] == "popup menu" and e[3] == 1]

    def focused_in(self, since):
        """(item, its menu's name) for each item of a menu that gained the focus since `since`."""
        return [(e[2], self.parents.get(i)) for i, e in enumerate(self.events) if i >= since
                and e[0] == "object:state-changed:focused" and e[3] == 1 and e[1] == "menu item"]


def check_menus(pyatspi, app, frame, display):
    heard = HeardMenus(pyatspi)
    env = {**os.environ, "DISPLAY": display}

    def press(*keys):
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=env, check=True)

    page = find_all(frame, "document web")[0]
    fields = [t for t in find_all(page, "text", limit=30) if t.name == "Editor"]
    if not fields:
        fail("no text named 'Editor'")
    field = fields[0]

    def focus_text():
        field.queryComponent().grabFocus()
        heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the text did not take the focus")

    # The menu bar's menus, each opened by its access key from the text.
    for key, name, first in (("alt+f", "File", "New document"), ("alt+e", "Edit", "Undo"), ("alt+v", "View", "Toggle sidebar")):
        focus_text()
        since = heard.mark()
        press(key)
        heard.until(lambda: name in heard.menus_shown(since), f"{key} opened no menu read as {name!r}: {heard.menus_shown(since)}")
        heard.until(lambda: (first, name) in heard.focused_in(since),
                    f"after {key} the focus went to {heard.focused_in(since)}, not {first!r} of {name!r}")
        press("Escape", "Escape")

    # The text's own menu, opened by a right click on the text.
    focus_text()
    # The text reads as a point; the panel around it is the text's area on screen.
    area = field.parent.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if area.width < 40 or area.height < 20:
        fail(f"the text's area is {area.width}x{area.height}")
    since = heard.mark()
    subprocess.run(["xdotool", "mousemove", str(area.x + area.width // 2), str(area.y + area.height // 3), "click", "3"],
                   env=env, check=True)
    heard.until(lambda: "Editor" in heard.menus_shown(since),
                f"the text's context menu was not read as 'Editor': {heard.menus_shown(since)}")
    press("Escape")
    print("ok: the menu bar's menus and the text's context menu are read by name as they open")


def main():
    if len(sys.argv) != 2:
        fail("usage: menu_names_client.py <vyr-editor>")
    run_editor(sys.argv[1], "en", check_menus, keyboard=True)


if __name__ == "__main__":
    main()
