"""Writes the .pyi stub of uc_client_py from the built module itself: every
member of __all__ in order, each class with its constructor and method
signatures (their text signatures), properties and enum members.

Run inside the root after a build:
  ./dev run sh -c 'PYTHONPATH=build/python python3 tools/gen_uc_stub.py > \
      python/quillbrook_sdk/quillbrook_client_py/uc_client_py.pyi'
"""
import inspect

import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py


def signature_text(text_signature, self_name="self"):
    inner = text_signature.strip()[1:-1]
    parts = [p.strip() for p in inner.split(",") if p.strip()]
    if parts and parts[0] == "$self":
        parts[0] = self_name
    return ", ".join(parts)


def class_lines(name, cls):
    lines = []
    if issubclass(cls, BaseException):
        return [f"class {name}({cls.__bases__[0].__name__}): ..."]
    lines.append("@final")
    lines.append(f"class {name}:")
    body = []
    if cls.__doc__:
        body.append('    """' + cls.__doc__.replace("\\", "\\\\") + '"""')
    members = [k for k, v in vars(cls).items() if isinstance(v, cls)]
    for member in members:
        body.append(f"    {member}: Final[{name}]")
    if cls.__text_signature__ and not members:
        body.append(f"    def __init__({signature_text(cls.__text_signature__.replace('(', '($self, ', 1).replace('($self, )', '($self)'))}) -> None: ...")
    for key, value in vars(cls).items():
        if type(value).__name__ == "getset_descriptor" and not key.startswith("__"):
            body.append("    @property")
            body.append(f"    def {key}(self): ...")
            body.append(f"    @{key}.setter")
            body.append(f"    def {key}(self, value) -> None: ...")
    for key, value in vars(cls).items():
        if type(value).__name__ == "method_descriptor" and not key.startswith("__"):
            body.append(f"    def {key}({signature_text(value.__text_signature__)}): ...")
    return lines + (body or ["    ..."])


def main():
    out = ['"""Type information of uc_client_py: its client classes, exceptions,',
           'parse_uc_url and the record and enum classes, in registration order."""',
           "from typing import Final, final", "", "__all__ = ["]
    out += [f'    "{name}",' for name in uc.__all__]
    out += ["]", ""]
    for name in uc.__all__:
        member = getattr(uc, name)
        if inspect.isclass(member):
            out += class_lines(name, member)
        else:
            out.append(f"def {name}({signature_text(member.__text_signature__)}) -> tuple[str, dict[str, str]]: ...")
        out.append("")
    print("\n".join(out).rstrip() + "\n")


main()
