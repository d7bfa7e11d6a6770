#!/bin/sh
# Builds into BUILD_DIR, then runs the native tests (ctest) and the Python
# tests (pytest). Fails on any failure and on a run that executed no test.
set -eu
dir=$1; shift
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
tools/build.sh "$dir" "$@"

status=0
python=python3.14
case " $* " in
    *" --pydebug "*)
        # Only the binding's reference handling differs from the default
        # build: the Python tests, under the debug interpreter's assertions
        # and development mode (which child interpreters inherit).
        python=python3.14d
        export PYTHONDEVMODE=1
        ;;
    *)
        ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"${QB_JOBS:-$(nproc)}" || status=1
        ;;
esac

# The interpreter cannot run under ThreadSanitizer: the TSan build is native only.
case " $* " in *" --tsan "*) exit $status ;; esac

pytest_env=""
case " $* " in
    *" --sanitize "*)
        # The interpreter is not instrumented: preload the runtimes, and leave
        # CPython's own allocations out of leak checking.
        pytest_env="LD_PRELOAD=$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so) ASAN_OPTIONS=detect_leaks=0"
        ;;
esac
env $pytest_env PYTHONPATH="$PWD/$dir/python" QB_BUILD_DIR="$PWD/$dir" \
    $python -m pytest -q -p no:cacheprovider tests/python || status=1

# Type information is checked once, against the default build.
[ -z "$*" ] || exit $status
tools/check_types.sh "$dir" || status=1
exit $status
