#!/usr/bin/python3
"""A real FTP server for the tests: one account with one home folder, on an address the
test names and a port the system picks. Prints "port N" once it listens, then one
"command VERB ARG" line per command it receives (passwords are printed as "***").

Faults on request: --drop-after N closes the data connection after N bytes of an upload
(and answers 426); --stall-after N stops answering anything once N bytes arrived.
--tls-dir DIR offers TLS (AUTH TLS) with a self-signed certificate for --address it makes
there; it needs pyOpenSSL and takes no faults.

Ends when its standard input closes, or after --lifetime seconds, whichever comes first."""

import argparse
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder, address):
    """A self-signed certificate for address: DIR/cert.pem and DIR/key.pem."""
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.get_subject().CN = address
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"subjectAltName", False, ("IP:" + address).encode()),
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
    ])
    cert.sign(key, "sha256")
    certfile = os.path.join(folder, "cert.pem")
    keyfile = os.path.join(folder, "key.pem")
    with open(certfile, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(keyfile, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return certfile, keyfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--home", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--drop-after", type=int, default=-1)
    ap.add_argument("--stall-after", type=int, default=-1)
    ap.add_argument("--lifetime", type=float, default=120.0)
    ap.add_argument("--tls-dir")
    args = ap.parse_args()

    def say(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    class FaultyDTP(DTPHandler):
        def handle_read(self):
            limit = args.drop_after
            if args.stall_after >= 0 and self.tot_bytes_received >= args.stall_after:
                # The whole server freezes, as a dead one would; the test kills it.
                time.sleep(args.lifetime)
            if limit < 0:
                return DTPHandler.handle_read(self)
            chunk = self.recv(self.ac_in_buffer_size)
            if not chunk:
                self.transfer_finished = True
                return
            room = max(0, limit - self.tot_bytes_received)
            self.tot_bytes_received += len(chunk)
            self.file_obj.write(chunk[:room])
            if self.tot_bytes_received >= limit:
                self._resp = ("426 Connection closed; transfer aborted.", lambda *a: None)
                self.close()

        handle_read_event = handle_read  # the I/O loop calls this name

    base = FTPHandler
    if args.tls_dir:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
        base.certfile, base.keyfile = make_certificate(args.tls_dir, args.address)

    class Handler(base):
        if not args.tls_dir:
            dtp_handler = FaultyDTP
        auth_failed_timeout = 0.2  # a refused login is answered at once

        def pre_process_command(self, line, cmd, arg):
            say("command %s %s" % (cmd, "***" if cmd == "PASS" else (arg or "")))
            return base.pre_process_command(self, line, cmd, arg)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "vork test server"

    server = FTPServer((args.address, 0), Handler)
    say("port %d" % server.socket.getsockname()[1])

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(args.lifetime, os._exit, (0,))
    timer.daemon = True
    timer.start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
