#!/usr/bin/python3
"""Works the station from TLF, as a contester does, and checks both sides: the loggers' door
answers every method with fldigi's result types (Python's own XML-RPC client), TLF's digimode
window shows what the engine decoded, a call sign double-clicked in the receive window lands
in TLF's call field, and TLF's CQ key makes the engine send TLF's CQ, decoded back through the
demo loopback, and return to receive; Esc in TLF stops a message at once.

    drive-tlf.py DOOR_PORT TLF_FOLDER
"""
import os
import re
import subprocess
import sys
import time
import xmlrpc.client

from station_ui import (application, double_click_word, fail, label_texts, press,
                        receive_window_text, say, wait_for)

DOOR = xmlrpc.client.ServerProxy("http://127.0.0.1:%s/RPC2" % sys.argv[1], allow_none=True)
TLF = sys.argv[2]


def tmux(*arguments):
    return subprocess.run(["tmux"] + list(arguments), check=True, capture_output=True,
                          text=True).stdout


def tlf_screen():
    return tmux("capture-pane", "-p", "-t", "tlf").split("\n")


def flat(text):
    return " ".join(text.split())


app = wait_for("the terminal on the desktop", lambda: application("tolmfsk"), 45)
press(app, "START")
wait_for("the engine's connection", lambda: any(l.startswith("Connected to MMTTY ")
                                                 for l in label_texts(app)), 10)
wait_for("the demo contact in the receive window",
         lambda: "ZZ1DX" in receive_window_text(app), 30)
say("the terminal receives the demo")

# --- the door, method by method, with the types fldigi gives -------------------------------
Binary = xmlrpc.client.Binary
expected = [
    ("fldigi.name", (), str), ("fldigi.version", (), str), ("fldigi.name_version", (), str),
    ("fldigi.list", (), list), ("modem.get_name", (), str), ("modem.get_names", (), list),
    ("modem.get_carrier", (), int), ("main.get_trx_state", (), str),
    ("main.get_frequency", (), float), ("rig.get_mode", (), str), ("main.get_mode", (), str),
    ("text.get_rx_length", (), int), ("text.get_rx", (0, 10), Binary),
    ("rx.get_data", (), Binary), ("tx.get_data", (), Binary),
    ("log.get_call", (), str), ("log.get_name", (), str), ("log.get_frequency", (), str),
    ("log.get_exchange", (), str), ("log.get_serial_number", (), str),
    ("rig.set_frequency", (14085300.0,), float), ("rig.set_mode", ("LSB",), type(None)),
]
for method, arguments, kind in expected:
    result = getattr(DOOR, method)(*arguments)
    if not isinstance(result, kind):
        fail("%s gave %r, not a %s" % (method, result, kind.__name__))
names = {entry["name"] for entry in DOOR.fldigi.list()}
missing = [m for m, _, _ in expected if m not in names]
if missing:
    fail("fldigi.list lacks " + ", ".join(missing))
if DOOR.main.get_trx_state() != "RX" or DOOR.modem.get_name() != "RTTY":
    fail("the station should be receiving RTTY")
if abs(DOOR.main.get_frequency() - 14085300.0) > 0.5 or DOOR.rig.get_mode() != "LSB":
    fail("the radio is the host's: %r %r" % (DOOR.main.get_frequency(), DOOR.rig.get_mode()))
length = DOOR.text.get_rx_length()
window = receive_window_text(app)
if DOOR.text.get_rx(0, length).data.decode("latin-1") != window[:length]:
    fail("text.get_rx is not the receive window's text")
for bad in (lambda: DOOR.no.such_method(), lambda: DOOR.log.set_call(5),
            lambda: DOOR.text.get_rx("one", 2), lambda: DOOR.main.set_frequency(7040000.0)):
    try:
        bad()
        fail("a bad call got no fault")
    except xmlrpc.client.Fault:
        pass
say("the door: %d methods with fldigi's types, faults for bad calls" % len(expected))

# --- TLF ----------------------------------------------------------------------------------
tmux("new-session", "-d", "-s", "tlf", "-x", "100", "-y", "40", "cd '%s' && tlf" % TLF)
start = time.time()
while not any("S=30" in line for line in tlf_screen()[:1]):
    if time.time() - start > 40:
        fail("TLF did not come up:\n" + "\n".join(tlf_screen()))
    if time.time() - start > 20 and any("Press any key" in l for l in tlf_screen()):
        tmux("send-keys", "-t", "tlf", "Space")
    time.sleep(0.5)
say("TLF is up")
tmux("send-keys", "-t", "tlf", ":miniterm", "Enter")


def tlf_shows_decoded_text():
    # A line of TLF's digimode window (rows 1 to 5), long enough to be telling, that is in
    # the receive window.
    received = flat(receive_window_text(app))
    for line in tlf_screen()[1:6]:
        line = flat(line)
        if len(line) >= 12 and line in received:
            return line
    return None


line = wait_for("TLF's digimode window showing the receive window's text",
                tlf_shows_decoded_text, 40)
say("TLF shows what was decoded: " + line)

# A call sign double-clicked in the receive window: into STATION, and from there TLF takes it.
DOOR.text.clear_rx()


def a_call_sign_shown():
    found = re.search(r"\b(ZZ[12][A-Z]{2}) ", receive_window_text(app))
    return found.group(1) if found else None


call = wait_for("a call sign in the cleared receive window", a_call_sign_shown, 40)
if not double_click_word(app, call):
    fail("could not find %s to double-click" % call)
wait_for("STATION holding the double-clicked call", lambda: DOOR.log.get_call() == call, 5)
wait_for("TLF's call field holding %s" % call,
         lambda: any(re.search(r"DIG .*\b%s\b" % call, l) for l in tlf_screen()), 10)
say("double-clicked %s: TLF's call field has it" % call)

# TLF's CQ key: TLF hands its message to the door, the engine sends it and returns to receive.
tmux("send-keys", "-t", "tlf", "F1")
wait_for("the engine transmitting TLF's CQ", lambda: DOOR.main.get_trx_state() == "TX", 10)
say("transmitting")
wait_for("TLF's CQ decoded back through the loopback",
         lambda: "DE N0CALL N0CALL" in receive_window_text(app), 40)
wait_for("back to receive after the CQ", lambda: DOOR.main.get_trx_state() == "RX", 20)
with open(os.path.join(TLF, "RTTYlog"), encoding="latin-1") as log:
    if "DE N0CALL N0CALL" not in log.read():
        fail("TLF's own record of what it read lacks its CQ")
say("TLF's CQ went out, came back decoded, and the station is receiving again")

# Esc in TLF stops a message going out: back to receive at once, the rest not sent.
tmux("send-keys", "-t", "tlf", "F1")
wait_for("the engine transmitting TLF's CQ again", lambda: DOOR.main.get_trx_state() == "TX", 10)
tmux("send-keys", "-t", "tlf", "Escape")
stopped = time.time()
wait_for("receive at once after Esc", lambda: DOOR.main.get_trx_state() == "RX", 3)
say("Esc in TLF stopped the message: receiving %.1f s later" % (time.time() - stopped))
