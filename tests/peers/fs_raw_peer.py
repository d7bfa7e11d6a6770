"""A raw-bytes HTTP/1.1 peer for the file-service client's tests: it answers
each request with exactly the bytes it was given, head included, written in
the pieces given (a pause between pieces, short unless given, so they arrive
as separate reads), then closes the connection. No HTTP or Connect library is
involved, so malformed replies stay malformed.

Run: python3 fs_raw_peer.py
It binds 127.0.0.1 on an ephemeral port and prints {"port": N}, then reads
JSON lines on stdin, each answered by one JSON line:

  {"cmd": "script", "pieces": [BASE64, ...], "pause": SECONDS}
                        queue one reply (FIFO); "pause" is optional
  {"cmd": "requests"}   -> {"requests": [{"head": TEXT, "body_b64": ...}, ...]}
  {"cmd": "clear"}      forget requests and queued replies

A request with no reply queued gets a 599 reply. Stops when stdin closes.
"""

import base64
import json
import socket
import socketserver
import sys
import threading
import time

LOCK = threading.Lock()
REPLIES = []
REQUESTS = []
TIMEOUT = 10.0
PAUSE = 0.02


def read_request(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        more = sock.recv(65536)
        if not more:
            return None
        data += more
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        more = sock.recv(65536)
        if not more:
            break
        body += more
    return head.decode("latin-1"), body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.settimeout(TIMEOUT)
        try:
            request = read_request(self.request)
            if request is None:
                return
            with LOCK:
                REQUESTS.append({"head": request[0], "body_b64": base64.b64encode(request[1]).decode()})
                pieces, pause = REPLIES.pop(0) if REPLIES else (
                    [b"HTTP/1.1 599 No Reply\r\ncontent-length: 0\r\n\r\n"], PAUSE)
            for i, piece in enumerate(pieces):
                if i:
                    time.sleep(pause)
                self.request.sendall(piece)
        except OSError:
            pass
        finally:
            try:
                self.request.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        cmd = json.loads(line)
        answer = {"ok": True}
        with LOCK:
            if cmd.get("cmd") == "script":
                REPLIES.append(([base64.b64decode(p) for p in cmd["pieces"]],
                                min(float(cmd.get("pause", PAUSE)), TIMEOUT)))
            elif cmd.get("cmd") == "requests":
                answer = {"requests": list(REQUESTS)}
            elif cmd.get("cmd") == "clear":
                REPLIES.clear()
                REQUESTS.clear()
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
    server.shutdown()


if __name__ == "__main__":
    main()
