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
  [ -f "$datos/muestra.dbf" ] && [ -f "$datos/municipios.tsv" ] || "$servicios" --generar "$datos"
  "$servicios" --datos "$datos" &
  pid_servicios=$!
  trap 'kill $pid_servicios 2>/dev/null || true' EXIT
  # Quelon no arranca hasta que los servicios escuchan (o el proceso acaba,
  # por ejemplo porque otros servicios ya ocupan el puerto).
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8180) 2>/dev/null && break
    kill -0 $pid_servicios 2>/dev/null || break
    sleep 0.1
  done
  echo "Servicios locales en marcha. Tablas de demostración: $datos/muestra.dbf y $datos/muestra.xlsx"
fi
"$build/bin/quelon"
