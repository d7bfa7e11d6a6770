"""The scripted server of tests/peers (a dumb server on 127.0.0.1 that records
requests and replays canned replies) with the control plane's canned replies."""
import base64
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parents[1] / "peers"))
from scripted_http_server import ScriptedServerProcess  # noqa: E402

WORKSPACE_ID = "0123abcd-4567-89ef-0123-456789abcdef"


def json_reply(value, status=200, **extra):
    return {"status": status, "headers": [["content-type", "application/json"]],
            "body": json.dumps(value), **extra}


def ensure_reply(name="workspaces/default", id=WORKSPACE_ID):
    workspace = {"name": name}
    if id is not None:
        workspace["id"] = id
    return json_reply(workspace)


class ScriptedServer(ScriptedServerProcess):
    """The transport's scripted server, with the shapes these tests read."""

    def reply_with(self, *replies):
        self.script(list(replies))

    def recorded(self):
        """Each request as (method, path with query, body text, headers dict)."""
        out = []
        for r in self.requests():
            headers = {k.lower(): v for k, v in r["headers"]}
            out.append((r["method"], r["path"], base64.b64decode(r["body_b64"]).decode(), headers))
        return out
