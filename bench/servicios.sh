#!/usr/bin/env bash
# Rendimiento de quelon-servicios: genera los datos de demostración en una
# carpeta temporal, arranca los servicios en un puerto libre y mide las
# llamadas sueltas por segundo (referencia: 5000 por una conexión).
#   bench/servicios.sh [segundos] [conexiones]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bin="${QUELON_BUILD:-$raiz/build}/bin"
segundos="${1:-3}"
conexiones="${2:-4}"

datos="$(mktemp -d)"
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$datos"' EXIT
"$bin/quelon-servicios" --generar "$datos" --registros 0 >/dev/null
puerto="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$bin/quelon-servicios" --datos "$datos" --puerto "$puerto" >/dev/null &
pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$puerto") 2>/dev/null && break
  sleep 0.1
done
"$bin/banco-servicios" --url "http://127.0.0.1:$puerto" --segundos "$segundos" --conexiones "$conexiones" --pid "$pid"
