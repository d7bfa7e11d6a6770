"""Replies built to hurt: the growth of the peak RSS and the wall time of a
fresh process meeting each one, ours beside a plain Python peer where one
reads the same bytes.

  empty-items  a Unity Catalog list reply of 3,000,000 empty items
               `{"catalogs":[{},{},...]}` (9 MB), list_catalogs; peers:
               json.loads and orjson.loads of the same body
  unknown      a file-service directory stream of 60 messages, each of
               500,000 unknown varint fields (two bytes each, 60 MB),
               list_directory_stream

  endless      a listing that never ends: every page at once, empty, with a
               fresh next token (UC list_catalogs, CP list_runs), or a
               directory stream of empty messages (FS); SIGINT after 1 s;
               the time from the signal to KeyboardInterrupt; peer: a Python
               loop over the same pages (http.client and json.loads)
  error-body   a 404 whose body is 256 MiB of 0xFF bytes (invalid UTF-8),
               one get call per module; peer: http.client reading the body,
               decoding it with replacement and handing it to json.loads

The first two stay within the decoded-reply budget (1 GiB), by success or by its
error; an error body within the reply cap (256 MiB) plus that budget.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/python/hostile_replies_bench.py'
"""
import base64
import json
import pathlib
import struct
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
from peak_rss import peak_kib, reset_peak_kib  # noqa: E402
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


ERROR_BODY_MIB = 256
JSON = [["content-type", "application/json"]]
ENDLESS_UC = {"status": 200, "headers": JSON, "counter": "@N@",
              "body": '{"catalogs":[],"next_page_token":"t@N@"}'}
ENDLESS_CP = {"status": 200, "headers": JSON, "counter": "@N@",
              "body": '{"runs":[],"nextPageToken":"t@N@"}'}
# Empty messages, five bytes each, each written as a chunk of its own.
ENDLESS_FS = {"status": 200, "headers": [["content-type", "application/connect+proto"]],
              "body": "\0" * 5, "repeat": 1_000_000, "chunked": True}
ENSURE = {"status": 200, "headers": JSON,
          "body": '{"name":"workspaces/default","id":"00000000-0000-0000-0000-000000000001"}'}
ERROR_BODY = {"status": 404, "headers": JSON, "repeat": ERROR_BODY_MIB << 10,
              "body_b64": base64.b64encode(b"\xff" * 1024).decode()}


def clients(base):
    """A client of each module, made when asked for."""
    from quillbrook_sdk.quillbrook_client_py import file_service_client_py as fs
    from quillbrook_sdk.quillbrook_client_py import quillbrook_control_plane_client_py as cp
    from quillbrook_sdk.quillbrook_client_py import uc_client_py as uc
    return {"uc": lambda: uc.UnityCatalogClient(base + "/api/2.1/unity-catalog"),
            "cp": lambda: cp.QuillbrookClient(base),
            "fs": lambda: fs.FileServiceClient(base)}


def ours_endless(module, base):
    client = clients(base)[module]
    return {
        "uc": lambda: client().list_catalogs(),
        "cp": lambda: client().list_runs(),
        "fs": lambda: client().list_directory_stream("/d"),
    }[module]


def peer_endless(base):
    # The plain loop a Python program would write over the same pages.
    import http.client
    port = int(base.rsplit(":", 1)[1])

    def run():
        connection = http.client.HTTPConnection("127.0.0.1", port)
        token, pages = None, 0
        while True:
            connection.request("GET", "/catalogs" + (f"?page_token={token}" if token else ""))
            page = json.loads(connection.getresponse().read())
            pages += 1
            token = page.get("next_page_token")
            if not token:
                return f"{pages} pages"
    return run


def ours_error(module, base):
    client = clients(base)[module]
    return {
        "uc": lambda: client().catalog("c").get(),
        "cp": lambda: client().get_run("r"),
        "fs": lambda: client().get_file_metadata("/f"),
    }[module]


def peer_error(base):
    import http.client
    port = int(base.rsplit(":", 1)[1])

    def run():
        connection = http.client.HTTPConnection("127.0.0.1", port)
        connection.request("GET", "/catalogs/c")
        reply = connection.getresponse()
        text = reply.read().decode("utf-8", "replace")
        json.loads(text)
        return f"{reply.status}"
    return run


def interrupted(run):
    """Runs `run` with SIGINT sent to the process after a second; the time
    from the signal to KeyboardInterrupt."""
    import os
    import signal
    import threading
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    def attempt():
        threading.Timer(1.0, interrupt).start()
        try:
            outcome = run()
        except KeyboardInterrupt:
            return f"KeyboardInterrupt {(time.monotonic() - sent[0]) * 1000:.0f} ms after SIGINT"
        return f"not interrupted: {outcome}"
    return attempt


def child(case, base):
    import orjson
    import quillbrook_sdk.quillbrook_client_py  # noqa: F401 (imports are not measured)
    body = None
    if case in ("peer-json", "peer-orjson"):
        body = empty_items_body().encode()
    runs = {
        "ours-empty-items": lambda: ours_empty_items(base),
        "ours-unknown": lambda: ours_unknown(base),
        "peer-json": lambda: peer_loads(json.loads)(body),
        "peer-orjson": lambda: peer_loads(orjson.loads)(body),
        "peer-endless": interrupted(peer_endless(base)),
        "peer-error": peer_error(base),
    }
    for module in ["uc", "cp", "fs"]:
        runs[f"ours-endless-{module}"] = interrupted(ours_endless(module, base))
        runs[f"ours-error-{module}"] = ours_error(module, base)
    run = runs[case]
    before = reset_peak_kib()
    start = time.perf_counter()
    try:
        outcome = run()
    except Exception as e:  # the budget's error is one expected end
        outcome = f"{type(e).__name__}: {e}"
    took = time.perf_counter() - start
    grown = peak_kib() - before
    print(json.dumps({"grown_kib": grown, "seconds": took, "outcome": outcome[:400]}))


class Server:
    def __enter__(self):
        self.proc = subprocess.Popen([sys.executable, str(SERVER)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.proc.stdout.readline())["port"]
        return self

    def command(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        self.proc.stdout.readline()

    def default(self, reply, first=()):
        """Answers with `first` in order, then with `reply` for ever."""
        self.command({"cmd": "clear"})
        self.command({"cmd": "script", "replies": list(first)})
        self.command({"cmd": "default", "reply": reply})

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

        print("endless listing, instant empty pages, SIGINT after 1 s")
        for module, reply in [("uc", ENDLESS_UC), ("cp", ENDLESS_CP), ("fs", ENDLESS_FS)]:
            server.default(reply, first=[ENSURE] if module == "cp" else [])
            measure(f"ours-endless-{module}", base)
        server.default(ENDLESS_UC)
        measure("peer-endless", base)

        print(f"404 with {ERROR_BODY_MIB} MiB of 0xFF as its body")
        for module in ["uc", "cp", "fs"]:
            server.default(ERROR_BODY, first=[ENSURE] if module == "cp" else [])
            measure(f"ours-error-{module}", base)
        server.default(ERROR_BODY)
        measure("peer-error", base)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
