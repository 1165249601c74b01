#!/usr/bin/env bash
# Banco de escala: un censo entero. Para cada tamaño de muestra, importa la
# tabla dBase, codifica sus municipios y sus calles por lotes de 100 contra
# los servicios locales y abre la rejilla (banco-rejilla --solo-temporal1).
# Imprime tiempo y memoria máxima de cada paso, el tamaño del proyecto y,
# de un tamaño al siguiente, cuánto crece el tiempo frente a los registros
# (importación, rejilla) o a los valores distintos (procesos).
# Objetivos: menos de 150 MB en cada paso; el tiempo crece como mucho como
# los registros o los valores distintos.
#
#   bench/escala.sh [CARPETA_BUILD] [REGISTROS...]   (por defecto build, 1000000 y 10000000)
#
# BANCO_TRABAJO=carpeta conserva las muestras generadas entre ejecuciones.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$raiz/build}
shift || true
tamanos=("$@")
[ ${#tamanos[@]} -gt 0 ] || tamanos=(1000000 10000000)
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-escala.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-rejilla >/dev/null
source "$raiz/bench/medir.sh"
source "$raiz/bench/arrancar-servicios.sh"

megas() { python3 -c "import os,sys; print('%.1f' % (os.path.getsize(sys.argv[1]) / 1048576))" "$1"; }
filas() { sqlite3 "$1" "select count(*) from $2"; }

echo "Carga al empezar: $(cut -d' ' -f1 /proc/loadavg)"
resultados=$trabajo/resultados.txt
: > "$resultados"
for n in "${tamanos[@]}"; do
  d=$trabajo/d$n
  if [ ! -f "$d/muestra.dbf" ]; then
    if [ "$n" -le 1000000 ]; then
      "$bin/quelon-servicios" --generar "$d" --registros "$n" >/dev/null
    else
      # El generador llega a un millón: más allá, la misma región con los
      # registros de la muestra de un millón repetidos (mismos valores distintos).
      base=$trabajo/d1000000
      [ -f "$base/muestra.dbf" ] || "$bin/quelon-servicios" --generar "$base" --registros 1000000 >/dev/null
      mkdir -p "$d"
      for f in "$base"/*; do
        case $(basename "$f") in muestra.*|verdad.csv) ;; *) cp -r "$f" "$d/" ;; esac
      done
      python3 "$raiz/bench/replicar_dbf.py" "$base/muestra.dbf" "$d/muestra.dbf" "$n"
    fi
  fi
  arrancar_servicios "$d"
  ini=$trabajo/quelon$n.ini
  printf '[caminowsdl]\ncaminowsdl_munic=%s/quelon2/services/CodificadorMunicipio\ncaminowsdl_via=%s/quelon2/services/CodificadorVia\n[log]\nhacer=N\n' \
    "$url" "$url" > "$ini"
  p=$trabajo/p$n.qln
  rm -f "$p" "$p-wal" "$p-shm"

  read -r t_i _ m_i < <(medir importar$n "$bin/quelon-lote" importar "$d/muestra.dbf" "$p")
  s_i=$(megas "$p")
  read -r t_m _ m_m < <(medir municipios$n "$bin/quelon-lote" --ini "$ini" codificar-municipios "$p" \
    --entrada MUNICIPIO --crear-columnas)
  read -r t_c _ m_c < <(medir calles$n "$bin/quelon-lote" --ini "$ini" codificar-calles "$p" \
    --municipio nuva_cmun3 --tipo TIPOVIA --nombre NOMBREVIA --nivel 3 --lote 100 --crear-columnas)
  parar_servicios
  servidor=""   # ya parado: la salida no lo vuelve a parar
  s_c=$(megas "$p")
  # La rejilla: abrir temporal1 e ir al último.
  QT_QPA_PLATFORM=offscreen "$bin/banco-rejilla" "$p" --solo-temporal1 > "$trabajo/rejilla$n.txt"
  t_r=$(awk '/^temporal1: abrir/ {a=$(NF-4)} /^temporal1: ir al último/ {b=$(NF-4)} END {print a+b}' "$trabajo/rejilla$n.txt")
  m_r=$(sed -n 's/^Memoria máxima: \([0-9.]*\) MB.*/\1/p' "$trabajo/rejilla$n.txt")
  echo "$n $(filas "$p" temporal1) $(filas "$p" tempMunis) $(filas "$p" tempCalles) $t_i $m_i $s_i $t_m $m_m $t_c $m_c $s_c $t_r $m_r" \
    >> "$resultados"
  echo
  echo "== $n registros: rejilla (banco-rejilla --solo-temporal1)"
  cat "$trabajo/rejilla$n.txt"
done

python3 - "$resultados" <<'PY'
import sys
filas = [l.split() for l in open(sys.argv[1]) if l.strip()]
print("\n%-12s %-26s %12s %9s %11s %13s" % ("Registros", "Paso", "cantidad", "reloj s", "memoria MB", "proyecto MB"))
pasos = []
for f in filas:
    n, reg, munis, calles = int(f[0]), int(f[1]), int(f[2]), int(f[3])
    ti, mi, si, tm, mm, tc, mc, sc, tr, mr = map(float, f[4:14])
    p = [("importación", reg, "registros", ti, mi, si),
         ("municipios", munis, "distintos", tm, mm, None),
         ("calles por lotes de 100", calles, "distintas", tc, mc, sc),
         ("rejilla: abrir e ir al último", reg, "registros", tr, mr, None)]
    pasos.append(p)
    for nombre, cantidad, _, t, m, s in p:
        print("%-12d %-26s %12d %9.2f %11.1f %13s %s" % (n, nombre, cantidad, t, m, "" if s is None else "%.1f" % s,
                                                        "" if m < 150 else "(objetivo < 150 MB: NO CUMPLE)"))
for a, b in zip(pasos, pasos[1:]):
    print("\nDe %d a %d registros (el tiempo debe crecer como mucho como la cantidad, con un 10 %% de margen por la carga):" % (a[0][1], b[0][1]))
    for (nombre, c0, que, t0, _, _), (_, c1, _, t1, _, _) in zip(a, b):
        crece_c, crece_t = c1 / max(c0, 1), t1 / max(t0, 0.01)
        print("  %-30s %s x%.2f, tiempo x%.2f %s" % (nombre, que, crece_c, crece_t,
                                                   "CUMPLE" if crece_t <= crece_c * 1.1 else "NO CUMPLE"))
PY
echo "Carga al terminar: $(cut -d' ' -f1 /proc/loadavg). Datos en $trabajo"
