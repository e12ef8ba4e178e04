#!/usr/bin/env python3
"""A real FTP/FTPS server for the publish tests: pyftpdlib on 127.0.0.1.

ftp_server.py ROOT PORTFILE USER PASSWORD [--tls CERTFILE] [--log LOGFILE] [--listen-fd FD]
              [--throttle BYTES_PER_S] [--rcvbuf BYTES] [--truncate-once PATH] [--stray-226]
              [--refuse-stor PATH] [--refuse-dele PATH SWITCH] [--refuse-cwd PATH]
              [--hide-dot-files] [--no-size] [--drop-once SWITCH] [--tls-required]
              [--delay-ms MS] [--max-cons-per-ip N] [--rounds LOGFILE] [--busy-stor PATH]
              [--cut-manifest POINT N] [--no-rename-over] [--no-rename]
              [--idle-close SECONDS] [--cut-stor-of N] [--silent-pasv-from N] [--stall-stor]
              [--hold-stor-for-rounds ROUNDSFILE] [--login-delay-ms MS] [--hold-retr-for-logins N]
              [--log-sessions] [--close-at POINT] [--close-from N] [--close-after POINT]
              [--close-times N] [--endless-reply-to COMMAND] [--refuse-chmod PATH]
              [--fault-appe WHO N KIND] [--no-data-for N FROM POINT]
              [--refuse-in-a-row POINT FROM COUNT KIND] [--log-login-times]
              [--passive-ports FIRST-LAST] [--masquerade ADDRESS] [--no-dates]
              [--silent-data-at N KIND] [--timed-log LOGFILE]
Binds a free port (or listens on the inherited socket FD), writes its port to PORTFILE, serves
ROOT to USER. With --tls, explicit TLS (AUTH TLS) with CERTFILE (key and certificate in one file). Every command is appended to LOGFILE
("CMD ARG" per line, PASS masked) so that tests can tell what was stored.

The faults of slow or careless servers, for the tests of what the client makes of them:
--throttle reads uploads at that rate; --rcvbuf makes the data connections' receive buffer that
small, so that a throttled server holds back the client's bytes instead of taking them all at
once; --truncate-once cuts the first upload of PATH (relative to ROOT) to half its size and
still confirms it; --stray-226 sends a 226 that no command asked for after the login;
--refuse-stor answers every STOR of PATH with "550 Permission denied."; --refuse-dele does the same
for every DELE of PATH while the file SWITCH exists (a test removes it to let the DELE go);
--refuse-cwd answers every CWD into the folder PATH, and its MLSD, with "550 Permission denied.";
--hide-dot-files leaves names that begin with "." out of every listing (as vsftpd does by default),
while they can still be read, stored and entered; --no-size answers SIZE with "502"; --drop-once
closes the control connection at the first command that begins with the first line of the file
SWITCH once that file exists, unanswered or after the reply its second line gives, and removes
SWITCH (a connection lost at a chosen moment); --tls-required (with --tls) refuses a login in plain text
("550 SSL/TLS required on the control channel.", as pyftpdlib says it).

--busy-stor answers every STOR of PATH with "451 Requested action aborted: local error in processing.",
a refusal for now that never ends; --idle-close closes a control connection that sent no command
for SECONDS ("421 Control connection timed out.", pyftpdlib's own words; a transfer under way keeps
it open), as servers and routers end quiet sessions; --cut-stor-of answers every STOR on the N-th
control connection (counted from 1 as they come) with "426 Connection closed; transfer aborted."
and closes its data connection: a connection whose every transfer is cut.

--cut-manifest cuts the writing of a manifest, every time from its N-th time on (counted from 1 over
every control connection): at "STOR" the N-th store of a file whose name begins with "solvanto_info"
(the manifest, its updating twin, a copy written aside) is taken as a store begins, the file opened and
emptied, and the control connection is closed before a byte of it arrives; at "RNFR" or "RNTO" the
connection is closed as the command comes, unanswered. Each cut appends "CUT MANIFEST POINT NAME" to
LOGFILE: a publish cut off while it writes its manifest, however it writes it.

--no-rename-over answers an RNTO onto a file that is there with "550 Cannot rename onto an existing
file.", as servers on systems whose rename replaces nothing do; --no-rename answers every RNFR with
"502 Command not implemented.", a server that renames nothing.

--silent-pasv-from answers nothing to the N-th PASV (counted from 1 over every control connection)
and to every one after it, while other commands are still answered: a server whose data connections
stop. --stall-stor takes every STOR ("150") and never reads a byte of its data connection nor
answers it again: a server whose uploads move nothing.

--hold-stor-for-rounds holds the upload at its turns, so that a visitor sees every state a site passes
through while it goes up, however fast or slow the machine: the first STOR, every STOR whose name
ends otherwise than the one before (pictures, then styles, then pages) and every 100th (an APPE is
none of them) are answered only once ROUNDSFILE (a visitor's log, one line a round) has two lines
more than when the STOR came: a whole round of the visitor began and ended while the file waited.
"HELD PATH" and "RELEASED PATH" go to LOGFILE.

--log-sessions appends "OPENED N" when control connection N comes (counted from 1), "IDLE CLOSE N"
when the idle limit ends it and "CLOSED N" once it is gone, whoever closed it, and "REFUSED" for
one --max-cons-per-ip refuses (it is counted as none), to LOGFILE: a test
sees when the server has ended a session instead of guessing how long that takes.

--login-delay-ms answers every PASS only MS milliseconds after it came: a server whose every login
takes that long (a slow password check, a busy host). --hold-retr-for-logins answers the first read
of the first control connection (RETR, MLSD, LIST or NLST: the folder's listing or the manifest a
publish reads before it sends anything) only once N logins over other control connections have been
let in since, or 20 s have gone by: whether a client's extra connections log in while its first one
reads the folder shows in the log as "HELD <COMMAND>", their "PASS ****" lines, "RELEASED <COMMAND>"
(after 20 s "RELEASED <COMMAND> UNMET"). --log-sessions adds "LOGGED IN" for every login let in.

--close-at closes the control connection at POINT, every time from its N-th time on (--close-from,
counted from 1 over every control connection; 1 by default): "226" right after the 226 of an
upload (STOR or APPE; the file is whole on the server), "SIZE", "CHMOD" (SITE CHMOD), "PASV" and
"MKD" as the command comes, unanswered, and "LOGIN" right after the 230 of a login. Each close
appends "CLOSE AT POINT" to LOGFILE: a server that ends a connection at one step of every file.

--close-after closes the control connection right after the final reply to POINT has gone, before
any later command is answered (one that came meanwhile is not): "MKD", "CHMOD", "APPE" (its 226),
"LIST" (the final reply of an MLSD, NLST or LIST), "RETR", "PWD" and "SIZE". --close-from counts as for
--close-at; --close-times N (0, the default: every time) closes at N of them only. Each close appends
"CLOSE AFTER POINT" to LOGFILE: a connection that ends between two commands.

--endless-reply-to answers COMMAND (the first word of a command line, "PWD", "SITE") with a
multi-line reply that never ends: continuation lines as fast as the client takes them, until it
closes the connection, and every later command is answered no more. "ENDLESS REPLY" goes to
LOGFILE when it begins, "DURING ENDLESS REPLY CMD" for each command that comes on its connection
meanwhile, and "ENDLESS LINES N" when the client closed it after N lines.

--no-dates leaves the "modify" fact out of MLSD and MLST and answers MDTM with "502": a server
whose listings date nothing.

--passive-ports takes the data connections on the ports FIRST to LAST only, and --masquerade names
ADDRESS in the PASV replies: behind delay_proxy.py --also-ports, a far server every packet of whose
connections, data ones too, is held on the way.

--refuse-chmod answers every SITE CHMOD of PATH with "550 Permission denied.": a server that keeps
its own mode for it.

--max-cons-per-ip refuses a connection beyond N from one address ("421 Too many connections from
the same IP address.", pyftpdlib's own refusal), as hosts that allow each user one connection do.

--delay-ms stands for a far server: every reply leaves MS milliseconds after it
was made, in order, and no data connection's bytes are read before MS milliseconds after the
connection was taken. That is a link of MS round trip: a command's answer comes one round trip
after it went, and a data connection's first bytes reach the server one round trip after the
client began to open it (the handshake, then the bytes' way out), however long the client waited
for the 150 meanwhile. A client that waits for the 150 before it sends loses nothing against one
that does not, as on a real link, where the 150 and the handshake's answer come together.

--rounds (with --delay-ms) appends "CONNECTION WAITED CMD" for every command to LOGFILE: CONNECTION
numbers the control connections in the order they came, WAITED is 1 when every reply to the
commands before had left when the command came (the client waited a round trip for it) and 0 when
it came with or before them (sent ahead).
--fault-appe meets the N-th APPE (counted from 1) of the connections WHO names: "journal", those
whose first upload was an APPE (a publish's second connection for its manifest), or "run", those
whose first upload was a STOR and that add rows too (a publish's own connection). KIND: "421"
answers the APPE "421 Service not available, closing control connection." and closes; "cut" takes
it, writes half of the first bytes that arrive and closes the control connection, so that no 226
comes (an addition failed mid-way); "close-226" closes the connection right after its 226; "425"
answers it "425 Can't open data connection." and keeps the connection (no data connection for it). Each
appends "APPE FAULT KIND WHO CONNECTION" to LOGFILE.

--no-data-for answers the N-th control connection (counted from 1 as they come), from its FROM-th
PASV or STOR on (POINT: "PASV" or "STOR", counted on that connection), with "425 Can't open data
connection.", as a host does that has no more data connections for it: every later one is
refused as well. Each appends "NO DATA POINT ARG" to LOGFILE.

--refuse-in-a-row answers COUNT commands POINT ("PASV", "STOR", "MLSD" ...) in a row, from the
FROM-th one on (counted from 1 over every control connection; an APPE is none), with KIND: "421"
("421 Busy, closing control connection."), "500" (vsftpd's "500 OOPS: vsf_sysutil_bind", as it
answers a PASV it has no port for), "425" ("425 Can't open data connection.") or "426"
("426 Connection closed; transfer aborted."), each followed by the close of the control
connection, or "550" ("550 Refused.", the connection kept). Each appends "REFUSED IN A ROW POINT ARG" to LOGFILE: a host
whose limits answer connection after connection. POINT "AHEAD" is a PASV that a publish's own
connection (whose first upload was a STOR) sends right after an APPE: the port it asks ahead,
idle, for its next addition. Its refusal waits until another connection sends an APPE (the
journal's, carrying that addition); then it goes, with the close, and the APPE is answered
"421 Busy, closing control connection." and closed as well ("HANDED BACK APPE" to LOGFILE).

--hold-lane-pasv-until-logins N holds every PASV (and EPSV) of a control connection but the first
(a publish's own, which sends its twin and probe meanwhile) until N logins have been let in, or a
--max-cons-per-ip refusal has come and no connection that came is still logging in, or 20 s have
gone by: each lane keeps its first transfer waiting, busy with the server, while its client opens
more, however fast the files would go and however busy the machine is. It is held before its
passive port opens, so that no data connection waits on its TLS meanwhile. "LANE PASV HELD" goes
to LOGFILE for the first one held, "LANE PASV RELEASED" (with " UNMET" after the 20 s) once.

--silent-data-at answers the N-th STOR (counted from 1 over every control connection) with "150"
and then never again, as pyftpdlib does when the TLS layer of a data connection fails: "close"
takes the data connection and closes it at once, "hold" never takes it (its TLS handshake is never
answered), "close-first" closes it and sends the 150 only once the client has closed its side too
(its data connection had ended before the 150 came). "SILENT DATA KIND PATH" goes to LOGFILE: a
store whose final reply never comes.

--timed-log appends to LOGFILE what LOGFILE of --log gets, and every control connection's opening,
commands, replies and close, each line led by the server's monotonic clock in milliseconds (the
clock a test's own stamps read) and, for a connection's own lines, "[N]" (counted from 1 as they
came): what a failing test prints, so that it says what waited on what.

--log-login-times appends "LOGIN AT MS" for every login let in, MS the server's monotonic clock in
milliseconds: how close together the logins came.
"""
import argparse
import logging
import os
import socket
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, PassiveDTP, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

