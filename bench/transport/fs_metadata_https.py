"""Figure: get_file_metadata (a Connect unary POST) over HTTPS, one thread.

fs_metadata.py against nginx serving TLS with HTTP/2 offered: ours beside a
reused pycurl handle (its default, HTTP/2) POSTing the same bytes.

    ./dev run sh -c 'PYTHONPATH=build/python:bench/transport python3.14 bench/transport/fs_metadata_https.py'
"""
import fs_metadata

if __name__ == "__main__":
    fs_metadata.main(tls=True)
