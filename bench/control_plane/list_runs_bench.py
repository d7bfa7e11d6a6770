"""Large list benchmark: QuillbrookClient.list_runs() on one page of 10,000
realistic runs (about 32 MB of JSON: a root call with its function spec and
source text, principals, volumes, timestamps) served by a local nginx, next
to pycurl + orjson (plain dicts) and pycurl + msgspec (Structs), in three
patterns:

  first     the first list of a fresh process, after one small call opened
            the connection (each round is a new process)
  dropped   back-to-back lists in one process, each result dropped at once
  held      back-to-back lists, each result kept until the next arrives

For each it prints the median time per call, the median minor page faults
per call, each client's ratio to pycurl + orjson and to pycurl + msgspec,
and the memory a fresh process holds for the result (RSS growth). Rounds
alternate between the clients, so that noise from the machine falls on all
of them alike.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/control_plane/list_runs_bench.py'

QB_LIST_ROUNDS sets the number of rounds (default 7).
"""
import base64
import io
import json
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import cp_client_bench as common  # noqa: E402

PAGE = 10_000
ROUNDS = int(os.environ.get("QB_LIST_ROUNDS", "7"))
CALLS_PER_PROCESS = 8
CLIENTS = ["quillbrook", "pycurl+orjson", "pycurl+msgspec"]

SOURCE = "\n".join(
    [f"def step_{k}(frame, *, limit={k}):\n"
     f"    \"\"\"Step {k} of the nightly pipeline: filter, join, write.\"\"\"\n"
     f"    rows = [r for r in frame.rows if r.weight > {k} and r.kind != 'skip']\n"
     f"    return write(rows[:limit], target=f\"s3://bucket/out/{{frame.day}}/{k}\")\n"
     for k in range(7)])


def timestamp(i, second):
    return f"2026-01-{1 + i % 28:02d}T{i % 24:02d}:{i % 60:02d}:{second:02d}.{i % 1000:03d}456Z"


def run_json(i):
    """One run as the control plane sends it: about 3.2 KB of JSON."""
    principal = {"organizationId": f"org-{i % 17:04d}", "userId": f"user-{i % 311:06d}",
                 "email": f"person{i % 311}@example.com", "emailVerified": True}
    return {
        "name": f"workspaces/default/runs/{i:08d}", "uid": f"{i:08x}-1c2d-4e5f-8a9b-0c1d2e3f4a5b",
        "state": "STATE_COMPLETED",
        "rootCall": {
            "name": f"workspaces/default/runs/{i:08d}/calls/root", "run": f"runs/{i:08d}",
            "positionInCaller": 0,
            "functionCall": {"function": {
                "id": f"fn-{i % 97:05d}",
                "payload": base64.b64encode(bytes((i + k) % 256 for k in range(96))).decode(),
                "serializationPythonVersion": "3.14.0",
                "source": {"module": "pipelines.nightly", "qualname": f"step_{i % 7}",
                           "sourcePath": "pipelines/nightly.py", "text": SOURCE,
                           "sourceSha256": f"{i:064x}", "status": "SOURCE_STATUS_OK",
                           "parameterNames": ["frame", "limit"]}}},
            "state": "STATE_COMPLETED", "attemptCount": 1 + i % 3,
            "latestAttempt": f"workspaces/default/runs/{i:08d}/calls/root/attempts/1",
            "createTime": timestamp(i, 1), "startTime": timestamp(i, 2),
            "updateTime": timestamp(i, 3), "finishTime": timestamp(i, 4),
            "principal": principal,
            "sources": {"paths": ["pipelines/", "lib/common/"]},
            "volumes": {"data": "/mnt/data", "cache": "/mnt/cache", "models": "/mnt/models"},
            "retryStrategy": {"maxAttempts": 3},
        },
        "createdBy": principal,
        "createTime": timestamp(i, 0), "updateTime": timestamp(i, 5),
    }


def page_text():
    return json.dumps({"runs": [run_json(i) for i in range(PAGE)]}, separators=(",", ":"))


# -- the clients (in the child processes) ---------------------------------------------

def msgspec_types():
    import msgspec

    class Base(msgspec.Struct, rename="camel", kw_only=True):
        pass

    class Principal(Base):
        organization_id: str | None = None
        user_id: str = ""
        email: str | None = None
        email_verified: bool | None = None

    class FunctionSource(Base):
        module: str = ""
        qualname: str = ""
        source_path: str | None = None
        text: str | None = None
        source_sha256: str | None = None
        status: str = ""
        parameter_names: list[str] = []

    class FunctionSpec(Base):
        id: str = ""
        payload: str = ""
        serialization_python_version: str = ""
        source: FunctionSource | None = None

    class FunctionCall(Base):
        function: FunctionSpec | None = None

    class Sources(Base):
        paths: list[str] = []

    class RetryStrategy(Base):
        max_attempts: int = 0

    class Call(Base):
        name: str = ""
        caller: str | None = None
        run: str = ""
        position_in_caller: int = 0
        function_call: FunctionCall | None = None
        state: str | None = None
        attempt_count: int = 0
        latest_attempt: str | None = None
        error: str | None = None
        create_time: str | None = None
        start_time: str | None = None
        update_time: str | None = None
        finish_time: str | None = None
        principal: Principal | None = None
        sources: Sources | None = None
        volumes: dict[str, str] = {}
        retry_strategy: RetryStrategy | None = None

    class Run(Base):
        name: str = ""
        uid: str | None = None
        state: str = ""
        root_call: Call | None = None
        created_by: Principal | None = None
        create_time: str | None = None
        update_time: str | None = None
        error: str | None = None

    class ListRunsResponse(Base):
        runs: list[Run] = []
        next_page_token: str = ""

    return ListRunsResponse


