"""FileServiceClient next to the Node Connect client on the same Node peer.

Downloads 256 MiB (128 chunks of 2 MiB, joined), uploads 256 MiB (two
messages) and makes 10,000 get_file_metadata calls, with this module and
with the reference client of the Node Connect libraries
(tests/peers/fs_connect/client.mjs: the same two upload messages), one
after the other against one peer over HTTP/1.1.
Prints the seconds of each and our time as a ratio of Node's.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/fs/fs_client_bench.py'
"""
import json
import pathlib
import subprocess
import time

import quillbrook_sdk.quillbrook_client_py as umbrella

fsm = umbrella.file_service_client_py
ROOT = pathlib.Path(__file__).parents[2]
PEER = ROOT / "build" / "fs_connect_peer"
MIB = 256
CALLS = 10_000


def timed(fn):
    start = time.perf_counter()
    result = fn()
    return time.perf_counter() - start, result


def main():
    subprocess.run(["sh", str(ROOT / "tests/peers/fs_connect/install.sh"), str(PEER)], check=True)
    server = subprocess.Popen(["node", str(PEER / "server.mjs"), str(PEER / "files.binpb")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        base = "http://127.0.0.1:%d" % json.loads(server.stdout.readline())["http1"]
        client = fsm.FileServiceClient(base)
        ours = {}
        download = f"same/{MIB // 2}/2097152"
        ours["download"], got = timed(lambda: client.download_file(download))
        assert len(got) == MIB << 20
        data = bytes(MIB << 20)
        ours["upload"], resp = timed(lambda: client.upload_file("bench", data))
        assert resp.file_size == MIB << 20
        ours["metadata"], _ = timed(lambda: [client.get_file_metadata("m") for _ in range(CALLS)])

        def node(*command):
            done = subprocess.run(["node", str(PEER / "client.mjs"), str(PEER / "files.binpb"),
                                   base, "1.1", "-", *command],
                                  check=True, capture_output=True, text=True)
            return json.loads(done.stdout)

        reference = {"download": node("download", download), "upload":
                     node("upload", str(MIB << 20), str(MIB << 20)),
                     "metadata": node("metadata", str(CALLS))}
        assert reference["download"]["bytes"] == reference["upload"]["fileSize"] == MIB << 20
        node = {part: r["ms"] / 1000 for part, r in reference.items()}
        for part in ("download", "upload", "metadata"):
            print(f"{part:9} ours {ours[part]:7.3f} s   node {node[part]:7.3f} s   "
                  f"ratio {ours[part] / node[part]:5.2f}")
    finally:
        server.stdin.close()
        server.wait(timeout=30)


if __name__ == "__main__":
    main()
