#!/usr/bin/env bash
# Compila Quelon en build/ (o en la carpeta de QUELON_BUILD). Los argumentos
# se pasan a la configuración de CMake (p. ej. -DBUILD_TESTING=OFF). Con
# QUELON_OBJETIVOS="quelon quelon-lote" compila solo esos objetivos; la
# configuración es la misma, así la carpeta sirve luego para las pruebas.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD:-$raiz/build}"
# Con ccache, una compilación repetida (otra copia del repositorio, la
# integración continua) reaprovecha lo ya compilado.
lanzador=()
if command -v ccache >/dev/null; then
  lanzador=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
fi
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lanzador[@]}" "$@" >/dev/null
objetivos=()
for objetivo in ${QUELON_OBJETIVOS:-}; do
  objetivos+=(--target "$objetivo")
done
cmake --build "$build" -j "$(nproc)" "${objetivos[@]}"
