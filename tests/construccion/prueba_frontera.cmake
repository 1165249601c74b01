# La comprobación de la frontera del núcleo desde una copia que está dentro de
# una carpeta llamada src (un clon en ~/src/quelon): con el árbol de verdad
# pasa, y un include hacia atrás se sigue viendo.
#   cmake -DRAIZ=<código> -DLISTA=<fuentes_nucleo.txt> -DTRABAJO=<carpeta> -P prueba_frontera.cmake
file(REMOVE_RECURSE "${TRABAJO}")
file(MAKE_DIRECTORY "${TRABAJO}/src")

function(comprobar raiz lista resultado salida)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DRAIZ=${raiz} -DLISTA=${lista} -P "${RAIZ}/cmake/comprobar-frontera.cmake"
                  RESULT_VARIABLE r ERROR_VARIABLE e OUTPUT_VARIABLE o)
  set(${resultado} "${r}" PARENT_SCOPE)
  set(${salida} "${o}${e}" PARENT_SCOPE)
endfunction()

# El árbol de verdad, visto por un enlace desde TRABAJO/src/quelon.
set(copia "${TRABAJO}/src/quelon")
file(CREATE_LINK "${RAIZ}" "${copia}" SYMBOLIC)
file(READ "${LISTA}" fuentes)
string(REPLACE "${RAIZ}/" "${copia}/" fuentes "${fuentes}")
file(WRITE "${TRABAJO}/fuentes.txt" "${fuentes}")
comprobar("${copia}" "${TRABAJO}/fuentes.txt" r salida)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "La frontera falla en una copia bajo src/:\n${salida}")
endif()

# Un árbol mínimo con base incluyendo de store: se rechaza también bajo src/.
set(mala "${TRABAJO}/src/mala")
file(WRITE "${mala}/src/store/b.h" "#pragma once\n")
file(WRITE "${mala}/src/base/a.cpp" "#include \"store/b.h\"\n")
file(WRITE "${TRABAJO}/malas.txt" "${mala}/src/base/a.cpp\n${mala}/src/store/b.h\n")
comprobar("${mala}" "${TRABAJO}/malas.txt" r salida)
if(r EQUAL 0 OR NOT salida MATCHES "base no puede incluir store/b.h")
  message(FATAL_ERROR "No se vio el include hacia atrás:\n${salida}")
endif()
