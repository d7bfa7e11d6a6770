"""Python's protobuf runtime as an independent codec of the file-service
messages: it decodes what the client encodes and encodes what the client
decodes, unknown fields included.

Run: python3 fs_pb_peer.py DESCRIPTOR_SET
(a FileDescriptorSet of tests/peers/fs_connect/files.proto, with imports).
It prints {"ready": true}, then answers JSON lines on stdin, one line each:

  {"decode": TYPE, "b64": BYTES}  -> {"text": TEXT_FORMAT, "b64": RE-ENCODED}
                                     or {"error": TEXT}
  {"encode": TYPE, "text": TEXT_FORMAT} -> {"b64": BYTES}

TYPE is a message name of quillbrook.filesystem.v1, or google.protobuf.Empty.
"""

import base64
import json
import sys

from google.protobuf import descriptor_pb2, descriptor_pool, message_factory, text_format


def main():
    files = descriptor_pb2.FileDescriptorSet()
    with open(sys.argv[1], "rb") as f:
        files.ParseFromString(f.read())
    pool = descriptor_pool.DescriptorPool()
    for proto in files.file:
        pool.Add(proto)
    factory = message_factory.MessageFactory(pool)

    def message(name):
        full = name if "." in name else "quillbrook.filesystem.v1." + name
        return factory.GetPrototype(pool.FindMessageTypeByName(full))()

    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        cmd = json.loads(line)
        try:
            if "decode" in cmd:
                msg = message(cmd["decode"])
                msg.ParseFromString(base64.b64decode(cmd["b64"]))
                answer = {
                    "text": text_format.MessageToString(msg, print_unknown_fields=True),
                    "b64": base64.b64encode(msg.SerializeToString()).decode(),
                }
            else:
                msg = message(cmd["encode"])
                text_format.Parse(cmd["text"], msg)
                answer = {"b64": base64.b64encode(msg.SerializeToString()).decode()}
        except Exception as e:  # the test shows the peer's own complaint
            answer = {"error": str(e)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
