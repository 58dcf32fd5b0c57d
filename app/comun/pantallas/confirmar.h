#pragma once

#include <QString>

class QWidget;

// Asks a yes/no question in a modal dialog with "No" and "Sí". True only when "Sí" was pressed;
// "No", Esc and a press outside the dialog give false.
bool confirmar(QWidget* contexto, const QString& pregunta);
