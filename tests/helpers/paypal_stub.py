#!/usr/bin/env python3
"""A stand-in for PayPal's REST interface on 127.0.0.1:<port>: answers the token and the order
requests and writes each request (method, path, Authorization header, body) as one JSON line into
<log>. Port 0 lets the system choose one. A third argument, when given, is the token's lifetime in
seconds ("expires_in"), as PayPal gives it ("-" for none); a fourth is the status a capture
answers (COMPLETED unless given, as when the customer did not approve the payment). Prints "ready <port>" once it listens and runs until its
standard input closes."""
import json
import sys

from stub_http import JsonHandler, serve

port, log = int(sys.argv[1]), sys.argv[2]
lifetime = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != "-" else None
capture = sys.argv[4] if len(sys.argv) > 4 else "COMPLETED"


class Handler(JsonHandler):
    def do_POST(self):
        body = self.body()
        with open(log, "a") as f:
            f.write(json.dumps({"method": "POST", "path": self.path, "authorization": self.headers.get("Authorization", ""),
                                "body": body}) + "\n")
        if self.path == "/v1/oauth2/token":
            answer = {"access_token": "token-from-stub", "token_type": "Bearer"}
            if lifetime is not None:
                answer["expires_in"] = lifetime
        elif self.path == "/v2/checkout/orders":
            # The shop's own order reference comes back with the capture, as PayPal gives it.
            try:
                Handler.reference = json.loads(body)["purchase_units"][0]["reference_id"]
            except (ValueError, KeyError, IndexError, TypeError):
                Handler.reference = ""
            answer = {"id": "ORDER-1", "links": [{"rel": "approve", "href": "https://paypal.example/approve?token=ORDER-1"}]}
        elif self.path == "/v2/checkout/orders/ORDER-1/capture" and self.headers.get("Authorization") == "Bearer token-from-stub":
            answer = {"id": "ORDER-1", "status": capture,
                      "purchase_units": [{"reference_id": getattr(Handler, "reference", "")}]}
        else:
            self.reply_nothing(404)
            return
        self.reply_json(201, answer)


serve(port, Handler)
