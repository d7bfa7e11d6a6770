"""What the transport benchmarks share: an nginx on loopback serving canned
replies (nginx_canned.conf), the canned bodies, and per-call measurement of
wall time, CPU time (user + sys of the whole process, worker threads
included) and voluntary context switches.

Every figure is printed as ours beside its peer from the same run, with
ours / peer as the ratio (below 1: ours is cheaper). Each side runs
QB_BENCH_ROUNDS rounds (default 5), alternating; the best round counts.

QB_BENCH_CPU=N runs the benchmark and its nginx on CPU N alone. A round
trip between two CPUs is then a hand-over on one: the figures show what
each side's own work costs, without the wake-ups between cores that
dominate a round trip on a virtual machine (and vary most from run to run)."""
import json
import os
import pathlib
import resource
import socket
import struct
import subprocess
import tempfile
import time
from contextlib import contextmanager

HERE = pathlib.Path(__file__).resolve().parent
ROUNDS = int(os.environ.get("QB_BENCH_ROUNDS", "5"))
UC_BASE = "/api/2.1/unity-catalog"
if os.environ.get("QB_BENCH_CPU"):
    # Before nginx starts, so that it inherits the CPU.
    os.sched_setaffinity(0, {int(os.environ["QB_BENCH_CPU"])})
FS_SERVICE = "/quillbrook.filesystem.v1.FilesService/"
SERVER_PID = None  # the running nginx (one worker, in the foreground)

CATALOG = {
    "name": "main", "id": "4f2c7b9e-1d3a-4e5f-8a6b-7c8d9e0f1a2b", "owner": "admin@example.com",
    "comment": "the main catalog", "properties": {"team": "data", "tier": "gold"},
    "storage_root": "s3://bucket/main", "catalog_type": "MANAGED_CATALOG",
    "created_at": 1735689600000, "created_by": "admin@example.com",
    "updated_at": 1735776000000, "updated_by": "admin@example.com", "browse_only": False,
}


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def pb_bytes(field, data):
    return varint(field << 3 | 2) + varint(len(data)) + data


def pb_int(field, n):
    return varint(field << 3) + varint(n)


# FileMetadata: path, file_size, last_modified, content_type, etag.
METADATA = (pb_bytes(1, b"data/report.parquet") + pb_int(2, 123456789) + pb_int(3, 1735689600)
            + pb_bytes(4, b"application/octet-stream") + pb_bytes(5, b"\"5d41402abc4b2a76\""))
METADATA_REQUEST = pb_bytes(1, b"data/report.parquet")


def envelope(flags, payload):
    return struct.pack(">BI", flags, len(payload)) + payload


