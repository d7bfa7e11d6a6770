"""The .pyi stub of file_service_client_py agrees with the module it describes."""
import ast
import inspect
import pathlib

import quillbrook_sdk.quillbrook_client_py as umbrella

fsm = umbrella.file_service_client_py
STUB = pathlib.Path(__file__).parents[2] / "python/quillbrook_sdk/quillbrook_client_py/file_service_client_py.pyi"


def stub_classes():
    tree = ast.parse(STUB.read_text())
    [all_names] = [n.value for n in tree.body if isinstance(n, ast.Assign)]
    classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}
    return ast.literal_eval(all_names), classes


def parameters(function):
    args = function.args.args[1:]
    defaults = [None] * (len(args) - len(function.args.defaults)) + function.args.defaults
    return [(a.arg, None if d is None else ast.unparse(d)) for a, d in zip(args, defaults)]


def test_stub_matches_the_module():
    names, classes = stub_classes()
    assert names == fsm.__all__
    assert list(classes) == fsm.__all__
    for name, node in classes.items():
        cls = getattr(fsm, name)
        if name == "FileServiceError":
            continue
        assert [ast.unparse(d) for d in node.decorator_list] == ["final"], name
        functions = [f for f in node.body if isinstance(f, ast.FunctionDef)]
        properties = [f.name for f in functions
                      if [ast.unparse(d) for d in f.decorator_list] == ["property"]]
        runtime_props = [k for k, v in vars(cls).items() if type(v).__name__ == "getset_descriptor"]
        assert properties == runtime_props, name
        init = next(f for f in functions if f.name == "__init__")
        runtime = inspect.signature(cls)
        assert parameters(init) == [
            (p.name, None if p.default is inspect.Parameter.empty else repr(p.default))
            for p in runtime.parameters.values()], name
        for f in functions:
            method = vars(cls).get(f.name)
            if f.name.startswith("__") or not callable(method):
                continue
            runtime = inspect.signature(method)
            assert parameters(f) == [
                (p.name, None if p.default is inspect.Parameter.empty else repr(p.default))
                for p in list(runtime.parameters.values())[1:]], (name, f.name)
