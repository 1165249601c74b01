#!/usr/bin/env bash
# Importación de una tabla dBase de 1.000.000 de registros: quelon-lote frente
# a "ogr2ogr -f SQLite" del mismo fichero, y exportación del proyecto a .xlsx
# y a dBase. Después, importación de libros .xlsx: la muestra del generador
# (textos compartidos, como Excel) y el libro exportado (textos en línea).
# Tiempo de reloj y memoria máxima con /usr/bin/time -v.
#   bench/importacion.sh [CARPETA_BUILD] [REGISTROS]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
lote=$build/bin/quelon-lote
trabajo=$(mktemp -d /tmp/quelon-bench-XXXXXX)
trap 'rm -rf "$trabajo"' EXIT

if ! command -v ogr2ogr >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends gdal-bin >/dev/null
fi

# La tabla: el generador de quelon-servicios si está, si no el de aquí.
if [ -x "$build/bin/quelon-servicios" ] && "$build/bin/quelon-servicios" --generar "$trabajo" --registros "$registros" >/dev/null 2>&1 \
   && [ -f "$trabajo/muestra.dbf" ]; then
  origen=$trabajo/muestra.dbf
else
  origen=$trabajo/muestra.dbf
  python3 "$raiz/bench/generar_dbf.py" "$origen" "$registros"
fi
echo "Tabla de prueba: $origen ($(du -h "$origen" | cut -f1), $registros registros)"

source "$raiz/bench/medir.sh"

# Cada importación dos veces, alternadas; vale la más rápida (la máquina
# puede estar ocupada con otras cosas).
mejor_q=""; mejor_o=""
for vuelta in 1 2; do
  rm -f "$trabajo/proyecto.qln" "$trabajo/ogr.sqlite"
  r_q=$(medir quelon "$lote" importar "$origen" "$trabajo/proyecto.qln")
  r_o=$(medir ogr ogr2ogr -f SQLite "$trabajo/ogr.sqlite" "$origen")
  mejor_q=$(mas_rapido "$mejor_q" "$r_q")
  mejor_o=$(mas_rapido "$mejor_o" "$r_o")
done
read -r t_q c_q m_q <<<"$mejor_q"
read -r t_o c_o m_o <<<"$mejor_o"
filas=$(sqlite3 "$trabajo/proyecto.qln" "select count(*) from temporal1")
read -r t_x c_x m_x < <(medir xlsx "$lote" exportar "$trabajo/proyecto.qln" "$trabajo/salida.xlsx")
read -r t_d c_d m_d < <(medir dbf "$lote" exportar "$trabajo/proyecto.qln" "$trabajo/salida.dbf")

# Libros .xlsx: el de la muestra (si lo ha escrito el generador) y el exportado.
importar_libro() {  # importar_libro NOMBRE LIBRO -> "reloj cpu megas filas"
  rm -f "$trabajo/$1.qln"
  local r; r=$(medir "$1" "$lote" importar "$2" "$trabajo/$1.qln")
  echo "$r $(sqlite3 "$trabajo/$1.qln" "select count(*) from temporal1")"
}
libros=()
if [ -f "$trabajo/muestra.xlsx" ]; then
  read -r t_m c_m m_m f_m < <(importar_libro libro_muestra "$trabajo/muestra.xlsx")
  libros+=("importar .xlsx compartidos|$t_m|$c_m|$m_m|$f_m")
fi
read -r t_e c_e m_e f_e < <(importar_libro libro_exportado "$trabajo/salida.xlsx")
libros+=("importar .xlsx en línea|$t_e|$c_e|$m_e|$f_e")

printf '\n%-38s %9s %9s %11s\n' "Prueba" "reloj s" "CPU s" "memoria MB"
printf '%-38s %9s %9s %11s\n' "importar quelon-lote ($filas)" "$t_q" "$c_q" "$m_q"
printf '%-38s %9s %9s %11s\n' "ogr2ogr -f SQLite" "$t_o" "$c_o" "$m_o"
printf '%-38s %9s %9s %11s\n' "exportar a .xlsx" "$t_x" "$c_x" "$m_x"
printf '%-38s %9s %9s %11s\n' "exportar a dBase IV" "$t_d" "$c_d" "$m_d"
for l in "${libros[@]}"; do
  IFS='|' read -r nombre t c m f <<<"$l"
  printf '%-38s %9s %9s %11s\n' "$nombre ($f)" "$t" "$c" "$m"
done
python3 - "$t_q" "$t_o" "$c_q" "$c_o" "$m_q" "$m_x" "$m_d" "$filas" "${libros[@]}" <<'PY'
import sys
tq, to, cq, co, mq, mx, md = map(float, sys.argv[1:8])
filas = int(sys.argv[8])
libros = [l.split("|") for l in sys.argv[9:]]
def veredicto(ok):
    return "CUMPLE" if ok else "NO CUMPLE"
print("\nImportación quelon / ogr2ogr, tiempo de reloj: %.2f (objetivo <= 0,35) %s" % (tq / to, veredicto(tq / to <= 0.35)))
print("Importación quelon / ogr2ogr, tiempo de CPU:   %.2f" % (cq / co))
print("Memoria máxima importación: %.1f MB (objetivo < 30) %s" % (mq, veredicto(mq < 30)))
for nombre, m in (("exportación .xlsx", mx), ("exportación dBase", md)):
    print("Memoria máxima %s: %.1f MB (objetivo < 100) %s" % (nombre, m, veredicto(m < 100)))
for nombre, t, c, m, f in libros:
    print("%s: %.2f veces el tiempo de la importación dBase; %s filas (%d esperadas) %s; memoria %.1f MB (objetivo < 100) %s"
          % (nombre, float(t) / tq, f, filas, veredicto(int(f) == filas), float(m), veredicto(float(m) < 100)))
PY
