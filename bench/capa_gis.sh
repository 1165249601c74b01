#!/bin/sh
# Banco de la exportación a capa GIS: quelon-lote exportar a .gpkg frente a
# ogr2ogr haciendo lo mismo (los registros con X e Y distintas de cero, como
# puntos en EPSG:25830) sobre el mismo proyecto. Imprime tiempo, memoria
# máxima y la razón; objetivo: menos de 100 MB.
#
#   bench/capa_gis.sh [CARPETA_BUILD] [REGISTROS]   (por defecto build y 1.000.000)
set -eu
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
trabajo=$(mktemp -d /tmp/banco-capa.XXXXXX)
trap 'rm -rf "$trabajo"' EXIT
command -v ogr2ogr >/dev/null || { echo "Falta ogr2ogr (gdal-bin)"; exit 1; }
cmake --build "$build" -j2 --target quelon-lote >/dev/null

# Un registro de cada diez sin coordenadas (X = 0), como tras una asignación real.
sqlite3 "$trabajo/p.qln" "create table temporal1 (ID INTEGER, MUNICIPIO TEXT(50), DIRECCION TEXT(100),
  NUMERO TEXT(10), Coord_X DOUBLE, Coord_Y DOUBLE, __estadoCoord INTEGER, _clavepri INTEGER PRIMARY KEY);
  with recursive n(i) as (select 1 union all select i + 1 from n where i < $registros)
  insert into temporal1 (ID, MUNICIPIO, DIRECCION, NUMERO, Coord_X, Coord_Y, __estadoCoord)
  select i, 'Veloria', 'Calle Príncipe de Vergara ' || (i % 300), i % 300,
         case when i % 10 = 0 then 0 else 440000 + (i % 5000) * 0.37 end, 4470000 + (i % 7000) * 0.53, 1 from n;"

medir() {  # orden -> "segundos memoria_kb"
  /usr/bin/time -f "%e %M" -o "$trabajo/t" "$@" >/dev/null 2>&1
  cat "$trabajo/t"
}
nuestro=$(medir "$build/bin/quelon-lote" exportar "$trabajo/p.qln" "$trabajo/q.gpkg")
referencia=$(medir ogr2ogr -f GPKG "$trabajo/r.gpkg" "$trabajo/p.qln" -dialect sqlite -nln r -sql \
  "select ID, MUNICIPIO, DIRECCION, NUMERO, Coord_X, Coord_Y, MakePoint(Coord_X, Coord_Y, 25830) as geom
   from temporal1 where Coord_X <> 0 and Coord_Y <> 0")
set -- $nuestro $referencia
echo "Registros: $registros"
echo "quelon-lote exportar .gpkg: $1 s, $(($2 / 1024)) MB"
echo "ogr2ogr (referencia):       $3 s, $(($4 / 1024)) MB"
python3 -c "print('Razón de tiempo: %.2f' % ($1 / $3))"
[ $(($2 / 1024)) -lt 100 ] && echo "Memoria bajo 100 MB: sí" || { echo "Memoria bajo 100 MB: NO"; exit 1; }
