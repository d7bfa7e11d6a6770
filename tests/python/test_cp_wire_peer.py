"""The control-plane binary codec against an independent peer: protoc and
Python's protobuf, with cp_wire/cp_payloads.proto (the messages' field
numbers, types and presence) compiled at test time.

- Messages the peer builds and encodes (maps of at most one entry, so that the
  bytes are stable) are decoded and re-encoded by the codec to equal bytes,
  unknown fields of every wire type included.
- Random records the codec encodes are decoded by the peer without any field
  it does not know (beyond the unknown fields the records carry), encoded
  again by it, and decoded back by the codec to records equal to the originals.
- Random records written as JSON are read by the peer's JSON mapping into the
  same values (checked the same way, through the binary form).
"""

import importlib
import pathlib
import random
import shutil
import subprocess
import sys
import warnings

import pytest

with warnings.catch_warnings():
    # The peer's well-known-type helpers use a deprecated datetime call.
    warnings.simplefilter("ignore", DeprecationWarning)
    from google.protobuf import json_format

from conftest import BUILD_DIR

DRIVER = BUILD_DIR / "tests" / "native" / "control_plane_proto" / "cp_wire_driver"
PROTO_DIR = pathlib.Path(__file__).parent / "cp_wire"
TYPES = ["Call", "Execution", "ExecutionValue"]
ROUNDS = 150


@pytest.fixture(scope="module")
def pb2(tmp_path_factory):
    if shutil.which("protoc") is None:
        pytest.skip("protoc is not installed")
    out = tmp_path_factory.mktemp("cp_wire")
    subprocess.run(["protoc", f"-I{PROTO_DIR}", "-I/usr/include", f"--python_out={out}",
                    "cp_payloads.proto"], check=True)
    sys.path.insert(0, str(out))
    try:
        yield importlib.import_module("cp_payloads_pb2")
    finally:
        sys.path.remove(str(out))


def drive(lines):
    """Sends request lines to the driver; returns its answer lines."""
    done = subprocess.run([str(DRIVER)], input="".join(line + "\n" for line in lines),
                          capture_output=True, text=True, timeout=120, check=True)
    answers = done.stdout.splitlines()
    assert len(answers) == len(lines)
    return answers


