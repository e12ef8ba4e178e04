"""What the tests' stand-ins of outside web services share: a request handler that answers JSON or
nothing, and the serving on 127.0.0.1 until standard input closes, after printing "ready <port>"."""
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer, ThreadingHTTPServer


class JsonHandler(BaseHTTPRequestHandler):
    def reply_json(self, status, answer):
        data = json.dumps(answer).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def reply_nothing(self, status):
        self.send_response(status)
        self.end_headers()

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8", "replace")

    def log_message(self, *args):
        pass


def serve(port, handler, parallel=False):
    """Serves on 127.0.0.1:<port> (0: a port the system chooses) until standard input closes;
    with `parallel` each request on a thread of its own."""
    server = (ThreadingHTTPServer if parallel else HTTPServer)(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()
