"""Figure: one small JSON record per call over HTTPS, 8 threads.

uc_get_threads.py against nginx serving TLS with HTTP/2 offered: eight
threads on one UnityCatalogClient beside eight threads with a pycurl handle
each (its default, HTTP/2, and HTTP/1.1).

    ./dev run sh -c 'PYTHONPATH=build/python:bench/transport python3.14 bench/transport/uc_get_threads_https.py'
"""
import uc_get_threads

if __name__ == "__main__":
    uc_get_threads.main(tls=True)
