# Para incluir con "." desde los bancos de calles: genera la muestra de
# $registros registros en $trabajo, arranca los servicios sobre ella, escribe
# $ini (municipios y calles, sin registro de actividad) y deja en $base la
# muestra importada con sus municipios codificados (una vez por carpeta de
# trabajo). Necesita $raiz, $bin, $trabajo y $registros.
. "$raiz/bench/arrancar-servicios.sh"

d=$trabajo/d$registros
[ -f "$d/muestra.dbf" ] || "$bin/quelon-servicios" --generar "$d" --registros "$registros" >/dev/null
arrancar_servicios "$d"
ini=$trabajo/quelon.ini
cat > "$ini" <<FIN
[caminowsdl]
caminowsdl_munic=$url/quelon2/services/CodificadorMunicipio
caminowsdl_via=$url/quelon2/services/CodificadorVia
[log]
hacer=N
FIN

base=$trabajo/municipios.qln
if [ ! -f "$base" ]; then
  rm -f "$trabajo/importado.qln"
  "$bin/quelon-lote" importar "$d/muestra.dbf" "$trabajo/importado.qln" >/dev/null 2>&1
  "$bin/quelon-lote" --ini "$ini" codificar-municipios "$trabajo/importado.qln" --entrada MUNICIPIO \
    --crear-columnas >/dev/null
  mv "$trabajo/importado.qln" "$base"
fi
