"""Unity Catalog list benchmark: one page of 10,000 catalogs and one page of
2,000 tables of 20 columns each, listed by UnityCatalogClient next to a
reused pycurl handle decoding the same bytes with msgspec into Structs, from
one local nginx, in one run. Rounds alternate between the clients; each
figure is the median time per list and the median minor page faults per
list (steady state: each result is kept until the next arrives).

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/uc/uc_list_bench.py'

QB_LIST_ROUNDS sets the number of rounds (default 15).
"""
import contextlib
import json
import os
import pathlib
import resource
import statistics
import sys
import tempfile
import time

import msgspec
import pycurl

import quillbrook_sdk.quillbrook_client_py as umbrella

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parent / "control_plane"), str(HERE.parent / "transport")]
import cp_client_bench as cp_bench  # noqa: E402
from uc_get import Catalog  # noqa: E402  (the catalog Struct of the single-record benchmark)

uc = umbrella.uc_client_py
ROUNDS = int(os.environ.get("QB_LIST_ROUNDS", "15"))
BASE = "/api/2.1/unity-catalog"
CATALOGS, TABLES, COLUMNS = 10_000, 2_000, 20

CONF = """daemon off;
master_process off;
worker_processes 1;
pid @DIR@/nginx.pid;
error_log @DIR@/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    keepalive_requests 1000000;
    client_body_temp_path @DIR@/tmp;
    default_type application/json;
    server {
        listen 127.0.0.1:@PORT@;
        location = @BASE@/catalogs { alias @DIR@/catalogs.json; }
        location = @BASE@/tables { alias @DIR@/tables.json; }
    }
}
"""


def catalog(i):
    return {"name": f"catalog_{i:05d}", "id": f"{i:08x}-1d3a-4e5f-8a6b-7c8d9e0f1a2b",
            "owner": "admin@example.com", "comment": f"catalog number {i}",
            "properties": {"team": "data", "tier": "gold"},
            "storage_root": f"s3://bucket/catalog_{i}", "catalog_type": "MANAGED_CATALOG",
            "created_at": 1735689600000 + i, "created_by": "admin@example.com",
            "updated_at": 1735776000000 + i, "updated_by": "admin@example.com",
            "browse_only": False}


def table(i):
    columns = [{"name": f"col_{k}", "type_text": "bigint", "type_json": '{"type":"long"}',
                "type_name": "LONG", "position": k, "nullable": True,
                "comment": f"column {k} of table {i}"} for k in range(COLUMNS)]
    return {"name": f"t_{i:05d}", "catalog_name": "main", "schema_name": "sales",
            "table_type": "MANAGED", "data_source_format": "DELTA", "columns": columns,
            "storage_location": f"s3://bucket/main/sales/t_{i}", "owner": "admin@example.com",
            "comment": f"table {i}", "properties": {"delta.minReaderVersion": "1"},
            "full_name": f"main.sales.t_{i:05d}", "created_at": 1735689600000 + i,
            "created_by": "admin@example.com", "updated_at": 1735776000000 + i,
            "updated_by": "admin@example.com", "table_id": f"{i:08x}-aaaa-bbbb-cccc-dddddddddddd"}


class Column(msgspec.Struct):
    name: str = ""
    type_text: str = ""
    type_json: str = ""
    position: int | None = None
    type_name: str | None = None
    type_precision: int | None = None
    type_scale: int | None = None
    type_interval_type: str | None = None
    comment: str | None = None
    nullable: bool | None = None
    partition_index: int | None = None
    column_id: str | None = None


class Table(msgspec.Struct):
    name: str = ""
    catalog_name: str = ""
    schema_name: str = ""
    table_type: str | None = None
    data_source_format: str | None = None
    columns: list[Column] = []
    storage_location: str | None = None
    view_definition: str | None = None
    owner: str | None = None
    comment: str | None = None
    properties: dict[str, str] = {}
    storage_credential_name: str | None = None
    full_name: str = ""
    created_at: int | None = None
    created_by: str | None = None
    updated_at: int | None = None
    updated_by: str | None = None
    deleted_at: int | None = None
    table_id: str | None = None


class CatalogPage(msgspec.Struct):
    catalogs: list[Catalog] = []
    next_page_token: str | None = None


class TablePage(msgspec.Struct):
    tables: list[Table] = []
    next_page_token: str | None = None


class Peer:
    """One reused pycurl handle, msgspec decoding into Structs."""

    def __init__(self, base):
        self.base, self.curl, self.buf = base, pycurl.Curl(), bytearray()
        self.curl.setopt(pycurl.WRITEFUNCTION, self.buf.extend)
        self.catalog_page = msgspec.json.Decoder(CatalogPage)
        self.table_page = msgspec.json.Decoder(TablePage)

    def _get(self, path):
        self.buf.clear()
        self.curl.setopt(pycurl.URL, self.base + path)
        self.curl.perform()
        if self.curl.getinfo(pycurl.RESPONSE_CODE) != 200:
            raise RuntimeError("request failed")
        return self.buf

    def list_catalogs(self):
        return self.catalog_page.decode(self._get("/catalogs")).catalogs

    def list_tables(self):
        return self.table_page.decode(
            self._get("/tables?catalog_name=main&schema_name=sales")).tables


@contextlib.contextmanager
def nginx():
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        port = cp_bench.free_port()
        (work / "catalogs.json").write_text(json.dumps({"catalogs": [catalog(i) for i in range(CATALOGS)]}))
        (work / "tables.json").write_text(json.dumps({"tables": [table(i) for i in range(TABLES)]}))
        conf = CONF.replace("@DIR@", str(work)).replace("@PORT@", str(port)).replace("@BASE@", BASE)
        proc = cp_bench.serve(work, port, conf)
        try:
            yield f"http://127.0.0.1:{port}{BASE}"
        finally:
            proc.terminate()
            proc.wait()


def measure(fn, got):
    held = fn()  # warm; each result is kept until the next arrives
    for _ in range(3):
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        start = time.perf_counter()
        held = fn()
        got[0].append(time.perf_counter() - start)
        got[1].append(resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults)
    return held


def main():
    with nginx() as base:
        ours = uc.UnityCatalogClient(base)
        peer = Peer(base)
        cases = {
            f"{CATALOGS} catalogs": {"ours": ours.list_catalogs, "pycurl+msgspec": peer.list_catalogs},
            f"{TABLES} tables x {COLUMNS} columns": {
                "ours": lambda: ours.schema("main", "sales").list_tables(),
                "pycurl+msgspec": peer.list_tables},
        }
        for sides in cases.values():
            assert len(sides["ours"]()) == len(sides["pycurl+msgspec"]())
        results = {case: {side: ([], []) for side in sides} for case, sides in cases.items()}
        for _ in range(ROUNDS):
            for case, sides in cases.items():
                for side, fn in sides.items():
                    measure(fn, results[case][side])
    print(f"medians over {ROUNDS} rounds of 3 lists")
    print(f"{'list':<28} {'ours ms':>9} {'peer ms':>9} {'ratio':>7} {'ours faults':>12} {'peer faults':>12}")
    for case, sides in results.items():
        o, p = sides["ours"], sides["pycurl+msgspec"]
        mo, mp = statistics.median(o[0]), statistics.median(p[0])
        print(f"{case:<28} {mo * 1e3:9.2f} {mp * 1e3:9.2f} {mo / mp:7.2f} "
              f"{statistics.median(o[1]):12.0f} {statistics.median(p[1]):12.0f}")


if __name__ == "__main__":
    main()
