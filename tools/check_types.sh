#!/bin/sh
# Checks the package's type information against BUILD_DIR's extension (run
# inside the root by tools/test.sh):
#   - the committed stubs are exactly what tools/gen_stubs.py writes from it;
#   - mypy's stubtest finds nothing wrong in them outside the allowlist;
#   - mypy --strict accepts the README's example, which uses all three modules,
#     and tests/typing/imports_that_work.py;
#   - mypy --strict refuses each line of tests/typing/imports_that_fail.py (imports
#     that fail at run time) with the error its "# E: code" comment names, and
#     finds nothing else there.
set -eu
dir=$1
export PYTHONPATH="$PWD/$dir/python" MYPYPATH=python
stubs=python/quillbrook_sdk/quillbrook_client_py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

mkdir "$work/stubs" "$work/example"
python3.14 tools/gen_stubs.py "$work/stubs"
diff -ru "$stubs" "$work/stubs" ||
    { echo "check_types: $stubs is stale: run tools/gen_stubs.py (see its docstring)" >&2; status=1; }

python3.14 tools/stubtest.py --mypy-config-file tools/mypy.ini --allowlist tools/stubtest-allowlist.txt \
    quillbrook_sdk || status=1

# The README's first Python block, as written.
awk '/^```python$/ {on = 1; next} /^```$/ && on {exit} on' README.md >"$work/example/readme.py"
python3.14 -m mypy --config-file tools/mypy.ini --strict "$work/example/readme.py" \
    tests/typing/imports_that_work.py || status=1

refused=tests/typing/imports_that_fail.py
expected=$(grep -n '# E: ' "$refused" | sed -E 's/^([0-9]+):.*# E: ([a-z-]+)$/\1 \2/')
found=$(python3.14 -m mypy --config-file tools/mypy.ini --strict "$refused" 2>&1 |
    sed -nE 's/^[^:]*:([0-9]+): error: .*\[([a-z-]+)\]$/\1 \2/p' | sort -n -u) || true
[ "$found" = "$expected" ] ||
    { printf 'check_types: %s: mypy should refuse exactly\n%s\nbut refused\n%s\n' \
        "$refused" "$expected" "$found" >&2; status=1; }
exit $status
