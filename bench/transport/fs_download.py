"""Figure: download_file of 256 MiB (a canned Connect stream of 128 messages
of 2 MiB) against the curl command line POSTing to the same URL, on one
local nginx. Each side runs in a fresh process, so that its peak RSS is its
own; rates are of the payload (256 MiB) over wall time.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/transport/fs_download.py'
"""
import json
import os
import resource
import subprocess
import sys
import time

import bench_common as bc

MESSAGES, SIZE = 128, 2 << 20
TOTAL = MESSAGES * SIZE


def ours_in_child(base):
    """Runs in a child process: one download, its wall and CPU time and peak RSS."""
    import quillbrook_sdk.quillbrook_client_py as umbrella

    client = umbrella.file_service_client_py.FileServiceClient(base)
    client.get_file_metadata("warm")  # the runtime and the connection exist
    r0 = resource.getrusage(resource.RUSAGE_SELF)
    t0 = time.perf_counter()
    data = client.download_file("big")
    wall = time.perf_counter() - t0
    r1 = resource.getrusage(resource.RUSAGE_SELF)
    assert len(data) == TOTAL, len(data)
    print(json.dumps({"wall": wall, "user": r1.ru_utime - r0.ru_utime,
                      "sys": r1.ru_stime - r0.ru_stime, "rss": r1.ru_maxrss * 1024}))


def run_ours(base):
    out = subprocess.run([sys.executable, __file__, "--child", base], check=True,
                         capture_output=True, text=True, env=os.environ).stdout
    return json.loads(out)


def curl_in_child(base):
    """Runs in a child process, so that the peak RSS of its one child is curl's."""
    t0 = time.perf_counter()
    trust = ["--cacert", os.environ["SSL_CERT_FILE"]] if base.startswith("https:") else []
    subprocess.run(["curl", "-s", "-o", "/dev/null", *trust, "-H", "content-type: application/connect+proto",
                    "--data-binary", "x", base + bc.FS_SERVICE + "DownloadFile"], check=True)
    wall = time.perf_counter() - t0
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(json.dumps({"wall": wall, "user": r.ru_utime, "sys": r.ru_stime,
                      "rss": r.ru_maxrss * 1024}))


def run_curl(base):
    out = subprocess.run([sys.executable, __file__, "--curl", base], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def line(name, r):
    return (f"  {name:10} {TOTAL / r['wall'] / 1e9:5.2f} GB/s  {r['wall'] * 1e3:7.1f} ms wall  "
            f"user {r['user']:.3f} s  sys {r['sys']:.3f} s  peak RSS {r['rss'] / 2**20:6.1f} MiB")


def main(tls=False):
    with bc.nginx(download=(MESSAGES, SIZE), tls=tls) as base:
        ours, curl = [], []
        for _ in range(bc.ROUNDS):
            ours.append(run_ours(base))
            curl.append(run_curl(base))
    best_ours = min(ours, key=lambda r: r["wall"])
    best_curl = min(curl, key=lambda r: r["wall"])
    print(f"download_file over {'HTTPS' if tls else 'HTTP'} of {TOTAL >> 20} MiB ({MESSAGES} messages of {SIZE >> 20} MiB), "
          f"best of {bc.ROUNDS}")
    print(line("ours", best_ours))
    print(line("curl CLI", best_curl))
    walls = lambda rs: ", ".join(f"{TOTAL / r['wall'] / 1e9:.2f}" for r in rs)
    print(f"  rates ours: {walls(ours)} GB/s; curl: {walls(curl)} GB/s")
    print(f"  ratio ours/curl rate: {best_curl['wall'] / best_ours['wall']:.2f}   "
          f"peak RSS / size: {best_ours['rss'] / TOTAL:.2f} "
          f"(target <= 1.3x + 64 MiB = {(1.3 * TOTAL + (64 << 20)) / 2**20:.0f} MiB)")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        ours_in_child(sys.argv[2])
    elif len(sys.argv) > 2 and sys.argv[1] == "--curl":
        curl_in_child(sys.argv[2])
    else:
        main()
