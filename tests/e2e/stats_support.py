"""A loopback stand-in for the maker's web services (statistics and user
profile), reached by the programs under test through the standard proxy
variable only.

The service is an HTTP proxy on 127.0.0.1: it accepts the CONNECT of libcurl,
presents a certificate for the requested host signed by a root CA made at test
time (installed into the Wine prefix's LocalMachine "Root" store by
cert_tool.exe), reads the request (answering "Expect: 100-continue", reading
chunked bodies), records it and answers as the test says.
"""
import datetime
import json
import socket
import ssl
import tempfile
import threading
import time
import urllib.parse
from dataclasses import dataclass, field
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from conftest import BUILD_DIR

TOOLS_BIN = BUILD_DIR / "test-tools"
STATS_HOST = "stats.tarnix.example"
STATS_URL = f"https://{STATS_HOST}/api/common_json_post/"
PROFILE_HOST = "account.tarnix.example"
STATS_ALPHABET = "Mq8*Zt2WbX5-cVn0LkJ7hGf4DsA1pOi9UyT3rEw6QaSdFgHjKlPoIuYeRzCxBvNm"

ACCEPTED = {"result": {"res": True}}
REFUSED = {"result": {"res": False}}


# -- the program's own Base64 alphabet ---------------------------------------
def custom_b64decode(text: str, alphabet: str = STATS_ALPHABET) -> bytes:
    table = {c: i for i, c in enumerate(alphabet)}
    acc, bits, out = 0, -8, bytearray()
    for ch in text:
        if ch in table:
            acc = (acc << 6) | table[ch]
            bits += 6
            if bits >= 0:
                out.append((acc >> bits) & 0xFF)
                bits -= 8
        elif ch == "=":
            break
    return bytes(out)


def custom_b64encode(data: bytes, alphabet: str = STATS_ALPHABET) -> str:
    acc, bits, out = 0, -6, []
    for b in data:
        acc = (acc << 8) | b
        bits += 8
        while bits >= 0:
            out.append(alphabet[(acc >> bits) & 0x3F])
            bits -= 6
    if bits > -6:
        out.append(alphabet[((acc << 8) >> (bits + 8)) & 0x3F])
    while len(out) % 4:
        out.append("=")
    return "".join(out)


# -- certificates ---------------------------------------------------------------
class CertAuthority:
    """A root CA of the tests (keyUsage keyCertSign, no EKU) that issues
    server certificates for host names on demand."""

    def __init__(self, name: str):
        self.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
        now = datetime.datetime.now(datetime.timezone.utc)
        self.cert = (
            x509.CertificateBuilder()
            .subject_name(subject).issuer_name(subject)
            .public_key(self.key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=2))
            .not_valid_after(now + datetime.timedelta(days=60))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                         key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, key_cert_sign=True, crl_sign=True,
                                         encipher_only=False, decipher_only=False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(self.key.public_key()), critical=False)
            .sign(self.key, hashes.SHA256())
        )
        self._dir = Path(tempfile.mkdtemp(prefix="stats-ca-"))
        self._contexts = {}
        self._lock = threading.Lock()

    @property
    def der(self) -> bytes:
        return self.cert.public_bytes(serialization.Encoding.DER)

    def server_context(self, host: str) -> ssl.SSLContext:
        with self._lock:
            ctx = self._contexts.get(host)
            if ctx is None:
                ctx = self._make_context(host)
                self._contexts[host] = ctx
            return ctx

    def _make_context(self, host: str) -> ssl.SSLContext:
        key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        now = datetime.datetime.now(datetime.timezone.utc)
        cert = (
            x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, host)]))
            .issuer_name(self.cert.subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName([x509.DNSName(host)]), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(self.key.public_key()),
                           critical=False)
            .sign(self.key, hashes.SHA256())
        )
        base = self._dir / host.replace("*", "_")
        base.with_suffix(".pem").write_bytes(
            cert.public_bytes(serialization.Encoding.PEM) + self.cert.public_bytes(serialization.Encoding.PEM))
        base.with_suffix(".key").write_bytes(key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
            serialization.NoEncryption()))
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(base.with_suffix(".pem"), base.with_suffix(".key"))
        return ctx


_trusted_ca = None
_rogue_ca = None


def trusted_ca() -> CertAuthority:
    """The CA that the tests install into their prefixes (one per session)."""
    global _trusted_ca
    if _trusted_ca is None:
        _trusted_ca = CertAuthority("Setup Tests Root CA")
    return _trusted_ca


def rogue_ca() -> CertAuthority:
    """A CA that no prefix trusts."""
    global _rogue_ca
    if _rogue_ca is None:
        _rogue_ca = CertAuthority("Untrusted Tests Root CA")
    return _rogue_ca