p = argparse.ArgumentParser()
p.add_argument("root")
p.add_argument("portfile")
p.add_argument("user")
p.add_argument("password")
p.add_argument("--tls")
p.add_argument("--log")
# A listening socket the caller holds, inherited under this number: the port outlives the server.
p.add_argument("--listen-fd", type=int)
p.add_argument("--throttle", type=int, default=0)
p.add_argument("--rcvbuf", type=int, default=0)
p.add_argument("--truncate-once")
p.add_argument("--stray-226", action="store_true")
p.add_argument("--refuse-stor")
p.add_argument("--refuse-dele", nargs=2)
p.add_argument("--refuse-cwd")
p.add_argument("--hide-dot-files", action="store_true")
p.add_argument("--no-size", action="store_true")
p.add_argument("--drop-once")
p.add_argument("--tls-required", action="store_true")
p.add_argument("--delay-ms", type=float, default=0)
p.add_argument("--max-cons-per-ip", type=int, default=0)
p.add_argument("--rounds")
p.add_argument("--busy-stor")
p.add_argument("--idle-close", type=float, default=0)
p.add_argument("--cut-stor-of", type=int, default=0)
p.add_argument("--cut-manifest", nargs=2)
p.add_argument("--no-rename-over", action="store_true")
p.add_argument("--no-rename", action="store_true")
p.add_argument("--silent-pasv-from", type=int, default=0)
p.add_argument("--stall-stor", action="store_true")
p.add_argument("--hold-stor-for-rounds")
p.add_argument("--login-delay-ms", type=float, default=0)
p.add_argument("--hold-retr-for-logins", type=int, default=0)
p.add_argument("--log-sessions", action="store_true")
p.add_argument("--close-at", choices=["226", "SIZE", "CHMOD", "PASV", "MKD", "LOGIN"])
p.add_argument("--close-from", type=int, default=1)
p.add_argument("--close-after", choices=["MKD", "CHMOD", "APPE", "LIST", "RETR", "PWD", "SIZE"])
p.add_argument("--close-times", type=int, default=0)
p.add_argument("--endless-reply-to")
p.add_argument("--refuse-chmod")
p.add_argument("--fault-appe", nargs=3)
p.add_argument("--no-data-for", nargs=3)
p.add_argument("--refuse-in-a-row", nargs=4)
p.add_argument("--log-login-times", action="store_true")
p.add_argument("--hold-lane-pasv-until-logins", type=int, default=0)
p.add_argument("--passive-ports")
p.add_argument("--masquerade")
p.add_argument("--no-dates", action="store_true")
p.add_argument("--silent-data-at", nargs=2)
p.add_argument("--timed-log")
a = p.parse_args()