class Filler:
    """Fills any message from its descriptor: every field kind, optional
    fields present or absent, a oneof on any member or none, maps of at most
    one entry, bounded nesting."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def text(self):
        return "".join(self.rng.choice(["a", "é", "€", "😀", "\n", '"', " "])
                       for _ in range(self.rng.randint(0, 5)))

    def scalar(self, field):
        t = field.type
        F = field
        if t == F.TYPE_STRING:
            return self.text()
        if t == F.TYPE_BYTES:
            return bytes(self.rng.randrange(256) for _ in range(self.rng.randint(0, 5)))
        if t == F.TYPE_BOOL:
            return self.rng.random() < 0.5
        if t == F.TYPE_UINT32:
            return self.rng.choice([0, 1, 300, 2**32 - 1, self.rng.randrange(2**32)])
        if t == F.TYPE_INT32:
            return self.rng.choice([0, -1, 2**31 - 1, -2**31, self.rng.randrange(-2**31, 2**31)])
        if t == F.TYPE_INT64:
            return self.rng.choice([0, -1, 2**63 - 1, -2**63, self.rng.randrange(-2**63, 2**63)])
        if t == F.TYPE_DOUBLE:
            return self.rng.choice([0.0, -0.0, 1.5, 1e300, self.rng.uniform(-1e6, 1e6)])
        if t == F.TYPE_ENUM:
            # Open enums: numbers no member names travel too.
            return self.rng.choice([0, 1, 2, 7, -1, 2**31 - 1])
        raise AssertionError(f"no random value for {field.full_name}")

    def fill(self, msg, depth=0):
        desc = msg.DESCRIPTOR
        chosen = {}
        for oneof in desc.oneofs:
            if not oneof.name.startswith("_"):  # a real oneof, not an optional field's
                choices = [None] + list(oneof.fields)
                chosen[oneof.name] = self.rng.choice(choices if depth < 6 else [None])
        for field in desc.fields:
            oneof = field.containing_oneof
            if oneof is not None and not oneof.name.startswith("_"):
                if chosen[oneof.name] is not field:
                    continue
                self.set_field(msg, field, depth, force=True)
            else:
                self.set_field(msg, field, depth, force=False)

    def set_field(self, msg, field, depth, force):
        F = field
        is_map = (field.type == F.TYPE_MESSAGE and field.message_type.GetOptions().map_entry)
        if field.label == F.LABEL_REPEATED:
            container = getattr(msg, field.name)
            if is_map:
                if self.rng.random() < 0.5 and depth < 6:
                    key = self.text()
                    value_field = field.message_type.fields_by_name["value"]
                    if value_field.type == F.TYPE_MESSAGE:
                        self.fill(container[key], depth + 1)
                    else:
                        container[key] = self.scalar(value_field)
                return
            for _ in range(self.rng.randint(0, 2) if depth < 6 else 0):
                if field.type == F.TYPE_MESSAGE:
                    self.fill(container.add(), depth + 1)
                else:
                    container.append(self.scalar(field))
            return
        if field.type == F.TYPE_MESSAGE:
            if force or (depth < 6 and self.rng.random() < 0.5):
                sub = getattr(msg, field.name)
                sub.SetInParent()
                self.fill(sub, depth + 1)
            return
        if force or field.has_presence and self.rng.random() < 0.5 or self.rng.random() < 0.5:
            setattr(msg, field.name, self.scalar(field))


# Field 11 of every wire type: varint, fixed64, byte string, group (holding a
# varint and a nested group), fixed32.
UNKNOWN_11 = bytes.fromhex("5805" "590102030405060708" "5a0161" "5b0801 0b1001 0c 5c"
                           .replace(" ", "") + "5d01020304")


def test_peer_encodings_round_trip_to_equal_bytes(pb2):
    filler = Filler(7)
    lines, expected = [], []
    for i in range(ROUNDS):
        for name in TYPES:
            msg = getattr(pb2, name)()
            filler.fill(msg)
            data = msg.SerializeToString()
            if name == "Call" and i % 3 == 0:
                data += UNKNOWN_11  # after field 20, where the codec writes them back
            lines.append(f"{name} roundtrip {data.hex()}")
            expected.append(f"ok {data.hex()}")
    answers = drive(lines)
    for line, answer, want in zip(lines, answers, expected):
        assert answer == want, line


def unknown_numbers(msg):
    """Every unknown field number inside a parsed message, nested ones included."""
    numbers = [f.field_number for f in msg.UnknownFields()]
    for field, value in msg.ListFields():
        if field.type != field.TYPE_MESSAGE:
            continue
        if field.message_type.GetOptions().map_entry:
            values = value.values() if field.message_type.fields_by_name["value"].type == \
                field.TYPE_MESSAGE else []
        elif field.label == field.LABEL_REPEATED:
            values = value
        else:
            values = [value]
        for sub in values:
            numbers += unknown_numbers(sub)
    return numbers


def test_codec_encodings_read_by_the_peer(pb2):
    samples = drive([f"{name} sample {seed}" for seed in range(ROUNDS) for name in TYPES])
    lines = []
    for (seed, name), answer in zip(((s, n) for s in range(ROUNDS) for n in TYPES), samples):
        status, data = answer.split(" ")
        assert status == "ok"
        msg = getattr(pb2, name)()
        msg.ParseFromString(bytes.fromhex(data))
        # The random records carry unknown fields numbered from 1000 only: a
        # lower unknown number would be a field the codec wrote wrongly.
        assert all(n >= 1000 for n in unknown_numbers(msg)), (name, seed)
        lines.append(f"{name} same {seed} {msg.SerializeToString().hex()}")
    for line, answer in zip(lines, drive(lines)):
        assert answer == "ok", (line, answer)


def test_spot_values_seen_by_the_peer(pb2):
    [answer] = drive(["Call roundtrip " + bytes.fromhex("0a0163" "3000" "820102 2000").hex()])
    msg = pb2.Call()
    msg.ParseFromString(bytes.fromhex(answer.split(" ")[1]))
    assert msg.name == "c"
    assert msg.HasField("state") and msg.state == pb2.STATE_SNAPSHOTTED
    assert msg.principal.HasField("email_verified") and not msg.principal.email_verified


def test_json_written_read_by_the_peer(pb2):
    cases = [(seed, name) for seed in range(ROUNDS) for name in TYPES]
    texts = drive([f"{name} json {seed}" for seed, name in cases])
    lines = []
    for (seed, name), answer in zip(cases, texts):
        status, data = answer.split(" ")
        assert status == "ok"
        text = bytes.fromhex(data).decode("utf-8")
        msg = json_format.Parse(text, getattr(pb2, name)())
        lines.append(f"{name} same_json {seed} {msg.SerializeToString().hex()}")
    for line, answer in zip(lines, drive(lines)):
        assert answer == "ok", (line, answer)
