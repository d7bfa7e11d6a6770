"""Figure: get_file_metadata over HTTPS while 8 MiB downloads run beside it.

32 threads: 8 loop download_file of 8 MiB, 24 loop get_file_metadata, for a
few seconds, against nginx serving TLS with HTTP/2 offered. The downloads run
on the same FileServiceClient as the small calls, then on a second client
(the same CPU spent on downloads, other connections), then not at all. The
metadata calls' median and 90th percentile, beside the CPU our process and
the (one-worker) nginx spent, show whether the small calls wait for the
connection they share with the downloads or for the CPU (ours or the server's).

    ./dev run sh -c 'PYTHONPATH=build/python:bench/transport python3.14 bench/transport/fs_metadata_beside_downloads.py'
"""
import os
import resource
import statistics
import sys
import threading
import time

import bench_common as bc
import quillbrook_sdk.quillbrook_client_py as umbrella

fsm = umbrella.file_service_client_py
SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 3.0
DOWNLOADERS, CALLERS = 8, 24
MESSAGES, SIZE = 4, 2 << 20


def run(small, big):
    """Metadata latencies (s) and downloads done while `big` (or nobody) downloads."""
    stop = threading.Event()
    latencies, downloads = [], [0]
    lock = threading.Lock()

    def download():
        while not stop.is_set():
            assert len(big.download_file("big")) == MESSAGES * SIZE
            with lock:
                downloads[0] += 1

    def call():
        mine = []
        while not stop.is_set():
            t0 = time.perf_counter()
            small.get_file_metadata("data/report.parquet")
            mine.append(time.perf_counter() - t0)
        with lock:
            latencies.extend(mine)

    threads = [threading.Thread(target=call) for _ in range(CALLERS)]
    if big is not None:
        threads += [threading.Thread(target=download) for _ in range(DOWNLOADERS)]
    r0 = resource.getrusage(resource.RUSAGE_SELF)
    s0 = bc.server_cpu()
    for t in threads:
        t.start()
    time.sleep(SECONDS)
    stop.set()
    for t in threads:
        t.join()
    r1 = resource.getrusage(resource.RUSAGE_SELF)
    cpu = (r1.ru_utime - r0.ru_utime + r1.ru_stime - r0.ru_stime) / SECONDS
    return latencies, downloads[0], cpu, (bc.server_cpu() - s0) / SECONDS


def main():
    with bc.nginx(download=(MESSAGES, SIZE), tls=True) as base:
        client = fsm.FileServiceClient(base)
        other = fsm.FileServiceClient(base)
        client.get_file_metadata("warm")
        other.get_file_metadata("warm")
        print(f"get_file_metadata over HTTPS, {CALLERS} threads, beside {DOWNLOADERS} threads "
              f"downloading {MESSAGES * SIZE >> 20} MiB each, {SECONDS:.0f} s per case")
        for name, big in (("downloads on the same client", client),
                          ("downloads on another client", other),
                          ("no downloads", None)):
            latencies, downloads, cpu, server = run(client, big)
            q = statistics.quantiles(latencies, n=10)
            print(f"  {name:30} median {statistics.median(latencies) * 1e6:8.1f} us  "
                  f"p90 {q[-1] * 1e6:8.1f} us  calls {len(latencies):6}  "
                  f"downloads {downloads:4}  CPU: ours {cpu:4.2f}, nginx {server:4.2f} cores")
    print(f"  (CPUs: {os.cpu_count()})")


if __name__ == "__main__":
    main()