def trust_test_ca(prefix, ca: CertAuthority = None):
    """Adds the tests' root CA to the prefix's LocalMachine Root store."""
    ca = ca or trusted_ca()
    der_path = prefix.drive_c / "setup-tests-root.der"
    der_path.write_bytes(ca.der)
    proc = prefix.run([TOOLS_BIN / "cert_tool.exe", "add", prefix.to_win(der_path)], timeout=120)
    assert proc.returncode == 0, proc.stderr.decode(errors="replace") + proc.stdout.decode(errors="replace")


def install_fake_powershell(prefix) -> Path:
    """Puts a recording stand-in in place of the prefix's powershell.exe (in
    both system folders) and returns the Unix path of its record file.  The
    prefix's system files are hard links to a shared template: the link is
    removed before the copy so the template stays untouched."""
    src = TOOLS_BIN / "fake_powershell.exe"
    for sub in ("system32", "syswow64"):
        folder = prefix.drive_c / "windows" / sub
        if not folder.is_dir():
            continue
        for name in ("powershell.exe",):
            target = folder / name
            if target.exists() or target.is_symlink():
                target.unlink()
            target.write_bytes(src.read_bytes())
        wpsdir = folder / "WindowsPowerShell" / "v1.0"
        if wpsdir.is_dir():
            target = wpsdir / "powershell.exe"
            if target.exists() or target.is_symlink():
                target.unlink()
            target.write_bytes(src.read_bytes())
    record = prefix.drive_c / "powershell-calls.txt"
    if record.exists():
        record.unlink()
    return record


# -- the service ----------------------------------------------------------------
@dataclass
class Request:
    host: str
    method: str
    path: str
    query: dict
    headers: dict
    body: bytes
    fields: dict = field(default_factory=dict)   # form field name -> text
    files: dict = field(default_factory=dict)    # form field name -> (file name, bytes)
    json: object = None                          # the JSON document sent
    time: float = 0.0

    @property
    def index(self):
        return self.query.get("index")


def parse_multipart(content_type: str, body: bytes):
    fields, files = {}, {}
    params = dict(p.strip().split("=", 1) for p in content_type.split(";")[1:] if "=" in p)
    boundary = params.get("boundary", "").strip('"').encode()
    if not boundary:
        return fields, files
    for part in body.split(b"--" + boundary):
        if part in (b"", b"--", b"--\r\n") or part.startswith(b"--"):
            continue
        part = part[2:] if part.startswith(b"\r\n") else part
        head, _, data = part.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        disposition = {}
        for line in head.decode("latin-1").split("\r\n"):
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-disposition":
                for item in value.split(";")[1:]:
                    k, _, v = item.strip().partition("=")
                    disposition[k] = v.strip('"')
        name = disposition.get("name")
        if name is None:
            continue
        if "filename" in disposition:
            files[name] = (disposition["filename"], data)
        else:
            fields[name] = data.decode("utf-8", errors="replace")
    return fields, files


