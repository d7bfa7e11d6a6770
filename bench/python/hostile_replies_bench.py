"""Replies built to hurt: the growth of the peak RSS and the wall time of a
fresh process meeting each one, ours beside a plain Python peer where one
reads the same bytes.

  empty-items  a Unity Catalog list reply of 3,000,000 empty items
               `{"catalogs":[{},{},...]}` (9 MB), list_catalogs; peers:
               json.loads and orjson.loads of the same body
  unknown      a file-service directory stream of 60 messages, each of
               500,000 unknown varint fields (two bytes each, 60 MB),
               list_directory_stream

Both stay within the decoded-reply budget (1 GiB), by success or by its error.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/python/hostile_replies_bench.py'
"""
import base64
import json
import pathlib
import resource
import struct
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
SERVER = HERE.parent.parent / "tests" / "peers" / "scripted_http_server.py"

ITEMS = 3_000_000
MESSAGES = 60
FIELDS = 500_000


def empty_items_body():
    return '{"catalogs":[' + ",".join(["{}"] * ITEMS) + "]}"


def unknown_stream_body():
    # Field 15 as a varint of 0: tag 0x78, value 0x00.
    message = b"\x78\x00" * FIELDS
    envelope = struct.pack(">BI", 0, len(message)) + message
    end = b"{}"
    return envelope * MESSAGES + struct.pack(">BI", 2, len(end)) + end


def ours_empty_items(base):
    from quillbrook_sdk.quillbrook_client_py import uc_client_py as uc
    client = uc.UnityCatalogClient(base + "/api/2.1/unity-catalog")
    return f"{len(client.list_catalogs())} items"


def ours_unknown(base):
    from quillbrook_sdk.quillbrook_client_py import file_service_client_py as fs
    client = fs.FileServiceClient(base)
    return f"{len(client.list_directory_stream('/d'))} messages"


def peer_loads(loads):
    def run(body):
        return f"{len(loads(body)['catalogs'])} items"
    return run


def child(case, base):
    import orjson
    import quillbrook_sdk.quillbrook_client_py  # noqa: F401 (imports are not measured)
    body = None
    if case.startswith("peer-"):
        body = empty_items_body().encode()
    run = {
        "ours-empty-items": lambda: ours_empty_items(base),
        "ours-unknown": lambda: ours_unknown(base),
        "peer-json": lambda: peer_loads(json.loads)(body),
        "peer-orjson": lambda: peer_loads(orjson.loads)(body),
    }[case]
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    try:
        outcome = run()
    except Exception as e:  # the budget's error is one expected end
        outcome = f"{type(e).__name__}: {e}"
    took = time.perf_counter() - start
    grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    print(json.dumps({"grown_kib": grown, "seconds": took, "outcome": outcome[:400]}))


class Server:
    def __enter__(self):
        self.proc = subprocess.Popen([sys.executable, str(SERVER)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.proc.stdout.readline())["port"]
        return self

    def default(self, reply):
        self.proc.stdin.write(json.dumps({"cmd": "default", "reply": reply}) + "\n")
        self.proc.stdin.flush()
        self.proc.stdout.readline()

    def __exit__(self, *exc):
        self.proc.stdin.close()
        self.proc.wait()


def measure(case, base):
    done = subprocess.run([sys.executable, __file__, "--child", case, base],
                          check=True, capture_output=True, text=True)
    got = json.loads(done.stdout)
    print(f"  {case:18} {got['grown_kib'] / 1024:8.1f} MiB  {got['seconds']:6.2f} s  "
          f"{got['outcome']}")


def main():
    with Server() as server:
        base = f"http://127.0.0.1:{server.port}"
        server.default({"status": 200, "headers": [["content-type", "application/json"]],
                        "body": empty_items_body()})
        print(f"UC list of {ITEMS:,} empty items (9 MB): growth of the peak RSS, wall time")
        for case in ["ours-empty-items", "peer-json", "peer-orjson"]:
            measure(case, base)
        server.default({"status": 200,
                        "headers": [["content-type", "application/connect+proto"]],
                        "body_b64": base64.b64encode(unknown_stream_body()).decode()})
        print(f"directory stream of {MESSAGES} messages x {FIELDS:,} unknown fields (60 MB)")
        measure("ours-unknown", base)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
