// The reference client: the Node Connect libraries' own client against the
// peer, to prove the peer independently of our client, and to time the
// same transfers in the benchmarks.
//
//   node client.mjs DESCRIPTOR_SET BASE_URL HTTP_VERSION CA_FILE|- COMMAND [ARGS]
//
// HTTP_VERSION is "1.1" or "2". Commands, each printing one JSON line:
//   check                  all nine methods, with their results
//   download PATH          {"bytes": N, "ms": T} for one DownloadFile
//   upload BYTES CHUNK     {"ms": T} for one UploadFile of BYTES in CHUNK pieces
//   metadata COUNT         {"ms": T} for COUNT GetFileMetadata calls in a row
import { readFileSync } from "node:fs";
import { createClient } from "@connectrpc/connect";
import { createConnectTransport } from "@connectrpc/connect-node";
import { loadSchema } from "./schema.mjs";

const [descriptorPath, baseUrl, httpVersion, caFile, command, ...args] = process.argv.slice(2);
const schema = loadSchema(descriptorPath);
const transport = createConnectTransport({
  baseUrl,
  httpVersion,
  useBinaryFormat: true,
  readMaxBytes: 0x7fffffff,
  nodeOptions: caFile && caFile !== "-" ? { ca: readFileSync(caFile) } : {},
});
const client = createClient(schema.service, transport);

const plain = (v) =>
  JSON.parse(
    JSON.stringify(v, (k, x) =>
      typeof x === "bigint" ? Number(x) : x instanceof Uint8Array ? Array.from(x) : k === "$typeName" ? undefined : x,
    ),
  );

async function collect(iterable) {
  const out = [];
  for await (const item of iterable) out.push(item);
  return out;
}

async function check() {
  const out = {};
  out.deleteFile = plain(await client.deleteFile({ path: "a" }));
  out.deleteDirectory = plain(await client.deleteDirectory({ path: "a" }));
  out.createDirectory = plain(await client.createDirectory({ path: "d" }));
  out.getDirectoryMetadata = plain(await client.getDirectoryMetadata({ path: "d" }));
  out.getFileMetadata = plain(await client.getFileMetadata({ path: "f-sha" }));
  out.listDirectoryContents = plain(await client.listDirectoryContents({ path: "p", maxResults: 2 }));
  out.listDirectoryStream = plain(await collect(client.listDirectoryStream({ path: "entries/3" })));
  out.downloadFile = plain(await collect(client.downloadFile({ path: "chunks/2/3" })));
  async function* requests() {
    yield { path: "u" };
    yield { chunk: new Uint8Array([97, 98, 99]) };
  }
  out.uploadFile = plain(await client.uploadFile(requests()));
  try {
    await collect(client.downloadFile({ path: "chunks/1/1/err/permission_denied/no" }));
  } catch (e) {
    out.streamError = { code: e.code, message: e.rawMessage };
  }
  return out;
}

async function timed(f) {
  const start = performance.now();
  const extra = await f();
  return { ms: performance.now() - start, ...extra };
}

let result;
if (command === "check") {
  result = await check();
} else if (command === "download") {
  result = await timed(async () => {
    let bytes = 0;
    for await (const r of client.downloadFile({ path: args[0] })) bytes += r.chunk.length;
    return { bytes };
  });
} else if (command === "upload") {
  const total = Number(args[0]);
  const chunk = Number(args[1]);
  const data = new Uint8Array(chunk).fill(120);
  result = await timed(async () => {
    async function* requests() {
      yield { path: "bench" };
      for (let sent = 0; sent < total; sent += chunk) yield { chunk: data.subarray(0, Math.min(chunk, total - sent)) };
    }
    const r = await client.uploadFile(requests());
    return { fileSize: Number(r.fileSize) };
  });
} else if (command === "metadata") {
  result = await timed(async () => {
    for (let i = 0; i < Number(args[0]); i++) await client.getFileMetadata({ path: "m" });
    return {};
  });
}
process.stdout.write(JSON.stringify(result) + "\n");
