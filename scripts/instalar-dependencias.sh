#!/usr/bin/env bash
# Instala con apt-get todo lo necesario para compilar, ejecutar y probar Quelon
# en una Debian 12 recién instalada. Se puede repetir sin daño.
set -euo pipefail

paquetes=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libqt6opengl6-dev
  # gráfico de estados de la página de resumen
  qt6-charts-dev
  libsqlite3-dev sqlite3
  libshp-dev libfreexl-dev libxlsxwriter-dev libzip-dev libgdal-dev zlib1g-dev libcurl4-openssl-dev
  mdbtools-dev unixodbc-dev libsqliteodbc odbcinst
  qt6-translations-l10n dbus-daemon
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  gdal-bin
  # la prueba de la instalación valida los ficheros del escritorio y mira la ventana
  desktop-file-utils appstream shared-mime-info x11-utils man-db
  python3
  # la prueba del informe de calidad lee el PDF con pdftotext
  poppler-utils
  # navegador sin pantalla para la prueba del visor del callejero
  chromium
)

faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done

if [ ${#faltan[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi
