# Each import here fails at run time (the client modules are attributes of the
# extension, not submodules), so mypy --strict must refuse each line.
import quillbrook_sdk.quillbrook_client_py.uc_client_py  # E: import-not-found
from quillbrook_sdk.quillbrook_client_py.file_service_client_py import FileServiceClient  # E: import-not-found
from quillbrook_sdk.quillbrook_client_py.quillbrook_control_plane_client_py import Call  # E: import-not-found
