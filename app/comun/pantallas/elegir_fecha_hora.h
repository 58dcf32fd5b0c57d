#pragma once

#include <QColor>
#include <QDate>
#include <QTime>
#include <optional>

class QWidget;

// The date picker: a month calendar starting on Monday, from 1 January 1900 to 1 January 2100,
// opened at `inicial`. Nothing when cancelled.
std::optional<QDate> elegirFecha(QWidget* contexto, const QDate& inicial, const QColor& color);
// The 24-hour time picker, opened at `inicial`. Nothing when cancelled.
std::optional<QTime> elegirHora(QWidget* contexto, const QTime& inicial, const QColor& color);
