#!/bin/sh
# Puntuación de la codificación de calles en cada nivel de certeza contra la
# verdad de la muestra de demostración (verdad.csv, columna CODVIA).
#
# Genera la muestra, la importa, codifica los municipios (las calles parten
# de su código a tres cifras) y, para cada nivel 0..3, codifica las calles
# por lotes con quelon-lote sobre una copia. Un lector independiente (el
# módulo sqlite3 de Python) compara cada registro codificado con su CODVIA:
#   precisión = códigos correctos / registros codificados
#   exhaustividad = códigos correctos / registros con calle en la verdad
#   con municipio = lo mismo, solo entre los registros cuyo municipio quedó
#                   bien codificado (lo que depende solo de las calles)
#
#   bench/calles/puntuar_calles.sh [CARPETA_BUILD] [REGISTROS]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-5000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/puntuar-calles.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios >/dev/null

. "$raiz/bench/calles/muestra_municipios.sh"

printf 'Nivel  codificados  correctos  precisión  exhaustividad  con municipio  (%s registros)\n' "$registros"
for nivel in 0 1 2 3; do
  p=$trabajo/nivel$nivel.qln
  cp "$base" "$p"
  rm -f "$p-wal" "$p-shm"
  "$bin/quelon-lote" --ini "$ini" codificar-calles "$p" --municipio nuva_cmun3 --tipo TIPOVIA \
    --nombre NOMBREVIA --nivel "$nivel" --lote 100 --crear-columnas >/dev/null
  python3 - "$p" "$d/verdad.csv" "$nivel" <<'FIN'
import csv, sqlite3, sys
proyecto, verdad, nivel = sys.argv[1:4]
codvia = {int(f["ID"]): f["CODVIA"].strip() for f in csv.DictReader(open(verdad, encoding="utf-8"))}
con = sqlite3.connect(proyecto)
filas = con.execute("select ID, nuva_cdvia, __EstadoCalle, NOMBREVIA, nuva_cmun3 from temporal1").fetchall()
codificados = [(i, c) for i, c, e, _, _ in filas if e == 1]
bien = {i for i, c in codificados if (c or "").strip() == codvia.get(i, "")}
con_calle = [(i, m) for i, _, _, n, m in filas if codvia.get(i, "") and (n or "").strip()]
con_municipio = [i for i, m in con_calle if (m or "").strip() == codvia[i][:3]]
def razon(a, b):
    return a / b if b else 0.0
precision = razon(len(bien), len(codificados))
exhaustividad = razon(len(bien), len(con_calle))
municipio = razon(len(bien & set(con_municipio)), len(con_municipio))
print(f"{nivel:>5}  {len(codificados):>11}  {len(bien):>9}  {precision:>9.3f}  {exhaustividad:>13.3f}  {municipio:>13.3f}")
FIN
done
echo "Datos en $trabajo"
