#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh                the build CI runs (RelWithDebInfo into $BUILD_DIR, build/ by default)
#   scripts/test.sh --sanitizers   a Debug build with ASan and UBSan into its own folder
#                                  ($BUILD_DIR, build-san/ by default); any finding fails its test
#   scripts/test.sh --tsan         a ThreadSanitizer build into its own folder ($BUILD_DIR,
#                                  build-tsan/ by default) running the tests whose code uses threads
#                                  ($TSAN_PRUEBAS below); any race found fails its test
# Extra CMake settings for the configure step can be given in $AGENDA_CMAKE (CI sets
# -DAGENDA_WERROR=ON).
set -euo pipefail
# The tests whose code runs on threads of its own (the reader, the writer, the documents' list, the
# indexes) and stays clear of Qt's own threads: the Debian Qt is not built for ThreadSanitizer, so
# its painter's pool and its network threads can only be reported wrongly (scripts/tsan.supp).
TSAN_PRUEBAS='^test_(arranque|fichero_local|almacen|seguidor_almacen|documentos|lista_registros|tabla_ids|contenido_dia|indices_al_dia|busqueda_preparada|filtro_polizas)$'
raiz="$(cd "$(dirname "$0")/.." && pwd)"
sanitizers=0
tsan=0
for a in "$@"; do
    case "$a" in
    --sanitizers) sanitizers=1 ;;
    --tsan) tsan=1 ;;
    *)
        echo "uso: $0 [--sanitizers | --tsan]" >&2
        exit 2
        ;;
    esac
done
read -r -a extra <<<"${AGENDA_CMAKE:-}"
pruebas="" # all of them
if [ "$sanitizers" = 1 ] && [ "$tsan" = 1 ]; then
    echo "$0: --sanitizers y --tsan no van juntos" >&2
    exit 2
fi
if [ "$tsan" = 1 ]; then
    export BUILD_DIR="${BUILD_DIR:-$raiz/build-tsan}"
    extra+=(-DAGENDA_TSAN=ON -DAGENDA_BENCH=OFF)
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$raiz/scripts/tsan.supp}"
    pruebas="$TSAN_PRUEBAS"
    sanitizers=1 # neither the Windows check nor Wine: nothing of theirs runs threads under TSan
elif [ "$sanitizers" = 1 ]; then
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
# The Debian packages, built and installed on this machine as an office would (root only: it
# installs them system-wide, then purges them).
if [ "$sanitizers" = 0 ] && [ "$(id -u)" -eq 0 ]; then
    "$raiz/scripts/paquetes.sh"
    "$raiz/scripts/prueba_paquetes.sh"
fi
cd "$BUILD_DIR"
if [ -n "$pruebas" ]; then
    ctest --output-on-failure -j "$(nproc)" -R "$pruebas"
else
    ctest --output-on-failure -j "$(nproc)"
fi
