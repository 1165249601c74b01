#!/usr/bin/env bash
# Construye el paquete .deb de Quelon en build-paquete/ (o en la carpeta de
# QUELON_BUILD_PAQUETE), compilado con las opciones de Debian, y lo revisa
# con lintian si está instalado. Deja la ruta del paquete en la última línea.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD_PAQUETE:-$raiz/build-paquete}"

# Las opciones de compilación y enlazado de los paquetes de Debian
# (optimización, endurecimiento); CMake no lee CPPFLAGS.
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

QUELON_BUILD="$build" "$raiz/scripts/compilar.sh" \
  -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build"/quelon_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/quelon_*.deb)"

dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
if command -v lintian >/dev/null; then
  lintian --fail-on error --info "$deb"
else
  echo "lintian no está instalado (apt-get install lintian): paquete sin revisar" >&2
fi
echo "$deb"
