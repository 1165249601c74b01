# Para incluir con "source" desde los bancos: genera los datos de
# demostración en una carpeta temporal y arranca quelon-servicios en un
# puerto libre. Deja $bin, $datos, $url y $servidor; al salir lo para y borra.
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${QUELON_BUILD:-$raiz/build}/bin"
datos="$(mktemp -d)"
. "$raiz/bench/arrancar-servicios.sh"
trap 'parar_servicios; rm -rf "$datos"' EXIT
"$bin/quelon-servicios" --generar "$datos" --registros 0 >/dev/null
arrancar_servicios "$datos"
