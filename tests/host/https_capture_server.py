#!/usr/bin/env python3
"""Answers one HTTPS request on loopback and prints what it received.

Usage: https_capture_server.py CERT KEY
Prints "PORT <n>" once listening on 127.0.0.1, then, after one request (or a failed handshake), one JSON line
{"method", "path", "content_type", "body"} (or {"error": ...}) and exits."""
import http.server
import json
import ssl
import sys


class Capture(http.server.BaseHTTPRequestHandler):
    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        self.server.captured = {"method": "PUT", "path": self.path,
                                "content_type": self.headers.get("Content-Type", ""), "body": body}
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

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
    try:
        server.handle_request()
    except Exception as error:  # a refused handshake ends the wait too
        server.captured = {"error": str(error)}
    print(json.dumps(server.captured if server.captured is not None else {"error": "no request"}), flush=True)


if __name__ == "__main__":
    main()
