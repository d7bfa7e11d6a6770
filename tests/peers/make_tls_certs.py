"""Writes a test certificate authority and a server certificate for
127.0.0.1 and localhost (trustme) into DIR: ca.pem, server.pem (chain),
server.key.

Run: python3 make_tls_certs.py DIR
"""

import pathlib
import sys

import trustme


def main():
    out = pathlib.Path(sys.argv[1])
    ca = trustme.CA()
    server = ca.issue_cert("127.0.0.1", "localhost")
    ca.cert_pem.write_to_path(str(out / "ca.pem"))
    server.private_key_pem.write_to_path(str(out / "server.key"))
    server.cert_chain_pems[0].write_to_path(str(out / "server.pem"))
    with open(out / "server.pem", "ab") as chain:
        for pem in server.cert_chain_pems[1:]:
            chain.write(pem.bytes())


if __name__ == "__main__":
    main()
