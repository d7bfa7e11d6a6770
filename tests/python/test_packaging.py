"""`pip wheel .` builds a small release wheel; installed, it imports and works."""
import os
import pathlib
import subprocess
import sys
import zipfile

REPO = pathlib.Path(__file__).parents[2]
MB = 1024 * 1024

# Calls that need no server: every client module imports, builds its records
# and clients, and refuses a bad URL with its own error.
SMOKE = """
import quillbrook_sdk.quillbrook_client_py as m
print(m.__file__)
print(*m.__all__)
uc, fs, cp = m.uc_client_py, m.file_service_client_py, m.quillbrook_control_plane_client_py
assert uc.Catalog(name="main") == uc.Catalog(name="main")
assert uc.UnityCatalogClient("http://127.0.0.1:9/api").catalog("main").schema("s") is not None
assert fs.DirectoryEntry(path="/a", file_size=3).file_size == 3
fs.FileServiceClient("http://127.0.0.1:9")
assert cp._decode_call(cp._encode_call(cp.Call(name="a"))).name == "a"
try:
    uc.parse_uc_url("not a url")
except uc.GenericError:
    pass
else:
    raise AssertionError("a bad URL was accepted")
"""


def dev_build_compiler():
    cache = pathlib.Path(os.environ.get("QB_BUILD_DIR", REPO / "build")) / "CMakeCache.txt"
    for line in cache.read_text().splitlines():
        if line.startswith("CMAKE_CXX_COMPILER:"):
            return line.split("=", 1)[1]
    raise AssertionError("no compiler in " + str(cache))


def test_release_wheel_is_small_and_works(tmp_path):
    # Only the installed package may be found, not the build tree. The wheel
    # is built with the development build's compiler (scikit-build-core would
    # pick Python's own name for it), so that ccache serves the objects.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["CXX"] = dev_build_compiler()
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = venv / "bin" / "python"
    pip = [str(python), "-m", "pip", "-q", "--disable-pip-version-check"]
    wheels = tmp_path / "wheels"
    built = subprocess.run(
        pip + ["wheel", "--no-build-isolation", "--no-index", "--no-deps", "-w", str(wheels), str(REPO)],
        capture_output=True, text=True, timeout=1800, env=env)
    assert built.returncode == 0, built.stdout + built.stderr
    [wheel] = wheels.glob("*.whl")
    assert wheel.stat().st_size <= 4 * MB, wheel.stat().st_size
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
    assert "quillbrook_sdk/py.typed" in names
    assert {f"quillbrook_sdk/quillbrook_client_py/{n}.pyi" for n in
            ["__init__", "_uc_client_py", "_file_service_client_py",
             "_quillbrook_control_plane_client_py"]} <= set(names)

    installed = subprocess.run(pip + ["install", "--no-index", str(wheel)],
                               capture_output=True, text=True, timeout=300, env=env)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    done = subprocess.run([str(python), "-c", SMOKE],
                          capture_output=True, text=True, cwd=tmp_path, timeout=60, env=env)
    assert done.returncode == 0, done.stderr
    module, names = done.stdout.splitlines()
    assert module.startswith(str(venv))
    assert names.split() == ["file_service_client_py", "quillbrook_control_plane_client_py", "uc_client_py"]
    assert pathlib.Path(module).stat().st_size <= 8 * MB, pathlib.Path(module).stat().st_size
