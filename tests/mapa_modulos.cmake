# The module map, enforced: every #include "carpeta/…" (or <carpeta/…>) of app/, plataforma/, motor/, shell/ and
# servidor/ must name a module its own module may use. The map runs one way, from the bottom up:
#
#   plataforma, motor            nothing of the application
#   base                         clock, JSON alias, limits, formats
#   datos                        base, plataforma
#   comun                        base, datos (fields, style, glyphs, branch groups, translations)
#   escritorio                   + comun, plataforma, motor
#   marco                        the frame of the tabs: Nav, the tab catalogue
#   features (core)              secciones, seguros, seccion_agenda, configuracion, one way
#   impresion                    the printed documents, over the features' rules
#   impresion/pantallas          preview, print dialog, PDF in Documents (the kit, escritorio)
#   comun/pantallas              the paper kit
#   marco/pantallas              PantallaPestana, the screen registry, the actions
#   <feature>/pantallas          its own core, the kit, the frame and the printed documents; never
#                                another feature's screens
#   main, main/pantallas         anything: they only assemble
#   shell                        motor, plataforma
#
# A folder under app/ that is not in the map fails too, so that a new one is placed on purpose.
# Run by the build (target mapa_modulos) and by the suite (test mapa_modulos); each break is one
# line on the error output, and the script fails when there is any:
#   cmake -DRAIZ=<source tree> -P tests/mapa_modulos.cmake
# tests/mapa_modulos/prueba.cmake runs it on a small tree that breaks the map on purpose.
if(NOT RAIZ)
    message(FATAL_ERROR "mapa_modulos: falta -DRAIZ=<carpeta de las fuentes>")
endif()

set(base_nucleo base datos comun)
set(kit comun/pantallas)
set(marco_pantallas marco marco/pantallas)

set(permitido_plataforma "")
set(permitido_motor "")
set(permitido_servidor "")
set(permitido_shell motor plataforma)
set(permitido_base "")
set(permitido_datos base plataforma)
set(permitido_comun base datos)
set(permitido_escritorio ${base_nucleo} plataforma motor)
set(permitido_marco ${base_nucleo})
set(permitido_secciones ${base_nucleo})
set(permitido_seguros ${base_nucleo} escritorio plataforma)
set(permitido_seccion_agenda ${base_nucleo} seguros secciones)
set(permitido_configuracion ${base_nucleo} escritorio seguros seccion_agenda)
# The printed documents: the features' rules in, painted pages out (no screen).
set(permitido_impresion ${base_nucleo} seguros secciones seccion_agenda)
set(permitido_comun__pantallas ${base_nucleo})
# The preview, the print dialog and the PDF saved in Documents, for every feature's screens.
set(permitido_impresion__pantallas impresion ${permitido_impresion} ${kit} escritorio)
set(permitido_marco__pantallas ${base_nucleo} ${kit} marco)
foreach(rasgo secciones seguros seccion_agenda configuracion)
    set(permitido_${rasgo}__pantallas ${rasgo} ${permitido_${rasgo}} ${kit} ${marco_pantallas} escritorio impresion
        impresion/pantallas)
endforeach()
# main assembles: it may use every module.
set(todos base datos comun escritorio marco impresion secciones seguros seccion_agenda configuracion
    comun/pantallas marco/pantallas impresion/pantallas secciones/pantallas seguros/pantallas
    seccion_agenda/pantallas configuracion/pantallas main main/pantallas plataforma motor)
set(permitido_main ${todos})
set(permitido_main__pantallas ${todos})

# The module of a path relative to the tree ("app/seguros/pantallas/x.cpp" → seguros/pantallas);
# empty for a path outside the checked folders.
function(modulo_de ruta salida)
    set(m "")
    if(ruta MATCHES "^app/([^/]+)/pantallas/")
        set(m "${CMAKE_MATCH_1}/pantallas")
    elseif(ruta MATCHES "^app/([^/]+)/")
        set(m "${CMAKE_MATCH_1}")
    elseif(ruta MATCHES "^(plataforma|motor|shell|servidor)/")
        set(m "${CMAKE_MATCH_1}")
    endif()
    set(${salida} "${m}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE fuentes RELATIVE "${RAIZ}"
    "${RAIZ}/app/*.h" "${RAIZ}/app/*.cpp" "${RAIZ}/plataforma/*.h" "${RAIZ}/plataforma/*.cpp"
    "${RAIZ}/motor/*.h" "${RAIZ}/motor/*.cpp" "${RAIZ}/shell/*.h" "${RAIZ}/shell/*.cpp"
    "${RAIZ}/servidor/*.h" "${RAIZ}/servidor/*.cpp")

set(fallos 0)
foreach(f IN LISTS fuentes)
    modulo_de("${f}" modulo)
    string(REPLACE "/" "__" clave "${modulo}")
    if(NOT DEFINED permitido_${clave})
        message(NOTICE "mapa_modulos: ${f}: la carpeta ${modulo} no está en el mapa de módulos")
        math(EXPR fallos "${fallos} + 1")
        continue()
    endif()
    file(STRINGS "${RAIZ}/${f}" lineas REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+/")
    foreach(linea IN LISTS lineas)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" incluido "${linea}")
        # A path that climbs out of its folder would slip past the map: every path starts at a module.
        if(incluido MATCHES "^\\.\\./")
            message(NOTICE "mapa_modulos: ${f} incluye \"${incluido}\": las rutas empiezan en un módulo, sin \"../\"")
            math(EXPR fallos "${fallos} + 1")
            continue()
        endif()
        # Only a module's own name counts: "windows/x.h" inside shell/ is the shell's own folder.
        if(NOT incluido MATCHES "^([^/]+)/")
            continue()
        endif()
        set(primera "${CMAKE_MATCH_1}")
        if(IS_DIRECTORY "${RAIZ}/app/${primera}")
            modulo_de("app/${incluido}" destino)
        elseif(primera MATCHES "^(plataforma|motor|shell|servidor)$")
            set(destino "${primera}")
        else()
            continue()
        endif()
        if(destino STREQUAL modulo)
            continue()
        endif()
        list(FIND permitido_${clave} "${destino}" donde)
        if(donde EQUAL -1)
            message(NOTICE "mapa_modulos: ${f} (${modulo}) incluye \"${incluido}\" (${destino}), "
                           "que el mapa de módulos no le permite")
            math(EXPR fallos "${fallos} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH fuentes n)
if(fallos GREATER 0)
    message(FATAL_ERROR "mapa_modulos: ${fallos} inclusiones contra el mapa en ${n} ficheros")
endif()
message(STATUS "mapa_modulos: los ${n} ficheros siguen el mapa de módulos")
