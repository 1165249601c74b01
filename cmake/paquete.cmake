# Paquete .deb con CPack (scripts/paquete.sh). Las dependencias de
# bibliotecas las calcula dpkg-shlibdeps; aquí solo van las que se cargan en
# tiempo de ejecución y no aparecen en el enlazado.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUELON_CONTACTO}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "codificación por lotes de direcciones postales")
set(CPACK_PACKAGE_DESCRIPTION
  "Quelon copia a un proyecto propio (un fichero .qln) una tabla de registros
con direcciones y, guiado por un asistente, la codifica contra los servicios
web del sistema regional de direcciones: códigos de municipio, normalización
de direcciones, códigos de calle, coordenadas y unidades estadísticas.
.
Incluye quelon-lote, para hacer el mismo trabajo desde la línea de órdenes,
y quelon-servicios, unos servicios locales de referencia sobre una región de
prueba con los que se puede probar el programa sin conexión.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Módulos de Qt que se cargan al arrancar: el controlador SQLite de los
# proyectos y las plataformas de ventanas. El ODBC solo hace falta para
# importar de un origen ODBC (Oracle); las traducciones, para los diálogos de Qt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-odbc, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY quelon)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
