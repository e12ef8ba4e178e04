#!/usr/bin/env python3
"""An FTP server that fails at its greeting, for the tests of a client that must not wait for ever.

greeting_server.py MODE PORTFILE LOGFILE [--delay SECONDS]
Binds a free port on 127.0.0.1 and writes it to PORTFILE. MODE says what every connection gets:
  silent  accepted, and nothing is ever sent;
  close   accepted and closed at once, before any greeting;
  late    the greeting "220 ready" after --delay seconds (20 by default), then "530 Not logged in."
          to every command.
LOGFILE gets one line per event: "CONNECTED", "GREETED" (the late greeting went out to a client
still there), "GONE" (the client closed the connection), and "CMD <line>" for every command line.
"""
import argparse
import os
import socket
import threading
import time

p = argparse.ArgumentParser()
p.add_argument("mode", choices=["silent", "close", "late"])
p.add_argument("portfile")
p.add_argument("log")
p.add_argument("--delay", type=float, default=20.0)
a = p.parse_args()

log_lock = threading.Lock()


def log(line):
    with log_lock, open(a.log, "a") as f:
        f.write(line + "\n")


def serve(conn):
    log("CONNECTED")
    try:
        if a.mode == "close":
            conn.close()
            return
        if a.mode == "late":
            # Waits the delay unless the client goes first.
            conn.settimeout(a.delay)
            try:
                if conn.recv(4096) == b"":
                    log("GONE")
                    return
            except socket.timeout:
                pass
            conn.settimeout(None)
            conn.sendall(b"220 ready\r\n")
            log("GREETED")
        buffer = b""
        while True:
            data = conn.recv(4096)
            if not data:
                log("GONE")
                return
            buffer += data
            while b"\r\n" in buffer:
                line, buffer = buffer.split(b"\r\n", 1)
                text = line.decode("utf-8", "replace")
                log("CMD " + ("PASS ****" if text.upper().startswith("PASS ") else text))
                if a.mode == "late":
                    conn.sendall(b"530 Not logged in.\r\n")
    except OSError:
        log("GONE")
    finally:
        conn.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
with open(a.portfile + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(a.portfile + ".tmp", a.portfile)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
