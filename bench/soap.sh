#!/usr/bin/env bash
# Coste del cliente SOAP por llamada frente al viaje HTTP desnudo, contra
# quelon-servicios con los datos de demostración en un puerto libre.
#   bench/soap.sh [llamadas de cada lado]
set -euo pipefail
source "$(dirname "$0")/servicios-locales.sh"
"$bin/banco-soap" --url "$url" --llamadas "${1:-2000}"
