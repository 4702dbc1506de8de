#!/usr/bin/env python3
"""The object store the cloud exchange tests talk to, all on 127.0.0.1 over HTTPS with the test's certificate:
s3rver, and in front of it two proxies of our own. The first checks every request's AWS signature version 4
with the secret the test gives and refuses a wrong one (403) before passing it on; the second drops the
connection half-way through the body of an upload.

Usage: cloud_servers.py S3RVER_BIN DATA_DIR CERT KEY BUCKET ACCESS_KEY SECRET REGION
Prints "READY <verifying port> <dropping port>" once both listen; runs until it is killed, and ends with its
parent, as does s3rver with it.
"""
import ctypes
import hashlib
import hmac
import http.client
import http.server
import re
import signal
import ssl
import subprocess
import sys
import threading
import urllib.parse

PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def sign(key, text):
    return hmac.new(key, text.encode(), hashlib.sha256).digest()


def check_signature(method, path, headers, body, secret, region):
    """None when the request is signed with the secret, else why not."""
    auth = headers.get("authorization", "")
    m = re.match(r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, *"
                 r"SignedHeaders=([^,]+), *Signature=([0-9a-f]{64})$", auth)
    if not m:
        return "no version 4 signature"
    _, day, signed_region, signed_names, signature = m.groups()
    if signed_region != region:
        return "wrong region"
    names = signed_names.split(";")
    for required in ["host", "x-amz-date", "x-amz-content-sha256"] + [n for n in headers if n.startswith("x-amz-meta-")]:
        if required not in names:
            return required + " is not signed"
    payload = headers.get("x-amz-content-sha256", "")
    if payload != "UNSIGNED-PAYLOAD" and payload != hashlib.sha256(body).hexdigest():
        return "the body does not match its hash"
    url = urllib.parse.urlsplit(path)
    query = "&".join(sorted(p for p in url.query.split("&") if p))
    canonical_headers = "".join(f"{n}:{' '.join(headers.get(n, '').split())}\n" for n in names)
    canonical = "\n".join([method, url.path, query, canonical_headers, signed_names, payload])
    amz_date = headers.get("x-amz-date", "")
    scope = f"{day}/{region}/s3/aws4_request"
    to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope, hashlib.sha256(canonical.encode()).hexdigest()])
    key = sign(sign(sign(sign(("AWS4" + secret).encode(), day), region), "s3"), "aws4_request")
    expected = hmac.new(key, to_sign.encode(), hashlib.sha256).hexdigest()
    return None if hmac.compare_digest(expected, signature) else "signature mismatch"


def make_handler(upstream_port, upstream_context, secret, region, drop_uploads):
    class Proxy(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def relay(self):
            length = int(self.headers.get("content-length", "0") or 0)
            if drop_uploads and self.command == "PUT":
                self.rfile.read(length // 2)
                self.close_connection = True
                self.connection.shutdown(2)
                return
            body = self.rfile.read(length) if length else b""
            headers = {k.lower(): v for k, v in self.headers.items()}
            why = check_signature(self.command, self.path, headers, body, secret, region)
            if why is not None:
                text = f"<Error><Code>SignatureDoesNotMatch</Code><Message>{why}</Message></Error>".encode()
                self.send_response(403)
                self.send_header("content-length", str(len(text)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(text)
                return
            conn = http.client.HTTPSConnection("127.0.0.1", upstream_port, context=upstream_context)
            passed = {k: v for k, v in self.headers.items() if k.lower() not in ("expect", "connection")}
            conn.request(self.command, self.path, body=body if body else None, headers=passed)
            answer = conn.getresponse()
            data = answer.read()
            self.send_response(answer.status)
            for k, v in answer.getheaders():
                if k.lower() not in ("connection", "transfer-encoding", "content-length"):
                    self.send_header(k, v)
            self.send_header("content-length", str(len(data) if self.command != "HEAD" else
                                                    answer.getheader("content-length", "0")))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
            conn.close()

        do_GET = do_PUT = do_HEAD = do_DELETE = do_POST = relay

    return Proxy


def serve(handler, context):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    s3rver, data, cert, key, bucket, access_key, secret, region = sys.argv[1:9]
    die_with_parent()
    child = subprocess.Popen(["node", s3rver, "-d", data, "-a", "127.0.0.1", "-p", "0", "--key", key, "--cert",
                              cert, "--configure-bucket", bucket], stdout=subprocess.PIPE, text=True,
                             preexec_fn=die_with_parent)
    upstream = None
    for line in child.stdout:
        m = re.search(r"listening on .*:(\d+)", line)
        if m:
            upstream = int(m.group(1))
            break
    if upstream is None:
        print("FAILED s3rver did not start", flush=True)
        child.terminate()
        return 1
    threading.Thread(target=lambda: [None for _ in child.stdout], daemon=True).start()
    server_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server_context.load_cert_chain(cert, key)
    upstream_context = ssl.create_default_context(cafile=cert)
    verifying = serve(make_handler(upstream, upstream_context, secret, region, False), server_context)
    dropping = serve(make_handler(upstream, upstream_context, secret, region, True), server_context)
    print(f"READY {verifying} {dropping}", flush=True)
    threading.Event().wait()
    child.terminate()
    child.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
