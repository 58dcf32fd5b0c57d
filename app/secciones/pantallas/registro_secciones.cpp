// The office sections' tabs, registered with the desk when the library loads.
#include "secciones/pantallas/seccion_aniversarios.h"
#include "secciones/pantallas/seccion_direcciones.h"
#include "secciones/pantallas/seccion_llamadas.h"
#include "secciones/pantallas/seccion_notas.h"
#include "secciones/pantallas/seccion_tareas.h"

namespace {
// Each constant does its work in its constructor, at load time, pairing a name with a function
// that builds the screen. The function puts off making the widget, which matters because a QWidget
// needs the application object to exist first.
const RegistroPantalla kTareas(QStringLiteral("tareas"), [](bool ancho) { return new SeccionTareas(ancho); });
const RegistroPantalla kLlamadas(QStringLiteral("llamadas"),
                                 [](bool ancho) { return new SeccionLlamadas(ancho); });
const RegistroPantalla kAniversarios(QStringLiteral("aniversarios"),
                                     [](bool ancho) { return new SeccionAniversarios(ancho); });
const RegistroPantalla kDirecciones(QStringLiteral("direcciones"),
                                    [](bool ancho) { return new SeccionDirecciones(ancho); });
// Constants in one file are initialised from top to bottom, so this one comes last.
const RegistroPantalla kNotas(QStringLiteral("notas"), [](bool ancho) { return new SeccionNotas(ancho); });
} // namespace
