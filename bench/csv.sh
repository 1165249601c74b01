#!/usr/bin/env bash
# Importación de un texto delimitado de 1.000.000 de registros (; y coma
# decimal, acentos, campos entre comillas con el separador y saltos de línea
# dentro): quelon-lote frente al controlador CSV de "ogr2ogr -f SQLite", y
# exportación del proyecto a .csv. Tiempo de reloj y memoria máxima.
#   bench/csv.sh [CARPETA_BUILD] [REGISTROS]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
lote=$build/bin/quelon-lote
trabajo=$(mktemp -d /tmp/quelon-bench-csv-XXXXXX)
trap 'rm -rf "$trabajo"' EXIT
source "$raiz/bench/medir.sh"

origen=$trabajo/muestra.csv
python3 - "$origen" "$registros" <<'PY'
import sys
vias = ["Calle Mayor", "Avenida de la Peña", "Plaza de España", "Camino \"Viejo\"", "Ronda; Sur"]
munis = ["Móstoles", "Alcalá de Henares", "Getafe", "Leganés", "San Sebastián de los Reyes"]
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write("\ufeffID;CALLE;NUM;MUNICIPIO;COD_POSTAL;X;Y;OBSERVACIONES\r\n")
    for i in range(1, int(sys.argv[2]) + 1):
        via = vias[i % len(vias)].replace('"', '""')
        obs = '"portal\r\ntrasero"' if i % 1000 == 0 else ""
        f.write('%d;"%s %d";%d;%s;%05d;%d,%02d;%d,%02d;%s\r\n'
                % (i, via, i % 997, i % 300, munis[i % len(munis)], 28000 + i % 999,
                   440000 + i % 9000, i % 100, 4470000 + i % 9000, (i * 7) % 100, obs))
PY
echo "Texto de prueba: $origen ($(du -h "$origen" | cut -f1), $registros registros)"

mejor_q=""; mejor_o=""
for vuelta in 1 2; do
  rm -f "$trabajo/proyecto.qln" "$trabajo/ogr.sqlite"
  mejor_q=$(mas_rapido "$mejor_q" "$(medir quelon "$lote" importar "$origen" "$trabajo/proyecto.qln")")
  mejor_o=$(mas_rapido "$mejor_o" "$(medir ogr ogr2ogr -f SQLite -oo SEPARATOR=SEMICOLON "$trabajo/ogr.sqlite" "$origen")")
done
read -r t_q c_q m_q <<<"$mejor_q"
read -r t_o c_o m_o <<<"$mejor_o"
filas=$(sqlite3 "$trabajo/proyecto.qln" "select count(*) from temporal1")
read -r t_x c_x m_x < <(medir exportar "$lote" exportar "$trabajo/proyecto.qln" "$trabajo/salida.csv" --separador ";")

printf '\n%-38s %9s %9s %11s\n' "Prueba" "reloj s" "CPU s" "memoria MB"
printf '%-38s %9s %9s %11s\n' "importar .csv quelon-lote ($filas)" "$t_q" "$c_q" "$m_q"
printf '%-38s %9s %9s %11s\n' "ogr2ogr -f SQLite (controlador CSV)" "$t_o" "$c_o" "$m_o"
printf '%-38s %9s %9s %11s\n' "exportar a .csv" "$t_x" "$c_x" "$m_x"
python3 - "$t_q" "$t_o" "$m_q" "$m_x" "$filas" "$registros" <<'PY'
import sys
tq, to, mq, mx = map(float, sys.argv[1:5])
filas, registros = int(sys.argv[5]), int(sys.argv[6])
def veredicto(ok):
    return "CUMPLE" if ok else "NO CUMPLE"
print("\nImportación .csv quelon / ogr2ogr, tiempo de reloj: %.2f (objetivo <= 0,50) %s" % (tq / to, veredicto(tq / to <= 0.5)))
print("Filas importadas: %d de %d %s" % (filas, registros, veredicto(filas == registros)))
for nombre, m in (("importación", mq), ("exportación", mx)):
    print("Memoria máxima %s: %.1f MB (objetivo < 100) %s" % (nombre, m, veredicto(m < 100)))
PY
