"""The running terminal as the end-to-end drivers see it: found on the desktop through the
accessibility interface (AT-SPI), its controls pressed and clicked with the real mouse
(xdotool), and what its windows and labels show read back."""
import os
import subprocess
import sys
import time

import pyatspi


def say(text):
    print("e2e: " + text, flush=True)


def fail(text):
    say("FAILED: " + text)
    sys.exit(1)


def wait_for(what, check, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.25)
    fail(what)


def application(name):
    """The running program of that name on the desktop, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            pass


def find(app, name, role=None):
    for node in nodes(app):
        try:
            if node.name == name and (role is None or node.getRoleName() == role):
                return node
        except Exception:
            continue
    return None


def press(app, name):
    node = wait_for("a control named %r" % name, lambda: find(app, name), 10)
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "SetFocus"):
            action.doAction(i)
            return
    click(node)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def receive_window(app):
    """The receive window's text interface and its text, or (None, ""). Of the window's
    multi-line texts it is the one that grows with what is received: the one that holds the
    most lines (the operating help aside)."""
    best, best_text = None, ""
    for node in nodes(app):
        try:
            if node.getRoleName() != "text":
                continue
            t = node.queryText()
            text = t.getText(0, t.characterCount)
        except Exception:
            continue
        if "STARTING" in text:  # the operating help
            continue
        if text.count("\n") > best_text.count("\n") or (not best_text and text):
            best, best_text = t, text
    return best, best_text


def receive_window_text(app):
    return receive_window(app)[1]


def label_texts(app):
    out = []
    for node in nodes(app):
        try:
            if node.getRoleName() == "label":
                out.append(node.name)
        except Exception:
            continue
    return out


def our_pids(name):
    """The processes of this run (by its runtime folder) whose program is called name."""
    mark = ("XDG_RUNTIME_DIR=" + os.environ["XDG_RUNTIME_DIR"]).encode() + b"\0"
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0].decode(errors="replace")
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read()
        except OSError:
            continue
        if os.path.basename(program) == name and mark in environment:
            found.append(int(pid))
    return found


def status_panel(app):
    return [l for l in label_texts(app) if l.startswith("Connected") or "MMTTY" in l]


def message_field(app):
    # The Messages page's one-line field: beside the ">" button, on the same page.
    send = find(app, ">")
    page = send.parent if send is not None else None
    for node in nodes(page):
        try:
            if node is not send and node.getRoleName() in ("text", "entry"):
                node.queryEditableText()
                return node
        except Exception:
            continue
    return None


def double_click_word(app, word):
    """Double-clicks the last place that word shows in the receive window, with the real
    mouse, as an operator picks a call sign out of the text. The window must not have scrolled
    (the character's place is read as if it had not)."""
    t, text = receive_window(app)
    if t is None or word not in text:
        return False
    at = text.rindex(word) + len(word) // 2
    x, y, width, height = t.getCharacterExtents(at, pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                    "click", "--repeat", "2", "--delay", "80", "1"], check=True)
    return True
