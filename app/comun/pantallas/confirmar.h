#pragma once

#include <QString>

class DialogoPapel;
class QVBoxLayout;
class QWidget;

// Asks a yes/no question in a modal dialog with "No" and "Sí". True only when "Sí" was pressed;
// "No", Esc and a press outside the dialog give false.
bool confirmar(QWidget* contexto, const QString& pregunta);
// The same question with other answers: `si` is the one that goes ahead, `no` the harmless one,
// which has the keyboard and is also what Esc and a press outside give.
bool confirmar(QWidget* contexto, const QString& pregunta, const QString& si, const QString& no);
// The card of a question, for dialogs with answers of their own: the title, the layout of the
// card and the question in it, as `confirmar` shows it. The caller adds its buttons below.
QVBoxLayout* cuerpoPregunta(DialogoPapel& d, const QString& pregunta);
