"""Start-up of the extension: the umbrella module and the three client modules."""
import ctypes
import importlib
import os
import sys
import sysconfig
import textwrap

from conftest import run_python

CLIENT_MODULES = ["file_service_client_py", "quillbrook_control_plane_client_py", "uc_client_py"]


def test_umbrella_adds_the_client_modules_without_registering_them():
    import quillbrook_sdk.quillbrook_client_py as umbrella

    assert umbrella.__all__ == CLIENT_MODULES
    assert umbrella.__doc__ == ""
    for name in CLIENT_MODULES:
        sub = getattr(umbrella, name)
        assert sub.__name__ == name
        assert name not in sys.modules
    assert umbrella.uc_client_py.__doc__ == (
        "Standalone extension module and embeddable low-level UC surface.")
    assert umbrella.file_service_client_py.__doc__ == ""
    assert umbrella.quillbrook_control_plane_client_py.__doc__ == ""


def test_every_public_member_is_listed_in_all():
    """Modules have no method table: whatever they hold besides CPython's own
    attributes was added with add_member, in the order of __all__."""
    import quillbrook_sdk.quillbrook_client_py as umbrella

    for module in [umbrella] + [getattr(umbrella, name) for name in CLIENT_MODULES]:
        public = [name for name in vars(module) if not name.startswith("__")]
        assert public == getattr(module, "__all__", []), module.__name__


class _Slot(ctypes.Structure):
    _fields_ = [("slot", ctypes.c_int), ("value", ctypes.c_void_p)]


# The object header that starts a module definition: the free-threaded build's
# carries an owning thread, its flags, lock and GC bits, and two counts.
_HEADER = ([("ob_tid", ctypes.c_size_t), ("ob_flags", ctypes.c_uint16),
            ("ob_mutex", ctypes.c_uint8), ("ob_gc_bits", ctypes.c_uint8),
            ("ob_ref_local", ctypes.c_uint32), ("ob_ref_shared", ctypes.c_ssize_t)]
           if sysconfig.get_config_var("Py_GIL_DISABLED")
           else [("ob_refcnt", ctypes.c_ssize_t)]) + [("ob_type", ctypes.c_void_p)]


class _ModuleDef(ctypes.Structure):
    """PyModuleDef, with the object header of the running build."""
    _fields_ = _HEADER + [
        ("m_init", ctypes.c_void_p), ("m_index", ctypes.c_ssize_t),
        ("m_copy", ctypes.c_void_p), ("m_name", ctypes.c_char_p),
        ("m_doc", ctypes.c_char_p), ("m_size", ctypes.c_ssize_t),
        ("m_methods", ctypes.c_void_p), ("m_slots", ctypes.POINTER(_Slot)),
        ("m_traverse", ctypes.c_void_p), ("m_clear", ctypes.c_void_p),
        ("m_free", ctypes.c_void_p)]


PY_MOD_EXEC, PY_MOD_GIL, PY_MOD_GIL_NOT_USED = 2, 4, 1


def test_each_definition_has_only_the_exec_and_gil_slots(extension_path):
    """No state, no method table, no GC hooks, and no slot that would claim
    support for several interpreters."""
    library = ctypes.PyDLL(str(extension_path))
    for name in ["quillbrook_client_py"] + CLIENT_MODULES:
        init = getattr(library, "PyInit_" + name)
        init.restype = ctypes.POINTER(_ModuleDef)
        definition = init().contents
        slots = []
        while definition.m_slots[len(slots)].slot:
            entry = definition.m_slots[len(slots)]
            slots.append((entry.slot, entry.value if entry.slot == PY_MOD_GIL else "exec"))
        assert definition.m_name.decode() == name
        assert (definition.m_size, definition.m_methods) == (0, None), name
        assert (definition.m_traverse, definition.m_clear, definition.m_free) == (None,) * 3, name
        assert slots == [(PY_MOD_EXEC, "exec"), (PY_MOD_GIL, PY_MOD_GIL_NOT_USED)], name


def test_reimporting_the_umbrella_reuses_the_submodules():
    import quillbrook_sdk.quillbrook_client_py as first

    del sys.modules["quillbrook_sdk.quillbrook_client_py"]
    second = importlib.import_module("quillbrook_sdk.quillbrook_client_py")
    assert second is not first
    for name in CLIENT_MODULES:
        assert getattr(second, name) is getattr(first, name)


def standalone_dir(tmp_path, extension_path):
    """A folder where the extension file stands under each client module's bare name."""
    suffix = extension_path.name.removeprefix("quillbrook_client_py")
    for name in CLIENT_MODULES:
        (tmp_path / (name + suffix)).symlink_to(extension_path)
    return tmp_path


def test_each_client_module_imports_by_itself(tmp_path, extension_path):
    folder = standalone_dir(tmp_path, extension_path)
    code = textwrap.dedent(f"""
        import sys
        for name in {CLIENT_MODULES!r}:
            module = __import__(name)
            assert module.__name__ == name, module
            assert sys.modules[name] is module
        import uc_client_py
        print(uc_client_py.__doc__)
    """)
    done = run_python(code, cwd=folder, env={"PYTHONPATH": str(folder)})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "Standalone extension module and embeddable low-level UC surface.\n"


def test_a_second_interpreter_is_refused_and_the_first_keeps_working(tmp_path, extension_path):
    folder = standalone_dir(tmp_path, extension_path)
    # Isolated interpreters are refused by CPython itself; legacy ones (sharing
    # the main interpreter's GIL) must be refused by the extension.
    code = textwrap.dedent("""
        import _interpreters
        import quillbrook_sdk.quillbrook_client_py as umbrella
        for kind in ["isolated", "legacy"]:
            for target in ["quillbrook_sdk.quillbrook_client_py", "uc_client_py"]:
                interp = _interpreters.create(kind)
                try:
                    failure = _interpreters.exec(interp, f"import {target}")
                finally:
                    _interpreters.destroy(interp)
                print(kind, target, failure.type.__name__ if failure else "imported", failure and failure.msg)
        # The public API makes isolated interpreters only.
        from concurrent import interpreters
        interp = interpreters.create()
        try:
            interp.exec("import quillbrook_sdk.quillbrook_client_py")
            print("concurrent imported")
        except interpreters.ExecutionFailed as failure:
            print("concurrent", failure.excinfo.type.__name__, failure.excinfo.msg)
        finally:
            interp.close()
        print(umbrella.uc_client_py.__name__)
    """)
    done = run_python(code, env={"PYTHONPATH": f"{folder}:{os.environ['PYTHONPATH']}"})
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[-1] == "uc_client_py"
    for line in lines[:-1]:
        assert " ImportError " in line and "subinterpreters" in line, line
    assert len(lines) == 6
