#!/bin/sh
# Banco de la asignación de coordenadas o de unidades estadísticas de todos
# los registros por lotes.
#
# Genera una muestra (1.000.000 de registros por defecto), la importa con
# quelon-lote y le pone el municipio, la vía y el número verdaderos de cada
# registro (verdad de la región). Compara el tiempo y la memoria de
#   quelon-lote asignar-coordenadas PROYECTO ... --lote 100 --crear-columnas
#   quelon-lote asignar-unidades PROYECTO ... --capas todas --lote 100
# contra el cliente desnudo (banco-localizacion --solo coordenadas|unidades)
# que manda las mismas direcciones distintas por lotes (las unidades, de las
# catorce capas) y no escribe nada. Objetivos: proceso/cliente <= 1,3,
# proceso/(cliente + suelo de SQLite) <= 1,15 y menos de 100 MB. Después puntúa el proyecto con puntuar_localizacion.py
# (coordenadas: 99 % a 0,01 m o menos en ETRS89; unidades: la zona de cada capa).
#
#   bench/localizacion/banco_lotes.sh [CARPETA_BUILD] [REGISTROS] [coordenadas|unidades]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
proceso=${3:-coordenadas}
case $proceso in
  coordenadas|unidades) ;;
  *) echo "Proceso desconocido: $proceso (coordenadas o unidades)" >&2; exit 2 ;;
esac
bin=$build/bin
puntuar="python3 $raiz/bench/localizacion/puntuar_localizacion.py"
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-lotes.XXXXXX)}
mkdir -p "$trabajo"
. "$raiz/bench/arrancar-servicios.sh"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-localizacion >/dev/null
datos=$trabajo/d$registros
if [ ! -f "$datos/muestra.dbf" ]; then
  "$bin/quelon-servicios" --generar "$datos" --registros "$registros" >/dev/null
fi
$puntuar entrada "$datos" > "$trabajo/entrada.csv"
# Direcciones distintas: lo que el proceso manda una sola vez.
python3 - "$trabajo/entrada.csv" "$trabajo/distintas.csv" <<'FIN'
import csv, sys
vistas, filas = set(), []
with open(sys.argv[1]) as f:
    for r in csv.DictReader(f):
        clave = (r["CODVIA"], r["TIPONUM"], r["NUMERO"], r["CALIF"])
        if clave not in vistas:
            vistas.add(clave)
            filas.append([r["ID"], *clave])
with open(sys.argv[2], "w") as f:
    f.write("ID,CODVIA,TIPONUM,NUMERO,CALIF\n")
    for r in filas:
        f.write(",".join(r) + "\n")
FIN

base=$trabajo/base.qln
if [ ! -f "$base" ]; then
  "$bin/quelon-lote" importar "$datos/muestra.dbf" "$base" >/dev/null 2>&1
  python3 - "$base" "$trabajo/entrada.csv" <<'FIN'
import csv, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
# Sin índice por ID, cada update recorrería la tabla entera.
c.execute("create index banco_id on temporal1(ID)")
for col in ("CMUN", "CODVIA", "TNUM", "NUM2", "CAL2"):
    c.execute(f"alter table temporal1 add column {col} TEXT(10)")
with open(sys.argv[2]) as f:
    c.executemany("update temporal1 set CMUN=?, CODVIA=?, TNUM=?, NUM2=?, CAL2=? where ID=?",
                  [(r["CODVIA"][:3], r["CODVIA"], r["TIPONUM"], r["NUMERO"], r["CALIF"], r["ID"])
                   for r in csv.DictReader(f)])
c.execute("drop index banco_id")
c.commit()
FIN
fi

arrancar_servicios "$datos"
ini=$trabajo/quelon.ini
cat > "$ini" <<FIN
[caminowsdl]
caminowsdl_numero=$url/quelon2/services/CodificadorNumero
caminowsdl_unest=$url/quelon2/services/AsignarUnidadesTerritoriales
sistemacoordenadas=etrs89
[log]
hacer=N
FIN

segundos() { python3 -c "import time; print(time.monotonic())"; }

# El cliente desnudo lee las direcciones distintas del proyecto dentro de su
# tiempo, como el proceso; la copia del proyecto queda fuera de los dos.
cp "$base" "$trabajo/proceso.qln"
carga=$(cut -d' ' -f1-3 /proc/loadavg)
t0=$(segundos)
"$bin/banco-localizacion" "$base" "$url" --lote 100 --solo "$proceso" >/dev/null 2>&1
t1=$(segundos)
if [ "$proceso" = coordenadas ]; then
  orden="asignar-coordenadas --via CODVIA --tipo-numero TNUM --numero NUM2 --calificador CAL2 --crear-columnas"
  clave=CODVIA,TNUM,NUM2,CAL2
else
  orden="asignar-unidades --municipio CMUN --via CODVIA --tipo-numero TNUM --numero NUM2 --calificador CAL2 --capas todas"
  clave=CMUN,CODVIA,TNUM,NUM2,CAL2
fi
# shellcheck disable=SC2086
/usr/bin/time -f "%M" -o "$trabajo/memoria" "$bin/quelon-lote" --ini "$ini" $orden "$trabajo/proceso.qln" \
  --lote 100 >/dev/null 2>&1
t2=$(segundos)
cliente=$(python3 -c "print(f'{$t1 - $t0:.2f}')")
tiempo=$(python3 -c "print(f'{$t2 - $t1:.2f}')")
memoria=$(cat "$trabajo/memoria")
# Falla (y para el banco) si la copia no queda como el resultado del proceso.
suelo=$(python3 "$raiz/bench/suelo_sqlite.py" "$base" "$trabajo/proceso.qln" --clave "$clave")
suelo=${suelo%% *}
printf '%s: direcciones distintas=%s cliente=%ss proceso=%ss proceso/cliente=%.2f (objetivo <= 1,3) memoria=%.0f MB (objetivo < 100)\n' \
  "$proceso" "$(($(wc -l < "$trabajo/distintas.csv") - 1))" "$cliente" "$tiempo" \
  "$(python3 -c "print($tiempo / $cliente)")" "$(python3 -c "print($memoria / 1024)")"
python3 "$raiz/bench/razones.py" "$proceso, $registros registros" --quelon "$tiempo" --cliente "$cliente" \
  --suelo "$suelo" --memoria-kb "$memoria" --carga-inicio "$carga"
$puntuar puntuar "$datos" "$trabajo/proceso.qln" --via CODVIA --x Coord_X --y Coord_Y
