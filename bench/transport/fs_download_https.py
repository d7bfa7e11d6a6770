"""Figure: download_file of 256 MiB over HTTPS against the curl command line.

fs_download.py against nginx serving TLS with HTTP/2 offered; both sides
trust the trustme authority through SSL_CERT_FILE (curl through --cacert).

    ./dev run sh -c 'PYTHONPATH=build/python:bench/transport python3.14 bench/transport/fs_download_https.py'
"""
import fs_download

if __name__ == "__main__":
    fs_download.main(tls=True)
