"""Type information of the umbrella extension module and its client modules."""
from . import quillbrook_control_plane_client_py as quillbrook_control_plane_client_py
