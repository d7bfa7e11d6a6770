"""Figure: one small JSON record per call, 8 threads.

Eight threads sharing one UnityCatalogClient, 1,000 `catalog("main").get()`
calls each, against eight threads with a pycurl handle each (msgspec
decoding), on one local nginx. Per-call figures are wall time / all calls.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/transport/uc_get_threads.py'
"""
import sys
import threading

import bench_common as bc
import quillbrook_sdk.quillbrook_client_py as umbrella
from uc_get import PycurlCatalogs

uc = umbrella.uc_client_py
THREADS = int(sys.argv[1]) if len(sys.argv) > 1 else 8
EACH = int(sys.argv[2]) if len(sys.argv) > 2 else 1000


def in_threads(work):
    threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main():
    with bc.nginx() as base:
        ours = uc.UnityCatalogClient(base + bc.UC_BASE)
        peers = [PycurlCatalogs(base + bc.UC_BASE) for _ in range(THREADS)]
        for p in peers:
            p.get("main")
        in_threads(lambda i: ours.catalog("main").get())

        def run_ours():
            in_threads(lambda i: [ours.catalog("main").get() for _ in range(EACH)])

        def run_peer():
            in_threads(lambda i: [peers[i].get("main") for _ in range(EACH)])

        results = bc.best_of({"ours": run_ours, "pycurl+msgspec": run_peer}, THREADS * EACH)
    bc.report(f"GET one catalog record, {THREADS} threads x {EACH} calls, one client "
              f"(per call, best of {bc.ROUNDS})", results)


if __name__ == "__main__":
    main()
