"""Figure: one small JSON record per call over HTTPS, one thread.

uc_get.py against nginx serving TLS with HTTP/2 offered (trustme
certificates, SSL_CERT_FILE set): ours beside a reused pycurl handle with its
default over TLS (HTTP/2) and one held to HTTP/1.1, both decoding with msgspec.

    ./dev run sh -c 'PYTHONPATH=build/python:bench/transport python3.14 bench/transport/uc_get_https.py'
"""
import uc_get

if __name__ == "__main__":
    uc_get.main(tls=True)
