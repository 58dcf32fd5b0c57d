#pragma once

#include <QList>
#include <QString>

struct TablaExportada;

// The exported tables as one workbook (.xlsx), one sheet per table, with the cells typed by their
// column: text as text (leading zeros kept), dates as dates shown dd/mm/yyyy, amounts as numbers
// in euros. Each sheet has a bold header row that stays in view, columns sized to what they hold
// and an autofilter. The file is written whole or not at all (as `escribirEntero`); false, with
// the reason in `error`, when it could not be. Uses no shared state: any thread may call it.
bool escribirLibro(const QString& ruta, const QList<const TablaExportada*>& hojas, QString* error = nullptr);

// Characters a sheet's cell holds at most; longer texts are cut there.
inline constexpr int kMaximoCelda = 32767;
