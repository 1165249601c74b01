#!/usr/bin/env bash
# Rendimiento de quelon-servicios: genera los datos de demostración en una
# carpeta temporal, arranca los servicios en un puerto libre y mide las
# llamadas sueltas por segundo (referencia: 5000 por una conexión).
#   bench/servicios.sh [segundos] [conexiones]
set -euo pipefail
segundos="${1:-3}"
conexiones="${2:-4}"
source "$(dirname "$0")/servicios-locales.sh"
"$bin/banco-servicios" --url "$url" --segundos "$segundos" --conexiones "$conexiones" --pid "$servidor"
