"""Type information of the extension module: the three client modules."""
from . import file_service_client_py as file_service_client_py
from . import quillbrook_control_plane_client_py as quillbrook_control_plane_client_py
from . import uc_client_py as uc_client_py

__all__ = [
    "file_service_client_py",
    "quillbrook_control_plane_client_py",
    "uc_client_py",
]
