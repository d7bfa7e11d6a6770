"""Type information of the umbrella extension module and its client modules."""
from . import file_service_client_py as file_service_client_py
from . import quillbrook_control_plane_client_py as quillbrook_control_plane_client_py
from . import uc_client_py as uc_client_py
