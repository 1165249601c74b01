#!/usr/bin/env bash
# Instala lo necesario, compila y pasa todas las pruebas (sin pantalla).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD:-$raiz/build}"

"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
