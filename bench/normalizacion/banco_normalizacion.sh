#!/bin/sh
# Banco de la normalización de direcciones de todos los registros.
#
# Genera las muestras de demostración (100.000 y 1.000.000 de registros por
# defecto), las importa con quelon-lote y compara el tiempo de
#   quelon-lote normalizar PROYECTO --direccion DIRECCION --crear-columnas
# contra un cliente desnudo que manda las mismas direcciones distintas con el
# mismo cliente SOAP y no escribe nada. Objetivos: proceso/cliente <= 1,3,
# proceso/(cliente + suelo de SQLite) <= 1,15, menos de 100 MB y que el coste
# crezca con las direcciones distintas, no con los registros.
# Al final puntúa las partes de la mayor muestra (puntuar_normalizacion.py).
#
#   bench/normalizacion/banco_normalizacion.sh [CARPETA_BUILD] [REGISTROS...]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
[ $# -gt 0 ] && shift
tamanos=${*:-100000 1000000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-normalizacion.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-normalizacion >/dev/null

. "$raiz/bench/arrancar-servicios.sh"

for n in $tamanos; do
  d=$trabajo/d$n
  [ -f "$d/muestra.dbf" ] || "$bin/quelon-servicios" --generar "$d" --registros "$n" >/dev/null
  [ -f "$d/base.qln" ] || "$bin/quelon-lote" importar "$d/muestra.dbf" "$d/base.qln" >/dev/null 2>&1
  mayor=$n
done

arrancar_servicios "$trabajo/d$mayor"
url=$url/quelon2/services/QlonApp
ini=$trabajo/quelon.ini
printf '[caminowsdl]\ncaminowsdl_qlon=%s\n[log]\nhacer=N\n' "$url" > "$ini"

segundos() { python3 -c "import time; print(time.monotonic())"; }
# CPU (usuario + sistema) gastada hasta ahora por el servidor: con la máquina
# ocupada por otros, la CPU de cada lado con la del servidor dice más que el reloj.
cpu_servidor() { awk '{print ($14 + $15) / 100}' "/proc/$servidor/stat"; }

# La máquina se comparte: de VUELTAS vueltas se queda el mejor tiempo de cada uno.
medir() {  # $1 registros
  n=$1
  carga=$(cut -d' ' -f1-3 /proc/loadavg)
  base=$trabajo/d$n/base.qln
  p=$trabajo/p$n.qln
  distintos=$(sqlite3 "$base" "select count(*) from (select 1 from temporal1 where DIRECCION is not null group by trim(DIRECCION))")
  mejor_cliente="" mejor_proceso="" mejor_cpu_cliente="" mejor_cpu_proceso="" mayor_memoria=0
  for i in $(seq "${VUELTAS:-1}"); do
    s0=$(cpu_servidor)
    cliente=$(/usr/bin/time -f "%U %S" -o "$trabajo/cpu" "$bin/banco-normalizacion" "$base" "$url" | sed 's/.*segundos=//')
    s1=$(cpu_servidor)
    cpu_cliente=$(awk -v s="$s1" -v s0="$s0" '{print $1 + $2 + s - s0}' "$trabajo/cpu")
    cp "$base" "$p"
    rm -f "$p-wal" "$p-shm"
    t0=$(segundos)
    /usr/bin/time -f "%U %S %M" -o "$trabajo/cpu" "$bin/quelon-lote" --ini "$ini" normalizar "$p" \
      --direccion DIRECCION --crear-columnas >"$trabajo/salida$n.txt" 2>/dev/null
    t1=$(segundos)
    s2=$(cpu_servidor)
    cpu_proceso=$(awk -v s="$s2" -v s0="$s1" '{print $1 + $2 + s - s0}' "$trabajo/cpu")
    proceso=$(python3 -c "print(f'{$t1-$t0:.2f}')")
    mayor_memoria=$(awk -v m="$mayor_memoria" '{print ($3 > m ? $3 : m)}' "$trabajo/cpu")
    mejor_cliente=$(python3 -c "print(min($cliente, ${mejor_cliente:-$cliente}))")
    mejor_proceso=$(python3 -c "print(min($proceso, ${mejor_proceso:-$proceso}))")
    mejor_cpu_cliente=$(python3 -c "print(min($cpu_cliente, ${mejor_cpu_cliente:-$cpu_cliente}))")
    mejor_cpu_proceso=$(python3 -c "print(min($cpu_proceso, ${mejor_cpu_proceso:-$cpu_proceso}))")
  done
  echo "$n $distintos $mejor_proceso $mejor_cliente" >> "$trabajo/cifras"
  # Falla (y para el banco) si la copia no queda como el resultado del proceso.
  suelo=$(python3 "$raiz/bench/suelo_sqlite.py" "$base" "$p" --clave DIRECCION)
  suelo=${suelo%% *}
  printf '%9s registros  %7s direcciones distintas  proceso %8.2f s  cliente desnudo %8.2f s  proceso/cliente %5.2f (objetivo <= 1,30)\n' \
    "$n" "$distintos" "$mejor_proceso" "$mejor_cliente" "$(python3 -c "print($mejor_proceso/$mejor_cliente)")"
  printf '%9s            CPU con la del servidor: proceso %8.2f s  cliente desnudo %8.2f s  proporción %5.2f  (carga %s)\n' \
    "" "$mejor_cpu_proceso" "$mejor_cpu_cliente" "$(python3 -c "print($mejor_cpu_proceso/$mejor_cpu_cliente)")" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  python3 "$raiz/bench/razones.py" "$n registros" --quelon "$mejor_proceso" --cliente "$mejor_cliente" \
    --suelo "$suelo" --memoria-kb "$mayor_memoria" --carga-inicio "$carga"
}

rm -f "$trabajo/cifras"
for n in $tamanos; do medir "$n"; done
python3 "$raiz/bench/crecimiento.py" "$trabajo/cifras" "direcciones distintas"
python3 "$raiz/bench/normalizacion/puntuar_normalizacion.py" "$trabajo/d$mayor" "$trabajo/p$mayor.qln" || true
echo "Datos en $trabajo"
