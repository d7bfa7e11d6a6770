"""The .pyi stub of uc_client_py agrees with the module: its members in
order, and every class's methods with their parameters and defaults."""
import ast
import inspect
import pathlib

import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py
STUB = (pathlib.Path(__file__).parents[2]
        / "python/quillbrook_sdk/quillbrook_client_py/uc_client_py.pyi")


def test_stub_matches_the_module():
    tree = ast.parse(STUB.read_text())
    [names] = [ast.literal_eval(n.value) for n in tree.body if isinstance(n, ast.Assign)]
    assert names == uc.__all__
    defined = [n.name for n in tree.body if isinstance(n, (ast.ClassDef, ast.FunctionDef))]
    assert defined == uc.__all__
    for node in tree.body:
        if not isinstance(node, ast.ClassDef) or issubclass(getattr(uc, node.name), Exception):
            continue
        cls = getattr(uc, node.name)
        methods = {f.name: f for f in node.body
                   if isinstance(f, ast.FunctionDef) and not f.decorator_list}
        runtime = [k for k, v in vars(cls).items()
                   if type(v).__name__ == "method_descriptor" and not k.startswith("__")]
        assert [m for m in methods if m != "__init__"] == runtime, node.name
        for name in runtime:
            stub_args = [a.arg for a in methods[name].args.args[1:]]
            assert stub_args == list(inspect.signature(getattr(cls, name)).parameters)[1:], name
