#!/usr/bin/python3
"""Reads a view hidden from assistive technology and shown again over AT-SPI,
the way a screen reader does.

    dbus-run-session -- /usr/bin/python3 a11y_hidden_client.py <vyr_xaml_a11y_helper>

The helper shows a button named "Probe" and hides or shows it to assistive
technology on each line it reads. Exits 77 (skipped) only when the
accessibility bus cannot start. Needs tests/e2e on PYTHONPATH (the editor's
client) for the X server and tree walking.
"""
import os
import shutil
import subprocess
import sys
import time

from a11y_client import atspi_session, children, fail, find_all, start_x


def app_frame(pyatspi, pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for frame in children(app):
            if frame.getRoleName() == "frame" and frame.name == "A11y probe":
                return frame
    return None


def probes_read(pyatspi, frame):
    """The buttons named Probe that a screen reader reads: visible and showing."""
    read = []
    for button in find_all(frame, "push button", limit=12):
        states = button.getState()
        if button.name == "Probe" and states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING):
            read.append(button)
    return read


def until(check, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    fail(what)


def main():
    if len(sys.argv) != 2:
        fail("usage: a11y_hidden_client.py <helper>")
    pyatspi, root = atspi_session("vyr-a11y-hidden-")

    server, display = start_x()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("VYR", "QT_"))}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    helper = subprocess.Popen([sys.argv[1]], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(line, reply):
        helper.stdin.write(line + "\n")
        helper.stdin.flush()
        got = helper.stdout.readline().strip()
        if got != reply:
            fail(f"the helper answered {got!r} to {line!r}")

    try:
        if helper.stdout.readline().strip() != "ready":
            fail("the helper did not start")
        frame = None
        until(lambda: app_frame(pyatspi, helper.pid) is not None, "the helper's window never reached AT-SPI")
        frame = app_frame(pyatspi, helper.pid)
        until(lambda: len(probes_read(pyatspi, frame)) == 1, "the button is not read before it is hidden")

        send("hide", "hidden")
        until(lambda: not probes_read(pyatspi, app_frame(pyatspi, helper.pid)),
              "a button hidden from assistive technology is still read")

        send("show", "shown")
        until(lambda: len(probes_read(pyatspi, app_frame(pyatspi, helper.pid))) == 1,
              "a button shown again is not read again")
        print("ok: hidden from assistive technology, then read again")
        helper.stdin.write("quit\n")
        helper.stdin.flush()
        helper.wait(15)
    finally:
        if helper.poll() is None:
            helper.kill()
            helper.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