def write_download(path, messages, size):
    """A Connect stream of `messages` DownloadFileResponse messages of
    `size` bytes each, then END_STREAM."""
    chunk = bytes(range(256)) * (size // 256)
    one = envelope(0, pb_bytes(1, chunk))
    with open(path, "wb") as f:
        for _ in range(messages):
            f.write(one)
        f.write(envelope(2, b"{}"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tls_certs(work):
    """A trustme authority and a certificate for 127.0.0.1 in `work`; the
    authority becomes SSL_CERT_FILE (which our clients read when they are made,
    and child processes inherit). Returns nginx's lines for them."""
    import trustme

    ca = trustme.CA()
    server = ca.issue_cert("127.0.0.1", "localhost")
    ca.cert_pem.write_to_path(str(work / "ca.pem"))
    server.private_key_pem.write_to_path(str(work / "server.key"))
    with open(work / "server.pem", "wb") as chain:
        for pem in server.cert_chain_pems:
            chain.write(pem.bytes())
    os.environ["SSL_CERT_FILE"] = str(work / "ca.pem")
    return (f"http2 on; ssl_certificate {work}/server.pem; "
            f"ssl_certificate_key {work}/server.key;")


def pycurl_tls(handle, http_version=None):
    """A pycurl handle trusting SSL_CERT_FILE (libcurl reads only its own
    bundle), and speaking `http_version` (a pycurl.CURL_HTTP_VERSION_*) when given."""
    import pycurl

    if os.environ.get("SSL_CERT_FILE"):
        handle.setopt(pycurl.CAINFO, os.environ["SSL_CERT_FILE"])
    if http_version is not None:
        handle.setopt(pycurl.HTTP_VERSION, http_version)


@contextmanager
def nginx(download=None, tls=False):
    """Yields the base URL of an nginx serving the canned replies;
    `download` = (messages, size) writes the Connect stream; `tls` serves
    HTTPS with HTTP/2 offered."""
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        files = work / "files"
        catalogs = files / UC_BASE.lstrip("/") / "catalogs"
        service = files / FS_SERVICE.strip("/")
        catalogs.mkdir(parents=True)
        service.mkdir(parents=True)
        (catalogs / "main").write_text(json.dumps(CATALOG))
        (service / "GetFileMetadata").write_bytes(METADATA)
        if download:
            write_download(service / "DownloadFile", *download)
        port = free_port()
        conf = (HERE / "nginx_canned.conf").read_text()
        conf = conf.replace("@DIR@", str(work)).replace("@PORT@", str(port))
        conf = conf.replace("@SSL@", " ssl" if tls else "")
        conf = conf.replace("@TLS@", tls_certs(work) if tls else "")
        (work / "nginx.conf").write_text(conf)
        proc = subprocess.Popen(["nginx", "-p", str(work), "-c", str(work / "nginx.conf"),
                                 "-e", str(work / "error.log")])
        global SERVER_PID
        SERVER_PID = proc.pid
        try:
            for _ in range(250):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                    break
                except OSError:
                    time.sleep(0.02)
            else:
                raise RuntimeError("nginx did not start")
            yield f"{'https' if tls else 'http'}://127.0.0.1:{port}"
        finally:
            proc.terminate()
            proc.wait()


def server_cpu():
    """CPU time (s) the running nginx has used so far."""
    fields = pathlib.Path(f"/proc/{SERVER_PID}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Cost:
    """Wall, user, sys (seconds) and voluntary switches of one measured run,
    divided by its number of calls."""

    def __init__(self, calls, wall, user, sys, switches):
        self.calls, self.wall, self.user, self.sys, self.switches = calls, wall, user, sys, switches

    @property
    def cpu(self):
        return self.user + self.sys

    def text(self):
        return (f"{self.wall * 1e6:7.1f} us wall  {self.cpu * 1e6:6.1f} us CPU "
                f"(user {self.user * 1e6:5.1f}, sys {self.sys * 1e6:5.1f})  "
                f"{self.switches:4.2f} switches")


def measure(fn, calls):
    """Runs fn() (which makes `calls` calls) and returns its Cost per call."""
    r0 = resource.getrusage(resource.RUSAGE_SELF)
    t0 = time.perf_counter()
    fn()
    wall = time.perf_counter() - t0
    r1 = resource.getrusage(resource.RUSAGE_SELF)
    return Cost(calls, wall / calls, (r1.ru_utime - r0.ru_utime) / calls,
                (r1.ru_stime - r0.ru_stime) / calls, (r1.ru_nvcsw - r0.ru_nvcsw) / calls)


def best_of(sides, calls):
    """Runs each side's fn ROUNDS times, alternating; returns the best Cost
    (least wall time) and the range of wall times of each side."""
    results = {name: [] for name in sides}
    for _ in range(ROUNDS):
        for name, fn in sides.items():
            results[name].append(measure(fn, calls))
    out = {}
    for name, costs in results.items():
        walls = [c.wall for c in costs]
        out[name] = (min(costs, key=lambda c: c.wall), min(walls), max(walls))
    return out


def report(title, results, ours="ours"):
    print(title)
    for name, (cost, lo, hi) in results.items():
        print(f"  {name:24} {cost.text()}   wall range {lo * 1e6:.1f}-{hi * 1e6:.1f} us")
    mine = results[ours][0]
    for name, (cost, _, _) in results.items():
        if name != ours:
            print(f"  ratio ours/{name}: wall {mine.wall / cost.wall:.2f}  CPU {mine.cpu / cost.cpu:.2f}")
