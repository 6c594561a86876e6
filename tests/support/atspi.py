#!/usr/bin/python3
"""The program's accessibility tree as a screen reader reads it, through AT-SPI.

  atspi.py check PID SITUATION   every control of the table below against the tree of the
                                 program PID in SITUATION (main, area, ringing)
  atspi.py alerts PID FILE       writes the name of each alert that comes up, one a line,
                                 until killed; "ready" first, once it listens
"""
import sys
import time

import pyatspi

# Role and name of each control, and its states in each situation: the main window as it
# starts, the settings area open, the alarm ringing (the area closed). F: showing and
# focusable; V: showing, not focusable; H: neither showing nor focusable; a trailing +
# adds checked (and pressed, for a button), a trailing * focused, a trailing - disabled.
# The hour row: planned 7時 by the mouse, which leaves the focus where it was, on 0時.
HOURS = [("push button", f"{h}時", {0: "F* F* H", 7: "F+ F+ H+"}.get(h, "F F H"))
         for h in range(24)]
TABLE = HOURS + [
    ("push button", "00分", "F F H"),
    ("push button", "30分", "F+ F+ H+"),
    ("push button", "55分", "F F H"),
    ("push button", "番組", "F F H"),
    ("push button", "約束", "F+ F+ H+"),
    ("push button", "寝る", "F F H"),
    ("push button", "スタート", "F F H"),
    ("push button", "解除する", "F F H"),
    ("push button", "音の選択", "F F H"),
    ("push button", "終了する", "F F H"),
    ("push button", "バージョン情報", "F F H"),
    ("label", "現在", "V V H"),
    ("label", "予定", "V V H"),
    ("label", "AM 07:30", "V V -"),  # while ringing, the clock shows it too
    ("label", "07:30", "V V -"),
    ("label", "AM 07:20", "V V -"),
    ("panel", "「時」の指定", "V V H"),
    ("panel", "サウンドの選択", "H V H"),
    ("radio button", "無音", "H F H"),
    ("radio button", "BEEP", "H+ F+ H+"),
    ("radio button", "WAVE", "H F H"),
    ("radio button", "MIDI", "H F H"),
    ("slider", "ＢＥＥＰ音回数", "H F H"),
    ("label", "42", "H V H"),
    ("push button", "ＷＡＶＥファイルのパス", "H F H"),
    ("push button", "ＷＡＶＥファイルのパスをクリア", "H F H"),
    ("push button", "ｷｬﾝｾﾙ", "H F H"),
    ("push button", "ＭＩＤＩファイルのパス", "H F H"),
    ("push button", "ＭＩＤＩファイルのパスをクリア", "H F H"),
    ("push button", "設定を保存", "H F H"),
    ("label", "Zephorin", "V H V"),
    ("alert", "約束 予定 AM 07:30 時間ですよ～", "- - V"),
    ("label", "時間ですよ～", "H H V"),
    ("label", "予定 AM 07:30", "- - V"),
    ("label", "約束", "V V H"),
    ("push button", "わかったよ", "H H F*"),
    ("push button", "もう少し待って", "H H F"),
]
SITUATIONS = ["main", "area", "ringing"]


def application(pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.1)
    sys.exit(f"FAIL: no application of process {pid} on the accessibility bus")


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def expected(token):
    want = {"F": {"showing": True, "focusable": True},
            "V": {"showing": True, "focusable": False},
            "H": {"showing": False, "focusable": False}}[token[0]]
    want = dict(want)
    want["checked"] = "+" in token
    if "*" in token:
        want["focused"] = True
    if token.endswith("-"):
        want["enabled"] = False
    return want


def check(pid, situation):
    column = SITUATIONS.index(situation)
    tree = list(nodes(application(pid)))
    failures = []
    for role, name, columns in TABLE:
        token = columns.split()[column]
        if token == "-":
            continue  # not there in this situation
        found = [n for n in tree if n.name == name and n.getRoleName() == role]
        if len(found) != 1:
            failures.append(f"{role} '{name}': {len(found)} in the tree, not 1")
            continue
        have = states(found[0])
        want = expected(token)
        if role == "push button":
            want["pressed"] = want["checked"]  # a latched button of a row is pressed
        for state, on in want.items():
            if (state in have) != on:
                failures.append(f"{role} '{name}': {state} is {'off' if on else 'on'}")
    # No control a screen reader can reach is left without a name.
    for n in tree:
        if n.getRoleName() in ("push button", "radio button", "slider", "filler") and not n.name:
            if "showing" in states(n):
                failures.append(f"a nameless {n.getRoleName()} is showing")
    for f in failures:
        print(f"FAIL ({situation}): {f}", file=sys.stderr)
    return not failures


def alerts(pid, path):
    application(pid)
    out = open(path, "a", buffering=1, encoding="utf-8")

    def on_event(event):
        source = event.source
        if event.detail1 == 1 and source is not None and source.getRoleName() == "alert":
            source.clear_cache()  # the name as it is now, not as first read
            out.write(source.name + "\n")

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
    out.write("ready\n")
    pyatspi.Registry.start()


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(0 if check(int(sys.argv[2]), sys.argv[3]) else 1)
    elif sys.argv[1] == "alerts":
        alerts(int(sys.argv[2]), sys.argv[3])
