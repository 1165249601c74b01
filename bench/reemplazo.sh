#!/bin/sh
# Banco de "Buscar y reemplazar": una pasada de "Reemplazar siguientes" sin
# preguntar sobre 1.000.000 de registros, con quelon-lote reemplazar (la
# misma pasada que el diálogo: registro a registro, confirmando por grupos,
# cancelable), frente a una sola sentencia UPDATE de sqlite3 que hace el
# mismo trabajo de una vez. Comprueba que las dos dejan la columna igual.
#
#   bench/reemplazo.sh [CARPETA_BUILD] [REGISTROS]
#
# BANCO_TRABAJO=carpeta conserva la muestra entre ejecuciones; VUELTAS=n (2)
# repite cada medida y se queda con el mejor tiempo de cada lado.
set -eu

raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-reemplazo.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios >/dev/null

d=$trabajo/d$registros
if [ ! -f "$d/base.qln" ]; then
  "$bin/quelon-servicios" --generar "$d" --registros "$registros" >/dev/null
  "$bin/quelon-lote" importar "$d/muestra.dbf" "$d/base.qln" >/dev/null 2>&1
fi
base=$d/base.qln

copia() {  # $1 destino: el proyecto de partida, sin diarios
  cp "$base" "$1"
  rm -f "$1-wal" "$1-shm"
}

medida() {  # $1 fichero de /usr/bin/time -> "reloj cpu memoriaKB"
  awk '{print $1, $2 + $3, $4}' "$1"
}

# $1 nombre, $2 columna, $3 modo (literal|caracter), $4 buscado, $5 reemplazo,
# $6 expresión SQL del valor nuevo, $7 condición SQL de los registros que cambian
caso() {
  mejor_q=""; mejor_r=""; cpu_q=""; cpu_r=""; mem_q=""
  for i in $(seq "${VUELTAS:-2}"); do
    copia "$trabajo/q.qln"
    /usr/bin/time -f "%e %U %S %M" -o "$trabajo/t" "$bin/quelon-lote" reemplazar "$trabajo/q.qln" --columna "$2" \
      "--$3" "$4" --por "$5" > "$trabajo/salida" 2>/dev/null
    read -r rq cq mq <<FIN
$(medida "$trabajo/t")
FIN
    copia "$trabajo/r.qln"
    /usr/bin/time -f "%e %U %S %M" -o "$trabajo/t" sqlite3 "$trabajo/r.qln" \
      "PRAGMA synchronous=NORMAL; UPDATE temporal1 SET [$2] = $6 WHERE $7;" >/dev/null
    read -r rr cr mr <<FIN
$(medida "$trabajo/t")
FIN
    mejor_q=$(python3 -c "print(min($rq, ${mejor_q:-$rq}))"); cpu_q=$(python3 -c "print(min($cq, ${cpu_q:-$cq}))")
    mejor_r=$(python3 -c "print(min($rr, ${mejor_r:-$rr}))"); cpu_r=$(python3 -c "print(min($cr, ${cpu_r:-$cr}))")
    mem_q=$mq
  done
  a=$(sqlite3 "$trabajo/q.qln" "select [$2] from temporal1 order by rowid" | md5sum | cut -c1-32)
  b=$(sqlite3 "$trabajo/r.qln" "select [$2] from temporal1 order by rowid" | md5sum | cut -c1-32)
  iguales=$([ "$a" = "$b" ] && echo "iguales" || echo "DISTINTAS")
  printf '%-24s %s\n' "$1" "$(tail -n 1 "$trabajo/salida")"
  printf '%-24s pasada %6.2f s (CPU %5.2f s, %5.1f MB)   UPDATE %6.2f s (CPU %5.2f s)   pasada/UPDATE %5.2f (CPU %5.2f)   columnas %s\n' \
    "" "$mejor_q" "$cpu_q" "$(python3 -c "print($mem_q/1024)")" "$mejor_r" "$cpu_r" \
    "$(python3 -c "print($mejor_q/$mejor_r)")" "$(python3 -c "print($cpu_q/$cpu_r)")" "$iguales"
}

echo "$registros registros ($(sqlite3 "$base" "select count(*) from temporal1"))"
caso "Literal: 'a' por '4'" MUNICIPIO literal a 4 \
  "substr([MUNICIPIO], 1, instr([MUNICIPIO], 'a') - 1) || '4' || substr([MUNICIPIO], instr([MUNICIPIO], 'a') + 1)" \
  "instr([MUNICIPIO], 'a') > 0"
caso "Carácter: ' ' por '_'" DIRECCION caracter " " _ \
  "replace([DIRECCION], ' ', '_')" "instr([DIRECCION], ' ') > 0"

# Caída a mitad de pasada (kill -9): la pasada confirma por grupos, así que
# lo escrito es un tramo inicial de los registros que cambian, íntegro, y
# una segunda pasada lo termina igual que el UPDATE. En modo carácter, para
# que la segunda pasada no vuelva a cambiar lo ya cambiado.
copia "$trabajo/k.qln"
"$bin/quelon-lote" reemplazar "$trabajo/k.qln" --columna DIRECCION --caracter " " --por _ >/dev/null 2>&1 &
pid=$!
sleep "${ESPERA_CAIDA:-2}"
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
sqlite3 "$trabajo/k.qln" "ATTACH '$base' AS o;
  SELECT 'Caída: integridad ' || (SELECT integrity_check FROM pragma_integrity_check) ||
    ', registros cambiados ' || count(*) ||
    ', todos antes de los pendientes: ' ||
    CASE WHEN ifnull(max(k.rowid), 0) < (SELECT ifnull(min(p.rowid), 1e18) FROM temporal1 p
                                         JOIN o.temporal1 q ON p.rowid = q.rowid
                                         WHERE p.DIRECCION IS q.DIRECCION AND instr(q.DIRECCION, ' ') > 0)
         THEN 'sí' ELSE 'NO' END
  FROM temporal1 k JOIN o.temporal1 b ON k.rowid = b.rowid WHERE k.DIRECCION IS NOT b.DIRECCION;"
"$bin/quelon-lote" reemplazar "$trabajo/k.qln" --columna DIRECCION --caracter " " --por _ >/dev/null 2>&1
copia "$trabajo/r.qln"
sqlite3 "$trabajo/r.qln" "UPDATE temporal1 SET DIRECCION = replace(DIRECCION, ' ', '_') WHERE instr(DIRECCION, ' ') > 0;"
a=$(sqlite3 "$trabajo/k.qln" "select DIRECCION from temporal1 order by rowid" | md5sum | cut -c1-32)
b=$(sqlite3 "$trabajo/r.qln" "select DIRECCION from temporal1 order by rowid" | md5sum | cut -c1-32)
echo "Tras la caída, una segunda pasada termina el trabajo: $([ "$a" = "$b" ] && echo "igual que el UPDATE" || echo "DISTINTA del UPDATE")"
echo "Datos en $trabajo"
