# Instalación con el árbol habitual de un programa de escritorio:
#   bin/                          quelon, quelon-lote, quelon-servicios
#   lib/quelon/                   libquelon_nucleo.so (privada: nadie más la enlaza)
#   share/applications/           quelon.desktop
#   share/mime/packages/          tipo de fichero de los proyectos .qln
#   share/icons/hicolor/          icono (SVG y PNG)
#   share/metainfo/               ficha AppStream
#   share/man/man1/               páginas de manual en español
#   share/bash-completion/        compleción de quelon-lote
#   share/doc/quelon/             copyright y changelog

include(GNUInstallDirs)

set(QUELON_ID_APPSTREAM "es.veloria.quelon")
set(QUELON_CONTACTO "Equipo de Quelon <quelon@veloria.es>" CACHE STRING "Responsable del paquete (Nombre <correo>)")

# La biblioteca queda fuera de la ruta del enlazador del sistema; los
# programas la encuentran por su RUNPATH relativo a bin/.
set_target_properties(quelon quelon-lote quelon-servicios PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${QUELON_BIBLIOTECA_PRIVADA}")
install(TARGETS quelon quelon-lote quelon-servicios RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quelon_nucleo LIBRARY DESTINATION ${QUELON_BIBLIOTECA_PRIVADA} NAMELINK_SKIP)
# El módulo de capas GIS va junto al núcleo, que lo busca en su carpeta.
set_target_properties(quelon_gis PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS quelon_gis LIBRARY DESTINATION ${QUELON_BIBLIOTECA_PRIVADA})

set(_datos ${CMAKE_SOURCE_DIR}/data)
install(FILES ${_datos}/quelon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_datos}/quelon-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quelon.xml)
install(FILES ${_datos}/iconos/quelon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(lado 48 256)
  install(FILES ${_datos}/iconos/quelon-${lado}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps RENAME quelon.png)
endforeach()
install(FILES ${_datos}/completado/quelon-lote DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Páginas de manual y changelog, comprimidas como manda Debian (gzip -n: sin
# nombre ni fecha, para que el paquete sea reproducible).
find_program(GZIP gzip REQUIRED)
set(_comprimidos)
function(quelon_comprimir origen destino)
  add_custom_command(OUTPUT ${destino}
    COMMAND ${GZIP} -9nc ${origen} > ${destino}
    DEPENDS ${origen} VERBATIM)
  set(_comprimidos ${_comprimidos} ${destino} PARENT_SCOPE)
endfunction()
foreach(pagina quelon quelon-lote quelon-servicios)
  quelon_comprimir(${_datos}/man/${pagina}.1 ${CMAKE_BINARY_DIR}/datos/${pagina}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/datos/${pagina}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# El changelog se lleva a mano; su última entrada ha de ser la versión que se compila.
file(STRINGS ${_datos}/changelog _entrada LIMIT_COUNT 1)
if(NOT _entrada MATCHES "^quelon \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog no empieza por la versión ${PROJECT_VERSION}: ${_entrada}")
endif()
# La fecha de la versión, para la ficha AppStream, es la de esa entrada.
file(STRINGS ${_datos}/changelog _firma REGEX "^ -- " LIMIT_COUNT 1)
set(_meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" _ "${_firma}")
set(_dia ${CMAKE_MATCH_1})
set(_anio ${CMAKE_MATCH_3})
list(FIND _meses "${CMAKE_MATCH_2}" _mes)
math(EXPR _mes "${_mes} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" _mes "${_mes}")
string(REGEX REPLACE "^([0-9])$" "0\\1" _dia "${_dia}")
set(QUELON_FECHA_VERSION "${_anio}-${_mes}-${_dia}")
configure_file(${_datos}/quelon.metainfo.xml.in ${CMAKE_BINARY_DIR}/datos/${QUELON_ID_APPSTREAM}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/datos/${QUELON_ID_APPSTREAM}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
quelon_comprimir(${_datos}/changelog ${CMAKE_BINARY_DIR}/datos/changelog.gz)
add_custom_target(datos_instalacion ALL DEPENDS ${_comprimidos})
install(FILES ${CMAKE_BINARY_DIR}/datos/changelog.gz ${_datos}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelon)
