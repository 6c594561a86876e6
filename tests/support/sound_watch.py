#!/usr/bin/env python3
"""Watches a program's sound and its sound players: sound_watch.py DISKFILE OUT PID.

DISKFILE is what SDL's disk driver writes (16-bit signed stereo samples); each player that
opens the device writes it again from its start. PID is the window's process, whose children
are the players. Lines go to OUT as they happen, times in microseconds of the real clock (as
bash's EPOCHREALTIME without its point):

  open T            the file was made, or written again from its start
  onset T PEAK      sound (a sample of PEAK >= 300) after silence, seen in the file at T
  hwm CHILD KIB     a player's peak resident memory (VmHWM) grew to KIB
  ready             written once, when the watch has begun

Sound is told from silence by the loudest sample of each block read; a block after at least
50 ms of silence, or the first of a new writing, that holds sound is an onset.
"""
import array
import os
import sys
import time

SILENT_BELOW = 300
QUIET_FRAMES = 44100 * 50 // 1000
FRAME = 4


def now_us():
    return time.time_ns() // 1000


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += f.read().split()
    except OSError:
        pass
    return found


def hwm_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


def main():
    path, out_path, window = sys.argv[1], sys.argv[2], sys.argv[3]
    out = open(out_path, "a", buffering=1)
    out.write("ready\n")
    f, at, quiet, peaks, last_scan = None, 0, QUIET_FRAMES, {}, 0.0
    rest = b""
    while os.path.exists(f"/proc/{window}"):
        t = time.monotonic()
        if t - last_scan >= 0.01:
            last_scan = t
            for child in children(window):
                kib = hwm_kib(child)
                if kib is not None and kib > peaks.get(child, 0):
                    peaks[child] = kib
                    out.write(f"hwm {child} {kib}\n")
        if f is None:
            try:
                f = open(path, "rb")
                at, quiet, rest = 0, QUIET_FRAMES, b""
                out.write(f"open {now_us()}\n")
            except OSError:
                time.sleep(0.002)
                continue
        size = os.fstat(f.fileno()).st_size
        if size < at:
            at, quiet, rest = 0, QUIET_FRAMES, b""
            f.seek(0)
            out.write(f"open {now_us()}\n")
        if size > at:
            data = rest + f.read(size - at)
            at += len(data) - len(rest)
            whole = len(data) - len(data) % FRAME
            rest = data[whole:]
            samples = array.array("h", data[:whole])
            if samples:
                peak = max(max(samples), -min(samples))
                if peak >= SILENT_BELOW:
                    if quiet >= QUIET_FRAMES:
                        out.write(f"onset {now_us()} {peak}\n")
                    quiet = 0
                else:
                    quiet += len(samples) // 2
        time.sleep(0.002)


if __name__ == "__main__":
    main()
