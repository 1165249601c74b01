#!/usr/bin/env bash
# Construye el paquete .deb de Quelon en build-paquete/ (o en la carpeta de
# QUELON_BUILD_PAQUETE), compilado con las opciones de Debian, y lo revisa
# con lintian si está instalado. Deja la ruta del paquete en la última línea.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD_PAQUETE:-$raiz/build-paquete}"

# Las opciones de compilación y enlazado de los paquetes de Debian, con todo
# el endurecimiento. Se pasan a la caché de CMake en cada configuración: las
# variables de entorno solo cuentan la primera vez, y CMake no lee CPPFLAGS.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"

QUELON_BUILD="$build" "$raiz/scripts/compilar.sh" \
  -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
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
