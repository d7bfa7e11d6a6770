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
from uc_get import pycurl_peers

uc = umbrella.uc_client_py
THREADS = int(sys.argv[1]) if len(sys.argv) > 1 else 8
EACH = int(sys.argv[2]) if len(sys.argv) > 2 else 1000


def in_threads(work):
    threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main(tls=False):
    with bc.nginx(tls=tls) as base:
        ours = uc.UnityCatalogClient(base + bc.UC_BASE)
        # A handle per thread for each kind of peer.
        per_thread = [pycurl_peers(base + bc.UC_BASE, tls) for _ in range(THREADS)]
        for peers in per_thread:
            for p in peers.values():
                p.get("main")
        in_threads(lambda i: ours.catalog("main").get())

        def run_ours():
            in_threads(lambda i: [ours.catalog("main").get() for _ in range(EACH)])

        def run_peer(name):
            def run():
                in_threads(lambda i: [per_thread[i][name].get("main") for _ in range(EACH)])
            return run

        sides = {"ours": run_ours} | {name: run_peer(name) for name in per_thread[0]}
        results = bc.best_of(sides, THREADS * EACH)
    bc.report(f"GET one catalog record over {'HTTPS' if tls else 'HTTP'}, {THREADS} threads x "
              f"{EACH} calls, one client (per call, best of {bc.ROUNDS})", results)


if __name__ == "__main__":
    main()
