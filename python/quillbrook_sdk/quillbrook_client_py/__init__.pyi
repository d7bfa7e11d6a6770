"""Type information of the extension module: the three client modules, its
attributes (they are not submodules: import them from here, not by a dotted
name)."""
from . import _file_service_client_py as file_service_client_py
from . import _quillbrook_control_plane_client_py as quillbrook_control_plane_client_py
from . import _uc_client_py as uc_client_py

__all__ = [
    "file_service_client_py",
    "quillbrook_control_plane_client_py",
    "uc_client_py",
]
