# Funciones comunes de los bancos de importación (se cargan con source; usan
# la carpeta $trabajo para sus ficheros).

# medir NOMBRE orden...  -> "segundos_reloj segundos_cpu megas"
medir() {
  local nombre=$1; shift
  /usr/bin/time -v "$@" >"$trabajo/$nombre.out" 2>"$trabajo/$nombre.time"
  python3 - "$trabajo/$nombre.time" <<'PY'
import re, sys
t = open(sys.argv[1]).read()
reloj = 0.0
for p in re.search(r"Elapsed \(wall clock\).*: (\S+)", t).group(1).split(":"):
    reloj = reloj * 60 + float(p)
cpu = float(re.search(r"User time \(seconds\): (\S+)", t).group(1)) + \
      float(re.search(r"System time \(seconds\): (\S+)", t).group(1))
mem = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", t).group(1)) / 1024.0
print("%.2f %.2f %.1f" % (reloj, cpu, mem))
PY
}

# mas_rapido "A" "B" -> la medida (de medir) con menos tiempo de reloj; "" cuenta como peor.
mas_rapido() {
  if [ -z "$1" ] || python3 -c "import sys; sys.exit(0 if float('${2%% *}') < float('${1%% *}') else 1)"; then
    echo "$2"
  else
    echo "$1"
  fi
}
