"""Runs mypy's stubtest over the package, with the client modules importable
by their dotted names.

The extension adds its three client modules as attributes and does not enter
them in sys.modules, so `import quillbrook_sdk.quillbrook_client_py.uc_client_py`
(what stubtest does for each stub file) would fail; this enters them first.
Arguments are stubtest's.
"""
import sys

import quillbrook_sdk.quillbrook_client_py as umbrella
from mypy import stubtest

for name in umbrella.__all__:
    sys.modules[f"{umbrella.__name__}.{name}"] = getattr(umbrella, name)

sys.exit(stubtest.main())
