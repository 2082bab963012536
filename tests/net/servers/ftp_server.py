#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 for the upload tests (pyftpdlib). Prints "PORT <n>" once it listens.

--tls offers TLS (AUTH TLS) with --cert/--key; --tls-required refuses clear logins.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--tls", action="store_true")
    p.add_argument("--tls-required", action="store_true")
    args = p.parse_args()
    logging.basicConfig(level=logging.ERROR)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
    if args.tls:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class EarlyHandshakeDTPHandler(TLS_DTPHandler):
            # Clients may start TLS on the data connection before they send STOR; the stock
            # handler takes that early traffic for a hang-up and closes the connection.
            def readable(self):
                if self._ssl_accepting or self._ssl_want_read:
                    return True
                if not self.receive and not self._initialized:
                    return False
                return super().readable()

        class Handler(TLS_FTPHandler):
            dtp_handler = EarlyHandshakeDTPHandler

        handler = Handler
        handler.certfile = args.cert
        handler.keyfile = args.key
        handler.tls_control_required = args.tls_required
        handler.tls_data_required = args.tls_required
    else:
        from pyftpdlib.handlers import FTPHandler

        handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.timeout = 30
    # A refused login is answered at once; the default pause only slows the tests down.
    handler.auth_failed_timeout = 0.05
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
