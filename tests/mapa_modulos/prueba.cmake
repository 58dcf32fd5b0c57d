# The check of the module map must refuse each kind of break it knows, and only those: it runs on
# arbol/, a tree made to break the map, and every break has to be named.
#   cmake -DCOMPROBAR=tests/mapa_modulos.cmake -DARBOL=tests/mapa_modulos/arbol -P prueba.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DRAIZ=${ARBOL} -P ${COMPROBAR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
if(rc EQUAL 0)
    message(FATAL_ERROR "el mapa de módulos acepta un árbol que lo rompe:\n${salida}")
endif()
foreach(esperado IN ITEMS
        "app/datos/malo.h (datos) incluye \"comun/pantallas/kit.h\" (comun/pantallas), que el mapa de módulos no le permite"
        "app/datos/malo.h incluye \"../comun/estilo.h\": las rutas empiezan en un módulo, sin \"../\""
        "app/nueva/suelta.h: la carpeta nueva no está en el mapa de módulos"
        "3 inclusiones contra el mapa en 4 ficheros")
    string(FIND "${salida}" "${esperado}" donde)
    if(donde EQUAL -1)
        message(FATAL_ERROR "falta «${esperado}» en:\n${salida}")
    endif()
endforeach()
# What the map allows (datos → base) and what is no module (Qt) are not breaks.
foreach(permitido IN ITEMS "base/json.h" "QString")
    string(FIND "${salida}" "${permitido}" donde)
    if(NOT donde EQUAL -1)
        message(FATAL_ERROR "el mapa de módulos rechaza «${permitido}», que permite:\n${salida}")
    endif()
endforeach()
