#!/usr/bin/python3
"""Reads the editor's accessible tree the way a screen reader does, over AT-SPI.

    dbus-run-session -- /usr/bin/python3 a11y_client.py <vyr-editor>

Starts its own X server, runs the editor with Qt's accessibility always on and
checks what a client sees: the window and its title, the menu bar and its
items, the web view's name, and the page's own controls inside the web
document. Exits 77 (skipped) only when the accessibility bus cannot start.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def start_x():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while True:
        c = os.read(read_end, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_end)
    if not number:
        server.kill()
        fail("Xvfb did not start")
    return server, ":" + number.decode()


def children(acc):
    out = []
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:  # an object that went away meanwhile
            continue
        if child is not None:
            out.append(child)
    return out


def find_all(acc, role, depth=0, limit=40):
    """Every descendant (and acc itself) with this role name, depth first."""
    found = []
    try:
        if acc.getRoleName() == role:
            found.append(acc)
    except Exception:
        return found
    if depth < limit:
        for child in children(acc):
            found.extend(find_all(child, role, depth + 1, limit))
    return found


def editor_frame(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for frame in children(app):
            if frame.getRoleName() == "frame" and frame.name.endswith("Vyr Editor"):
                return frame
    return None


def page_ready(frame):
    documents = find_all(frame, "document web")
    return documents and find_all(documents[0], "tool bar", limit=8)


def atspi_session(prefix):
    """A private folder for the run (its "runtime" folder is XDG_RUNTIME_DIR from
    here on) and pyatspi on this session's accessibility bus; exits 77 (skipped)
    when the bus cannot start. Answers (pyatspi, the folder)."""
    root = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    # The accessibility bus keeps its socket in the runtime folder: a private one
    # keeps clients that run at the same time off each other's bus.
    subprocess.run(["dbus-update-activation-environment", "XDG_RUNTIME_DIR=" + runtime], check=False)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    try:
        import pyatspi
    except ImportError:
        fail("python3-pyatspi is not installed (scripts/deps installs it)")
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:  # no org.a11y.Bus on this session bus
        shutil.rmtree(root, ignore_errors=True)
        print(f"SKIP: the AT-SPI bus cannot start here: {error}")
        sys.exit(SKIP)
    return pyatspi, root


def run_editor(editor_path, locale, check, keyboard=False, files=()):
    """Starts the editor in `locale` on its own X server, waits until its window
    and page reach the bus, and hands the window's accessible to check(pyatspi, app, frame).
    With `keyboard`, a window manager runs too and check gets the display as a
    fourth argument, for real key presses; `files` are opened at start."""
    pyatspi, root = atspi_session("vyr-a11y-")
    runtime = os.environ["XDG_RUNTIME_DIR"]

    server, display = start_x()
    manager = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if keyboard else None
    env = {k: v for k, v in os.environ.items() if not k.startswith(("VYR", "QT_", "XDG_RUNTIME_DIR"))}
    env.update({
        "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QTWEBENGINE_DISABLE_SANDBOX": "1", "VYR_LOCALE": locale, "VYR_APP_ID": "dev.vyr.e2e.a11y" + str(os.getpid()),
        "VYR_DATA_DIR": os.path.join(root, "data"), "VYR_CACHE_DIR": os.path.join(root, "cache"),
        "VYR_PREFS_DIR": os.path.join(root, "prefs"), "XDG_RUNTIME_DIR": runtime,
    })
    log_path = os.path.join(root, "editor.log")
    with open(log_path, "w") as log:
        editor = subprocess.Popen([editor_path, *files], env=env, stdout=log, stderr=log)
    try:
        frame = None
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            frame = editor_frame(pyatspi, editor.pid)
            if frame is not None and page_ready(frame):
                break
            if editor.poll() is not None:
                fail("the editor ended early:\n" + open(log_path).read())
            time.sleep(0.5)
        if frame is None:
            fail("no window named \"… — Vyr Editor\" reached the accessibility bus:\n" + open(log_path).read())
        if keyboard:
            check(pyatspi, frame.parent, frame, display)
        else:
            check(pyatspi, frame.parent, frame)
    finally:
        editor.terminate()
        try:
            editor.wait(15)
        except subprocess.TimeoutExpired:
            editor.kill()
            editor.wait()
        if manager is not None:
            manager.terminate()
            manager.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(root, ignore_errors=True)


def check_window(pyatspi, app, frame):
    menu_bars = find_all(frame, "menu bar", limit=6)
    if not menu_bars:
        fail("the window has no menu bar")
    items = [item.name for item in children(menu_bars[0]) if item.getRoleName() == "menu item"]
    if items != ["File", "Edit", "View", "Help"]:
        fail(f"menu bar items {items}")
    file_items = [i.name for menu in children(children(menu_bars[0])[0]) for i in children(menu)]
    for wanted in ("Open…", "Save", "Save as…"):
        if wanted not in file_items:
            fail(f"the File menu lacks {wanted!r}: {file_items}")

    # The editor declares its web view's label; the web document holds the page.
    fillers = [f.name for f in find_all(frame, "filler", limit=6)]
    if "Workspace" not in fillers:
        fail(f"no view named 'Workspace' (the web view) among {fillers}")
    documents = find_all(frame, "document web")
    if not documents or documents[0].name != "Vyr Editor":
        fail("the web document is missing or unnamed")
    page = documents[0]
    if not page_ready(frame):
        fail("the web document shows none of the page's controls")
    toolbar = find_all(page, "tool bar")[0]
    buttons = [b.name for b in find_all(toolbar, "push button")]
    if toolbar.name != "File actions" or "Save" not in buttons or "Open…" not in buttons:
        fail(f"toolbar {toolbar.name!r} with {buttons}")
    tab_lists = find_all(page, "page tab list")
    if not tab_lists or tab_lists[0].name != "Documents" or not find_all(tab_lists[0], "page tab"):
        fail("no document tabs")
    lists = [item.name for item in find_all(page, "list")]
    if "Documents" not in lists:
        fail(f"the sidebar's document list is missing: {lists}")
    texts = [t.name for t in find_all(page, "text", limit=20)]
    if "Editor" not in texts:
        fail(f"the editor's text box is not named 'Editor': {texts}")
    print("ok: window, menu bar, web view and page controls reach AT-SPI")


def main():
    if len(sys.argv) != 2:
        fail("usage: a11y_client.py <vyr-editor>")
    run_editor(sys.argv[1], "en", check_window)


if __name__ == "__main__":
    main()
