"""Instruction count of one list: QuillbrookClient.list_runs() on the page of
10,000 runs of list_runs_bench.py (about 32 MB of JSON) served by a local
nginx, counted by callgrind. A count does not move with the machine or its
load, so it shows what a change to the decoding costs where a timing cannot.

Two processes run under callgrind: both import the module, make a client and
one small call (the connection is open); one then lists the runs, the other
stops there. The difference is the list's cost: the request, reading the
reply, decoding it into records, building the Python objects and freeing them
(the result is dropped, as by a caller that walks it once).

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/control_plane/list_runs_instructions.py'

QB_CALLGRIND_KEEP=DIR keeps both callgrind files in DIR (list.out and
base.out), for `callgrind_annotate DIR/list.out`.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PAGE = 10_000


def child(mode, base):
    import quillbrook_sdk.quillbrook_client_py as umbrella
    client = umbrella.quillbrook_control_plane_client_py.QuillbrookClient(base)
    client.get_run("r1")
    if mode == "list":
        runs = client.list_runs()
        assert len(runs) == PAGE
        del runs
    # Skips the interpreter's teardown, whose cost would depend on what is held.
    sys.stdout.flush()
    os._exit(0)


def instructions(mode, base, out):
    # A fixed hash seed keeps the interpreter's own work the same in both runs.
    env = dict(os.environ, PYTHONHASHSEED="0")
    subprocess.run(["valgrind", "--tool=callgrind", "--quiet", f"--callgrind-out-file={out}",
                    sys.executable, __file__, "--child", mode, base],
                   check=True, env=env)
    text = out.read_text()
    found = re.search(r"^(?:summary|totals): (\d+)", text, re.MULTILINE)
    if not found:
        raise RuntimeError(f"no instruction total in {out}")
    return int(found.group(1))


def main():
    sys.path.insert(0, str(HERE))
    import cp_client_bench as common
    import list_runs_bench

    with tempfile.TemporaryDirectory() as tmp:
        workdir = pathlib.Path(tmp)
        port = common.free_port()
        nginx = common.start_nginx(workdir, port, list_runs_bench.page_text())
        size = (workdir / "runs.json").stat().st_size
        base = f"http://127.0.0.1:{port}"
        try:
            with_list = instructions("list", base, workdir / "list.out")
            without = instructions("base", base, workdir / "base.out")
        finally:
            nginx.terminate()
            nginx.wait()
        keep = os.environ.get("QB_CALLGRIND_KEEP")
        if keep:
            pathlib.Path(keep).mkdir(parents=True, exist_ok=True)
            for name in ("list.out", "base.out"):
                shutil.copy(workdir / name, pathlib.Path(keep) / name)
    cost = with_list - without
    print(f"{PAGE} runs, {size / 1e6:.1f} MB of JSON")
    print(f"process with the list    {with_list:>14,}")
    print(f"process without it       {without:>14,}")
    print(f"one list                 {cost:>14,} instructions "
          f"({cost / size:.1f} per byte of JSON, {cost / PAGE:,.0f} per run)")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
