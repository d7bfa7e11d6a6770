"""Writes the .pyi stubs of the three client modules from the built extension.

Nothing here is kept by hand: every name, order, parameter, default, property,
enum member, base class and type is read from the module, which builds its
classes from the native field and method tables.

- Structure: `__all__` in order; a class is an exception, an enum (its members
  are instances of it held by the class), a record or a client (properties and
  methods in table order); parameters and defaults are the text signatures.
- Types of parameters and properties come from the field kinds, as the
  module's own conversions state them: each conversion is handed a probe that
  no kind accepts, and the refusal names the type it wanted (for a sequence or
  a map, a second probe inside one names the element's type). That names what
  a getter gives; what a parameter or a setter takes is then widened by every
  other form its conversion accepts when tried (bytes as a bytearray, a
  memoryview or a sequence of ints; an integer as any object with __index__;
  a list as any sequence). A setter that takes None marks a property
  `X | None` (the getter returns None exactly where the setter takes it); a
  read-only property's type is its value's.
- Layout: the client modules are attributes of the extension, not importable
  submodules, so their stubs live under private names and the package stub
  re-exports them as attributes: `from quillbrook_sdk.quillbrook_client_py
  import uc_client_py` type-checks, `import quillbrook_sdk.quillbrook_client_py.
  uc_client_py` does not (it fails at run time too).
- Return types are the types of what each method returns when a dumb local
  peer answers every request with an empty success (one empty element in a
  listing, one empty message in a stream, identifiers in the form the
  services check): records, `list[...]`, tuples, `bytes`, None, or the client
  objects that a method hands out. Arguments are the simplest values of their
  types; text that a method checks for its form is tried in a few forms.
- Anything the module does not show this way stops the generator with an
  error naming the method, rather than writing a guess.

Run inside the root after a build (tools/test.sh checks that the committed
stubs are what this writes):
  ./dev run sh -c 'PYTHONPATH=build/python python3.14 tools/gen_stubs.py python/quillbrook_sdk/quillbrook_client_py'
"""
import http.server
import inspect
import itertools
import json
import pathlib
import re
import sys
import threading

import quillbrook_sdk.quillbrook_client_py as umbrella

UUID = "00000000-0000-4000-8000-000000000000"


class Probe:
    """A value that no conversion of the module accepts."""


PROBE = Probe()


class Unknown(Exception):
    pass


# ---------------------------------------------------------------- the peer

