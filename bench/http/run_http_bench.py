"""HTTP benchmark: the transport next to pycurl (and the curl command line
for the download) against one local nginx, in one run:

  (a) 20,000 sequential small GETs on one thread
  (b) the same 20,000 spread over 8 threads
  (c) a 1 GiB download

Run inside the root after a build: python3 bench/http/run_http_bench.py [BUILD_DIR]
Prints the time of each side (best of QB_BENCH_REPEAT runs, default 3) and
the ratio ours / peer (below 1 is faster).
"""

import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pycurl

HERE = pathlib.Path(__file__).resolve().parent
COUNT = 20_000
THREADS = 8
BIG = 1 << 30
# Each figure is the best of this many runs: the machine may be shared.
REPEAT = int(os.environ.get("QB_BENCH_REPEAT", "3"))


def best(fn, *args):
    return min(fn(*args) for _ in range(REPEAT))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(workdir, port):
    conf = (HERE / "nginx_bench.conf").read_text()
    conf = conf.replace("@DIR@", str(workdir)).replace("@PORT@", str(port))
    (workdir / "nginx.conf").write_text(conf)
    (workdir / "files").mkdir()
    with open(workdir / "files" / "big", "wb") as f:
        f.truncate(BIG)
    proc = subprocess.Popen(["nginx", "-p", str(workdir), "-c", str(workdir / "nginx.conf"),
                             "-e", str(workdir / "error.log")])
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return proc
        except OSError:
            time.sleep(0.02)
    proc.kill()
    raise RuntimeError("nginx did not start")


def ours(build_dir, *args):
    out = subprocess.run([str(build_dir / "bench/http/http_bench"), *args], check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0])


def pycurl_small(url, count, threads):
    def worker(n):
        c = pycurl.Curl()
        c.setopt(pycurl.URL, url)
        c.setopt(pycurl.WRITEFUNCTION, lambda data: None)
        for _ in range(n):
            c.perform()
        c.close()

    warm = pycurl.Curl()
    warm.setopt(pycurl.URL, url)
    warm.setopt(pycurl.WRITEFUNCTION, lambda data: None)
    warm.perform()
    warm.close()
    shares = [count // threads + (1 if i < count % threads else 0) for i in range(threads)]
    start = time.perf_counter()
    if threads == 1:
        worker(count)
    else:
        ts = [threading.Thread(target=worker, args=(n,)) for n in shares]
        for t in ts:
            t.start()
        for t in ts:
            t.join()
    return time.perf_counter() - start


def pycurl_download(url):
    total = 0

    def sink(data):
        nonlocal total
        total += len(data)

    c = pycurl.Curl()
    c.setopt(pycurl.URL, url)
    c.setopt(pycurl.WRITEFUNCTION, sink)
    start = time.perf_counter()
    c.perform()
    elapsed = time.perf_counter() - start
    c.close()
    assert total == BIG, total
    return elapsed


def curl_download(url):
    start = time.perf_counter()
    subprocess.run(["curl", "-s", "-o", "/dev/null", url], check=True)
    return time.perf_counter() - start


def main():
    build_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    with tempfile.TemporaryDirectory() as tmp:
        port = free_port()
        nginx = start_nginx(pathlib.Path(tmp), port)
        try:
            small = f"http://127.0.0.1:{port}/small"
            big = f"http://127.0.0.1:{port}/files/big"
            rows = [
                ("(a) 20,000 GETs, 1 thread",
                 best(ours, build_dir, "small", small, str(COUNT), "1"),
                 "pycurl", best(pycurl_small, small, COUNT, 1)),
                ("(b) 20,000 GETs, 8 threads",
                 best(ours, build_dir, "small", small, str(COUNT), str(THREADS)),
                 "pycurl", best(pycurl_small, small, COUNT, THREADS)),
            ]
            download = best(ours, build_dir, "download", big)
            rows.append(("(c) 1 GiB download", download, "pycurl", best(pycurl_download, big)))
            rows.append(("(c) 1 GiB download", download, "curl CLI", best(curl_download, big)))
        finally:
            nginx.terminate()
            nginx.wait()
    for name, mine, peer, theirs in rows:
        print(f"{name:28} ours {mine:8.3f} s   {peer:8} {theirs:8.3f} s   ratio {mine / theirs:5.2f}")


if __name__ == "__main__":
    main()
