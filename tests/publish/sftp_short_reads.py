#!/usr/bin/env python3
"""OpenSSH's sftp-server behind a relay that answers reads short and tells how many came at once.

sftp_short_reads.py SFTP_SERVER LOG

Run by sshd as the SFTP subsystem: the session's requests go to SFTP_SERVER (a command line, its
words split as a shell splits them, run as a child) and its answers back, packet by packet.

  - An answer with data (SSH_FXP_DATA) to a read of 4096 bytes or more leaves with half of them:
    a server may answer any read with less than was asked, in the middle of a file too.
  - The answers to reads are held until HOLD_UNTIL reads are on their way at once (then never
    again in this session) or until none came for HOLD_SECONDS: a client that waits for each
    answer before its next read is served all the same, one read at a time.
  - LOG gets "READS ON THEIR WAY N" whenever the most reads on their way at once grows, and
    "READ FROM THE START" for every read at offset 0 (a file read again from its start).
"""
import shlex
import struct
import subprocess
import sys
import threading

# The checkout is only read: no compiled copy of the shared module goes beside it.
sys.dont_write_bytecode = True
from sftp_packets import packet  # noqa: E402

SSH_FXP_READ = 5
SSH_FXP_DATA = 103
HOLD_UNTIL = 8
HOLD_SECONDS = 0.5

server, log = sys.argv[1], sys.argv[2]
child = subprocess.Popen(shlex.split(server), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
into = sys.stdin.buffer
out = sys.stdout.buffer
lock = threading.Condition()
reads = {}  # id -> length asked, of the reads sent and not yet answered to the client
state = {"most": 0, "open": False}


def shortened(p, asked):
    body = p[4:]
    (size,) = struct.unpack(">I", body[5:9])
    if asked < 4096 or size < 2:
        return p
    keep = size // 2
    body = body[:5] + struct.pack(">I", keep) + body[9:9 + keep]
    return struct.pack(">I", len(body)) + body


def answers():
    while True:
        p = packet(child.stdout)
        if p is None:
            break
        ident = p[5:9]
        with lock:
            asked = reads.get(ident)
            if asked is not None:
                if not state["open"]:
                    lock.wait_for(lambda: state["open"], HOLD_SECONDS)
                del reads[ident]
                if p[4] == SSH_FXP_DATA:
                    p = shortened(p, asked)
        out.write(p)
        out.flush()
    out.close()


threading.Thread(target=answers, daemon=True).start()
while True:
    p = packet(into)
    if p is None:
        child.stdin.close()
        child.wait()
        break
    body = p[4:]
    if body and body[0] == SSH_FXP_READ and len(body) >= 9:
        (handle,) = struct.unpack(">I", body[5:9])
        at = 9 + handle + 8
        (offset,) = struct.unpack(">Q", body[at - 8:at])
        (length,) = struct.unpack(">I", body[at:at + 4])
        with lock:
            if offset == 0:
                with open(log, "a") as f:
                    f.write("READ FROM THE START\n")
            reads[body[1:5]] = length
            if len(reads) > state["most"]:
                state["most"] = len(reads)
                with open(log, "a") as f:
                    f.write("READS ON THEIR WAY %d\n" % state["most"])
            if len(reads) >= HOLD_UNTIL:
                state["open"] = True
                lock.notify_all()
    child.stdin.write(p)
    child.stdin.flush()
