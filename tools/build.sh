#!/bin/sh
# Configures and builds into BUILD_DIR (run inside the root by ./dev).
#   tools/build.sh build            default build, both ABIs
#   tools/build.sh build-asan --sanitize   ASan+UBSan
#   tools/build.sh build-tsan --tsan       ThreadSanitizer (native tests only)
#   tools/build.sh build-pyd --pydebug     for CPython's debug build (python3.14d),
#                                          whose assertions check reference counts
set -eu
dir=$1; shift
sanitize=""
python=""
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=address ;;
        --tsan) sanitize=thread ;;
        # The debug interpreter has an ABI of its own (cpython-314d); the
        # free-threaded variant is left to the default build.
        --pydebug) python="-DPython_EXECUTABLE=/usr/bin/python3.14d -DQB_FREE_THREADED=OFF" ;;
    esac
done
export CCACHE_DIR="${CCACHE_DIR:-/var/cache/quillbrook/ccache}"
# Builds in other folders (pip install ., worktrees) share the cache.
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQB_SANITIZE="$sanitize" $python >/dev/null
fi
# QB_JOBS caps parallel jobs when several builds share the machine.
cmake --build "$dir" -j"${QB_JOBS:-$(nproc)}"
