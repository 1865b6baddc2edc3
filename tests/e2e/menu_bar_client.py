#!/usr/bin/python3
"""Reads the editor's menu bar in a locale over AT-SPI, as a person sees it.

    dbus-run-session -- /usr/bin/python3 menu_bar_client.py <vyr-editor> <locale>

Checks the bar's titles (one menu of each kind, whatever the framework calls
it in that locale), that the items the bar adds speak the locale, and that
Help's About item opens the about box with the editor's name and version.
Exits 77 (skipped) only when the accessibility bus cannot start.
"""
import sys
import time

from a11y_client import children, fail, find_all, run_editor

# The titles in bar order and the label of Help's About item.
EXPECTED = {
    "fr": (["Fichier", "Édition", "Présentation", "Aide"], "À propos"),
    # The editor has no German texts, so German asks for its default locale, English:
    # the bar adds no menus of its own in German beside the editor's.
    "de": (["File", "Edit", "View", "Help"], "About"),
}


def menu_items(top):
    return [item for menu in children(top) for item in children(menu)]


def about_box(app):
    for window in children(app):
        if window.getRoleName() in ("dialog", "alert"):
            return window
    return None


def check_menus(locale):
    titles, about_label = EXPECTED[locale]

    def check(pyatspi, app, frame):
        menu_bars = find_all(frame, "menu bar", limit=6)
        if not menu_bars:
            fail("the window has no menu bar")
        tops = [item for item in children(menu_bars[0]) if item.getRoleName() == "menu item"]
        names = [top.name for top in tops]
        if names != titles:
            fail(f"menu bar {names}, expected {titles}")
        help_items = [item.name for item in menu_items(tops[-1])]
        if help_items != [about_label]:
            fail(f"the Help menu holds {help_items}, expected [{about_label!r}]")

        about = menu_items(tops[-1])[0]
        action = about.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail(f"the About item offers no press action: {names}")
        action.doAction(names.index("Press"))
        deadline = time.monotonic() + 20
        box = None
        while box is None and time.monotonic() < deadline:
            box = about_box(app)
            if box is None:
                time.sleep(0.2)
        if box is None:
            fail("choosing About opened no about box")
        if box.name != about_label:
            fail(f"the about box is titled {box.name!r}")
        texts = [label.name for label in find_all(box, "label", limit=6)]
        if "Vyr Editor 0.1.1" not in texts:
            fail(f"the about box does not name the editor and its version: {texts}")
        print(f"ok: the {locale} menu bar reads {' '.join(titles)} and About opens the about box")

    return check


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in EXPECTED:
        fail("usage: menu_bar_client.py <vyr-editor> fr|de")
    run_editor(sys.argv[1], sys.argv[2], check_menus(sys.argv[2]))


if __name__ == "__main__":
    main()
