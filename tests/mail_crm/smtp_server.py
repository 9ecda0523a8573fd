#!/usr/bin/python3
"""SMTP server for the mail tests, on loopback only.

Listeners (ports printed as one JSON line on stdout once all are ready):
  starttls   STARTTLS required, AUTH only over TLS, certificate of the test CA
  implicit   implicit TLS (SMTPS), same certificate
  untrusted  STARTTLS with a self-signed certificate no client trusts
  plain      no STARTTLS at all; records any AUTH it is sent
  stall      no STARTTLS; takes the message after DATA and then never answers
             again (not its end, not QUIT); each message it took is a line of
             <dir>/stalled.txt
Each message goes to <dir>/msgs/<n>.eml with <n>.json (envelope, TLS, login).
Recipients in the domain "odrzuc.example" are rejected with 550.
The certificates are made by openssl at start in <dir>/certs; the CA file
is reported as "ca". Stop the process with SIGTERM.
"""
import asyncio
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER = "qz-test"
PASSWORD = "Hasło-ąę;1"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certs(d):
    os.makedirs(d, exist_ok=True)
    ca_key, ca = os.path.join(d, "ca.key"), os.path.join(d, "ca.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=QZ test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    key, csr, crt = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.pem"))
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    ext = os.path.join(d, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt, "-days", "2",
            "-extfile", ext)
    ukey, ucrt = os.path.join(d, "untrusted.key"), os.path.join(d, "untrusted.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ukey, "-out", ucrt, "-days", "2",
            "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1")
    return ca, (crt, key), (ucrt, ukey)


def context(pair):
    c = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    c.load_cert_chain(*pair)
    return c


class BoundController(Controller):
    """A listener on a socket bound before it starts, to a port the kernel
    picks: a port picked free and bound later may be taken by another
    process in between (the tests run many servers at once)."""

    def __init__(self, handler, **kwargs):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        # The tests run on busy machines (the sanitizer build, many tests at
        # once): a minute to answer instead of aiosmtpd's five seconds.
        super().__init__(handler, port=self.sock.getsockname()[1], ready_timeout=60, **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock, ssl=self.ssl_context)


class Store:
    def __init__(self, d):
        self.dir = os.path.join(d, "msgs")
        os.makedirs(self.dir, exist_ok=True)
        self.n = 0
        self.lock = threading.Lock()

    def save(self, listener, session, envelope):
        with self.lock:
            self.n += 1
            n = self.n
        base = os.path.join(self.dir, "%03d" % n)
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        meta = {"listener": listener, "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                "tls": bool(session.ssl), "authenticated": bool(session.authenticated),
                "helo": session.host_name}
        with open(base + ".json", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".eml.tmp", base + ".eml")


class Handler:
    def __init__(self, store, name):
        self.store, self.name = store, name

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@odrzuc.example"):
            return "550 5.1.1 Odbiorca odrzucony"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.store.save(self.name, session, envelope)
        return "250 Message accepted for delivery"


class StallingHandler:
    """Answers up to the message's data and then nothing more, ever."""

    def __init__(self, d):
        self.file = os.path.join(d, "stalled.txt")

    async def handle_DATA(self, server, session, envelope):
        with open(self.file, "a") as f:
            f.write("%d\n" % len(envelope.original_content or envelope.content))
        await asyncio.sleep(3600)
        return "250 late"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == USER and \
        auth_data.password.decode("utf-8") == PASSWORD
    return AuthResult(success=ok, handled=False)


class RecordingSMTP(SMTP):
    auth_seen_file = None

    async def smtp_AUTH(self, arg):
        if self.auth_seen_file:
            with open(self.auth_seen_file, "a") as f:
                f.write("AUTH\n")
        return await super().smtp_AUTH(arg)


class RecordingController(BoundController):
    def factory(self):
        return RecordingSMTP(self.handler, **self.SMTP_kwargs)


def main():
    d = os.path.abspath(sys.argv[1])
    ca, pair, upair = make_certs(os.path.join(d, "certs"))
    store = Store(d)
    RecordingSMTP.auth_seen_file = os.path.join(d, "plain_auth.txt")
    common = dict(authenticator=authenticator, auth_require_tls=True, hostname="127.0.0.1")
    ports = {}
    ctrls = []
    listeners = [
        ("starttls", BoundController, dict(tls_context=context(pair), require_starttls=True)),
        ("implicit", BoundController, dict(ssl_context=context(pair), server_hostname="localhost")),
        ("untrusted", BoundController, dict(tls_context=context(upair), require_starttls=True)),
        ("plain", RecordingController, {}),
    ]
    for name, kind, extra in listeners:
        c = kind(Handler(store, name), **extra, **common)
        c.start()
        ctrls.append(c)
        ports[name] = c.port
    c = BoundController(StallingHandler(d), hostname="127.0.0.1")
    c.start()
    ctrls.append(c)
    ports["stall"] = c.port
    ports["ca"] = ca
    print(json.dumps(ports), flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    stop.wait()
    for c in ctrls:
        c.stop()


if __name__ == "__main__":
    main()
