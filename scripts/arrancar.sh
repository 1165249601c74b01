#!/usr/bin/env bash
# Instala lo necesario, compila y arranca Quelon con la configuración de
# fábrica: los servicios locales de referencia con los datos de demostración.
# Se queda abierto mientras Quelon sigue abierto y, al cerrarlo, para los
# servicios que arrancó. Con --servicios arranca solo los servicios (sin
# pantalla) hasta que se pulse Ctrl+C.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELON_BUILD:-$raiz/build}"

solo_servicios=0
case "${1:-}" in
  "") ;;
  --servicios) solo_servicios=1 ;;
  *) echo "Uso: $0 [--servicios]" >&2; exit 2 ;;
esac

# Sin pantalla no hay ventana que abrir: mejor decirlo antes de compilar.
if [ "$solo_servicios" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quelon necesita una pantalla (no hay DISPLAY ni WAYLAND_DISPLAY)." >&2
  echo "Para arrancar solo los servicios locales: $0 --servicios" >&2
  exit 1
fi

"$raiz/scripts/instalar-dependencias.sh"
# Solo los tres programas: las pruebas las compila scripts/probar.sh.
QUELON_OBJETIVOS="quelon quelon-lote quelon-servicios" "$raiz/scripts/compilar.sh"

servicios="$build/bin/quelon-servicios"
datos="${QUELON_DEMO:-$HOME/quelon-demo}"
[ -f "$datos/muestra.dbf" ] && [ -f "$datos/municipios.tsv" ] || "$servicios" --generar "$datos"

if [ "$solo_servicios" -eq 1 ]; then
  echo "Servicios locales en http://127.0.0.1:8180/quelon2/services/ (Ctrl+C para pararlos)."
  exec "$servicios" --datos "$datos"
fi

"$servicios" --datos "$datos" &
pid_servicios=$!
# Al salir por cualquier camino (Quelon cerrado, un fallo, Ctrl+C) se paran
# los servicios arrancados aquí.
trap 'kill $pid_servicios 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM HUP
# Quelon no arranca hasta que los servicios escuchan (o el proceso acaba,
# por ejemplo porque otros servicios ya ocupan el puerto).
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/8180) 2>/dev/null && break
  kill -0 $pid_servicios 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid_servicios 2>/dev/null; then
  echo "Servicios locales en marcha; se pararán al cerrar Quelon."
else
  echo "No se han arrancado los servicios locales: el puerto 8180 ya está ocupado (¿otros servicios en marcha?)." >&2
fi
echo "Tablas de demostración: $datos/muestra.dbf y $datos/muestra.xlsx"
"$build/bin/quelon"
