// The file service as a Connect server on the Node Connect libraries, for
// the client's tests. It serves HTTP/1.1 on one port and, given a key and a
// certificate, HTTP/2 over TLS on another (127.0.0.1, ephemeral ports), and
// prints {"http1": port, "h2": port} as its first line.
//
//   node server.mjs DESCRIPTOR_SET [KEY CERT]
//
// The request chooses the behaviour through its path (or the first
// message's path for UploadFile):
//   slow/MS/rest          waits MS milliseconds, then acts on rest
//   err/CODE/MESSAGE      fails with that Connect code (snake_case name)
//   chunks/N/SIZE[/err/CODE/MESSAGE]   DownloadFile: N chunks of SIZE bytes,
//                         byte j of chunk i being (7 i + j) mod 251, then
//                         the optional error
//   same/N/SIZE           DownloadFile: N chunks, all the same SIZE bytes
//                         (made once: for timing the clients, not the peer)
//   entries/N[/err/CODE/MESSAGE]       ListDirectoryStream: N entries
//   unknown               GetFileMetadata: the reply also holds field 99
//
// Every request is recorded raw (method, URL, HTTP version, headers as
// sent, body in base64, the client's port: one per connection). Commands on stdin, one per line, each answered by
// one line: "requests" (a JSON array of the records), "clear". The server
// stops when stdin closes.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import * as http from "node:http";
import * as http2 from "node:http2";
import { createInterface } from "node:readline";
import { create } from "@bufbuild/protobuf";
import { Code, ConnectError } from "@connectrpc/connect";
import { connectNodeAdapter } from "@connectrpc/connect-node";
import { loadSchema } from "./schema.mjs";

const [descriptorPath, keyPath, certPath] = process.argv.slice(2);
const schema = loadSchema(descriptorPath);
const recorded = [];

const codeByName = new Map(
  Object.entries(Code)
    .filter(([k]) => isNaN(Number(k)))
    .map(([k, v]) => [k.replace(/[A-Z]/g, (c, i) => (i ? "_" : "") + c.toLowerCase()), v]),
);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The path with any slow/MS/ prefix waited out.
async function behaviour(path) {
  const slow = /^slow\/(\d+)\/(.*)$/s.exec(path);
  if (slow) {
    await sleep(Math.min(Number(slow[1]), 10_000));
    return slow[2];
  }
  return path;
}

function failIfAsked(rest) {
  const m = /(?:^|\/)err\/([a-z_]+)(?:\/(.*))?$/s.exec(rest);
  if (m) throw new ConnectError(m[2] ?? "", codeByName.get(m[1]) ?? Code.Unknown);
}

function chunkBytes(i, size) {
  const out = new Uint8Array(size);
  for (let j = 0; j < size; j++) out[j] = (7 * i + j) % 251;
  return out;
}

