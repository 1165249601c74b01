# Para incluir con "source" desde los bancos: genera los datos de
# demostración en una carpeta temporal y arranca quelon-servicios en un
# puerto libre. Deja $bin, $datos, $puerto y $pid; al salir lo para y borra.
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${QUELON_BUILD:-$raiz/build}/bin"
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
