"""A real FTP host for the tests: the shared account "Tovlets" over a folder.

Usage: ftp_host.py ADDRESS HOME PASSWORD
Binds ADDRESS on a free port, prints the port and "ready", serves until killed.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    address, home, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user("Tovlets", password, home, perm="elradfmwMT")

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
    Handler.banner = "Tovera test host ready."
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer((address, 0), Handler)
    print(server.socket.getsockname()[1])
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