logging.basicConfig(level=logging.WARNING)
auth = DummyAuthorizer()
auth.add_user(a.user, a.password, a.root, perm="elradfmwMT")

base = FTPHandler
if a.tls:
    from pyftpdlib.handlers import TLS_FTPHandler
    base = TLS_FTPHandler

timed = open(a.timed_log, "a", buffering=1) if a.timed_log else None


def stamp(text, connection=0):
    """`text` (one or more lines) in the timed log, each line led by the time and the connection."""
    if not timed:
        return
    lead = "%d " % int(time.monotonic() * 1000) + ("[%d] " % connection if connection else "")
    timed.write("".join(lead + line + "\n" for line in text.rstrip("\n").split("\n")))


class Log:
    """The command log, each line also stamped in the timed log."""

    def __init__(self, path):
        self._file = open(path, "a", buffering=1)

    def write(self, text, stamped=True):
        self._file.write(text)
        if stamped:
            stamp(text)


log = Log(a.log) if a.log else None
rounds = open(a.rounds, "a", buffering=1) if a.rounds else None
connections = [0]
connections_seen = [0]
# The control connections that came and are neither logged in nor gone, the logins let in and
# whether --max-cons-per-ip refused one (--hold-lane-pasv-until-logins).
logins_pending = set()
lane_hold = {"since": None, "released": False, "logins": 0, "refused": False}
passive_requests = [0]
held = {"suffix": None, "stors": 0}
in_a_row = {"seen": 0}
silent_data = {"stores": 0}
retr_hold = {"done": False, "logins": 0}


