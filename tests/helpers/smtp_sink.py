#!/usr/bin/env python3
"""A real SMTP server for the tests: aiosmtpd on <host> (127.0.0.1 unless --host names another
loopback address) at <port>, AUTH LOGIN/PLAIN with one user and password, every accepted message
written as a file into <folder> and every login that reached it as a line of <folder>/auth.log.

Without --tls it offers no STARTTLS and takes a login over the plain connection. With
--tls CERT KEY it offers STARTTLS with that certificate and takes mail and logins only after it;
with --implicit-tls CERT KEY it speaks TLS from the first byte (as on port 465). --only-auth
LOGIN or PLAIN offers that login mechanism alone. --refuse ADDRESS answers RCPT TO that address
with 550, as a server that does not take mail for it, and writes "refused <address>" into
<folder>/refused.log for each; --refuse-file PATH refuses so each address PATH lists (one a line)
while it exists, so that a test can make the server refuse and take again without a restart.
--full-file PATH answers RCPT TO each address PATH lists with 452, as a full mailbox, while it
exists, and writes "full <address>" into <folder>/refused.log for each. --pause-for ADDRESS DIR
holds the conversation at RCPT TO that address: it makes DIR/paused, then goes on once DIR/go
exists, so that a test can act while a script waits on the mail server. --pause-content TEXT DIR
holds every message whose content holds TEXT at the end of its DATA the same way, and makes
DIR/resumed once it goes on, or DIR/left when the client closed the connection while it was held. --refuse-content-file PATH answers the end of DATA with 554 for every
message whose content holds a line PATH lists (whole, spaces included), as a server's content filter does, and writes
"refused-content <line>" into <folder>/refused.log for each.
--defer-file PATH answers, while PATH exists, 451 (as a greylisting server does) at RCPT TO each
address PATH lists on a line "rcpt ADDRESS", and at the end of DATA each message whose content
holds the text of a line "data TEXT", and writes "deferred <where> <what>" into
<folder>/refused.log for each.
Each kept message begins with the envelope's X-Envelope-From and X-Envelope-To lines.
Port 0 lets the system choose one. Prints "ready <port>" once it listens and runs until its
standard input closes."""
import argparse
import asyncio
import os
import socket
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("folder")
parser.add_argument("user")
parser.add_argument("password")
parser.add_argument("--host", default="127.0.0.1")
parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
parser.add_argument("--implicit-tls", nargs=2, metavar=("CERT", "KEY"))
parser.add_argument("--only-auth", choices=["LOGIN", "PLAIN"])
parser.add_argument("--refuse", action="append", default=[])
parser.add_argument("--refuse-file")
parser.add_argument("--full-file")
parser.add_argument("--pause-for", nargs=2, metavar=("ADDRESS", "DIR"))
parser.add_argument("--pause-content", nargs=2, metavar=("TEXT", "DIR"))
parser.add_argument("--refuse-content-file")
parser.add_argument("--defer-file")
args = parser.parse_args()


def lines_of(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except (FileNotFoundError, TypeError):
        return []


def listed(path):
    return " ".join(lines_of(path)).split()


def deferred(where):
    return [line[len(where) + 1:] for line in lines_of(args.defer_file) if line.startswith(where + " ")]


def note(line):
    with open(os.path.join(args.folder, "refused.log"), "a") as log:
        log.write(line + "\n")


def refused():
    return [a.lower() for a in list(args.refuse) + listed(args.refuse_file)]


class Sink:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.pause_for and address.lower() == args.pause_for[0].lower():
            open(os.path.join(args.pause_for[1], "paused"), "w").close()
            for _ in range(600):
                if os.path.exists(os.path.join(args.pause_for[1], "go")):
                    break
                await asyncio.sleep(0.1)
        if address.lower() in [a.strip().lower() for a in deferred("rcpt")]:
            note("deferred rcpt %s" % address)
            return "451 4.7.1 <%s>: Greylisted, please try again later" % address
        if address.lower() in [a.lower() for a in listed(args.full_file)]:
            with open(os.path.join(args.folder, "refused.log"), "a") as log:
                log.write("full %s\n" % address)
            return "452 4.2.2 <%s>: Mailbox full" % address
        if address.lower() in refused():
            with open(os.path.join(args.folder, "refused.log"), "a") as log:
                log.write("refused %s\n" % address)
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode()
        if args.pause_content and args.pause_content[0].encode() in content:
            folder = args.pause_content[1]
            open(os.path.join(folder, "paused"), "w").close()
            # Until the test lets it go, or a deadline long enough for a machine four times
            # slower (stretched as the tests' own by SOLVANTO_TEST_TIME_SCALE).
            try:
                scale = float(os.environ.get("SOLVANTO_TEST_TIME_SCALE", "1"))
            except ValueError:
                scale = 1.0
            deadline = time.monotonic() + 60 * (scale if scale > 0 else 1.0)
            try:
                while not os.path.exists(os.path.join(folder, "go")) and time.monotonic() < deadline:
                    await asyncio.sleep(0.02)
            except asyncio.CancelledError:
                # aiosmtpd ends the conversation's handler when its client has gone.
                open(os.path.join(folder, "left"), "w").close()
                raise
            open(os.path.join(folder, "resumed"), "w").close()
        for text in deferred("data"):
            if text and text.encode() in content:
                note("deferred data %s" % text)
                return "451 4.7.1 Greylisted, please try again later"
        for line in lines_of(args.refuse_content_file):
            if line and line.encode() in content:
                with open(os.path.join(args.folder, "refused.log"), "a") as log:
                    log.write("refused-content %s\n" % line)
                return "554 5.7.1 Message rejected by content filter"
        Sink.count += 1
        path = os.path.join(args.folder, "mail%03d.eml" % Sink.count)
        with open(path + ".part", "wb") as f:
            f.write(("X-Envelope-From: %s\r\n" % envelope.mail_from).encode())
            f.write(("X-Envelope-To: %s\r\n" % ",".join(envelope.rcpt_tos)).encode())
            f.write(envelope.original_content or envelope.content)
        os.rename(path + ".part", path)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        with open(os.path.join(args.folder, "auth.log"), "a") as log:
            log.write("%s %s tls=%s\n" % (auth_data.login.decode("utf-8", "replace"),
                                          auth_data.password.decode("utf-8", "replace"),
                                          session.ssl is not None
                                          or server.transport.get_extra_info("ssl_object") is not None))
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
          and auth_data.password == args.password.encode())
    return AuthResult(success=ok)


class BoundController(Controller):
    """Serves on a socket bound before the start, so the port it tells is the one it holds: a
    chosen-then-released port may be taken by a parallel test in between."""

    def __init__(self, listener, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.listener = listener
        self.port = listener.getsockname()[1]

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.listener, ssl=self.ssl_context)


tls = {}
if args.implicit_tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.implicit_tls[0], args.implicit_tls[1])
    # Every byte is over TLS here; aiosmtpd counts only STARTTLS as TLS for its own AUTH check.
    tls = {"ssl_context": context, "auth_require_tls": False}
elif args.tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.tls[0], args.tls[1])
    tls = {"tls_context": context, "require_starttls": True, "auth_require_tls": True}
else:
    tls = {"auth_require_tls": False}

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((args.host, args.port))
listener.listen(16)
if args.only_auth:
    tls["auth_exclude_mechanism"] = ["PLAIN" if args.only_auth == "LOGIN" else "LOGIN"]
controller = BoundController(listener, Sink(), hostname=args.host, authenticator=authenticate, auth_required=True, **tls)
controller.start()
print("ready %d" % controller.port, flush=True)
sys.stdin.read()
controller.stop()