const impl = {
  async deleteFile(req) {
    failIfAsked(await behaviour(req.path));
    return {};
  },
  async deleteDirectory(req) {
    failIfAsked(await behaviour(req.path));
    return {};
  },
  async createDirectory(req) {
    const path = await behaviour(req.path);
    failIfAsked(path);
    return { path, lastModified: 42n };
  },
  async getDirectoryMetadata(req) {
    const path = await behaviour(req.path);
    failIfAsked(path);
    return { path, lastModified: 43n };
  },
  async getFileMetadata(req) {
    const path = await behaviour(req.path);
    failIfAsked(path);
    const out = create(schema.message("FileMetadata"), {
      path,
      fileSize: BigInt(path.length),
      lastModified: 1700000000000n,
      contentType: "text/plain",
      etag: "etag-" + path,
      contentSha256: path.includes("sha") ? "abc" : undefined,
    });
    if (path === "unknown") out.$unknown = [{ no: 99, wireType: 0, data: new Uint8Array([5]) }];
    return out;
  },
  async listDirectoryContents(req) {
    const path = await behaviour(req.path);
    failIfAsked(path);
    const n = req.maxResults ?? 2;
    const contents = [];
    for (let i = 0; i < Math.min(n, 1000); i++) {
      contents.push({ path: `${path}/e${i}`, isDirectory: i % 2 === 1, fileSize: BigInt(i) });
    }
    return { contents, nextPageToken: req.pageToken !== undefined ? req.pageToken + "+" : "next" };
  },
  async *listDirectoryStream(req) {
    const path = await behaviour(req.path);
    const m = /^entries\/(\d+)/.exec(path);
    const n = m ? Math.min(Number(m[1]), 100_000) : 0;
    for (let i = 0; i < n; i++) {
      yield { path: `e${i}`, isDirectory: i % 2 === 1, fileSize: BigInt(i), lastModified: BigInt(1000 + i) };
    }
    failIfAsked(path);
  },
  async *downloadFile(req) {
    const path = await behaviour(req.path);
    const same = /^same\/(\d+)\/(\d+)$/.exec(path);
    if (same) {
      const chunk = chunkBytes(0, Math.min(Number(same[2]), 4 << 20));
      for (let i = 0; i < Math.min(Number(same[1]), 100_000); i++) yield { chunk };
      return;
    }
    const m = /^chunks\/(\d+)\/(\d+)/.exec(path);
    if (m) {
      const n = Math.min(Number(m[1]), 100_000);
      const size = Math.min(Number(m[2]), 4 << 20);
      for (let i = 0; i < n; i++) yield { chunk: chunkBytes(i, size) };
    }
    failIfAsked(path);
  },
  async uploadFile(requests) {
    let count = 0;
    let total = 0;
    let first;
    const hash = createHash("sha256");
    for await (const r of requests) {
      if (count === 0) first = r;
      count++;
      total += r.chunk.length;
      hash.update(r.chunk);
    }
    const path = first ? await behaviour(first.path) : "";
    failIfAsked(path);
    return {
      path,
      fileSize: BigInt(total),
      etag: `n=${count}`,
      contentSha256: hash.digest("hex"),
    };
  },
};

const adapter = connectNodeAdapter({
  routes: (router) => router.service(schema.service, impl),
  readMaxBytes: 0x7fffffff,
});

// Records the request as it arrives and its raw body as the adapter reads
// it: complete before any reply is written, so a client that has its answer
// finds its request recorded.
function recording(req, res) {
  const chunks = [];
  const headers = [];
  for (let i = 0; i < req.rawHeaders.length; i += 2) {
    headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  }
  const record = {
    method: req.method,
    url: req.url,
    version: req.httpVersion,
    headers,
    body: "",
    port: req.socket.remotePort,
  };
  recorded.push(record);
  const update = () => {
    record.body = Buffer.concat(chunks).toString("base64");
  };
  const iterate = req[Symbol.asyncIterator].bind(req);
  req[Symbol.asyncIterator] = async function* () {
    for await (const c of iterate()) {
      chunks.push(c);
      yield c;
    }
    update();
  };
  res.on("finish", update);
  adapter(req, res);
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

const servers = [http.createServer(recording)];
const ports = { http1: await listen(servers[0]), h2: null };
if (keyPath && certPath) {
  const h2 = http2.createSecureServer(
    { key: readFileSync(keyPath), cert: readFileSync(certPath), allowHTTP1: false },
    recording,
  );
  servers.push(h2);
  ports.h2 = await listen(h2);
}
process.stdout.write(JSON.stringify(ports) + "\n");

const lines = createInterface({ input: process.stdin });
lines.on("line", (line) => {
  if (line === "requests") {
    process.stdout.write(JSON.stringify(recorded) + "\n");
  } else if (line === "clear") {
    recorded.length = 0;
    process.stdout.write("ok\n");
  } else {
    process.stdout.write(JSON.stringify({ error: "unknown command" }) + "\n");
  }
});
lines.on("close", () => process.exit(0));
