#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh                the build CI runs (RelWithDebInfo into $BUILD_DIR, build/ by default)
#   scripts/test.sh --sanitizers   a Debug build with ASan and UBSan into its own folder
#                                  ($BUILD_DIR, build-san/ by default); any finding fails its test
# Extra CMake settings for the configure step can be given in $AGENDA_CMAKE (CI sets
# -DAGENDA_WERROR=ON).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
sanitizers=0
for a in "$@"; do
    case "$a" in
    --sanitizers) sanitizers=1 ;;
    *)
        echo "uso: $0 [--sanitizers]" >&2
        exit 2
        ;;
    esac
done
read -r -a extra <<<"${AGENDA_CMAKE:-}"
if [ "$sanitizers" = 1 ]; then
    export BUILD_DIR="${BUILD_DIR:-$raiz/build-san}"
    export BUILD_TYPE=Debug
    # The benchmarks measure nothing useful under the sanitizers.
    extra+=(-DAGENDA_SANITIZERS=ON -DAGENDA_BENCH=OFF)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$raiz/scripts/lsan.supp:print_suppressions=0}"
else
    export BUILD_DIR="${BUILD_DIR:-$raiz/build}"
fi
"$raiz/scripts/dependencias.sh"
"$raiz/scripts/compilar.sh" "${extra[@]}"
if [ "$sanitizers" = 0 ] && [ -x "$raiz/scripts/comprobar_windows.sh" ]; then
    "$raiz/scripts/comprobar_windows.sh"
fi
# The Windows program under Wine is built with MinGW, without the sanitizers: the sanitizer run
# has nothing to add to what the plain run already checks there.
if [ "$sanitizers" = 0 ]; then
    "$raiz/scripts/prueba_windows.sh"
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)"
