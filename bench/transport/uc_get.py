"""Figure: one small JSON record per call, one thread.

Unity Catalog `catalog("main").get()` against a reused pycurl handle
decoding the same reply with msgspec into a Struct, 5,000 calls per round,
against one local nginx serving the canned record. A third line, libcurl
alone (libcurl_get_loop, C++ with no interpreter and no decoding), shows the
floor under both: what any client built on libcurl spends on the round trip
before it does anything of its own.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/transport/uc_get.py'
"""
import os
import pathlib
import subprocess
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

    def __init__(self, base, http_version=None):
        self.base = base
        self.curl = pycurl.Curl()
        bc.pycurl_tls(self.curl, http_version)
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


def libcurl_alone(url):
    """One run of libcurl_get_loop: its Cost per call, or None when it is not built."""
    build = pathlib.Path(os.environ.get("QB_BUILD_DIR", "build"))
    program = build / "bench" / "transport" / "libcurl_get_loop"
    if not program.exists():
        return None
    out = subprocess.run([str(program), url, str(CALLS)], check=True, capture_output=True,
                         text=True).stdout.split()
    wall, cpu, switches = (float(x) for x in out)
    # The program reports CPU as one figure; it is shown as user time.
    return bc.Cost(CALLS, wall / 1e6, cpu / 1e6, 0.0, switches)


def pycurl_peers(base, tls):
    """The peers by name: over TLS pycurl with its default (HTTP/2) and with
    HTTP/1.1, else one pycurl."""
    if not tls:
        return {"pycurl+msgspec": PycurlCatalogs(base)}
    return {"pycurl h2+msgspec": PycurlCatalogs(base),
            "pycurl 1.1+msgspec": PycurlCatalogs(base, pycurl.CURL_HTTP_VERSION_1_1)}


def main(tls=False):
    with bc.nginx(tls=tls) as base:
        ours = uc.UnityCatalogClient(base + bc.UC_BASE)
        peers = pycurl_peers(base + bc.UC_BASE, tls)
        assert ours.catalog("main").get().name == "main"
        assert all(peer.get("main").name == "main" for peer in peers.values())

        def run_ours():
            for _ in range(CALLS):
                ours.catalog("main").get()

        def run_peer(peer):
            def run():
                for _ in range(CALLS):
                    peer.get("main")
            return run

        sides = {"ours": run_ours} | {name: run_peer(p) for name, p in peers.items()}
        results = bc.best_of(sides, CALLS)
        # libcurl alone trusts only its own bundle: the floor is measured over plain HTTP.
        floor = [None] if tls else [libcurl_alone(base + bc.UC_BASE + "/catalogs/main")
                                    for _ in range(bc.ROUNDS)]
    bc.report(f"GET one catalog record over {'HTTPS' if tls else 'HTTP'}, 1 thread, {CALLS} "
              f"calls (per call, best of {bc.ROUNDS})", results)
    if None not in floor:
        best = min(floor, key=lambda c: c.wall)
        peer = results["pycurl+msgspec"][0]
        print(f"  libcurl alone (C++)        {best.wall * 1e6:7.1f} us wall  {best.cpu * 1e6:6.1f} us CPU"
              f"                        {best.switches:4.2f} switches")
        print(f"  floor: libcurl alone/pycurl+msgspec: wall {best.wall / peer.wall:.2f}"
              f"  CPU {best.cpu / peer.cpu:.2f}")


if __name__ == "__main__":
    main()
