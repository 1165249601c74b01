#!/bin/sh
# Banco de la codificación de municipios de todos los registros.
#
# Genera dos muestras (100.000 y 1.000.000 de registros, con decenas de miles
# de nombres distintos a fuerza de erratas), las importa con quelon-lote y
# compara el tiempo de
#   quelon-lote codificar-municipios PROYECTO --crear-columnas
# contra un cliente desnudo que manda los mismos literales distintos con el
# mismo cliente SOAP y no escribe nada. Objetivos: proceso/cliente <= 1,3,
# proceso/(cliente + suelo de SQLite) <= 1,15, menos de 100 MB y que el coste
# crezca con los literales distintos, no con los registros.
#
#   bench/municipios/banco_municipios.sh [CARPETA_BUILD] [MUNICIPIOS] [ERRATAS_%] [REGISTROS...]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
municipios=${2:-999}
erratas=${3:-20}
[ $# -gt 3 ] && shift 3 || set --
tamanos=${*:-100000 1000000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-municipios.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-municipios >/dev/null

. "$raiz/bench/arrancar-servicios.sh"

# Región y muestras: la misma semilla y los mismos municipios dan la misma región.
for n in $tamanos; do
  d=$trabajo/d$n-m$municipios-e$erratas
  if [ ! -f "$d/muestra.dbf" ]; then
    "$bin/quelon-servicios" --generar "$d" --registros $n --municipios "$municipios" --erratas "$erratas" >/dev/null
  fi
  if [ ! -f "$d/base.qln" ]; then
    "$bin/quelon-lote" importar "$d/muestra.dbf" "$d/base.qln" >/dev/null 2>&1
  fi
  mayor=$n
done

arrancar_servicios "$trabajo/d$mayor-m$municipios-e$erratas"
ini=$trabajo/quelon.ini
cat > "$ini" <<FIN
[caminowsdl]
caminowsdl_munic=$url/quelon2/services/CodificadorMunicipio
[log]
hacer=N
FIN

segundos() { python3 -c "import time; print(time.monotonic())"; }

# Una vuelta: cliente desnudo y proceso, uno tras otro.
vuelta() {  # $1 registros -> cliente, proceso, memoria (KB), codificados
  base=$trabajo/d$1-m$municipios-e$erratas/base.qln
  p=$trabajo/p$1.qln
  salida=$(/usr/bin/time -f "%U %S" -o "$trabajo/cpu" "$bin/banco-municipios" "$base" \
    "$url/quelon2/services/CodificadorMunicipio")
  cliente=$(echo "$salida" | sed 's/.*segundos=//')
  cpu_cliente=$(awk '{print $1 + $2}' "$trabajo/cpu")
  cp "$base" "$p"
  rm -f "$p-wal" "$p-shm"
  t0=$(segundos)
  /usr/bin/time -f "%U %S %M" -o "$trabajo/cpu" "$bin/quelon-lote" --ini "$ini" codificar-municipios "$p" \
    --entrada MUNICIPIO --crear-columnas > "$trabajo/salida$1.txt" 2>/dev/null
  t1=$(segundos)
  proceso=$(python3 -c "print(f'{$t1-$t0:.2f}')")
  cpu_proceso=$(awk '{print $1 + $2}' "$trabajo/cpu")
  memoria=$(awk '{print $3}' "$trabajo/cpu")
  codificados=$(sqlite3 "$p" "select count(*) from temporal1 where __EstadoMunic=1")
}

# La máquina se comparte: de VUELTAS vueltas se queda el mejor tiempo de cada uno.
medir() {  # $1 registros; añade a $trabajo/cifras "registros distintos proceso cliente"
  n=$1
  carga=$(cut -d' ' -f1-3 /proc/loadavg)
  distintos=$(sqlite3 "$trabajo/d$n-m$municipios-e$erratas/base.qln" \
    "select count(*) from (select 1 from temporal1 group by MUNICIPIO)")
  mejor_cliente=""
  mejor_proceso=""
  mejor_cpu_cliente=""
  mejor_cpu_proceso=""
  mayor_memoria=0
  for i in $(seq "${VUELTAS:-2}"); do
    vuelta "$n"
    mejor_cliente=$(python3 -c "print(min($cliente, ${mejor_cliente:-$cliente}))")
    mejor_proceso=$(python3 -c "print(min($proceso, ${mejor_proceso:-$proceso}))")
    mejor_cpu_cliente=$(python3 -c "print(min($cpu_cliente, ${mejor_cpu_cliente:-$cpu_cliente}))")
    mejor_cpu_proceso=$(python3 -c "print(min($cpu_proceso, ${mejor_cpu_proceso:-$cpu_proceso}))")
    mayor_memoria=$(python3 -c "print(max($memoria, $mayor_memoria))")
  done
  echo "$n $distintos $mejor_proceso $mejor_cliente" >> "$trabajo/cifras"
  # Falla (y para el banco) si la copia no queda como el resultado del proceso.
  suelo=$(python3 "$raiz/bench/suelo_sqlite.py" "$base" "$p" --clave MUNICIPIO)
  suelo=${suelo%% *}
  printf '%9s registros  %6s literales distintos  proceso %8.2f s  cliente desnudo %8.2f s  proceso/cliente %5.2f (objetivo <= 1,30)  codificados %s\n' \
    "$n" "$distintos" "$mejor_proceso" "$mejor_cliente" "$(python3 -c "print($mejor_proceso/$mejor_cliente)")" "$codificados"
  printf '%9s            CPU (usuario + sistema): proceso %8.2f s  cliente desnudo %8.2f s  proporción %5.2f\n' \
    "" "$mejor_cpu_proceso" "$mejor_cpu_cliente" "$(python3 -c "print($mejor_cpu_proceso/$mejor_cpu_cliente)")"
  python3 "$raiz/bench/razones.py" "$n registros" --quelon "$mejor_proceso" --cliente "$mejor_cliente" \
    --suelo "$suelo" --memoria-kb "$mayor_memoria" --carga-inicio "$carga"
}

rm -f "$trabajo/cifras"
for n in $tamanos; do medir "$n"; done
python3 "$raiz/bench/crecimiento.py" "$trabajo/cifras" "literales distintos"
echo "Datos en $trabajo"
