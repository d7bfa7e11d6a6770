#!/bin/sh
# Checks the package's type information against BUILD_DIR's extension (run
# inside the root by tools/test.sh):
#   - the committed stubs are exactly what tools/gen_stubs.py writes from it;
#   - mypy's stubtest finds nothing wrong in them outside the allowlist;
#   - mypy --strict accepts the README's example, which uses all three modules.
set -eu
dir=$1
export PYTHONPATH="$PWD/$dir/python" MYPYPATH=python
stubs=python/quillbrook_sdk/quillbrook_client_py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

mkdir "$work/stubs" "$work/example"
python3.14 tools/gen_stubs.py "$work/stubs"
for stub in "$work"/stubs/*.pyi; do
    diff -u "$stubs/$(basename "$stub")" "$stub" ||
        { echo "check_types: $stubs is stale: run tools/gen_stubs.py (see its docstring)" >&2; status=1; }
done

python3.14 tools/stubtest.py --mypy-config-file tools/mypy.ini --allowlist tools/stubtest-allowlist.txt \
    quillbrook_sdk || status=1

# The README's first Python block, as written.
awk '/^```python$/ {on = 1; next} /^```$/ && on {exit} on' README.md >"$work/example/readme.py"
python3.14 -m mypy --config-file tools/mypy.ini --strict "$work/example/readme.py" || status=1
exit $status
