"""A JSON reply that never ends: the growth of the peak RSS of a fresh
process whose QuillbrookClient (ensuring its workspace) meets a chunked body of 6.4 GB
(64 KiB pieces), beside the reply body limit it must fail at (256 MiB), and
beside pycurl gathering the same body into a bytearray up to the same
limit (what a plain Python client with a cap would hold).

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/control_plane/endless_reply_bench.py'
"""
import json
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
from peak_rss import peak_kib, reset_peak_kib  # noqa: E402
SERVER = HERE.parent.parent / "tests" / "peers" / "scripted_http_server.py"
LIMIT = 256 << 20
ENDLESS = {"status": 200, "chunked": True, "repeat": 100_000, "body": "x" * (64 << 10)}


def ours(base):
    import quillbrook_sdk.quillbrook_client_py as umbrella
    try:
        # Making the client ensures its workspace: that reply is the endless one.
        umbrella.quillbrook_control_plane_client_py.QuillbrookClient(base)
    except Exception as e:  # the limit's error is the expected end
        return str(e)
    return "no error"


def pycurl_capped(base):
    import pycurl
    body = bytearray()

    def take(piece):
        if len(body) + len(piece) > LIMIT:
            return -1  # stops the transfer
        body.extend(piece)
        return None

    c = pycurl.Curl()
    c.setopt(pycurl.URL, base + "/v1/workspaces:ensure")
    c.setopt(pycurl.WRITEFUNCTION, take)
    try:
        c.perform()
    except pycurl.error as e:
        return f"stopped at {len(body) >> 20} MiB ({e.args[0]})"
    return "no error"


def child(name, base):
    import pycurl  # noqa: F401  (imports are not what is measured)
    import quillbrook_sdk.quillbrook_client_py  # noqa: F401
    before = reset_peak_kib()
    outcome = {"ours": ours, "pycurl": pycurl_capped}[name](base)
    grown = peak_kib() - before
    print(json.dumps({"grown_kib": grown, "outcome": outcome[:160]}))


def main():
    server = subprocess.Popen([sys.executable, str(SERVER)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        port = json.loads(server.stdout.readline())["port"]
        server.stdin.write(json.dumps({"cmd": "default", "reply": ENDLESS}) + "\n")
        server.stdin.flush()
        server.stdout.readline()
        base = f"http://127.0.0.1:{port}"
        print(f"endless chunked reply, limit {LIMIT >> 20} MiB: growth of the peak RSS")
        for name in ["ours", "pycurl"]:
            done = subprocess.run([sys.executable, __file__, "--child", name, base],
                                  check=True, capture_output=True, text=True)
            got = json.loads(done.stdout)
            print(f"  {name:8} {got['grown_kib'] / 1024:8.1f} MiB  "
                  f"({got['grown_kib'] * 1024 / LIMIT:.2f}x the limit)  {got['outcome']}")
    finally:
        server.stdin.close()
        server.wait()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
