"""Control-plane client benchmark: QuillbrookClient next to straightforward
Python clients built on httpx and on pycurl + orjson (each returning plain
objects), against one local nginx answering with canned replies, in one run:

  create_run   POST of a CreateRunRequest, reply decoded as a run
  get_run      GET of one run
  list_runs    GET of one page of 10,000 runs

Run inside the root after a build:
    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/control_plane/cp_client_bench.py'
Prints the time per operation of each client and the ratio ours / peer
(below 1 is faster).
"""
import io
import json
import pathlib
import socket
import subprocess
import tempfile
import time

import httpx
import orjson
import pycurl

import quillbrook_sdk.quillbrook_client_py as umbrella

cp = umbrella.quillbrook_control_plane_client_py
HERE = pathlib.Path(__file__).resolve().parent
WS = "0123abcd-4567-89ef-0123-456789abcdef"
SMALL_ROUNDS = 3000
LIST_ROUNDS = 20
PAGE = 10_000


def run_json(i):
    return {
        "name": f"runs/{i:08d}", "uid": f"u-{i}", "state": "STATE_RUNNING",
        "rootCall": {"name": f"calls/{i}", "run": f"runs/{i:08d}", "state": "STATE_CLAIMED",
                     "attemptCount": 1, "createTime": "2026-01-02T03:04:05.123Z",
                     "volumes": {"data": "/mnt/data"}},
        "createdBy": {"userId": "user-1", "email": "a@example.com", "emailVerified": True},
        "createTime": "2026-01-02T03:04:05Z", "updateTime": "2026-01-02T03:04:06.5Z",
    }


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(workdir, port, page=None):
    """nginx serving the canned replies; `page` is the JSON text of the list
    of runs (default: PAGE runs of run_json)."""
    run = json.dumps(run_json(0), separators=(",", ":"))
    conf = (HERE / "nginx_cp.conf").read_text()
    for key, value in {"@DIR@": str(workdir), "@PORT@": str(port), "@WS@": WS, "@RUN@": run}.items():
        conf = conf.replace(key, value)
    if page is None:
        page = json.dumps({"runs": [run_json(i) for i in range(PAGE)]})
    (workdir / "runs.json").write_text(page)
    return serve(workdir, port, conf)


def serve(workdir, port, conf):
    """Starts nginx in `workdir` with the configuration text `conf`, listening
    on `port`; returns its process once it answers."""
    (workdir / "nginx.conf").write_text(conf)
    proc = subprocess.Popen(["nginx", "-p", str(workdir), "-c", str(workdir / "nginx.conf"),
                             "-e", str(workdir / "error.log")])
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            return proc
        except OSError:
            time.sleep(0.02)
    proc.kill()
    raise RuntimeError("nginx did not start")


CREATE_BODY = {
    "functionCall": {"function": {"id": "f", "payload": "AQID"}},
    "workspaceId": WS, "imageSpec": {"base": "python:3.14"},
    "hardwareSpec": {"provider": "EXECUTION_PROVIDER_MODAL", "cpu": 2},
}


class HttpxClient:
    """What a plain Python client on httpx would do: JSON in, dicts out."""

    def __init__(self, base):
        self.http = httpx.Client(base_url=base)
        self.id = self.http.post("/v1/workspaces:ensure", json={"name": "workspaces/default"}).json()["id"]

    def create_run(self):
        r = self.http.post(f"/workspace/{self.id}/runs", json=CREATE_BODY)
        r.raise_for_status()
        return r.json()

    def get_run(self, run_id):
        r = self.http.get(f"/v1/runs/{run_id}")
        r.raise_for_status()
        return r.json()

    def list_runs(self):
        r = self.http.get(f"/workspace/{self.id}/runs")
        r.raise_for_status()
        return r.json()["runs"]


class PycurlClient:
    """The same on one pycurl handle (connection reuse) with orjson."""

    def __init__(self, base):
        self.base = base
        self.curl = pycurl.Curl()
        self.id = self._send("POST", "/v1/workspaces:ensure", {"name": "workspaces/default"})["id"]

    def _send(self, method, path, body=None):
        c, out = self.curl, io.BytesIO()
        c.setopt(pycurl.URL, self.base + path)
        c.setopt(pycurl.WRITEDATA, out)
        if body is None:
            c.setopt(pycurl.HTTPGET, 1)
            c.setopt(pycurl.HTTPHEADER, [])
        else:
            c.setopt(pycurl.POSTFIELDS, orjson.dumps(body))
            c.setopt(pycurl.HTTPHEADER, ["content-type: application/json"])
        c.perform()
        if not 200 <= c.getinfo(pycurl.RESPONSE_CODE) < 300:
            raise RuntimeError("request failed")
        return orjson.loads(out.getvalue())

    def create_run(self):
        return self._send("POST", f"/workspace/{self.id}/runs", CREATE_BODY)

    def get_run(self, run_id):
        return self._send("GET", f"/v1/runs/{run_id}")

    def list_runs(self):
        return self._send("GET", f"/workspace/{self.id}/runs")["runs"]


class OurClient:
    def __init__(self, base):
        self.client = cp.QuillbrookClient(base)
        self.call = cp.FunctionCall(function=cp.FunctionSpec(id="f", payload=b"\x01\x02\x03"))
        self.image = cp.ImageSpec(base="python:3.14")
        self.hardware = cp.HardwareSpec(provider=cp.ExecutionProvider.EXECUTION_PROVIDER_MODAL, cpu=2)

    def create_run(self):
        return self.client.create_run(self.call, self.image, self.hardware)

    def get_run(self, run_id):
        return self.client.get_run(run_id)

    def list_runs(self):
        return self.client.list_runs()


def timed(fn, rounds):
    fn()  # warm: connection open
    start = time.perf_counter()
    for _ in range(rounds):
        fn()
    return (time.perf_counter() - start) / rounds


def measure(client):
    return {
        "create_run": timed(client.create_run, SMALL_ROUNDS),
        "get_run": timed(lambda: client.get_run("r1"), SMALL_ROUNDS),
        "list_runs": timed(client.list_runs, LIST_ROUNDS),
    }


def main():
    with tempfile.TemporaryDirectory() as tmp:
        port = free_port()
        nginx = start_nginx(pathlib.Path(tmp), port)
        try:
            base = f"http://127.0.0.1:{port}"
            assert len(OurClient(base).list_runs()) == PAGE
            results = {name: measure(cls(base)) for name, cls in
                       [("quillbrook", OurClient), ("httpx", HttpxClient), ("pycurl+orjson", PycurlClient)]}
        finally:
            nginx.terminate()
            nginx.wait()
    ours = results["quillbrook"]
    print(f"{'operation':<12} {'quillbrook':>12} {'httpx':>12} {'pycurl+orjson':>14} {'vs httpx':>9} {'vs pycurl':>10}")
    for op in ours:
        h, p = results["httpx"][op], results["pycurl+orjson"][op]
        print(f"{op:<12} {ours[op] * 1e6:>10.1f}us {h * 1e6:>10.1f}us {p * 1e6:>12.1f}us "
              f"{ours[op] / h:>9.2f} {ours[op] / p:>10.2f}")


if __name__ == "__main__":
    main()
