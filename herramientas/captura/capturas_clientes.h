#pragma once

class QDir;
class QWidget;

// The clients tab in the states worth looking at: the list, a client's file with six policies
// (one cancelled) and its documents panel, at 1360x860 and 560x700. Adds that client (with
// appointments and a few documents) to the agenda in memory. Gives the number of pictures saved,
// or -1 when one could not be saved.
int capturarClientes(QWidget& ventana, const QDir& destino);
