import os
import pathlib
import subprocess
import sys

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("QB_BUILD_DIR", pathlib.Path(__file__).parents[2] / "build"))
PACKAGE_DIR = BUILD_DIR / "python" / "quillbrook_sdk"


@pytest.fixture(scope="session")
def extension_path():
    """The built extension file of the default ABI."""
    [path] = PACKAGE_DIR.glob("quillbrook_client_py.*.so")
    return path


def run_python(code, *, env=None, cwd=None):
    """Runs `code` in a fresh interpreter process; returns the completed process."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    return subprocess.run([sys.executable, "-c", code], env=full_env, cwd=cwd,
                          capture_output=True, text=True, timeout=120)
