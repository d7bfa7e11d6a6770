"""`pip install .` builds and installs a package that imports."""
import os
import pathlib
import subprocess
import sys

REPO = pathlib.Path(__file__).parents[2]


def test_pip_install_builds_an_importable_package(tmp_path):
    # Only the installed package may be found, not the build tree.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = venv / "bin" / "python"
    install = subprocess.run(
        [str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", str(REPO)],
        capture_output=True, text=True, timeout=1200, env=env)
    assert install.returncode == 0, install.stdout + install.stderr
    done = subprocess.run(
        [str(python), "-c",
         "import quillbrook_sdk.quillbrook_client_py as m; print(m.__file__); print(*m.__all__)"],
        capture_output=True, text=True, cwd=tmp_path, timeout=60, env=env)
    assert done.returncode == 0, done.stderr
    installed, names = done.stdout.splitlines()
    assert installed.startswith(str(venv))
    assert names.split() == ["file_service_client_py", "quillbrook_control_plane_client_py", "uc_client_py"]
