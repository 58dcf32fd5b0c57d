# Install rules and the two Debian packages: agenda-servidor (the service, its systemd units and
# its daily backup) and agenda-quelmar (the desktop program). `scripts/paquetes.sh` builds both.
# The units and the desktop entry name the paths of this layout (/usr), which the packages use.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)
set(DEB ${CMAKE_SOURCE_DIR}/packaging/debian)

# The service.
if(TARGET agenda_servidor)
    install(TARGETS agenda_servidor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servidor)
    install(FILES ${DEB}/agenda-servidor.service ${DEB}/agenda-copia.service ${DEB}/agenda-copia.timer
        DESTINATION lib/systemd/system COMPONENT servidor)
    install(PROGRAMS ${DEB}/agenda-copia DESTINATION lib/agenda-servidor COMPONENT servidor)
    install(FILES ${DEB}/agenda-servidor.default DESTINATION /etc/default RENAME agenda-servidor
        COMPONENT servidor)
    install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/agenda-servidor
        COMPONENT servidor)
endif()

# The desktop program: the program, its application library and assets in one folder (it finds
# data/app.so beside itself), started from the menu or from the PATH like agenda_util.
set(DIR_PROGRAMA lib/agenda-quelmar)
install(TARGETS agenda_quelmar agenda_util RUNTIME DESTINATION ${DIR_PROGRAMA} COMPONENT escritorio)
install(TARGETS app LIBRARY DESTINATION ${DIR_PROGRAMA}/data COMPONENT escritorio)
install(DIRECTORY ${DIR_DATOS}/assets DESTINATION ${DIR_PROGRAMA}/data COMPONENT escritorio)
foreach(programa agenda_quelmar agenda_util)
    install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(CREATE_LINK ../${DIR_PROGRAMA}/${programa}
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${programa}\" SYMBOLIC)"
        COMPONENT escritorio)
endforeach()
install(FILES ${DEB}/escritorio/agenda-quelmar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT escritorio)
install(FILES ${DEB}/escritorio/agenda-quelmar.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT escritorio)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME agenda-quelmar)
set(CPACK_PACKAGE_VENDOR "Señores Quelmar")
set(CPACK_PACKAGE_CONTACT "Señores Quelmar <informatica@quelmar.es>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL servidor escritorio)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_NAME agenda-servidor)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_DEPENDS "adduser, sqlite3")
set(CPACK_COMPONENT_SERVIDOR_DESCRIPTION
    "Servicio de sincronización de la Agenda Señores Quelmar\n Los ordenadores de la oficina comparten la agenda a través de este servicio.")
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_CONTROL_EXTRA
    ${DEB}/servidor/postinst ${DEB}/servidor/prerm ${DEB}/servidor/postrm ${DEB}/servidor/conffiles)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_NAME agenda-quelmar)
set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_SECTION office)
set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_COMPONENT_ESCRITORIO_DESCRIPTION
    "Agenda Señores Quelmar\n Agenda de mesa y registro de clientes, pólizas y renovaciones de la correduría.")
include(CPack)
