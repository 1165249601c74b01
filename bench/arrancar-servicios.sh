# Para incluir con "." desde los bancos: arrancar_servicios DATOS arranca
# quelon-servicios sobre esa carpeta de datos en un puerto libre, espera a
# que conteste y deja $servidor (su pid) y $url (http://127.0.0.1:PUERTO).
# Al salir del banco se para. Necesita $bin.
servidor=""
parar_servicios() { [ -n "$servidor" ] && kill "$servidor" 2>/dev/null; true; }
trap parar_servicios EXIT INT TERM

arrancar_servicios() {
  puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "$bin/quelon-servicios" --datos "$1" --puerto "$puerto" >/dev/null 2>&1 &
  servidor=$!
  url=http://127.0.0.1:$puerto
  for _ in $(seq 300); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1',$puerto),0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "quelon-servicios no contesta en $url" >&2
  return 1
}
