#!/usr/bin/env python3
"""A share network that holds its askers on 127.0.0.1:<port>: with mode "dribble <seconds>" it
sends a whole answer of 200 with a count, one byte every <seconds> (0.3 unless given); with mode
"stall" it reads the request and sends nothing; with mode "greet" it reads nothing and sends the
first line of an SMTP greeting that never ends ("220-" lines), one byte every <seconds>. Each way
it goes on until the asker closes the connection (or the answer is whole), and writes
"begin <n>" when a question comes and "end <n>" when its asker has gone into <log>, <n> being the
questions open at that moment, so that a test can tell how many a server asked at once: a question
counts as open while its asker's end of the connection is, as the system knows it when the next
question comes, however late a busy machine lets this server's thread see the close. Port 0
lets the system choose one. Prints "ready <port>" once it listens and runs until its standard
input closes."""
import select
import socket
import socketserver
import sys
import threading

port, log, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pause = float(sys.argv[4]) if len(sys.argv) > 4 else 0.3
lock = threading.Lock()
asking = set()  # the connections of the questions not yet seen to end

BODY = b'{"count": 3, "share_counter": 3, "engagement": {"share_count": 3}}'
ANSWER = (b"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(BODY)) + BODY


def closed(connection):
    """Whether the asker has closed its end (the close has arrived, read or not)."""
    try:
        return connection.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


def note(word, connection):
    with lock:
        if word == "begin":
            asking.add(connection)
            count = sum(1 for c in asking if c is connection or not closed(c))
        else:
            count = len(asking)
            asking.discard(connection)
        with open(log, "a") as f:
            f.write("%s %d\n" % (word, count))


class Handler(socketserver.BaseRequestHandler):
    def gone(self, seconds):
        """Whether the asker closed the connection within `seconds`."""
        readable, _, _ = select.select([self.request], [], [], seconds)
        if not readable:
            return False
        try:
            return self.request.recv(65536) == b""
        except OSError:
            return True

    def handle(self):
        if mode == "greet":
            self.greet()
            return
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            request += chunk
        note("begin", self.request)
        try:
            sent = 0
            while True:
                if mode == "dribble":
                    if sent == len(ANSWER):
                        return
                    try:
                        self.request.sendall(ANSWER[sent:sent + 1])
                    except OSError:
                        return
                    sent += 1
                if self.gone(pause):
                    return
        finally:
            note("end", self.request)


    def greet(self):
        note("begin", self.request)
        try:
            line = b"220-mail.example slow\r\n"
            for sent in range(1 << 30):
                try:
                    self.request.sendall(line[sent % len(line):sent % len(line) + 1])
                except OSError:
                    return
                if self.gone(pause):
                    return
        finally:
            note("end", self.request)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", port), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready %d" % server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