class Peer(http.server.ThreadingHTTPServer):
    """Answers every request with an empty success. A listing gets one empty
    element under each key its method could read it from."""
    daemon_threads = True
    list_keys: list[str] = []
    id_keys: list[str] = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        kind = self.headers.get("Content-Type") or ""
        if "connect+proto" in kind:
            # A stream: one empty message, then the end of the stream.
            body = b"\x00\x00\x00\x00\x00" + b"\x02" + len(b"{}").to_bytes(4, "big") + b"{}"
        elif "proto" in kind:
            body = b""
        else:
            # Identifiers in the form every service takes (some calls read
            # one from a first reply and pass it on).
            reply = {key: UUID for key in self.server.id_keys}
            reply.update({key: [{}] for key in self.server.list_keys})
            body = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header("Content-Type", kind if "proto" in kind else "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = do_PATCH = do_PUT = do_DELETE = answer


def listing_keys(method_name):
    """The key sets a listing named list_a_b_c may be read from: a_b_c, b_c
    and c in snake case, then in camel case (a service that reads both calls
    the two spellings one field)."""
    if not method_name.startswith("list_"):
        return [[]]
    words = method_name[len("list_"):].split("_")
    tails = [words[i:] for i in range(len(words))]
    return [["_".join(t) for t in tails],
            [t[0] + "".join(w.capitalize() for w in t[1:]) for t in tails]]


# ---------------------------------------------------------------- types

def qualified(t):
    return t.rsplit(".", 1)[-1]


def named_type(error):
    """The type a refused conversion asked for."""
    text = str(error)
    m = re.search(r"is not an instance of '([\w.]+)'", text)
    if m:
        return qualified(m.group(1))
    if "cannot be interpreted as an integer" in text:
        return "int"
    raise Unknown(f"unrecognised refusal: {type(error).__name__}: {text}")


def wanted_type(attempt):
    """The type a conversion gives back: `attempt(value)` runs the conversion
    and returns the exception it raised (None when it accepted the value)."""
    error = attempt(PROBE)
    if error is None:
        raise Unknown("the conversion accepted a probe")
    name = named_type(error)
    if name == "Sequence":
        item = wanted_type(lambda v: attempt([v]))
        # Bytes are the one kind that takes a sequence of integers.
        return "bytes" if item == "int" else f"list[{item}]"
    if name == "dict":
        return f"dict[str, {wanted_type(lambda v: attempt({'k': v}))}]"
    return name


class Index:
    """An integer only through __index__ (as a numpy integer is)."""

    def __index__(self):
        return 1


# The other forms a conversion may take in place of the type it gives back,
# each with its type's name; kept in the order written.
WIDER_FORMS = {
    "bytes": [("bytes", lambda: b""), ("bytearray", bytearray), ("memoryview", lambda: memoryview(b"")),
              ("Sequence[int]", lambda: [0])],
    "int": [("SupportsIndex", Index)],
}


def taken_type(attempt):
    """The type a conversion takes: the type it gives back, widened by the
    other forms it accepts."""
    return widened(wanted_type(attempt), attempt)


def widened(given, attempt):
    if given in WIDER_FORMS:
        taken = [name for name, value in WIDER_FORMS[given] if attempt(value()) is None]
        return " | ".join(taken) if taken else given
    if given.startswith("list["):
        item = widened(given[len("list["):-1], lambda v: attempt([v]))
        return f"Sequence[{item}]" if attempt(()) is None else f"list[{item}]"
    return given


def value_type(value, module):
    if value is None:
        return "None"
    if isinstance(value, (bool, int, str, bytes)):
        return type(value).__name__
    if isinstance(value, tuple):
        return "tuple[" + ", ".join(value_type(v, module) for v in value) + "]"
    if isinstance(value, list):
        if not value:
            raise Unknown("an empty list tells no element type")
        return f"list[{value_type(value[0], module)}]"
    if isinstance(value, dict):
        return "dict[str, str]" if not value else f"dict[str, {value_type(next(iter(value.values())), module)}]"
    name = type(value).__name__
    if getattr(module, name, None) is type(value):
        return name
    raise Unknown(f"a value of type {name}")


def error_of(call):
    try:
        call()
    except Exception as error:  # noqa: BLE001 - the refusal is the answer
        return error
    return None


def noted(error, name):
    """Whether the conversion error is the one of parameter `name`."""
    return any(f"'{name}'" in note for note in getattr(error, "__notes__", []))


# ---------------------------------------------------------------- signatures

class Param:
    def __init__(self, p):
        self.name = p.name
        self.kind = p.kind
        self.has_default = p.default is not inspect.Parameter.empty
        self.default = p.default
        self.type = None

    def text(self):
        if self.has_default and self.default is None:
            annotation = self.type if self.type.endswith("| None") else f"{self.type} | None"
            return f"{self.name}: {annotation} = None"
        if self.has_default:
            default = "..." if self.default is Ellipsis else repr(self.default)
            return f"{self.name}: {self.type} = {default}"
        return f"{self.name}: {self.type}"


def signature_params(callable_, skip_first):
    params = list(inspect.signature(callable_).parameters.values())
    return [Param(p) for p in (params[1:] if skip_first else params)]


def join_params(first, params):
    out = [first] if first else []
    positional_only = [p for p in params if p.kind is inspect.Parameter.POSITIONAL_ONLY]
    keyword_only_started = False
    for p in params:
        if p.kind is inspect.Parameter.KEYWORD_ONLY and not keyword_only_started:
            out.append("*")
            keyword_only_started = True
        out.append(p.text())
        if positional_only and p is positional_only[-1]:
            out.append("/")
    return ", ".join(out)


def typed_call(function, params, sample):
    """Fills each parameter's type, probing them in order; returns values
    of the required ones (`sample(type, name)` gives one)."""
    args = {}
    for i, p in enumerate(params):
        def attempt(value, p=p):
            trial = dict(args)
            trial[p.name] = value
            for later in params[i + 1:]:
                if not later.has_default:
                    trial[later.name] = PROBE
            error = error_of(lambda: call_with(function, params, trial))
            # Only a refusal noted against this parameter is its conversion's:
            # anything else (a later probe refused, the call failing on its
            # own) means the value was taken.
            return error if error is not None and noted(error, p.name) else None
        p.type = taken_type(attempt)
        if not p.has_default:
            args[p.name] = sample(p.type, p.name)
    return args


def call_with(function, params, values):
    positional = [values[p.name] for p in params
                  if p.kind is inspect.Parameter.POSITIONAL_ONLY and p.name in values]
    keywords = {p.name: values[p.name] for p in params
                if p.kind is not inspect.Parameter.POSITIONAL_ONLY and p.name in values}
    return function(*positional, **keywords)


# Forms of text that some parameters check: a plain name, a UUID, dotted
# names, JSON, an access word, a storage URL and a securable type.
TEXT_FORMS = ("x", UUID, "a.b.c", "a.b", "{}", "read", "s3://bucket/path", "table")


def successful_call(function, params, args, peer, sample=None):
    """What the function returns from the peer. Text parameters are tried in
    the forms above (the first combination that works); then with one optional
    parameter given as well (some calls need one of a group)."""
    arg_sets = [args] + [dict(args, **{p.name: sample(p.type.removesuffix(" | None"))})
                         for p in params if sample and p.name not in args]
    last = None
    for keys in listing_keys(getattr(function, "__name__", "")):
        peer.list_keys = keys
        result = None
        for values in candidate_arguments(params, arg_sets):
            try:
                result = call_with(function, params, values)
                break
            except Exception as error:  # noqa: BLE001 - try the next arguments
                last = error
        else:
            continue
        if result != []:
            return result
    if last is None:
        return result
    raise Unknown(f"{function} fails with every argument: {type(last).__name__}: {last}")


def candidate_arguments(params, arg_sets, limit=2000):
    count = 0
    for given in arg_sets:
        texts = [p.name for p in params if p.name in given and p.type.startswith("str")
                 and "url" not in p.name]
        for forms in itertools.product(TEXT_FORMS, repeat=len(texts)):
            yield dict(given, **dict(zip(texts, forms)))
            count += 1
            if count >= limit:
                return


# ---------------------------------------------------------------- classes

def enum_members(cls):
    return [k for k, v in vars(cls).items() if isinstance(v, cls)]


def properties(cls):
    return [k for k, v in vars(cls).items()
            if type(v).__name__ == "getset_descriptor" and not k.startswith("__")]


def methods(cls):
    return [k for k, v in vars(cls).items()
            if type(v).__name__ == "method_descriptor" and not k.startswith("__")]


def free_doc(doc):
    """A docstring without its text signature."""
    if not doc:
        return ""
    if "\n--\n\n" in doc:
        doc = doc.split("\n--\n\n", 1)[1]
    return doc.strip()


def doc_lines(doc, indent):
    doc = free_doc(doc)
    if not doc:
        return []
    doc = doc.replace("\\", "\\\\").replace('"""', '\\"\\"\\"').replace("\n", "\n" + indent)
    return [indent + '"""' + doc.replace("\n" + indent + "\n", "\n\n") + '"""']


class ModuleStubs:
    def __init__(self, module, peer, peer_url):
        self.module = module
        self.peer = peer
        self.peer_url = peer_url
        self.instances = {}  # class name -> an instance (clients bound to the peer)
        self.method_lines = {}  # class name -> its methods' lines
        self.constructors = {}  # class name -> its constructor's parameters

    def sample(self, t, name=""):
        """A value of type t that its conversion accepts."""
        if t.endswith(" | None"):
            return None
        t = t.split(" | ")[0]
        if t == "str" and "url" in name:
            return self.peer_url
        simple = {"str": "x", "int": 1, "bool": False, "bytes": b""}
        if t in simple:
            return simple[t]
        if t == "SupportsIndex":
            return 1
        if t.startswith(("list[", "Sequence[")):
            return []
        if t.startswith("dict["):
            return {}
        cls = getattr(self.module, t)
        members = enum_members(cls)
        if members:
            return getattr(cls, members[0])
        return self.construct(cls)

    def property_types(self, cls, obj, name):
        """The types a property gives and takes."""
        descriptor = vars(cls)[name]
        try:
            setattr(obj, name, getattr(obj, name))
        except AttributeError:
            given = value_type(descriptor.__get__(obj), self.module)  # read-only
            return given, given
        attempt = lambda v: error_of(lambda: setattr(obj, name, v))  # noqa: E731
        given = wanted_type(attempt)
        taken = widened(given, attempt)
        if attempt(None) is None:
            return given + " | None", taken + " | None"
        return given, taken

    def construct(self, cls):
        """A new object of cls from its constructor's required parameters."""
        if cls.__name__ not in self.constructors:
            params = signature_params(cls, skip_first=False)
            self.constructors[cls.__name__] = (params, typed_call(cls, params, self.sample))
        params, args = self.constructors[cls.__name__]
        return successful_call(cls, params, args, self.peer)

    def class_lines(self, name, cls):
        if issubclass(cls, BaseException):
            base = cls.__bases__[0]
            return [f"class {name}({base.__name__}):"] + (doc_lines(cls.__doc__, "    ") or ["    ..."])
        body = doc_lines(cls.__doc__, "    ")
        members = enum_members(cls)
        for member in members:
            body.append(f"    {member}: Final[{name}]")
        obj = getattr(cls, members[0]) if members else self.instances.get(name)
        if cls.__text_signature__ is not None:
            obj = self.construct(cls)
            params = self.constructors[name][0]
            body.append(f"    def __new__({join_params('cls', params)}) -> {name}: ...")
        if name in self.instances:
            obj = self.instances[name]
        for prop in properties(cls):
            given, taken = self.property_types(cls, obj, prop)
            body += ["    @property", f"    def {prop}(self) -> {given}: ..."]
            if type(vars(cls)[prop]).__name__ == "getset_descriptor" and self.settable(obj, prop):
                body += [f"    @{prop}.setter", f"    def {prop}(self, value: {taken}) -> None: ..."]
        body += self.method_lines.get(name, [])
        for dunder, line in (("__int__", "def __int__(self) -> int: ..."),
                             ("__index__", "def __index__(self) -> int: ..."),
                             ("__eq__", "def __eq__(self, value: object, /) -> bool: ..."),
                             ("__ne__", "def __ne__(self, value: object, /) -> bool: ..."),
                             ("__repr__", "def __repr__(self) -> str: ...")):
            if dunder in vars(cls):
                body.append("    " + line)
        if "__eq__" in vars(cls) and cls.__hash__ is None:
            body.append("    __hash__: ClassVar[None]  # type: ignore[assignment]")
        return ["@final", f"class {name}:"] + (body or ["    ..."])

    def settable(self, obj, prop):
        try:
            setattr(obj, prop, getattr(obj, prop))
        except AttributeError:
            return False
        except Exception:  # noqa: BLE001 - a setter that exists but refuses this value
            return True
        return True

    def client_methods(self):
        """Types every method of every client class reachable from a
        constructible one, following the clients that methods hand out."""
        queue = []
        for name in self.module.__all__:
            cls = getattr(self.module, name)
            if inspect.isclass(cls) and methods(cls) and cls.__text_signature__ is not None \
                    and not enum_members(cls):
                self.instances[name] = self.construct(cls)
                queue.append(name)
        while queue:
            name = queue.pop(0)
            obj = self.instances[name]
            cls = type(obj)
            lines = []
            for method in methods(cls):
                bound = getattr(obj, method)
                params = signature_params(bound, skip_first=False)
                args = typed_call(bound, params, self.sample)
                produced = successful_call(bound, params, args, self.peer, self.sample)
                result = value_type(produced, self.module)
                if result in self.module.__all__ and result not in self.instances \
                        and methods(type(produced)):
                    self.instances[result] = self.fullest(bound, params, args) or produced
                    queue.append(result)
                head = f"    def {method}({join_params('self', params)}) -> {result}:"
                doc = doc_lines(bound.__doc__, "        ")
                lines += [head] + doc if doc else [head + " ..."]
            self.method_lines[name] = lines

    def fullest(self, function, params, args):
        """The client a method hands out when every parameter is given (a
        client may need its optional names for some of its calls)."""
        given = dict(args, **{p.name: self.sample(p.type.removesuffix(" | None"))
                              for p in params if p.name not in args})
        try:
            return successful_call(function, params, given, self.peer)
        except Unknown:
            return None

    def function_lines(self, name, function):
        params = signature_params(function, skip_first=False)
        args = typed_call(function, params, self.sample)
        result = value_type(successful_call(function, params, args, self.peer, self.sample), self.module)
        return [f"def {name}({join_params('', params)}) -> {result}: ..."]

    def id_keys(self):
        """The names of the text fields named like identifiers."""
        keys = set()
        for name in self.module.__all__:
            cls = getattr(self.module, name)
            if not inspect.isclass(cls) or issubclass(cls, BaseException) or enum_members(cls):
                continue
            try:
                obj = cls()
            except Exception:  # noqa: BLE001 - a class that needs arguments holds no ids
                continue
            keys.update(p for p in properties(cls) if (p == "id" or p.endswith("_id"))
                        and error_of(lambda p=p: setattr(obj, p, UUID)) is None)
        return sorted(keys)

    def text(self):
        self.peer.id_keys = self.id_keys()
        self.client_methods()
        out = [f'"""Type information of {self.module.__name__.rsplit(".", 1)[-1]}, written by '
               'tools/gen_stubs.py from the built module."""',
               "from collections.abc import Sequence",
               "from typing import ClassVar, Final, SupportsIndex, final", "", "__all__ = ["]
        out += [f'    "{name}",' for name in self.module.__all__]
        out += ["]", ""]
        for name in self.module.__all__:
            member = getattr(self.module, name)
            if inspect.isclass(member):
                out += self.class_lines(name, member)
            else:
                out += self.function_lines(name, member)
            out.append("")
        return "\n".join(out).rstrip() + "\n"


def stub_name(module_name):
    """The private name a client module's stub file has (see the layout above)."""
    return "_" + module_name


def main():
    folder = pathlib.Path(sys.argv[1])
    peer = Peer(("127.0.0.1", 0), Handler)
    threading.Thread(target=peer.serve_forever, daemon=True).start()
    peer_url = f"http://127.0.0.1:{peer.server_address[1]}"
    try:
        lines = ['"""Type information of the extension module: the three client modules, its',
                 'attributes (they are not submodules: import them from here, not by a dotted',
                 'name)."""']
        lines += [f"from . import {stub_name(name)} as {name}" for name in umbrella.__all__]
        lines += ["", "__all__ = ["] + [f'    "{name}",' for name in umbrella.__all__] + ["]"]
        (folder / "__init__.pyi").write_text("\n".join(lines) + "\n")
        for name in umbrella.__all__:
            module = getattr(umbrella, name)
            (folder / f"{stub_name(name)}.pyi").write_text(ModuleStubs(module, peer, peer_url).text())
    finally:
        peer.shutdown()


if __name__ == "__main__":
    main()
