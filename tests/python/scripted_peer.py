"""Drives tests/peers/scripted_http_server.py from Python tests: a dumb
server on 127.0.0.1 that records requests and replays canned replies."""
import base64
import json
import pathlib
import subprocess
import sys

SERVER = pathlib.Path(__file__).parents[1] / "peers" / "scripted_http_server.py"

WORKSPACE_ID = "0123abcd-4567-89ef-0123-456789abcdef"


def json_reply(value, status=200, **extra):
    return {"status": status, "headers": [["content-type", "application/json"]],
            "body": json.dumps(value), **extra}


def ensure_reply(name="workspaces/default", id=WORKSPACE_ID):
    workspace = {"name": name}
    if id is not None:
        workspace["id"] = id
    return json_reply(workspace)


class ScriptedServer:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, str(SERVER)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.process.stdout.readline())["port"]
        self.url = f"http://127.0.0.1:{self.port}"

    def command(self, **cmd):
        self.process.stdin.write(json.dumps(cmd) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def script(self, *replies):
        self.command(cmd="script", replies=list(replies))

    def requests(self):
        """Each request as (method, path with query, body text, headers dict)."""
        out = []
        for r in self.command(cmd="requests")["requests"]:
            headers = {k.lower(): v for k, v in r["headers"]}
            out.append((r["method"], r["path"], base64.b64decode(r["body_b64"]).decode(), headers))
        return out

    def clear(self):
        self.command(cmd="clear")

    def close(self):
        try:
            self.command(cmd="quit")
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