class StatsService:
    """The proxy and the services behind it.

    Per host a mode (modes, else default_mode): "ok" (answer), "down" (refuse the tunnel), "hang" (take
    the request and never answer), "held" (take the request and answer it once the test calls
    release_held()), "stall" (answer with the headers and the
    first byte of the body, then nothing more), "trickle" (the answer in
    trickle_pieces pieces, trickle_step_s apart: TRICKLE_PIECES and
    TRICKLE_STEP_S unless a test sets them), "untrusted" (certificate of
    a CA that no prefix trusts), "wrong-name" (trusted certificate for another
    host).
    """

    TRICKLE_PIECES = 12
    TRICKLE_STEP_S = 0.25

    def __init__(self):
        self.requests = []
        self.tunnels = []          # hosts of every CONNECT, answered or not
        self.modes = {}
        self.default_mode = "ok"
        self.trickle_pieces = self.TRICKLE_PIECES
        self.trickle_step_s = self.TRICKLE_STEP_S
        self.stats_reply = lambda req: ACCEPTED
        self.profile_reply = lambda req: {"cscode": 1, "msg": "unknown machine"}
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._released = threading.Event()
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind(("127.0.0.1", 0))
        self._sock.listen(64)
        self._sock.settimeout(0.5)
        self.port = self._sock.getsockname()[1]
        self._thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._thread.start()

    # -- for the tests -------------------------------------------------------
    @property
    def proxy_url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    @property
    def env(self) -> dict:
        return {"https_proxy": self.proxy_url, "http_proxy": self.proxy_url}

    def stats_requests(self, index=None):
        with self._lock:
            reqs = [r for r in self.requests if r.path.startswith("/api/common_json_post")]
        return [r for r in reqs if index is None or r.index == index]

    def profile_requests(self):
        with self._lock:
            return [r for r in self.requests if r.path == "/api/user/info"]

    def all_requests(self):
        with self._lock:
            return list(self.requests)

    def release_held(self):
        """Lets the answers of the "held" hosts go, those waiting and those to come."""
        self._released.set()

    def close(self):
        self._stop.set()
        self._released.set()
        self._sock.close()
        self._thread.join(timeout=5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- serving -------------------------------------------------------------
    def _accept_loop(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    @staticmethod
    def _read_head(conn, buf=b""):
        while b"\r\n\r\n" not in buf:
            chunk = conn.recv(4096)
            if not chunk:
                return None, buf
            buf += chunk
        head, _, rest = buf.partition(b"\r\n\r\n")
        return head.decode("latin-1"), rest

    def _serve(self, conn):
        try:
            conn.settimeout(60)
            head, rest = self._read_head(conn)
            if head is None:
                return
            line = head.split("\r\n")[0].split()
            if len(line) < 2 or line[0] != "CONNECT":
                conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            host = line[1].rsplit(":", 1)[0]
            mode = self.modes.get(host, self.default_mode)
            with self._lock:
                self.tunnels.append(host)
            if mode == "down":
                conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
                return
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if mode == "untrusted":
                ctx = rogue_ca().server_context(host)
            elif mode == "wrong-name":
                ctx = trusted_ca().server_context("other." + host)
            else:
                ctx = trusted_ca().server_context(host)
            try:
                tls = ctx.wrap_socket(conn, server_side=True)
            except (ssl.SSLError, OSError):
                return
            self._serve_tls(tls, host, mode)
        except (OSError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _serve_tls(self, tls, host, mode):
        buf = b""
        while True:
            head, buf = self._read_head(tls, buf)
            if head is None:
                return
            lines = head.split("\r\n")
            method, target = lines[0].split()[:2]
            headers = {}
            for h in lines[1:]:
                k, _, v = h.partition(":")
                headers[k.strip().lower()] = v.strip()
            if headers.get("expect", "").lower() == "100-continue":
                tls.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            body, buf = self._read_body(tls, headers, buf)
            req = self._record(host, method, target, headers, body)
            if mode == "hang":
                self._stop.wait(300)
                return
            if mode == "held":
                self._released.wait(300)
                if self._stop.is_set():
                    return
            reply = self._reply_for(req)
            if isinstance(reply, tuple):
                status, payload = reply
            else:
                status, payload = 200, reply
            if not isinstance(payload, (bytes, str)):
                payload = json.dumps(payload)
            if isinstance(payload, str):
                payload = payload.encode()
            head = (f"HTTP/1.1 {status} X\r\nContent-Type: application/json\r\n"
                    f"Content-Length: {len(payload)}\r\nConnection: close\r\n\r\n").encode()
            if mode == "stall":
                tls.sendall(head + payload[:1])
                self._stop.wait(300)
            elif mode == "trickle":
                tls.sendall(head)
                size = -(-len(payload) // self.trickle_pieces)
                for start in range(0, len(payload), size):
                    time.sleep(self.trickle_step_s)
                    tls.sendall(payload[start:start + size])
            else:
                tls.sendall(head + payload)
            return

    @classmethod
    def _read_body(cls, sock, headers, buf):
        if headers.get("transfer-encoding", "").lower() == "chunked":
            body = b""
            while True:
                while b"\r\n" not in buf:
                    buf += cls._recv(sock)
                size_line, _, buf = buf.partition(b"\r\n")
                size = int(size_line.split(b";")[0], 16)
                while len(buf) < size + 2:
                    buf += cls._recv(sock)
                body += buf[:size]
                buf = buf[size + 2:]
                if size == 0:
                    return body, buf
        length = int(headers.get("content-length", "0"))
        while len(buf) < length:
            buf += cls._recv(sock)
        return buf[:length], buf[length:]

    @staticmethod
    def _recv(sock):
        chunk = sock.recv(65536)
        if not chunk:
            raise ValueError("connection closed inside a request")
        return chunk

    def _record(self, host, method, target, headers, body):
        url = urllib.parse.urlsplit(target)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        req = Request(host=host, method=method, path=url.path, query=query, headers=headers, body=body,
                      time=time.monotonic())
        ctype = headers.get("content-type", "")
        if ctype.startswith("multipart/form-data"):
            req.fields, req.files = parse_multipart(ctype, body)
            text = req.fields.get("json_data")
            if text is not None:
                if req.fields.get("hash") == "2":
                    text = custom_b64decode(text).decode("utf-8", errors="replace")
                try:
                    req.json = json.loads(text)
                except ValueError:
                    req.json = None
        else:
            try:
                req.json = json.loads(body.decode("utf-8"))
            except ValueError:
                req.json = None
        with self._lock:
            self.requests.append(req)
        return req

    def _reply_for(self, req):
        if req.path == "/api/user/info":
            return self.profile_reply(req)
        return self.stats_reply(req)


def report_object(req):
    """The report object of a recorded report ("install" or "uninstall")."""
    doc = req.json or {}
    return doc.get("install") or doc.get("uninstall") or {}