class Pycurl:
    """A plain client on one pycurl handle (connection reuse); `decode` turns
    the reply bytes into the list of runs."""

    def __init__(self, base, decode):
        import pycurl
        self.pycurl, self.base, self.decode = pycurl, base, decode
        self.curl = pycurl.Curl()

    def _get(self, path):
        c, out = self.curl, io.BytesIO()
        c.setopt(self.pycurl.URL, self.base + path)
        c.setopt(self.pycurl.WRITEDATA, out)
        c.perform()
        if not 200 <= c.getinfo(self.pycurl.RESPONSE_CODE) < 300:
            raise RuntimeError("request failed")
        return out.getvalue()

    def small_call(self):
        return self._get("/v1/runs/r1")

    def list_runs(self):
        return self.decode(self._get(f"/workspace/{common.WS}/runs"))


def make_client(name, base):
    if name == "quillbrook":
        import quillbrook_sdk.quillbrook_client_py as umbrella
        client = umbrella.quillbrook_control_plane_client_py.QuillbrookClient(base)

        class Ours:
            small_call = staticmethod(lambda: client.get_run("r1"))
            list_runs = staticmethod(client.list_runs)
        return Ours
    if name == "pycurl+orjson":
        import orjson
        return Pycurl(base, lambda body: orjson.loads(body)["runs"])
    import msgspec
    decoder = msgspec.json.Decoder(msgspec_types())
    return Pycurl(base, lambda body: decoder.decode(body).runs)


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def one_call(fn):
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    start = time.perf_counter()
    result = fn()
    seconds = time.perf_counter() - start
    return result, seconds, resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults


def child(name, pattern, base):
    client = make_client(name, base)
    client.small_call()
    out = {"seconds": [], "faults": []}
    if pattern == "first":
        before = rss_bytes()
        result, seconds, faults = one_call(client.list_runs)
        assert len(result) == PAGE
        out.update(seconds=[seconds], faults=[faults], held=rss_bytes() - before)
    else:
        held = client.list_runs()  # warm: the steady state is what is measured
        for _ in range(CALLS_PER_PROCESS):
            if pattern == "dropped":
                held = None
            result, seconds, faults = one_call(client.list_runs)
            held = result
            del result
            out["seconds"].append(seconds)
            out["faults"].append(faults)
    print(json.dumps(out))


# -- the driver ------------------------------------------------------------------------

def run_child(name, pattern, base):
    done = subprocess.run([sys.executable, __file__, "--child", name, pattern, base],
                          check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        workdir = pathlib.Path(tmp)
        port = common.free_port()
        nginx = common.start_nginx(workdir, port, page_text())
        size = (workdir / "runs.json").stat().st_size
        base = f"http://127.0.0.1:{port}"
        try:
            results = {}
            for pattern in ["first", "dropped", "held"]:
                got = {name: {"seconds": [], "faults": [], "held": []} for name in CLIENTS}
                for _ in range(ROUNDS):
                    for name in CLIENTS:
                        one = run_child(name, pattern, base)
                        for key in ("seconds", "faults"):
                            got[name][key].extend(one[key])
                        if "held" in one:
                            got[name]["held"].append(one["held"])
                results[pattern] = got
        finally:
            nginx.terminate()
            nginx.wait()
    print(f"{PAGE} runs, {size / 1e6:.1f} MB of JSON; medians over {ROUNDS} rounds")
    print(f"{'pattern':<8} {'client':<15} {'ms/call':>9} {'faults':>8} "
          f"{'vs orjson':>10} {'vs msgspec':>11} {'held MiB':>9}")
    for pattern, got in results.items():
        med = {name: statistics.median(got[name]["seconds"]) for name in CLIENTS}
        for name in CLIENTS:
            held = got[name]["held"]
            held_text = f"{statistics.median(held) / 2**20:9.1f}" if held else f"{'':9}"
            print(f"{pattern:<8} {name:<15} {med[name] * 1e3:9.1f} "
                  f"{statistics.median(got[name]['faults']):8.0f} "
                  f"{med[name] / med['pycurl+orjson']:10.2f} "
                  f"{med[name] / med['pycurl+msgspec']:11.2f} {held_text}")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        main()
