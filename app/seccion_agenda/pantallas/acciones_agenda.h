#pragma once

#include "seccion_agenda/accion_agenda.h"

#include <functional>

class QWidget;

// Carries out a click of an agenda page: the appointment editor, a client's file, the renewals
// tab; a day is handed to `irADia` (nothing without one).
void ejecutarAccion(QWidget* contexto, const AccionAgenda& a,
                    const std::function<void(const QDate&)>& irADia = {});
