#!/bin/sh
# Banco de la codificación de municipios de todos los registros.
#
# Genera dos muestras (100.000 y 1.000.000 de registros, con decenas de miles
# de nombres distintos a fuerza de erratas), las importa con quelon-lote y
# compara el tiempo de
#   quelon-lote codificar-municipios PROYECTO --crear-columnas
# contra un cliente desnudo que manda los mismos literales distintos con el
# mismo cliente SOAP y no escribe nada. Objetivos: proceso/cliente <= 1,3 y
# que el coste crezca con los literales distintos, no con los registros.
#
#   bench/municipios/banco_municipios.sh [CARPETA_BUILD] [MUNICIPIOS] [ERRATAS_%]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
municipios=${2:-999}
erratas=${3:-20}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-municipios.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-municipios >/dev/null

. "$raiz/bench/arrancar-servicios.sh"

# Región y muestras: la misma semilla y los mismos municipios dan la misma región.
for n in 100000 1000000; do
  d=$trabajo/d$n-m$municipios-e$erratas
  if [ ! -f "$d/muestra.dbf" ]; then
    "$bin/quelon-servicios" --generar "$d" --registros $n --municipios "$municipios" --erratas "$erratas" >/dev/null
  fi
  if [ ! -f "$d/base.qln" ]; then
    "$bin/quelon-lote" importar "$d/muestra.dbf" "$d/base.qln" >/dev/null 2>&1
  fi
done

arrancar_servicios "$trabajo/d1000000-m$municipios-e$erratas"
ini=$trabajo/quelon.ini
cat > "$ini" <<FIN
[caminowsdl]
caminowsdl_munic=$url/quelon2/services/CodificadorMunicipio
[log]
hacer=N
FIN

segundos() { python3 -c "import time; print(time.monotonic())"; }

# Una vuelta: cliente desnudo y proceso, uno tras otro.
vuelta() {  # $1 registros -> cliente, proceso, codificados
  base=$trabajo/d$1-m$municipios-e$erratas/base.qln
  p=$trabajo/p$1.qln
  salida=$(/usr/bin/time -f "%U %S" -o "$trabajo/cpu" "$bin/banco-municipios" "$base" \
    "$url/quelon2/services/CodificadorMunicipio")
  cliente=$(echo "$salida" | sed 's/.*segundos=//')
  cpu_cliente=$(awk '{print $1 + $2}' "$trabajo/cpu")
  cp "$base" "$p"
  rm -f "$p-wal" "$p-shm"
  t0=$(segundos)
  /usr/bin/time -f "%U %S" -o "$trabajo/cpu" "$bin/quelon-lote" --ini "$ini" codificar-municipios "$p" \
    --entrada MUNICIPIO --crear-columnas > "$trabajo/salida$1.txt" 2>/dev/null
  t1=$(segundos)
  proceso=$(python3 -c "print(f'{$t1-$t0:.2f}')")
  cpu_proceso=$(awk '{print $1 + $2}' "$trabajo/cpu")
  codificados=$(sqlite3 "$p" "select count(*) from temporal1 where __EstadoMunic=1")
}

# La máquina se comparte: de VUELTAS vueltas se queda el mejor tiempo de cada uno.
medir() {  # $1 registros -> variables t_proceso_$1, t_cliente_$1, distintos_$1
  n=$1
  distintos=$(sqlite3 "$trabajo/d$n-m$municipios-e$erratas/base.qln" \
    "select count(*) from (select 1 from temporal1 group by MUNICIPIO)")
  mejor_cliente=""
  mejor_proceso=""
  mejor_cpu_cliente=""
  mejor_cpu_proceso=""
  for i in $(seq "${VUELTAS:-2}"); do
    vuelta "$n"
    mejor_cliente=$(python3 -c "print(min($cliente, ${mejor_cliente:-$cliente}))")
    mejor_proceso=$(python3 -c "print(min($proceso, ${mejor_proceso:-$proceso}))")
    mejor_cpu_cliente=$(python3 -c "print(min($cpu_cliente, ${mejor_cpu_cliente:-$cpu_cliente}))")
    mejor_cpu_proceso=$(python3 -c "print(min($cpu_proceso, ${mejor_cpu_proceso:-$cpu_proceso}))")
  done
  eval "t_proceso_$n=$mejor_proceso t_cliente_$n=$mejor_cliente distintos_$n=$distintos"
  printf '%9s registros  %6s literales distintos  proceso %8.2f s  cliente desnudo %8.2f s  proceso/cliente %5.2f (objetivo <= 1,30)  codificados %s\n' \
    "$n" "$distintos" "$mejor_proceso" "$mejor_cliente" "$(python3 -c "print($mejor_proceso/$mejor_cliente)")" "$codificados"
  printf '%9s            CPU (usuario + sistema): proceso %8.2f s  cliente desnudo %8.2f s  proporción %5.2f\n' \
    "" "$mejor_cpu_proceso" "$mejor_cpu_cliente" "$(python3 -c "print($mejor_cpu_proceso/$mejor_cpu_cliente)")"
}

medir 100000
medir 1000000
python3 - <<FIN
tp = $t_proceso_1000000 / $t_proceso_100000
tc = $t_cliente_1000000 / $t_cliente_100000
dv = $distintos_1000000 / $distintos_100000
print(f"1M/100k: tiempo del proceso x{tp:.2f}  cliente desnudo x{tc:.2f}  literales distintos x{dv:.2f}  registros x10,00")
FIN
echo "Datos en $trabajo"
