#!/usr/bin/env python3
"""OpenSSH's sftp-server behind a relay that cuts a session while it writes a manifest.

sftp_cutter.py SFTP_SERVER CONFIG LOG

Run by sshd as the SFTP subsystem: the session's requests go to SFTP_SERVER (a command line, its
words split as a shell splits them, run as a child) and its answers back, packet by packet. While the file CONFIG exists and holds "POINT N", the relay
cuts every session at a write of a manifest (a file whose name begins with "solvanto_info": the
manifest, its updating twin, a copy written aside), from its N-th time on, counted over every
session in CONFIG's counter file (CONFIG + ".count"):

  open    an open that stores (for writing, emptying the file; not one that adds at its end):
          the server opens and so empties the file, then the session ends before its answer
          leaves, nothing of the file written;
  rename  a rename (SSH_FXP_RENAME, or posix-rename@openssh.com) whose target is a manifest: the
          session ends before the request reaches the server.

Each cut appends "CUT MANIFEST POINT NAME" to LOG: a publish cut off while it writes its manifest,
however it writes it, as a kill of the server's session would leave it.
"""
import os
import shlex
import struct
import subprocess
import sys
import threading

# The checkout is only read: no compiled copy of the shared module goes beside it.
sys.dont_write_bytecode = True
from sftp_packets import packet  # noqa: E402

SSH_FXP_OPEN = 3
SSH_FXP_RENAME = 18
SSH_FXP_EXTENDED = 200
SSH_FXF_WRITE = 0x02
SSH_FXF_TRUNC = 0x10

server, config, log = sys.argv[1], sys.argv[2], sys.argv[3]
child = subprocess.Popen(shlex.split(server), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
into = sys.stdin.buffer
out = sys.stdout.buffer
awaited = {"id": None, "seen": threading.Event()}


def string_at(body, at):
    (size,) = struct.unpack(">I", body[at:at + 4])
    return body[at + 4:at + 4 + size], at + 4 + size


def answers():
    while True:
        p = packet(child.stdout)
        if p is None:
            break
        if len(p) >= 9 and awaited["id"] is not None and p[5:9] == awaited["id"]:
            awaited["seen"].set()
            return
        out.write(p)
        out.flush()
    os._exit(0)


def cut_here(point, name):
    """True when a manifest's write at `point` is one to cut (its count reaches N)."""
    if not os.path.basename(name).startswith(b"solvanto_info"):
        return False
    try:
        with open(config) as f:
            wanted, _, n = f.read().strip().partition(" ")
    except OSError:
        return False
    if wanted != point:
        return False
    counter = config + ".count"
    try:
        with open(counter) as f:
            count = int(f.read().strip() or 0)
    except OSError:
        count = 0
    count += 1
    with open(counter, "w") as f:
        f.write(str(count))
    if count < int(n):
        return False
    with open(log, "a") as f:
        f.write("CUT MANIFEST %s %s\n" % (point, os.path.basename(name).decode("utf-8", "replace")))
    return True


def end():
    child.kill()
    os._exit(0)


threading.Thread(target=answers, daemon=True).start()
while True:
    p = packet(into)
    if p is None:
        child.stdin.close()
        child.wait()
        os._exit(0)
    body = p[4:]
    kind = body[0] if body else 0
    if kind == SSH_FXP_OPEN and len(body) >= 9:
        name, at = string_at(body, 5)
        (flags,) = struct.unpack(">I", body[at:at + 4])
        if flags & SSH_FXF_WRITE and flags & SSH_FXF_TRUNC and cut_here("open", name):
            awaited["id"] = body[1:5]
            child.stdin.write(p)
            child.stdin.flush()
            awaited["seen"].wait(30)
            end()
    elif kind == SSH_FXP_RENAME and len(body) >= 9:
        _, at = string_at(body, 5)
        target, _ = string_at(body, at)
        if cut_here("rename", target):
            end()
    elif kind == SSH_FXP_EXTENDED and len(body) >= 9:
        request, at = string_at(body, 5)
        if request == b"posix-rename@openssh.com":
            _, at = string_at(body, at)
            target, _ = string_at(body, at)
            if cut_here("rename", target):
                end()
    child.stdin.write(p)
    child.stdin.flush()
