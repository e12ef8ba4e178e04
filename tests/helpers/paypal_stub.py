#!/usr/bin/env python3
"""A stand-in for PayPal's REST interface on 127.0.0.1:<port>: answers the token and the order
requests and writes each request (method, path, Authorization and PayPal-Request-Id headers, body)
as one JSON line into <log>. Port 0 lets the system choose one. A third argument, when given, is
the token's lifetime in seconds ("expires_in"), as PayPal gives it ("-" for none); a fourth is how
a capture goes (COMPLETED unless given):

  COMPLETED  the payment is taken
  PENDING    PayPal answers with the order not completed, as when the customer did not approve
             the payment; nothing is taken
  DECLINED   PayPal refuses the capture (422, INSTRUMENT_DECLINED); nothing is taken
  HELD       the payment is taken in hand, but PayPal holds its capture as PENDING (the order
             COMPLETED): PayPal has not credited it. While the way is then COMPLETED or DECLINED,
             the next GET of the order finds the capture so
  DOWN       PayPal answers every request with 503 and no content
  LOST       the payment is taken, but the connection closes before PayPal's answer goes out,
             as when the answer is lost on its way
  GARBLED    the payment is taken, but what comes back is a 200 whose body is a gateway's HTML page
             in place of PayPal's JSON
  BUSY       the payment is taken, but PayPal answers 409 "previous request in progress", as to a
             repeat whose first request PayPal is still working on
  SHORT      the payment is taken, but of 0.01 in the order's currency
  YEN        the payment is taken, of the order's value but in JPY
  OTHER      the payment is taken, but the answer names another PayPal order
  DRIBBLE    every request is taken as with COMPLETED, but its answer goes out one byte every
             0.3 s, padded to 200 bytes: a minute for the whole answer
  STALL      every request is taken as with COMPLETED, but nothing of its answer goes out for a
             minute, then all of it at once
  HEAVY      a GET of an order answers 200 with a JSON body of 900 KB of small arrays, which a
             PHP whose memory_limit is 32 MB cannot decode: the request that asked dies there

The file <log>.mode, while it exists, holds the way in place of the fourth argument, so that a test
can take PayPal down, or let a declined payment complete later, while the stand-in runs.

Each request's line holds its number "n" (1, 2, ...); a DRIBBLE or STALL answer writes a line
{"last_byte": <n>} just before its last byte goes out, so that a test can tell whether a client was
still waiting then. A client that closed the connection before gets nothing more, and no such line.

Orders are ORDER-1, ORDER-2, ... in the order they are made. Like PayPal, an order is captured once:
a capture of a captured order is refused (422, ORDER_ALREADY_CAPTURED), and a capture repeated with
the same PayPal-Request-Id gets the first answer again without taking anything, also when the first
went out unreadable or as a 409. A capture's answer lists the payment it took (its amount and
currency, those of the order unless the way says otherwise), and GET /v2/checkout/orders/<id>
answers the order with the payment it holds. Every capture that takes a payment writes a line
{"captured": <order>} into <log>. Prints "ready <port>" once it
listens and runs until its standard input closes."""
import json
import os
import select
import socket
import sys
import threading
import time

from stub_http import JsonHandler, serve

port, log = int(sys.argv[1]), sys.argv[2]
lifetime = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != "-" else None
default_way = sys.argv[4] if len(sys.argv) > 4 else "COMPLETED"

lock = threading.Lock()
references = {}   # order id -> the shop's reference
captured = {}     # orders whose payment was taken -> the amount taken
capture_status = {}  # orders whose payment was taken -> the status of its capture
amounts = {}      # order id -> the amount it was made for
answered = {}     # PayPal-Request-Id of a capture -> (status, answer)
requests = [0]    # requests logged so far
SLOW = ("DRIBBLE", "STALL")
TAKEN = ("HELD", "COMPLETED", "LOST", "GARBLED", "BUSY", "SHORT", "YEN", "OTHER") + SLOW


def way():
    try:
        with open(log + ".mode") as f:
            return f.read().strip() or default_way
    except OSError:
        return default_way


