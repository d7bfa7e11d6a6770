"""Cost of the binding engine's record classes next to msgspec's C structs.

Builds 200,000 control-plane `Call` objects from five arguments, reads three
properties of each, sets one and compares pairs; the same with a msgspec
Struct of the same fields (and a slotted dataclass for scale). Prints the
time per object and the ratios to msgspec and to the dataclass.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/python/binding_bench.py'
"""
import dataclasses
import time

import msgspec

import quillbrook_sdk.quillbrook_client_py as umbrella

cp = umbrella.quillbrook_control_plane_client_py
N = 200_000


class MsCall(msgspec.Struct):
    name: str = ""
    caller: str | None = None
    run: str = ""
    position_in_caller: int = 0
    volumes: dict = {}


@dataclasses.dataclass(slots=True)
class DcCall:
    name: str = ""
    caller: str | None = None
    run: str = ""
    position_in_caller: int = 0
    volumes: dict = dataclasses.field(default_factory=dict)


def workload(cls):
    volumes = {"a": "b"}
    start = time.perf_counter()
    previous = cls()
    for i in range(N):
        c = cls(name="calls/1", caller="calls/0", run="runs/1", position_in_caller=i,
                volumes=volumes)
        _ = (c.name, c.caller, c.volumes)
        c.run = "runs/2"
        _ = c == previous
        previous = c
    return (time.perf_counter() - start) / N


def main():
    results = {name: min(workload(cls) for _ in range(3))
               for name, cls in [("Call", cp.Call), ("msgspec", MsCall), ("dataclass", DcCall)]}
    for name, seconds in results.items():
        print(f"{name:10} {seconds * 1e9:8.0f} ns/object  {seconds / results['msgspec']:5.2f}x msgspec"
              f"  {seconds / results['dataclass']:5.2f}x dataclass")


if __name__ == "__main__":
    main()