def visitor_rounds():
    try:
        with open(a.hold_stor_for_rounds, "rb") as f:
            return f.read().count(b"\n")
    except OSError:
        return 0


truncated = set()
close_points = [0]
manifest_writes = {"STOR": 0, "RNFR": 0, "RNTO": 0}


def cut_manifest(point, name):
    """A write of a manifest at `point` is met once more: true from the --cut-manifest N-th time on."""
    if not a.cut_manifest or a.cut_manifest[0] != point or not os.path.basename(name).startswith("solvanto_info"):
        return False
    manifest_writes[point] += 1
    if manifest_writes[point] < int(a.cut_manifest[1]):
        return False
    if log:
        log.write("CUT MANIFEST %s %s\n" % (point, os.path.basename(name)))
    return True


def close_here(point):
    """The --close-at POINT is met once more: true from its --close-from-th time on."""
    if a.close_at != point:
        return False
    close_points[0] += 1
    if close_points[0] < a.close_from:
        return False
    if log:
        log.write("CLOSE AT " + point + "\n")
    return True


after_points = [0, 0]  # met, closed
appe_faults = [0]  # APPEs of the connections --fault-appe names


def close_after_here(point):
    """The --close-after POINT is met once more: true when this one closes."""
    if a.close_after != point:
        return False
    after_points[0] += 1
    if after_points[0] < a.close_from or (a.close_times and after_points[1] >= a.close_times):
        return False
    after_points[1] += 1
    return True


def after_point(cmd, arg):
    if cmd == "SITE" and arg.upper().startswith("CHMOD"):
        return "CHMOD"
    if cmd in ("MLSD", "NLST", "LIST"):
        return "LIST"
    return cmd


