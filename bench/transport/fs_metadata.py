"""Figure: get_file_metadata (a Connect unary POST), one thread.

FileServiceClient.get_file_metadata against a reused pycurl handle POSTing
the same request bytes with the same headers, 5,000 calls per round, on one
local nginx serving the canned reply.

    ./dev run sh -c 'PYTHONPATH=build/python python3.14 bench/transport/fs_metadata.py'
"""
import sys

import pycurl

import bench_common as bc
import quillbrook_sdk.quillbrook_client_py as umbrella

fsm = umbrella.file_service_client_py
CALLS = int(sys.argv[1]) if len(sys.argv) > 1 else 5000


def main(tls=False):
    with bc.nginx(tls=tls) as base:
        ours = fsm.FileServiceClient(base)
        assert ours.get_file_metadata("data/report.parquet").file_size == 123456789
        buf = bytearray()
        c = pycurl.Curl()
        c.setopt(pycurl.URL, base + bc.FS_SERVICE + "GetFileMetadata")
        c.setopt(pycurl.HTTPHEADER, ["content-type: application/proto",
                                     "connect-protocol-version: 1"])
        c.setopt(pycurl.POSTFIELDS, bc.METADATA_REQUEST)
        c.setopt(pycurl.WRITEFUNCTION, buf.extend)
        bc.pycurl_tls(c)

        def run_ours():
            for _ in range(CALLS):
                ours.get_file_metadata("data/report.parquet")

        def run_peer():
            for _ in range(CALLS):
                buf.clear()
                c.perform()
                assert c.getinfo(pycurl.RESPONSE_CODE) == 200

        results = bc.best_of({"ours": run_ours, "pycurl POST": run_peer}, CALLS)
    bc.report(f"get_file_metadata over {'HTTPS' if tls else 'HTTP'}, 1 thread, {CALLS} calls (per call, best of {bc.ROUNDS})",
              results)


if __name__ == "__main__":
    main()
