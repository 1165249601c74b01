#!/usr/bin/env bash
# Compila Quelon en build/ (o en la carpeta de QUELON_BUILD).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD:-$raiz/build}"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
