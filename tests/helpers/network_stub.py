#!/usr/bin/env python3
"""A stand-in for the share networks on 127.0.0.1:<port>: answers every request with a count in
each network's shape and writes each request's path and query as one line into <log>, so that a
test can count what a server asked. Port 0 lets the system choose one. An optional third argument
makes every answer come that many seconds after its request (a slow network); requests are served
in parallel. Prints "ready <port>" once it listens and runs until its standard input closes."""
import sys
import time

from stub_http import JsonHandler, serve

port, log = int(sys.argv[1]), sys.argv[2]
delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0


class Handler(JsonHandler):
    def answer(self):
        with open(log, "a") as f:
            f.write(self.command + " " + self.path + "\n")
        if delay > 0:
            time.sleep(delay)
        self.reply_json(200, {"count": 3, "share_counter": 3, "engagement": {"share_count": 3}})

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.body()
        self.answer()


serve(port, Handler, parallel=True)
