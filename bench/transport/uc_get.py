"""Figure: one small JSON record per call, one thread.

Unity Catalog `catalog("main").get()` against a reused pycurl handle
decoding the same reply with msgspec into a Struct, 5,000 calls per round,
against one local nginx serving the canned record.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/transport/uc_get.py'
"""
import sys

import msgspec
import pycurl

import bench_common as bc
import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py
CALLS = int(sys.argv[1]) if len(sys.argv) > 1 else 5000


class Catalog(msgspec.Struct):
    name: str
    id: str | None = None
    owner: str | None = None
    comment: str | None = None
    properties: dict[str, str] = {}
    storage_root: str | None = None
    provider_name: str | None = None
    share_name: str | None = None
    catalog_type: str | None = None
    storage_location: str | None = None
    created_at: int | None = None
    created_by: str | None = None
    updated_at: int | None = None
    updated_by: str | None = None
    browse_only: bool | None = None


DECODER = msgspec.json.Decoder(Catalog)


class PycurlCatalogs:
    """What a Python user would write: one reused handle, msgspec decoding."""

    def __init__(self, base):
        self.base = base
        self.curl = pycurl.Curl()
        self.buf = bytearray()
        self.curl.setopt(pycurl.WRITEFUNCTION, self.buf.extend)

    def get(self, name):
        c = self.curl
        self.buf.clear()
        c.setopt(pycurl.URL, f"{self.base}/catalogs/{name}")
        c.perform()
        if c.getinfo(pycurl.RESPONSE_CODE) != 200:
            raise RuntimeError("request failed")
        return DECODER.decode(self.buf)


def main():
    with bc.nginx() as base:
        ours = uc.UnityCatalogClient(base + bc.UC_BASE)
        peer = PycurlCatalogs(base + bc.UC_BASE)
        assert ours.catalog("main").get().name == peer.get("main").name == "main"

        def run_ours():
            for _ in range(CALLS):
                ours.catalog("main").get()

        def run_peer():
            for _ in range(CALLS):
                peer.get("main")

        results = bc.best_of({"ours": run_ours, "pycurl+msgspec": run_peer}, CALLS)
    bc.report(f"GET one catalog record, 1 thread, {CALLS} calls (per call, best of {bc.ROUNDS})",
              results)


if __name__ == "__main__":
    main()
