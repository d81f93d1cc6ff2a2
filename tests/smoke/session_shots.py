#!/usr/bin/env python3
"""Puts two shot lines into a kept session (or a journal), BEFORE seconds
(0.3 unless given) before and at the moment of the last input that holds a
press whose token starts with PREFIX (the make code and character, in
hex), splitting its waits; the session's own lines stay as they are.
Prints that moment and the moment of the session's last line, in seconds.
  session_shots.py SESSION OUT SHOTS_DIR PREFIX [BEFORE]
"""
import sys
from decimal import Decimal

session, out_file, shots_dir, prefix = sys.argv[1:5]
before = Decimal(sys.argv[5]) if len(sys.argv) > 5 else Decimal("0.3")
lines = open(session).read().splitlines()
now, marked = Decimal(0), None
for line in lines:
    word = line.split()
    if word and word[0] == "wait":
        now += Decimal(word[1])
    elif word and word[0] == "input" and any(t.startswith(prefix) for t in word[1:]):
        marked = now
assert marked is not None, "no press %s in the session" % prefix
end = now
shots = [(marked - before, "shot %s/earlier.png" % shots_dir), (marked, "shot %s/later.png" % shots_dir)]
out, now = [], Decimal(0)
for line in lines:
    word = line.split()
    if word and word[0] == "wait":
        until = now + Decimal(word[1])
        while shots and shots[0][0] < until:
            at, shot = shots.pop(0)
            if at > now:
                out.append("wait %s" % (at - now))
                now = at
            out.append(shot)
        if until > now:
            out.append("wait %s" % (until - now))
        now = until
    elif shots and shots[0][0] <= now and word and word[0] != "#":
        out.append(shots.pop(0)[1])
        out.append(line)
    else:
        out.append(line)
open(out_file, "w").write("\n".join(out) + "\n")
print(marked, end)
