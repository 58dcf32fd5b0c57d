#pragma once

class QWidget;

// The renewal reminder at opening: once a day on this computer (unless switched off in the
// settings), the renewals of the coming days that nobody has handled yet, in a dialog over the
// window of `contexto`. The day counts as done before the dialog opens, and also when nothing is
// pending. Nothing is shown when `contexto` is gone or no longer shown. A tapped line opens its
// client's file, "Ver en Renovaciones" the renewals tab.
void avisoRenovacionesAlAbrir(QWidget* contexto);
