# Lines that mypy --strict must accept: the import forms that work at run time,
# and arguments in every form the conversions take.
from quillbrook_sdk import quillbrook_client_py
from quillbrook_sdk.quillbrook_client_py import file_service_client_py, uc_client_py

catalog: uc_client_py.UnityCatalogClient = quillbrook_client_py.uc_client_py.UnityCatalogClient(
    "https://catalog.example", token="t")
control = quillbrook_client_py.quillbrook_control_plane_client_py

fs = file_service_client_py.FileServiceClient("https://files.example", token="t")
fs.upload_file("/a", bytearray(b"x"))
fs.upload_file("/a", memoryview(b"x"))
fs.upload_file("/a", [120])
request = file_service_client_py.UploadFileRequest(chunk=bytearray(b"x"))
request.chunk = memoryview(b"y")
chunk: bytes = request.chunk
source = control.FunctionSource(parameter_names=("a", "b"))
source.parameter_names = ("c",)
names: list[str] = source.parameter_names


class Index:
    """An integer only through __index__, as a numpy integer is."""

    def __index__(self) -> int:
        return 1


fs.download_file("/a", offset=Index(), length=2)
