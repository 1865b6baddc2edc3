#!/usr/bin/python3
"""Edits a document the way a blind person does: real key presses on a real
window manager, and only what a screen reader reads over AT-SPI to go by.

    dbus-run-session -- /usr/bin/python3 a11y_editing_client.py <vyr-editor> <field_notes.md>

The editor opens its example notes (the second argument is that file) with
accessibility on. Checks the caret, the text and the selection of the focused
text after each move and edit, the notifications a screen reader speaks (the
find panel's count, the palette's highlighted command, notices), the pickers'
values, the find toggles' states and the keyboard path through the page.
Exits 77 (skipped) only when the accessibility bus cannot start.
"""
import os
import subprocess
import sys
import tempfile
import time

from a11y_client import children, fail, find_all, run_editor


class Heard:
    """The events a screen reader would get, as (type, role, name, detail1, any_data)."""

    TYPES = ("object:state-changed:focused", "object:text-caret-moved", "object:text-selection-changed",
             "object:state-changed:showing", "object:state-changed:checked", "object:text-changed:insert",
             "object:text-changed:delete")

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.events = []
        self.sources = []
        for kind in self.TYPES:
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        try:
            data = event.any_data if isinstance(event.any_data, str) else None
            self.events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1, data))
            self.sources.append(event.source)
        except Exception:  # an object already gone
            pass

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.02)

    def mark(self):
        return len(self.events)

    def until(self, check, what, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            try:
                if check():
                    return
            except Exception:  # an object the page replaced meanwhile: ask again
                pass
        fail(what + f"\n  heard: {self.events[-12:]}")

    def notifications(self, since):
        return [e[2] for e in self.events[since:] if e[0] == "object:state-changed:showing" and e[1] == "notification" and e[3] == 1]

    def changes(self, kind, since, name="Editor"):
        """The texts inserted or deleted in the text called `name` since `since`, in order."""
        return [e[4] for e in self.events[since:] if e[0] == "object:text-changed:" + kind and e[2] == name]

    def focused(self, since=0):
        """The source of the last focus gained since `since`, or None."""
        for i in range(len(self.events) - 1, since - 1, -1):
            if self.events[i][0] == "object:state-changed:focused" and self.events[i][3] == 1:
                return self.sources[i]
        return None


def plain(text):
    """A text without its commas and extra spaces: how a list item and a sentence compare."""
    return " ".join(text.replace(",", " ").split())


def line_at_caret(text):
    """The focused text's line under its caret, as a screen reader asks for it."""
    import pyatspi
    line, _, _ = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
    return line.rstrip("\n")


def check_editing(pyatspi, app, frame, display, notes):
    heard = Heard(pyatspi)
    env = {**os.environ, "DISPLAY": display}

    def press(*keys):
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=env, check=True)

    def type_text(text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=env, check=True)

    page = find_all(frame, "document web")[0]
    fields = [t for t in find_all(page, "text", limit=30) if t.name == "Editor" and t.description]
    if not fields:
        fail("no text named 'Editor' with a description: " + repr([(t.name, t.description) for t in find_all(page, "text")]))
    field = fields[0]
    if "Escape, then Tab" not in field.description:
        fail(f"the text does not say how to leave it: {field.description!r}")
    if not field.getState().contains(pyatspi.STATE_FOCUSED):
        field.queryComponent().grabFocus()
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "the text never took the focus")
    text = field.queryText()

    # A save is heard as it happens: the file given at start is shown first; an
    # edit, Ctrl+S. Then Right on the tabs goes on to the notes.
    heard.until(lambda: text.getText(0, -1).startswith("first"), f"the text is not the file's: {text.getText(0, -1)[:40]!r}")
    press("ctrl+End")
    type_text("!")
    heard.until(lambda: any(n.startswith("saved.txt") and "Unsaved" in n for n in [t.name for t in find_all(page, "page tab", limit=30)]),
                "the edited file's tab was not read as unsaved")
    since = heard.mark()
    press("ctrl+s")
    heard.until(lambda: "Saved" in heard.notifications(since), f"the save was not heard: {heard.notifications(since)}")
    saved = []
    heard.until(lambda: saved.extend(t for t in find_all(page, "page tab", limit=30) if t.name == "saved.txt") or saved,
                f"the saved file's tab still reads as {[t.name for t in find_all(page, 'page tab', limit=30)]}")
    saved[0].queryComponent().grabFocus()
    heard.until(lambda: heard.focused() is not None and heard.focused().name == "saved.txt", "the file's tab took no focus")
    for _ in range(len(find_all(page, "page tab", limit=30))):
        if heard.focused().name.startswith("Blue Hour.md"):
            break
        since = heard.mark()
        press("Right")
        heard.until(lambda: heard.focused(since) is not None and heard.focused(since).getRoleName() == "page tab",
                    "Right on the tabs left them")
    else:
        fail("Right on the tabs never came to the notes")
    field.queryComponent().grabFocus()
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED) and text.getText(0, -1).startswith(notes[0]),
                "the notes' text did not take the focus")

    # Moves: the caret's offset and the line under it follow each key, and the
    # text is the file's, blank lines and all.
    press("ctrl+Home")
    heard.until(lambda: text.caretOffset == 0, "Ctrl+Home left the caret elsewhere")
    for keys, line in ((("Down", "Down"), notes[2]), (("Down", "Down"), notes[4]), (("ctrl+End", "Up"), notes[-2]),
                       (("ctrl+Home", "Down", "Down"), notes[2])):
        since = heard.mark()
        press(*keys)
        heard.until(lambda: line_at_caret(text) == line and any(e[0] == "object:text-caret-moved" for e in heard.events[since:]),
                    f"after {keys} the caret's line is {line_at_caret(text)!r}, not {line!r}")
    shown = text.getText(0, -1)
    if not shown.startswith("\n".join(notes[:8])):
        fail(f"the text is not the document's: {shown[:200]!r}")

    # Tab indents where the line starts; a selection is reported; typing replaces it.
    start = text.caretOffset
    since = heard.mark()
    press("Tab")
    heard.until(lambda: line_at_caret(text) == "    " + notes[2] and text.caretOffset == start + 4
                and heard.changes("insert", since) == ["    "],
                f"Tab did not indent the line: {line_at_caret(text)!r} at {text.caretOffset}, heard {heard.changes('insert', since)}")
    since = heard.mark()
    press("shift+End")
    heard.until(lambda: text.getNSelections() == 1 and sorted(text.getSelection(0)) == [start + 4, start + 4 + len(notes[2])]
                and any(e[0] == "object:text-selection-changed" for e in heard.events[since:]),
                "Shift+End selected nothing a screen reader can read")
    since = heard.mark()
    type_text("Hello")
    heard.until(lambda: line_at_caret(text) == "    Hello" and text.caretOffset == start + 9 and text.getNSelections() == 0,
                f"typing over the selection gave {line_at_caret(text)!r} at {text.caretOffset}")
    # What was typed, and the selection it replaced, are heard as the text's changes.
    heard.until(lambda: "".join(heard.changes("insert", since)) == "Hello" and heard.changes("delete", since) == [notes[2]],
                f"typing was heard as inserts {heard.changes('insert', since)} and deletes {heard.changes('delete', since)}")

    # Escape, then Tab leaves the text; Shift+Tab comes back to it.
    since = heard.mark()
    press("Escape", "Tab")
    heard.until(lambda: heard.focused(since) is not None and heard.focused(since).name != "Editor",
                "Escape, then Tab did not leave the text")
    since = heard.mark()
    press("shift+Tab")
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "Shift+Tab did not come back to the text")

    # Go to line: the focus comes back to the text on the line asked for.
    press("ctrl+l")
    heard.until(lambda: heard.focused() is not None and heard.focused().name != "Editor", "Go to line took no focus")
    type_text("5")
    press("Return")
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED) and line_at_caret(text) == notes[4],
                f"Go to line 5 left the caret on {line_at_caret(text)!r}")

    # Find: the count is spoken as it changes, with the line a jump lands on;
    # the toggles are check boxes whose state is read.
    since = heard.mark()
    press("ctrl+f")
    heard.until(lambda: heard.focused(since) is not None and heard.focused(since).name == "Find", "Find took no focus")
    type_text("zzq")
    heard.until(lambda: "Matches 0" in heard.notifications(since), f"no match was never said: {heard.notifications(since)}")
    since = heard.mark()
    press("ctrl+a")
    type_text("tripod")
    heard.until(lambda: "Matches 2" in heard.notifications(since), f"the count was not said: {heard.notifications(since)}")
    since = heard.mark()
    press("Return")
    heard.until(lambda: "Matches 1/2" in heard.notifications(since)
                and any("Tripod on the north pier" in n and "line 7" in n for n in heard.notifications(since)),
                f"the jump to a match was not said: {heard.notifications(since)}")
    toggles = {b.name: b for b in find_all(page, "check box", limit=40)}
    case = toggles.get("Match case")
    if case is None or case.getState().contains(pyatspi.STATE_CHECKED):
        fail(f"no unchecked 'Match case' check box: {sorted(toggles)}")
    since = heard.mark()
    case.queryComponent().grabFocus()
    heard.until(lambda: case.getState().contains(pyatspi.STATE_FOCUSED), "Match case took no focus")
    press("space")
    heard.until(lambda: case.getState().contains(pyatspi.STATE_CHECKED)
                and any(e[0] == "object:state-changed:checked" and e[2] == "Match case" for e in heard.events[since:]),
                "Space on Match case was not heard as checked")
    heard.until(lambda: "Matches 1" in heard.notifications(since), f"the count after Match case: {heard.notifications(since)}")
    press("Escape")

    # The palette: the highlighted command is said as the arrows move and the filter changes.
    since = heard.mark()
    press("ctrl+shift+p")
    heard.until(lambda: heard.focused(since) is not None and heard.focused(since).name == "Commands", "the palette took no focus")
    for keys in (("Down",), ("Down",), ("c", "l", "o", "s", "e", "space", "a")):
        since = heard.mark()
        press(*keys)

        def said_is_selected():
            options = [o for o in find_all(page, "list item", limit=40) if o.getState().contains(pyatspi.STATE_SELECTED)]
            said = heard.notifications(since)
            return options and said and plain(said[-1]) == plain(options[0].name)
        heard.until(said_is_selected, f"after {keys} the palette said {heard.notifications(since)}")
    if not heard.notifications(since)[-1].startswith("Close all"):
        fail(f"'close a' highlighted {heard.notifications(since)}")
    press("Escape")
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "Escape did not give the focus back to the text")

    # Values: the pickers and the colour fields say what they hold.
    combos = [c.name for c in find_all(page, "combo box", limit=40)]
    for wanted in ("Syntax: Markdown", "Line ending: LF", "Encoding: UTF-8"):
        if wanted not in combos:
            fail(f"no picker read as {wanted!r}: {combos}")
    since = heard.mark()
    press("ctrl+comma")
    heard.until(lambda: heard.focused(since) is not None and heard.focused(since).name == "Appearance", "the settings took no focus")
    colours = [c.name for c in find_all(page, "color chooser", limit=60)]
    if len(colours) != 3 or not all(": #" in c for c in colours):
        fail(f"colour fields read without their colour: {colours}")
    words = [t for t in find_all(page, "text", limit=60) if t.name == "Words to highlight, one per line"]
    if not words:
        fail("the words to highlight have no name")
    since = heard.mark()
    words[0].queryComponent().grabFocus()
    heard.until(lambda: heard.focused(since) is not None and heard.focused(since).name == "Words to highlight, one per line",
                f"focus on the words to highlight was heard as {heard.focused(since) and heard.focused(since).name!r}")
    press("Escape")
    heard.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), "Escape did not close the settings")

    # Tabs: the arrows move between documents and the focus stays on the tabs;
    # a tab is read as its name and state only.
    tabs = find_all(page, "page tab", limit=30)
    names = [t.name for t in tabs]
    if names[0] != "Blue Hour.md, Unsaved" or any("Close" in n for n in names):
        fail(f"the tabs read as {names}")
    tabs[0].queryComponent().grabFocus()
    heard.until(lambda: tabs[0].getState().contains(pyatspi.STATE_FOCUSED), "the tab took no focus")
    for key, name in (("Right", names[1]), ("Right", names[2]), ("Left", names[1])):
        press(key)

        def on_tab():
            focused = heard.focused()
            return focused is not None and focused.getRoleName() == "page tab" and focused.name == name \
                and focused.getState().contains(pyatspi.STATE_SELECTED)
        heard.until(on_tab, f"{key} on the tabs: focus on {heard.focused() and heard.focused().name!r}, not {name!r}")

    # Tab reaches every control and comes round: no trap, no stop without a name.
    start_tab = heard.focused()
    walked = []
    for _ in range(80):
        since = heard.mark()
        now = heard.focused()
        press("Escape", "Tab") if now is not None and now.name == "Editor" else press("Tab")
        heard.until(lambda: heard.focused(since) is not None, f"a Tab stop with nothing to read after {walked[-3:]}")
        now = heard.focused(since)
        walked.append((now.getRoleName(), now.name))
        if not now.name:
            fail(f"a Tab stop without a name after {walked[-4:]}")
        if now.name == start_tab.name and now.getRoleName() == "page tab":
            break
    else:
        fail(f"Tab never came round: {walked}")
    for wanted in (("push button", "Save"), ("text", "Editor"), ("combo box", "Encoding: UTF-8")):
        if wanted not in walked:
            fail(f"Tab never reached {wanted}: {walked}")
    print(f"ok: the text, its selection, find, the palette, values and {len(walked)} Tab stops reach a screen reader")


def main():
    if len(sys.argv) != 3:
        fail("usage: a11y_editing_client.py <vyr-editor> <field_notes.md>")
    with open(sys.argv[2], encoding="utf-8") as f:
        notes = f.read().split("\n")
    with tempfile.TemporaryDirectory(prefix="vyr-a11y-file-") as folder:
        path = os.path.join(folder, "saved.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("first line\nsecond line\n")
        run_editor(sys.argv[1], "en", lambda p, a, fr, d: check_editing(p, a, fr, d, notes), keyboard=True, files=(path,))
        with open(path, encoding="utf-8") as f:
            if f.read() != "first line\nsecond line\n!":
                fail("the save did not write the edit")


if __name__ == "__main__":
    main()
