#!/usr/bin/env python3
"""A stand-in for reCAPTCHA's verify service on 127.0.0.1:<port>: a POST to /siteverify answers
{"success": true} when its secret is <secret> and its response <answer>, else {"success": false},
and writes each request's form fields as one JSON line into <log>. A fifth argument, when given,
is the seconds each answer takes, as a slow service's; requests are answered side by side. Port 0
lets the system choose one. Prints "ready <port>" once it listens and runs until its standard
input closes."""
import json
import sys
import time
from urllib.parse import parse_qs

from stub_http import JsonHandler, serve

port, log, secret, answer = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
delay = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0


class Handler(JsonHandler):
    def do_POST(self):
        fields = {k: v[0] for k, v in parse_qs(self.body(), keep_blank_values=True).items()}
        with open(log, "a") as f:
            f.write(json.dumps({"path": self.path, "fields": fields}) + "\n")
        time.sleep(delay)
        if self.path != "/siteverify":
            self.reply_nothing(404)
            return
        if fields.get("secret") == secret and fields.get("response") == answer:
            self.reply_json(200, {"success": True})
        else:
            self.reply_json(200, {"success": False, "error-codes": ["invalid-input-response"]})


serve(port, Handler, parallel=True)
