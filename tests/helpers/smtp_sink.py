#!/usr/bin/env python3
"""A real SMTP server for the tests: aiosmtpd on 127.0.0.1:<port>, AUTH LOGIN/PLAIN with one user
and password (no TLS), every accepted message written as a file into <folder>. Port 0 lets the
system choose one. Prints "ready <port>" once it listens and runs until its standard input closes."""
import os
import socket
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port, folder, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


class Sink:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Sink.count += 1
        path = os.path.join(folder, "mail%03d.eml" % Sink.count)
        with open(path + ".part", "wb") as f:
            f.write(("X-Envelope-To: %s\r\n" % ",".join(envelope.rcpt_tos)).encode())
            f.write(envelope.original_content or envelope.content)
        os.rename(path + ".part", path)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user.encode() and auth_data.password == password.encode()
    return AuthResult(success=ok)


class BoundController(Controller):
    """Serves on a socket bound before the start, so the port it tells is the one it holds: a
    chosen-then-released port may be taken by a parallel test in between."""

    def __init__(self, listener, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.listener = listener
        self.port = listener.getsockname()[1]

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.listener)


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(16)
controller = BoundController(listener, Sink(), hostname="127.0.0.1", authenticator=authenticate, auth_required=True,
                             auth_require_tls=False)
controller.start()
print("ready %d" % controller.port, flush=True)
sys.stdin.read()
controller.stop()
