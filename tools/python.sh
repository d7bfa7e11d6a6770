#!/bin/sh
# Runs the root's python3.14 with the built package importable (run inside the
# root by `./dev python`): builds first if anything changed, then starts the
# interpreter in the caller's folder when that folder is inside the repository
# (the only host folder the root sees), so relative script paths work.
#   tools/python.sh CALLER_DIR [python3.14 ARGS...]
set -eu
caller=$1; shift
repo=$PWD
tools/build.sh build >&2
case "$caller/" in
    "$repo"/*) cd "$caller" ;;
esac
PYTHONPATH="$repo/build/python${PYTHONPATH:+:$PYTHONPATH}" exec python3.14 "$@"
