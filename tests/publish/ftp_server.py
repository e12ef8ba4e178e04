#!/usr/bin/env python3
"""A real FTP/FTPS server for the publish tests: pyftpdlib on 127.0.0.1.

ftp_server.py ROOT PORTFILE USER PASSWORD [--tls CERTFILE] [--log LOGFILE] [--port PORT]
Binds PORT (a free one by default), writes it to PORTFILE, serves ROOT to USER. With --tls, explicit TLS
(AUTH TLS) with CERTFILE (key and certificate in one file). Every command is appended to LOGFILE
("CMD ARG" per line, PASS masked) so that tests can tell what was stored.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

p = argparse.ArgumentParser()
p.add_argument("root")
p.add_argument("portfile")
p.add_argument("user")
p.add_argument("password")
p.add_argument("--tls")
p.add_argument("--log")
p.add_argument("--port", type=int, default=0)
a = p.parse_args()

logging.basicConfig(level=logging.WARNING)
auth = DummyAuthorizer()
auth.add_user(a.user, a.password, a.root, perm="elradfmwMT")

base = FTPHandler
if a.tls:
    from pyftpdlib.handlers import TLS_FTPHandler
    base = TLS_FTPHandler

log = open(a.log, "a", buffering=1) if a.log else None


class Handler(base):
    def pre_process_command(self, line, cmd, arg):
        if log:
            log.write(("PASS ****" if cmd == "PASS" else (cmd + (" " + arg if arg else ""))) + "\n")
        return super().pre_process_command(line, cmd, arg)


Handler.authorizer = auth
Handler.passive_ports = None
Handler.permit_foreign_addresses = False
if a.tls:
    Handler.certfile = a.tls
    Handler.tls_control_required = False
    Handler.tls_data_required = False

server = FTPServer(("127.0.0.1", a.port), Handler)
server.max_cons = 64
with open(a.portfile + ".tmp", "w") as f:
    f.write(str(server.address[1]))
import os
os.rename(a.portfile + ".tmp", a.portfile)
try:
    server.serve_forever(handle_exit=True)
except KeyboardInterrupt:
    pass
