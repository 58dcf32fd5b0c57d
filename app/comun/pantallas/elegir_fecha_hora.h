#pragma once

#include <QColor>
#include <QDate>
#include <QTime>
#include <optional>

class QWidget;

// The date picker: a month calendar starting on Monday, from 1 January 1900 to 1 January 2100
// unless a narrower range is given, opened at `inicial`. Nothing when cancelled.
// `tecleado`: what the user had started typing, which goes on in the picker's typed box.
std::optional<QDate> elegirFecha(QWidget* contexto, const QDate& inicial, const QColor& color,
                                 const QDate& desde = QDate(1900, 1, 1),
                                 const QDate& hasta = QDate(2100, 1, 1), const QString& tecleado = {});
// The 24-hour time picker, opened at `inicial`, or with the hour being typed (`tecleado`).
// Nothing when cancelled.
std::optional<QTime> elegirHora(QWidget* contexto, const QTime& inicial, const QColor& color,
                                const QString& tecleado = {});
