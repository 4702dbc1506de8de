#!/usr/bin/env python3
"""The object store the cloud exchange tests talk to, all on 127.0.0.1 over HTTPS with the test's certificate:
s3rver, and in front of it two proxies of our own. The first checks every request's AWS signature version 4
with the secret the test gives, recomputed by botocore as a real store would, and refuses a wrong one (403)
before passing it on (s3rver itself signs the raw path, so it cannot tell); the second drops the connection
half-way through the body of an upload. A third server answers downloads with bodies that never end, or falls silent half-way ("...stalls.ov").

Usage: cloud_servers.py S3RVER_BIN DATA_DIR CERT KEY BUCKET ACCESS_KEY SECRET REGION
Prints "READY <verifying port> <dropping port> <hostile port>" once all listen; runs until it is killed, and ends with its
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

try:
    import botocore.auth
    import botocore.awsrequest
    import botocore.credentials
    import botocore.utils
except ImportError:
    botocore = None

PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def sign(key, text):
    return hmac.new(key, text.encode(), hashlib.sha256).digest()


def check_signature(method, path, headers, body, access_key, secret, region):
    """None when the request is signed with the secret as the store's rules say, else why not. The expected
    signature comes from botocore's own version-4 signer over the key escaped as S3 escapes it, never from
    the path as the client sent it."""
    auth = headers.get("authorization", "")
    m = re.match(r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, *"
                 r"SignedHeaders=([^,]+), *Signature=([0-9a-f]{64})$", auth)
    if not m:
        return "no version 4 signature"
    signed_key, day, signed_region, signed_names, signature = m.groups()
    if signed_key != access_key:
        return "wrong access key"
    if signed_region != region:
        return "wrong region"
    # As the store's rules say: a metadata value is printable ASCII, anything else is sent encoded.
    for name, value in headers.items():
        if name.startswith("x-amz-meta-") and not all(" " <= c <= "~" for c in value):
            return name + " is not printable ASCII"
    names = signed_names.split(";")
    for required in ["host", "x-amz-date", "x-amz-content-sha256"] + [n for n in headers if n.startswith("x-amz-meta-")]:
        if required not in names:
            return required + " is not signed"
    payload = headers.get("x-amz-content-sha256", "")
    if payload != "UNSIGNED-PAYLOAD" and payload != hashlib.sha256(body).hexdigest():
        return "the body does not match its hash"
    amz_date = headers.get("x-amz-date", "")
    if amz_date[:8] != day:
        return "the date is not the signature's"
    url = urllib.parse.urlsplit(path)
    key = urllib.parse.unquote_to_bytes(url.path)
    canonical_path = botocore.utils.percent_encode(key, safe="/~")
    query = f"?{url.query}" if url.query else ""
    request = botocore.awsrequest.AWSRequest(method=method, url=f"https://{headers.get('host', '')}{canonical_path}{query}",
                                             headers={n: headers.get(n, "") for n in names}, data=body)
    request.context["timestamp"] = amz_date
    signer = botocore.auth.S3SigV4Auth(botocore.credentials.Credentials(access_key, secret), "s3", region)
    canonical = signer.canonical_request(request)
    expected = signer.signature(signer.string_to_sign(request, canonical), request)
    return None if hmac.compare_digest(expected, signature) else "signature mismatch"


def make_handler(upstream_port, upstream_context, access_key, secret, region, drop_uploads):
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
            why = check_signature(self.command, self.path, headers, body, access_key, secret, region)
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


class Hostile(http.server.BaseHTTPRequestHandler):
    """A store that answers every GET with a body far longer than any session file: "claims-5gb" says so in
    its length, anything else sends chunks that never end. Either stops after 64 MB, so a client without a
    cap fails quickly instead of filling the disk."""
    protocol_version = "HTTP/1.1"
    limit = 64 << 20

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.endswith("stalls.ov"):
            self.stall()
            return
        claims = self.path.endswith("claims-5gb.ov")
        self.send_response(200)
        if claims:
            self.send_header("content-length", str(5 << 30))
        else:
            self.send_header("transfer-encoding", "chunked")
        self.end_headers()
        block = bytes(64 << 10)
        sent = 0
        try:
            while sent < self.limit:
                if claims:
                    self.wfile.write(block)
                else:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                sent += len(block)
        except OSError:
            pass
        self.close_connection = True


    def stall(self):
        """Announces a megabyte, sends a kilobyte and then falls silent until the client goes (at most two
        minutes), as a store whose disk hangs would."""
        self.send_response(200)
        self.send_header("content-length", str(1 << 20))
        self.end_headers()
        self.wfile.write(bytes(1024))
        self.wfile.flush()
        self.connection.settimeout(120)
        try:
            self.rfile.read(1)
        except OSError:
            pass
        self.close_connection = True


def serve(handler, context):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    s3rver, data, cert, key, bucket, access_key, secret, region = sys.argv[1:9]
    die_with_parent()
    if botocore is None:
        print("FAILED python3-botocore is not installed (scripts/setup installs it)", flush=True)
        return 1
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
    verifying = serve(make_handler(upstream, upstream_context, access_key, secret, region, False), server_context)
    dropping = serve(make_handler(upstream, upstream_context, access_key, secret, region, True), server_context)
    hostile = serve(Hostile, server_context)
    print(f"READY {verifying} {dropping} {hostile}", flush=True)
    threading.Event().wait()
    child.terminate()
    child.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
