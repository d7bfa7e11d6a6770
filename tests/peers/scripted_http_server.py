"""A scripted HTTP/1.1 server for client tests: it records every request and
answers with canned replies, in order; nothing else.

Run: python3 scripted_http_server.py
It binds 127.0.0.1 on an ephemeral port and prints {"port": N} on stdout.
It is then driven by JSON lines on stdin, each answered by one JSON line:

  {"cmd": "script", "replies": [REPLY, ...]}   queue replies (FIFO)
  {"cmd": "default", "reply": REPLY}           reply once the queue is empty
  {"cmd": "requests"}                          -> {"requests": [REQUEST, ...]}
  {"cmd": "connections"}                       -> {"connections": N} (accepted so far)
  {"cmd": "clear"}                             forget requests and queued replies
  {"cmd": "quit"}                              stop (also on end of input)

REPLY: {"status": 200, "headers": [[name, value], ...], "body": "text",
        "body_b64": "...", "repeat": N, "delay": seconds, "times": N,
        "fault": "reset" | "close" | "reset_after_head" | "raw",
        "chunked": true, "interval": seconds, "counter": "MARK", "together": N}
  "repeat" sends the body N times over (large bodies); "times" repeats a reply N times; "delay" waits before replying (bounded by
  the test); "fault" resets or closes the connection instead of replying
  ("reset_after_head" sends the head and part of the body, then resets;
  "raw" writes the body's bytes as they are, as the whole reply, and
  closes). "chunked" sends the body without a length; "interval" sends it
  one byte at a time, waiting that long before each byte. "counter" replaces
  every MARK in the body by the number of replies sent so far, so that a
  reply served again and again (a default, or "times") carries a fresh page
  token each time. "together" holds the reply until N requests asking for it
  are held at once, so that they are seen in flight together; if they are
  not all there within the bound, each answers 409 instead.
REQUEST: {"method", "path" (with query), "headers": [[name, value], ...]
          (bytes as latin-1), "body_b64", "connection": N}

From Python tests, `ScriptedServerProcess` starts it and speaks the protocol:

  with ScriptedServerProcess() as server:
      server.script([{"status": 404, "body": "abc"}])
      ...  # requests to server.url("/path")
      assert server.requests()[0]["method"] == "GET"
"""

import asyncio
import base64
import json
import socket
import struct
import sys
import threading

from aiohttp import web

DEFAULT_REPLY = {"status": 200, "body": "ok"}
MAX_DELAY = 30.0


class Script:
    def __init__(self):
        self.replies = []
        self.default = dict(DEFAULT_REPLY)
        self.requests = []
        self.connections = 0
        self.sent = 0
        self.gathered = 0
        self.together = None

    async def gather(self, count):
        """True once `count` requests wait here at once (bounded)."""
        if self.together is None:
            self.together = asyncio.Event()
        self.gathered += 1
        if self.gathered >= count:
            self.together.set()
        try:
            await asyncio.wait_for(self.together.wait(), MAX_DELAY)
            return True
        except asyncio.TimeoutError:
            return False

    def next_reply(self):
        if not self.replies:
            return self.default
        reply = self.replies[0]
        times = reply.get("times", 1)
        if times <= 1:
            self.replies.pop(0)
        else:
            reply["times"] = times - 1
        return reply


def reset(transport):
    sock = transport.get_extra_info("socket")
    if sock is not None:
        # Linger with a zero timeout: close() sends RST instead of FIN.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    transport.abort()


def payload_of(reply, sent=0):
    if "body_b64" in reply:
        return base64.b64decode(reply["body_b64"])
    body = reply.get("body", "")
    if reply.get("counter"):
        body = body.replace(reply["counter"], str(sent))
    return body.encode()


