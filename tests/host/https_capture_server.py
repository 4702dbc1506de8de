#!/usr/bin/env python3
"""Answers one HTTPS request on loopback and prints what it received.

Usage: https_capture_server.py CERT KEY [REQUESTS]
Prints "PORT <n>" once listening on 127.0.0.1, then, after each request (or failed handshake), one JSON line
{"method", "path", "content_type", "body"} (or {"error": ...}); exits after REQUESTS of them (1 if not given).

A GET is answered by its path: /page a small page, /moved a redirection to /page, /large one byte more than
LARGE (4 MiB), anything else 404."""
import http.server
import json
import ssl
import sys


PAGE = "<html><body><h1>Sequencing \u2013 a guide</h1></body></html>".encode("utf-8")
LARGE = 4 * 1024 * 1024


class Capture(http.server.BaseHTTPRequestHandler):
    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        self.server.captured = {"method": "PUT", "path": self.path,
                                "content_type": self.headers.get("Content-Type", ""), "body": body}
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        self.server.captured = {"method": "GET", "path": self.path}
        if self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1:%d/page" % self.server.server_address[1])
            body = b""
        elif self.path == "/page":
            self.send_response(200)
            body = PAGE
        elif self.path == "/large":
            self.send_response(200)
            body = b"a" * (LARGE + 1)
        else:
            self.send_response(404)
            body = b""
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.server.captured = {"method": "POST", "path": self.path}
        self.send_response(405)
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = http.server.HTTPServer(("127.0.0.1", 0), Capture)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.socket.settimeout(30)
    server.captured = None
    print("PORT %d" % server.server_address[1], flush=True)
    for _ in range(int(sys.argv[3]) if len(sys.argv) > 3 else 1):
        server.captured = None
        try:
            server.handle_request()
        except Exception as error:  # a refused handshake ends the wait too
            server.captured = {"error": str(error)}
        print(json.dumps(server.captured if server.captured is not None else {"error": "no request"}), flush=True)


if __name__ == "__main__":
    main()