def write(entry):
    with open(log, "a") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(JsonHandler):
    def do_GET(self):
        with lock:
            requests[0] += 1
            write({"n": requests[0], "method": "GET", "path": self.path, "authorization": self.headers.get("Authorization", "")})
            if way() == "DOWN":
                self.reply_nothing(503)
                return
            if way() == "HEAVY":
                body = b"[" + b"[0]," * 225000 + b"[0]]"
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            parts = self.path.split("/")
            if (len(parts) != 5 or parts[1:4] != ["v2", "checkout", "orders"] or parts[4] not in references
                    or self.headers.get("Authorization") != "Bearer token-from-stub"):
                self.reply_nothing(404)
                return
            order = parts[4]
            if capture_status.get(order) == "PENDING" and way() in ("COMPLETED", "DECLINED"):
                capture_status[order] = way()
            answer = self.completed(order) if order in captured else {"id": order, "status": "APPROVED"}
        self.reply_json(200, answer)

    def completed(self, order, id=None):
        return {"id": id or order, "status": "COMPLETED",
                "purchase_units": [{"reference_id": references[order], "payments": {"captures": [
                    {"id": "CAPTURE-" + order, "status": capture_status.get(order, "COMPLETED"), "amount": captured[order]}]}}]}

    def do_POST(self):
        body = self.body()
        request_id = self.headers.get("PayPal-Request-Id", "")
        with lock:
            requests[0] += 1
            n = requests[0]
            write({"n": n, "method": "POST", "path": self.path, "authorization": self.headers.get("Authorization", ""),
                   "request_id": request_id, "body": body})
            current = way()
            if current == "DOWN":
                self.reply_nothing(503)
                return
            status, answer = self.answer(body, request_id, current)
        if current in SLOW and status is not None:
            self.slowly(n, status, answer, current == "STALL")
            return
        if status is None:
            self.close_connection = True
            return
        if current == "GARBLED" and self.path.endswith("/capture"):
            page = b"<html><body><h1>Bad Gateway</h1></body></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        if current == "BUSY" and self.path.endswith("/capture"):
            self.reply_json(409, {"name": "RESOURCE_CONFLICT", "message": "A previous request with this PayPal-Request-Id is in progress.",
                                  "details": [{"issue": "PREVIOUS_REQUEST_IN_PROGRESS"}]})
            return
        if answer is None:
            self.reply_nothing(status)
        else:
            self.reply_json(status, answer)

    def slowly(self, n, status, answer, stall):
        data = json.dumps(answer).encode() if answer is not None else b""
        head = b"HTTP/1.0 %d Slow\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
        padding = max(0, 200 - len(head % (status, len(data))) - len(data))
        data += b" " * padding
        whole = head % (status, len(data)) + data
        self.close_connection = True
        try:
            if stall:
                until = time.monotonic() + 60
                while time.monotonic() < until:
                    if self.client_left(0.2):
                        return
                with lock:
                    write({"last_byte": n})
                self.connection.sendall(whole)
                return
            for i in range(len(whole)):
                if self.client_left(0.3):
                    return
                if i == len(whole) - 1:
                    with lock:
                        write({"last_byte": n})
                self.connection.sendall(whole[i:i + 1])
        except OSError:
            pass  # the client gave up: nothing more goes out

    def client_left(self, seconds):
        """Waits `seconds`; true once the client has closed its end."""
        readable, _, _ = select.select([self.connection], [], [], seconds)
        if readable:
            time.sleep(seconds)  # the client may only have sent more; the pace stays the same
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        return False

    def answer(self, body, request_id, current):
        if self.path == "/v1/oauth2/token":
            answer = {"access_token": "token-from-stub", "token_type": "Bearer"}
            if lifetime is not None:
                answer["expires_in"] = lifetime
            return 201, answer
        if self.path == "/v2/checkout/orders":
            order = "ORDER-%d" % (len(references) + 1)
            # The shop's own order reference comes back with the capture, as PayPal gives it.
            try:
                references[order] = json.loads(body)["purchase_units"][0]["reference_id"]
            except (ValueError, KeyError, IndexError, TypeError):
                references[order] = ""
            try:
                amounts[order] = dict(json.loads(body)["purchase_units"][0]["amount"])
            except (ValueError, KeyError, IndexError, TypeError):
                amounts[order] = {}
            return 201, {"id": order, "links": [{"rel": "approve", "href": "https://paypal.example/approve?token=" + order}]}
        parts = self.path.split("/")
        if (len(parts) == 6 and parts[1:4] == ["v2", "checkout", "orders"] and parts[5] == "capture"
                and parts[4] in references and self.headers.get("Authorization") == "Bearer token-from-stub"):
            order = parts[4]
            if request_id and request_id in answered:
                return answered[request_id]
            if order in captured:
                result = 422, {"name": "UNPROCESSABLE_ENTITY", "details": [{"issue": "ORDER_ALREADY_CAPTURED"}]}
            elif current == "DECLINED":
                result = 422, {"name": "UNPROCESSABLE_ENTITY", "details": [{"issue": "INSTRUMENT_DECLINED"}]}
            elif current in TAKEN:
                amount = dict(amounts[order])
                if current == "SHORT":
                    amount["value"] = "0.01"
                if current == "YEN":
                    amount["currency_code"] = "JPY"
                captured[order] = amount
                capture_status[order] = "PENDING" if current == "HELD" else "COMPLETED"
                write({"captured": order})
                other = "ORDER-2" if order == "ORDER-1" else "ORDER-1"
                result = 201, self.completed(order, other if current == "OTHER" else None)
            else:
                result = 201, {"id": order, "status": current, "purchase_units": [{"reference_id": references[order]}]}
            if request_id:
                answered[request_id] = result
            if current == "LOST" and self.path.endswith("/capture"):
                return None, None
            return result
        return 404, None


serve(port, Handler, parallel=True)
