// The reference client of the file-service benchmark: the Node Connect
// libraries over HTTP/1.1, doing the same work as fs_client_bench.py and
// printing the seconds each part took, as one JSON line.
//
//   node node_client.mjs DESCRIPTOR_SET BASE_URL MIB CALLS
import { create } from "@bufbuild/protobuf";
import { createClient } from "@connectrpc/connect";
import { createConnectTransport } from "@connectrpc/connect-node";
import { loadSchema } from "./schema.mjs";

const [descriptorPath, baseUrl, mib, calls] = process.argv.slice(2);
const schema = loadSchema(descriptorPath);
const transport = createConnectTransport({
  baseUrl,
  httpVersion: "1.1",
  useBinaryFormat: true,
  readMaxBytes: 0x7fffffff,
  writeMaxBytes: 0x7fffffff,
});
const client = createClient(schema.service, transport);
const now = () => Number(process.hrtime.bigint()) / 1e9;
const out = {};

let t = now();
const parts = [];
for await (const m of client.downloadFile({ path: `chunks/${Number(mib) / 2}/2097152` })) parts.push(m.chunk);
const joined = Buffer.concat(parts);
out.download = now() - t;
out.download_bytes = joined.length;

const data = new Uint8Array(Number(mib) << 20);
t = now();
async function* upload() {
  yield create(schema.message("UploadFileRequest"), { path: "bench" });
  yield create(schema.message("UploadFileRequest"), { chunk: data });
}
const uploaded = await client.uploadFile(upload());
out.upload = now() - t;
out.upload_bytes = Number(uploaded.fileSize);

t = now();
for (let i = 0; i < Number(calls); i++) await client.getFileMetadata({ path: "m" });
out.metadata = now() - t;
process.stdout.write(JSON.stringify(out) + "\n");