def make_app(script):
    async def handle(request):
        body = await request.read()
        peer = request.transport.get_extra_info("peername")
        script.requests.append({
            "method": request.method,
            "path": request.path_qs,
            "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
            "body_b64": base64.b64encode(body).decode(),
            "connection": peer[1] if peer else 0,
        })
        reply = dict(script.next_reply())
        script.sent += 1
        if reply.get("together") and not await script.gather(int(reply["together"])):
            reply = {"status": 409, "body": "the requests did not come together"}
        if reply.get("delay"):
            await asyncio.sleep(min(float(reply["delay"]), MAX_DELAY))
        fault = reply.get("fault")
        if fault == "raw":
            request.transport.write(payload_of(reply))
            request.transport.close()
            raise asyncio.CancelledError()
        if fault in ("reset", "close"):
            if fault == "reset":
                reset(request.transport)
            else:
                request.transport.close()
            raise asyncio.CancelledError()
        payload = payload_of(reply, script.sent)
        response = web.StreamResponse(status=reply.get("status", 200))
        for name, value in reply.get("headers", []):
            response.headers.add(name, value)
        if fault == "reset_after_head":
            response.content_length = len(payload) + 1000
            await response.prepare(request)
            await response.write(payload)
            await asyncio.sleep(0.05)
            reset(request.transport)
            raise asyncio.CancelledError()
        repeat = int(reply.get("repeat", 1))
        interval = min(float(reply.get("interval", 0)), MAX_DELAY)
        if not reply.get("chunked"):
            response.content_length = len(payload) * repeat
        try:
            await response.prepare(request)
            if request.method == "HEAD":
                # The head alone: body bytes after it would be read as the start
                # of the next reply on the connection.
                await response.write_eof()
                return response
            for _ in range(repeat):
                if interval:
                    for i in range(len(payload)):
                        await asyncio.sleep(interval)
                        await response.write(payload[i:i + 1])
                else:
                    await response.write(payload)
            await response.write_eof()
        except ConnectionError:
            # The client went away (tests that abandon a download, or stop a
            # listing while its page waits).
            raise asyncio.CancelledError()
        return response

    app = web.Application(client_max_size=1 << 30)
    app.router.add_route("*", "/{tail:.*}", handle)
    return app


def serve_commands(loop, script, stop):
    def run(cmd):
        kind = cmd.get("cmd")
        if kind == "script":
            script.replies.extend(dict(r) for r in cmd["replies"])
        elif kind == "default":
            script.default = dict(cmd["reply"])
        elif kind == "requests":
            return {"requests": list(script.requests)}
        elif kind == "connections":
            return {"connections": script.connections}
        elif kind == "clear":
            script.requests.clear()
            script.replies.clear()
            script.default = dict(DEFAULT_REPLY)
            script.gathered, script.together = 0, None
        elif kind == "quit":
            loop.call_soon_threadsafe(stop.set)
        return {"ok": True}

    async def call(cmd):
        return run(cmd)

    for line in sys.stdin:
        if not line.strip():
            continue
        answer = asyncio.run_coroutine_threadsafe(call(json.loads(line)), loop).result(timeout=30)
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
        if answer.get("ok") and json.loads(line).get("cmd") == "quit":
            return
    loop.call_soon_threadsafe(stop.set)


async def main():
    script = Script()
    runner = web.AppRunner(make_app(script), access_log=None, handle_signals=False)
    await runner.setup()
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))

    loop = asyncio.get_running_loop()

    def counting_factory():
        script.connections += 1
        return runner.server()

    server = await loop.create_server(counting_factory, sock=sock)
    print(json.dumps({"port": sock.getsockname()[1]}), flush=True)
    stop = asyncio.Event()
    threading.Thread(target=serve_commands, args=(loop, script, stop), daemon=True).start()
    await stop.wait()
    server.close()
    await runner.cleanup()


class ScriptedServerProcess:
    """This script as a child process, driven over its stdin and stdout."""

    def __init__(self):
        import subprocess
        self._proc = subprocess.Popen([sys.executable, __file__], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self._proc.stdout.readline())["port"]

    def url(self, path="/"):
        return f"http://127.0.0.1:{self.port}{path}"

    def command(self, cmd):
        self._proc.stdin.write(json.dumps(cmd) + "\n")
        self._proc.stdin.flush()
        return json.loads(self._proc.stdout.readline())

    def script(self, replies):
        self.command({"cmd": "script", "replies": replies})

    def set_default(self, reply):
        self.command({"cmd": "default", "reply": reply})

    def requests(self):
        return self.command({"cmd": "requests"})["requests"]

    def connections(self):
        return self.command({"cmd": "connections"})["connections"]

    def clear(self):
        self.command({"cmd": "clear"})

    def close(self):
        if self._proc.poll() is None:
            try:
                self.command({"cmd": "quit"})
                self._proc.wait(timeout=10)
            except Exception:
                self._proc.kill()
                self._proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


if __name__ == "__main__":
    asyncio.run(main())
