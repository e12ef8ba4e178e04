#!/usr/bin/env python3
"""The hosting service's login for the tests: HTTPS on 127.0.0.1 with the test's certificate.

hosting_stub.py CERTFILE PORTFILE BODYLOG [FTPUSER FTPPASSWORD FTPHOST]
POST /hosting/ answers by the form's user: "ok" (the FTP credentials and two folder aliases),
"single" (the credentials and one folder alias),
"wrong", "blocked", "initial" (until a newPassword comes; then that one is the password), "other" (an unknown error), "html"
(an error page under status 500), "empty-password" (an FTP password line without value).
Every request body is appended to BODYLOG, one line each.
"""
import http.server
import os
import ssl
import sys
import urllib.parse

cert, portfile, bodylog = sys.argv[1:4]
# The FTP account the service hands out: a real server's, for the windows' tests.
ftp_user, ftp_password, ftp_host = (sys.argv[4:7] + ["web1", "ftp-secret", "127.0.0.1"][len(sys.argv[4:7]):])


# Passwords the accounts chose for their initial one: from then on the account's password.
changed = {}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(bodylog, "ab") as f:
            f.write(self.path.encode() + b" " + self.headers.get("Content-Type", "").encode() + b" " + body + b"\n")
        form = urllib.parse.parse_qs(body.decode(), keep_blank_values=True)
        user = form.get("user", [""])[0]
        status = 200
        credentials = f"ftpServer: {ftp_host}\r\nFTPUSER: {ftp_user}\r\nftpPassword: {ftp_password}\r\n"
        password = form.get("password", [""])[0]
        if user == "initial" and form.get("newPassword"):
            changed[user] = form["newPassword"][0]
        if user == "ok" or (user == "initial" and (form.get("newPassword") or changed.get(user) == password)):
            reply = (credentials + "folderAlias: shop www.shop.example more words\r\nfolderAlias: blog\r\nplan: basic\r\n")
        elif user == "single":
            reply = credentials + "folderAlias: site1 www.site1.example\n"
        elif user == "wrong":
            reply = "error: Wrong User or Password\n"
        elif user == "blocked":
            reply = "error: account blocked\r"
        elif user == "initial":
            reply = "error: password is initial\n"
        elif user == "other":
            reply = "error: maintenance: back soon\n"
        elif user == "empty-password":
            reply = "ftpServer: 127.0.0.1\nftpUser: web1\nftpPassword: \n"
        else:
            status = 500
            reply = "<html><body>Internal error</body></html>"
        data = reply.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
