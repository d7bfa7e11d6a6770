"""Runs mypy's stubtest over the package, with each client module importable
under the private name of its stub file.

The extension adds its three client modules as attributes and does not enter
them in sys.modules; their stubs are `_<module>.pyi`, re-exported as attributes
by the package stub (so that a dotted import of a client module, which fails at
run time, is a type error too). stubtest imports every stub file's module by its
dotted name, so this enters each client module under its stub's name first.
Arguments are stubtest's.
"""
import sys

import quillbrook_sdk.quillbrook_client_py as umbrella
from mypy import stubtest

for name in umbrella.__all__:
    sys.modules[f"{umbrella.__name__}._{name}"] = getattr(umbrella, name)

sys.exit(stubtest.main())
