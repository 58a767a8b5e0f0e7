#!/usr/bin/env python3
"""FTP host of the Tovera reference service.

One shared account whose home folder is the member directory, active mode (PORT) allowed.
The password arrives as the first line on standard input, so it never shows in a process
list; the host ends when its standard input closes, so it never outlives the service.
"""
import argparse
import logging
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", default="Tovlets")
    args = parser.parse_args()

    # Ctrl-C in a terminal reaches the whole process group; the service stops the host.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    password = sys.stdin.readline().rstrip("\r\n")
    if not password:
        print("ftp host: no password given", file=sys.stderr)
        return 2

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, os.path.abspath(args.home), perm="elradfmwMT")

    class HandedOverDTP(ActiveDTP):
        # Once connected, the connector hands its socket to the data channel and leaves the IO
        # loop, but it keeps the descriptor number: closing it later (next PORT, QUIT) would take
        # whatever connection has since been given that number out of the loop, for good.
        def del_channel(self, map=None):
            super().del_channel(map)
            self._fileno = None

    class Handler(FTPHandler):
        active_dtp = HandedOverDTP

    Handler.authorizer = authorizer
    Handler.banner = "Tovera FTP host ready."
    Handler.permit_foreign_addresses = False
    Handler.timeout = 120

    server = FTPServer((args.address, args.port), Handler)
    server.max_cons = 256

    def watch_parent():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    print("ready", flush=True)
    server.serve_forever(handle_exit=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