class Handler(base):
    _owed = 0  # replies made and not sent yet (FarHandler)
    _number = 0
    _counted = 0  # this control connection's place in the order they came

    def on_connect(self):
        if a.no_dates:
            self._current_facts = [fact for fact in self._current_facts if fact != "modify"]
            self._available_facts = [fact for fact in self._available_facts if fact != "modify"]
        connections_seen[0] += 1
        self._counted = connections_seen[0]
        stamp("connection opened", self._counted)
        logins_pending.add(id(self))
        if log and a.log_sessions:
            log.write("OPENED %d\n" % self._counted)

    def handle_max_cons_per_ip(self):
        lane_hold["refused"] = True
        if log and a.log_sessions:
            log.write("REFUSED\n")
        return super().handle_max_cons_per_ip()

    def handle_timeout(self):
        if log and a.log_sessions:
            log.write("IDLE CLOSE %d\n" % self._counted)
        return super().handle_timeout()

    def pre_process_command(self, line, cmd, arg):
        stamp("-> " + ("PASS ****" if cmd == "PASS" else line), self._counted)
        if rounds:
            if not self._number:
                connections[0] += 1
                self._number = connections[0]
            rounds.write("%d %d %s\n" % (self._number, 0 if self._owed else 1, cmd))
        if log:
            # Stamped above, with its connection.
            log.write(("PASS ****" if cmd == "PASS" else (cmd + (" " + arg if arg else ""))) + "\n", stamped=False)
        if self._endless and log:
            log.write("DURING ENDLESS REPLY " + cmd + "\n")
        if self._closes_after_reply or self._endless:
            return  # closing after its last reply, or in a reply without end: nothing more is answered
        if a.endless_reply_to and cmd == a.endless_reply_to.upper():
            self._begin_endless(cmd)
            return
        if a.close_after and close_after_here(after_point(cmd, arg)):
            self._close_after_final = after_point(cmd, arg)
        if a.drop_once and os.path.exists(a.drop_once):
            with open(a.drop_once) as f:
                start, _, reply = f.read().partition("\n")
            if start and line.startswith(start):
                os.remove(a.drop_once)
                if log:
                    log.write("DROPPED " + line + "\n")
                if reply.strip():
                    self.respond(reply.strip())
                    self.close_when_done()
                else:
                    self.close()
                return
        if (a.hold_retr_for_logins and cmd in ("RETR", "MLSD", "LIST", "NLST") and self._counted == 1
                and not retr_hold["done"]):
            retr_hold["done"] = True
            retr_hold["logins"] = 0
            if log:
                log.write("HELD " + cmd + "\n")
            deadline = time.monotonic() + 20

            def release():
                if self._closed:
                    return
                met = retr_hold["logins"] >= a.hold_retr_for_logins
                if not met and time.monotonic() < deadline:
                    self.ioloop.call_later(0.02, release)
                    return
                if log:
                    log.write("RELEASED " + cmd + ("\n" if met else " UNMET\n"))
                base.pre_process_command(self, line, cmd, arg)
            self.ioloop.call_later(0.02, release)
            return
        if (a.hold_lane_pasv_until_logins and cmd in ("PASV", "EPSV") and self._counted != 1
                and not lane_hold["released"]):
            if lane_hold["since"] is None:
                lane_hold["since"] = time.monotonic()
                if log:
                    log.write("LANE PASV HELD\n")

            def release_lane_pasv():
                if self._closed:
                    return
                if not lane_hold["released"]:
                    met = lane_hold["logins"] >= a.hold_lane_pasv_until_logins or (lane_hold["refused"] and not logins_pending)
                    if not met and time.monotonic() < lane_hold["since"] + 20:
                        self.ioloop.call_later(0.01, release_lane_pasv)
                        return
                    lane_hold["released"] = True
                    if log:
                        log.write("LANE PASV RELEASED" + ("\n" if met else " UNMET\n"))
                base.pre_process_command(self, line, cmd, arg)
            self.ioloop.call_later(0.01, release_lane_pasv)
            return
        if a.login_delay_ms and cmd == "PASS":
            self.ioloop.call_later(a.login_delay_ms / 1000.0,
                                   lambda: None if self._closed else base.pre_process_command(self, line, cmd, arg))
            return
        if cmd in ("RNFR", "RNTO") and cut_manifest(cmd, arg):
            self.close()
            return
        if a.no_data_for and self._no_data(cmd, arg):
            return
        self._previous, self._last = self._last, cmd
        held = in_a_row.get("held")
        if held is not None and cmd == "APPE" and held is not self:
            self._hand_back(held)
            return
        if a.refuse_in_a_row and self._refused_in_a_row(cmd, arg):
            return
        point = "CHMOD" if cmd == "SITE" and arg.upper().startswith("CHMOD") else cmd
        if point in ("SIZE", "CHMOD", "PASV", "MKD") and close_here(point):
            self.close()
            return
        if a.silent_pasv_from and cmd == "PASV":
            passive_requests[0] += 1
            if passive_requests[0] >= a.silent_pasv_from:
                if log:
                    log.write("SILENT PASV\n")
                return
        return super().pre_process_command(line, cmd, arg)

    _no_data_asked = 0  # this connection's commands that --no-data-for counts
    _last = None  # the command this connection sent last, and the one before it
    _previous = None

    def _no_data(self, cmd, arg):
        """True when --no-data-for refuses this command its data connection (answered already)."""
        number, first, point = a.no_data_for
        if self._counted != int(number) or cmd != point:
            return False
        self._no_data_asked += 1
        if self._no_data_asked < int(first):
            return False
        if log:
            log.write("NO DATA %s %s\n" % (cmd, arg))
        # A passive listener opened for the STOR is the server's no longer.
        if self._dtp_acceptor is not None:
            self._dtp_acceptor.close()
            self._dtp_acceptor = None
        self.respond("425 Can't open data connection.")
        return True

    def _refused_in_a_row(self, cmd, arg):
        """True when --refuse-in-a-row answers this command (answered already)."""
        point, first, count, kind = a.refuse_in_a_row
        # A publish's own connection asks for its next addition's port right after an APPE.
        ahead = cmd == "PASV" and self._previous == "APPE" and self._first_upload == "STOR"
        if cmd != point and not (point == "AHEAD" and ahead):
            return False
        in_a_row["seen"] += 1
        if not int(first) <= in_a_row["seen"] < int(first) + int(count):
            return False
        if log:
            log.write("REFUSED IN A ROW %s %s\n" % (cmd, arg))
        if point == "AHEAD":
            # Answered once another connection carries the next addition (_hand_back).
            in_a_row["held"] = self
            return True
        if self._dtp_acceptor is not None:
            self._dtp_acceptor.close()
            self._dtp_acceptor = None
        if kind == "550":
            self.respond("550 Refused.")
            return True
        if self.data_channel is not None:
            self.data_channel.close()
            self.data_channel = None
        self.respond({"421": "421 Busy, closing control connection.",
                      "425": "425 Can't open data connection.",
                      "426": "426 Connection closed; transfer aborted."}.get(kind, "500 OOPS: vsf_sysutil_bind"))
        self.close_when_done()
        return True

    def _hand_back(self, held):
        """The port asked ahead is refused and its connection closed; this APPE, the next addition's
        on another connection, meets the same limit once that close has gone."""
        del in_a_row["held"]
        if log:
            log.write("HANDED BACK APPE\n")
        if not held._closed:
            held.respond("500 OOPS: vsf_sysutil_bind")
            held.close_when_done()

        def refuse():
            if self._closed:
                return
            self.respond("421 Busy, closing control connection.")
            self.close_when_done()
        self.ioloop.call_later(0, refuse)

    _releasing = False
    _closes_after_reply = False
    _close_after_final = None  # the --close-after point whose final reply closes the connection
    _endless = 0  # lines of the endless reply sent

    def respond(self, resp, *args, **kwargs):
        stamp("<- " + resp, self._counted)
        result = super().respond(resp, *args, **kwargs)
        if self._close_after_final and resp[:1] in "2345" and not self._closes_after_reply:
            if log:
                log.write("CLOSE AFTER " + self._close_after_final + "\n")
            point, self._close_after_final = self._close_after_final, None
            if point in ("APPE", "LIST", "RETR"):
                # The final reply of a transfer comes from inside its data connection's close.
                self.close_after_reply()
            else:
                # The close goes right behind the reply, as one burst: the client meets both together.
                self._closes_after_reply = True
                self.close_when_done()
        return result

    def _begin_endless(self, cmd):
        """A multi-line reply whose final line never comes, sent as fast as the client takes it."""
        if log:
            log.write("ENDLESS REPLY\n")
        self._endless = 1
        self.push("%s-An endless reply begins\r\n" % ("257" if cmd == "PWD" else "200"))
        self._more_endless()

    def _more_endless(self):
        if self._closed:
            return
        # A few hundred lines a turn once the last ones left, then the loop's other work: the
        # client's close is seen, and a client that reads nothing fills no memory here.
        if self.producer_fifo:
            self.ioloop.call_later(0.005, self._more_endless)
            return
        self.push("".join(" line %d of a reply that never ends\r\n" % (self._endless + i) for i in range(200)))
        self._endless += 200
        self.ioloop.call_later(0.005, self._more_endless)

    def on_disconnect(self):
        stamp("connection closed", self._counted)
        logins_pending.discard(id(self))
        if self._endless and log:
            log.write("ENDLESS LINES %d\n" % self._endless)
        if log and a.log_sessions:
            log.write("CLOSED %d\n" % self._counted)

    def close_after_reply(self):
        """The reply sent last leaves, then the connection closes; no command is answered meanwhile."""
        self._closes_after_reply = True
        # Not from inside the data connection's own close, which called on_file_received.
        self.ioloop.call_later(0, lambda: None if self._closed else self.close_when_done())

    _first_upload = None  # "STOR" or "APPE", the first this connection sent
    _appe_cut = False  # the data of this connection's APPE is cut (--fault-appe ... cut)

    def _appe_fault(self, mode):
        """The --fault-appe KIND this APPE meets, or None."""
        if self._first_upload is None:
            self._first_upload = "APPE" if mode == "a" else "STOR"
        if not a.fault_appe or mode != "a":
            return None
        who, n, kind = a.fault_appe
        if who != ("journal" if self._first_upload == "APPE" else "run"):
            return None
        appe_faults[0] += 1
        if appe_faults[0] != int(n):
            return None
        if log:
            log.write("APPE FAULT %s %s %d\n" % (kind, who, self._counted))
        return kind

    def _silent_data(self, file, mode):
        """True when --silent-data-at takes this STOR (answered with its 150 already)."""
        if not a.silent_data_at or mode != "w":
            return False
        silent_data["stores"] += 1
        if silent_data["stores"] != int(a.silent_data_at[0]):
            return False
        kind = a.silent_data_at[1]
        if log:
            log.write("SILENT DATA %s %s\n" % (kind, os.path.relpath(file, a.root)))
        if kind == "close-first":
            self._close_data_first()
            return True
        # The listener stays open, so that the client's connection is taken by the kernel (and,
        # with "close", closed here), but no transfer is ever made of it.
        listener = self._passive_listener()
        if listener is not None:
            kept = []

            def take():
                try:
                    conn, _ = listener.accept()
                except (BlockingIOError, OSError):
                    conn = None
                if conn is not None:
                    if kind == "close":
                        conn.close()
                        listener.close()
                        return
                    kept.append(conn)
                if not self._closed:
                    self.ioloop.call_later(0.01, take)
            if kind == "close":
                self.ioloop.call_later(0.01, take)
            else:
                self._silent_listener = listener
        self.respond("150 File status okay. About to open data connection.")
        return True

    def _passive_listener(self):
        """The passive port's listening socket, taken from pyftpdlib (non-blocking), or None."""
        acceptor = self._dtp_acceptor
        self._dtp_acceptor = None
        if acceptor is None:
            return None
        acceptor.del_channel()
        # Nor does its own time-out (pyftpdlib's 421 after 30 s) end the wait.
        for task in getattr(acceptor, "_tasks", []):
            task.cancel()
        listener = acceptor.socket
        listener.setblocking(False)
        return listener

    def _close_data_first(self):
        """Ends the data connection (taken now, or waited for), then answers 150 once the client
        has closed its side: the client has met the end before the 150, which nothing follows."""
        channel = self.data_channel
        self.data_channel = None
        listener = None
        if channel is not None:
            channel.del_channel()
            conn = channel.socket
        else:
            conn = None
            listener = self._passive_listener()

        def answer():
            if not self._closed:
                self.respond("150 File status okay. About to open data connection.")

        def closed_by_client(sock):
            try:
                more = sock.recv(65536)
            except BlockingIOError:
                more = None
            except OSError:
                more = b""
            if more == b"":
                sock.close()
                answer()
            elif not self._closed:
                self.ioloop.call_later(0.01, lambda: closed_by_client(sock))

        def end(sock):
            sock.setblocking(False)
            try:
                sock.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            closed_by_client(sock)

        def take():
            try:
                taken, _ = listener.accept()
            except (BlockingIOError, OSError):
                taken = None
            if taken is not None:
                listener.close()
                end(taken)
            elif not self._closed:
                self.ioloop.call_later(0.01, take)

        if conn is not None:
            end(conn)
        elif listener is not None:
            take()
        else:
            answer()

    def ftp_STOR(self, file, mode="w"):
        if self._silent_data(file, mode):
            return
        fault = self._appe_fault(mode)
        if fault == "421":
            self.respond("421 Service not available, closing control connection.")
            self.close_when_done()
            return
        if fault == "425":
            if self._dtp_acceptor is not None:
                self._dtp_acceptor.close()
                self._dtp_acceptor = None
            self.respond("425 Can't open data connection.")
            return
        if fault == "cut":
            self._appe_cut = True
        if fault == "close-226":
            self._close_after_appe = True
        # Rows added at the end of a file (APPE: the manifest's confirmations) are no state of the
        # site a visitor sees, and no turn.
        if a.hold_stor_for_rounds and not self._releasing and mode != "a":
            suffix = os.path.splitext(file)[1]
            held["stors"] += 1
            turn = suffix != held["suffix"] or held["stors"] % 100 == 0
            held["suffix"] = suffix
            if turn:
                name = os.path.relpath(file, a.root)
                due = visitor_rounds() + 2
                if log:
                    log.write("HELD " + name + "\n")

                def release():
                    if self._closed:
                        return
                    if visitor_rounds() < due:
                        self.ioloop.call_later(0.05, release)
                        return
                    if log:
                        log.write("RELEASED " + name + "\n")
                    self._releasing = True
                    try:
                        self.ftp_STOR(file, mode)
                    finally:
                        self._releasing = False
                self.ioloop.call_later(0.05, release)
                return
        if a.stall_stor:
            # The data connection is never read from: its bytes stay in the kernel's buffers.
            if log:
                log.write("STALLED " + os.path.relpath(file, a.root) + "\n")
            self.respond("150 File status okay. About to open data connection.")
            return
        if a.refuse_stor and os.path.realpath(file) == os.path.realpath(os.path.join(a.root, a.refuse_stor)):
            self.respond("550 Permission denied.")
            return
        if a.busy_stor and os.path.realpath(file) == os.path.realpath(os.path.join(a.root, a.busy_stor)):
            self.respond("451 Requested action aborted: local error in processing.")
            return
        if mode != "a" and cut_manifest("STOR", file):
            # The store begins as the server's own does, the file emptied; nothing of it arrives.
            super().ftp_STOR(file, mode)
            self.close()
            return
        if a.cut_stor_of and self._counted == a.cut_stor_of:
            if log:
                log.write("CUT " + os.path.relpath(file, a.root) + "\n")
            if self._dtp_acceptor is not None:
                self._dtp_acceptor.close()
                self._dtp_acceptor = None
            if self.data_channel is not None:
                self.data_channel.close()
            self.respond("426 Connection closed; transfer aborted.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_SITE_CHMOD(self, path, mode):
        if a.refuse_chmod and os.path.realpath(path) == os.path.realpath(os.path.join(a.root, a.refuse_chmod)):
            self.respond("550 Permission denied.")
            return
        return super().ftp_SITE_CHMOD(path, mode)

    def refused_folder(self, path):
        return a.refuse_cwd and os.path.realpath(path) == os.path.realpath(os.path.join(a.root, a.refuse_cwd))

    def ftp_CWD(self, path):
        if self.refused_folder(path):
            self.respond("550 Permission denied.")
            return
        return super().ftp_CWD(path)

    def ftp_MLSD(self, path):
        if self.refused_folder(path):
            self.respond("550 Permission denied.")
            return
        return super().ftp_MLSD(path)

    def ftp_DELE(self, path):
        if a.refuse_dele and os.path.exists(a.refuse_dele[1]) and \
                os.path.realpath(path) == os.path.realpath(os.path.join(a.root, a.refuse_dele[0])):
            self.respond("550 Permission denied.")
            return
        return super().ftp_DELE(path)

    def ftp_RNFR(self, path):
        if a.no_rename:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_RNFR(path)

    def ftp_RNTO(self, path):
        if a.no_rename_over and os.path.exists(path):
            self._rnfr = None
            self.respond("550 Cannot rename onto an existing file.")
            return
        return super().ftp_RNTO(path)

    def ftp_MDTM(self, path):
        if a.no_dates:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_MDTM(path)

    def ftp_SIZE(self, path):
        if a.no_size:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_SIZE(path)

    def on_login(self, username):
        logins_pending.discard(id(self))
        lane_hold["logins"] += 1
        if self._counted != 1:
            retr_hold["logins"] += 1
        if log and a.log_sessions:
            log.write("LOGGED IN\n")
        if log and a.log_login_times:
            log.write("LOGIN AT %d\n" % int(time.monotonic() * 1000))
        if a.stray_226:
            self.respond("226 Transfer complete.")
        if close_here("LOGIN"):
            self.close_after_reply()

    _close_after_appe = False

    def on_file_received(self, file):
        # The 226 is on its way already: the close follows it.
        if close_here("226") or self._close_after_appe:
            self._close_after_appe = False
            self.close_after_reply()
        if a.truncate_once and a.truncate_once not in truncated and \
                os.path.realpath(file) == os.path.realpath(os.path.join(a.root, a.truncate_once)):
            truncated.add(a.truncate_once)
            os.truncate(file, os.path.getsize(file) // 2)
            if log:
                log.write("TRUNCATED " + a.truncate_once + "\n")


class FarHandler(Handler):
    """Replies (and the closes behind them) leave --delay-ms after they were made, in order."""
    _due = 0.0

    def _later(self, action):
        self._due = max(time.monotonic() + a.delay_ms / 1000.0, self._due)
        self.ioloop.call_later(max(0.0, self._due - time.monotonic()),
                               lambda: None if self._closed else action())

    def respond(self, resp, logfun=None):
        send = super().respond
        if resp.startswith("234"):
            # The TLS handshake starts right behind this reply, which must be on its way first.
            return send(resp)
        self._owed += 1

        def go():
            self._owed -= 1
            send(resp)
        self._later(go)

    def close_when_done(self):
        close = super().close_when_done
        self._later(close)


class SmallBufferPassive(PassiveDTP):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        # Accepted data connections take the listener's buffer size, window scaling included.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, a.rcvbuf)


class HidingFS(AbstractedFS):
    def listdir(self, path):
        return [name for name in super().listdir(path) if not name.startswith(".")]


if a.hide_dot_files:
    Handler.abstracted_fs = HidingFS
if a.throttle:
    class Throttled(ThrottledDTPHandler):
        read_limit = a.throttle
    Handler.dtp_handler = Throttled
if a.rcvbuf:
    Handler.passive_dtp = SmallBufferPassive


if a.delay_ms:
    class FarDTP(Handler.dtp_handler):
        """A data connection whose bytes are read no earlier than --delay-ms after it was taken."""
        _waited = False

        def __init__(self, *args, **kwargs):
            self._taken = time.monotonic()
            super().__init__(*args, **kwargs)

        def handle_read(self):
            if not self._waited:
                self._waited = True
                wait = self._taken + a.delay_ms / 1000.0 - time.monotonic()
                if wait > 0:
                    self.del_channel()
                    self.ioloop.call_later(wait, lambda: None if self._closed else self.add_channel())
                    return
            return super().handle_read()

    FarHandler.dtp_handler = FarDTP
    Handler = FarHandler
if a.fault_appe:
    class CuttingDTP(Handler.dtp_handler):
        """The data of an APPE that --fault-appe cuts: half of its first bytes, then no 226."""

        def handle_read(self):
            if not self.cmd_channel._appe_cut:
                return super().handle_read()
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except Exception:
                return
            if chunk:
                self.file_obj.write(chunk[:len(chunk) // 2])
                self.file_obj.flush()
            self.cmd_channel._appe_cut = False
            self.cmd_channel.close()

    Handler.dtp_handler = CuttingDTP
Handler.authorizer = auth
if a.idle_close:
    Handler.timeout = a.idle_close
Handler.passive_ports = None
if a.passive_ports:
    first, last = (int(n) for n in a.passive_ports.split("-"))
    Handler.passive_ports = list(range(first, last + 1))
if a.masquerade:
    Handler.masquerade_address = a.masquerade
Handler.permit_foreign_addresses = False
if a.tls:
    Handler.certfile = a.tls
    Handler.tls_control_required = a.tls_required
    Handler.tls_data_required = False

if a.listen_fd is not None:
    server = FTPServer(socket.socket(fileno=a.listen_fd), Handler)
else:
    server = FTPServer(("127.0.0.1", 0), Handler)
# pyftpdlib counts every socket (control, data, passive listener) against max_cons: room for 32
# transfers of either client beside their control connections.
server.max_cons = 512
server.max_cons_per_ip = a.max_cons_per_ip
with open(a.portfile + ".tmp", "w") as f:
    f.write(str(server.address[1]))
os.rename(a.portfile + ".tmp", a.portfile)
try:
    # The loop wakes for its timers (the idle limit, the throttle) only with a bound on each wait.
    # The delayed replies too: pyftpdlib's idle timers, reset in place on every command, can stand
    # at the head of its scheduler's heap with a far deadline, and a loop that waits for that one
    # leaves every reply due meanwhile unsent until a socket wakes it (seconds, at a lull).
    server.serve_forever(timeout=0.002 if a.delay_ms else
                         0.2 if a.idle_close or a.throttle or a.hold_stor_for_rounds or a.login_delay_ms or a.hold_retr_for_logins
                         else None, handle_exit=True)
except KeyboardInterrupt:
    pass
