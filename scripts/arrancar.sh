#!/usr/bin/env bash
# Instala lo necesario, compila y arranca Quelon con la configuración de
# fábrica: los servicios locales de referencia con los datos de demostración.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD:-$raiz/build}"

"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"

servicios="$build/bin/quelon-servicios"
if [ -x "$servicios" ]; then
  datos="${QUELON_DEMO:-$HOME/quelon-demo}"
  [ -f "$datos/muestra.dbf" ] || "$servicios" --generar "$datos"
  "$servicios" --datos "$datos" &
  pid_servicios=$!
  trap 'kill $pid_servicios 2>/dev/null || true' EXIT
  echo "Servicios locales en marcha. Tabla de demostración: $datos/muestra.dbf"
fi
"$build/bin/quelon"
