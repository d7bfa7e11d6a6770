"""A server for fork storms: it counts the attempts of every request (its
method, path and a hash of its body) and answers each as the request asks,
with a reply mode named between tildes anywhere in its path or body:

  ~plain~    at once
  ~delay~    the head after 0.3 s
  ~trickle~  the body in ten pieces over 0.3 s
  ~retry~    503 for the first two attempts, then at once (three allowed)

Every other mode allows one attempt. The reply's shape follows the path: a
file-service Connect call (unary, the upload's and the download's streams:
the download brings 300 KB), a Unity Catalog catalog, a control-plane run or
workspace.

Run: python3 storm_server.py
It binds 127.0.0.1 on an ephemeral port and prints {"port": N}. GET
/__attempts answers [{"method", "path", "attempts", "allowed", "seen"}, ...]
for every request, where "seen" lists each attempt as [connection port,
its number on that connection, seconds since the server started]. It stops
when its standard input closes.
"""

import asyncio
import hashlib
import json
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse

from aiohttp import web

FS = "/quillbrook.filesystem.v1.FilesService/"
MODE = re.compile(rb"~(plain|delay|trickle|retry)~")
WORKSPACE_ID = "0123abcd-4567-89ef-0123-456789abcdef"
DOWNLOAD_CHUNK = bytes(range(256)) * 240  # 60 KiB, five to a download


def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def field(number, data):
    """A length-delimited protobuf field."""
    return varint(number << 3 | 2) + varint(len(data)) + data


def envelope(flags, data):
    return struct.pack(">BI", flags, len(data)) + data


END_STREAM = envelope(2, b"{}")


def reply_for(path):
    """(content type, body) of a reply that the path's call accepts."""
    if path.startswith(FS):
        method = path[len(FS):]
        if method == "UploadFile":
            message = field(1, b"uploaded") + field(3, b"etag-of-the-upload")
            return "application/connect+proto", envelope(0, message) + END_STREAM
        if method == "DownloadFile":
            pieces = b"".join(envelope(0, field(1, DOWNLOAD_CHUNK)) for _ in range(5))
            return "application/connect+proto", pieces + END_STREAM
        return "application/proto", field(1, b"a-file-of-the-storm") + field(4, b"text/plain")
    if path.startswith("/v1/workspaces:ensure"):
        body = {"name": "workspaces/default", "id": WORKSPACE_ID}
    elif path.startswith("/v1/runs/"):
        body = {"name": "runs/" + path.rsplit("/", 1)[1], "uid": "u"}
    else:
        body = {"name": path.rsplit("/", 1)[1], "comment": "a catalog of the storm"}
    return "application/json", json.dumps(body).encode()


class Counts:
    def __init__(self):
        self.start = time.monotonic()
        self.by_request = {}  # (method, path, body hash) -> {"allowed", "seen"}
        self.on_connection = {}  # connection port -> requests so far

    def attempt(self, method, path, body, port, mode):
        key = (method, path, hashlib.sha256(body).hexdigest())
        entry = self.by_request.setdefault(
            key, {"allowed": 3 if mode == "retry" else 1, "seen": []})
        self.on_connection[port] = self.on_connection.get(port, 0) + 1
        entry["seen"].append([port, self.on_connection[port],
                              round(time.monotonic() - self.start, 3)])
        return len(entry["seen"])

    def report(self):
        return [{"method": m, "path": p, "attempts": len(e["seen"]), "allowed": e["allowed"],
                 "seen": e["seen"]} for (m, p, _), e in self.by_request.items()]


def make_app(counts):
    async def handle(request):
        if request.path == "/__attempts":
            return web.json_response(counts.report())
        body = await request.read()
        path = urllib.parse.unquote(request.path_qs)
        found = MODE.search(path.encode() + b" " + body)
        mode = found.group(1).decode() if found else "plain"
        peer = request.transport.get_extra_info("peername")
        attempt = counts.attempt(request.method, request.path_qs, body, peer[1], mode)
        if mode == "retry" and attempt <= 2:
            return web.Response(status=503, text="busy")
        if mode == "delay":
            await asyncio.sleep(0.3)
        content_type, payload = reply_for(request.path)
        response = web.StreamResponse(status=200)
        response.content_type = content_type
        response.content_length = len(payload)
        try:
            await response.prepare(request)
            if mode == "trickle":
                step = -(-len(payload) // 10)
                for i in range(0, len(payload), step):
                    await asyncio.sleep(0.03)
                    await response.write(payload[i:i + step])
            else:
                await response.write(payload)
            await response.write_eof()
        except ConnectionError:
            raise asyncio.CancelledError()  # the client went away
        return response

    app = web.Application(client_max_size=1 << 26)
    app.router.add_route("*", "/{tail:.*}", handle)
    return app


async def main():
    counts = Counts()
    runner = web.AppRunner(make_app(counts), access_log=None, handle_signals=False)
    await runner.setup()
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    site = web.SockSite(runner, sock, backlog=256)
    await site.start()
    print(json.dumps({"port": sock.getsockname()[1]}), flush=True)
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(stop.set)),
                     daemon=True).start()
    await stop.wait()
    await runner.cleanup()


if __name__ == "__main__":
    asyncio.run(main())
