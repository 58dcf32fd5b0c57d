#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The cells of a spreadsheet file as text, the way the importer reads them: a workbook of Excel
// (.xlsx), of LibreOffice (.ods) or a text file of values (.csv, .txt). Numbers are written with a
// decimal point and no thousands mark ("1234.5"), cells formatted as dates as "yyyy-MM-dd",
// booleans as "Sí"/"No"; every other cell as it reads.

struct Hoja {
    QString nombre;
    // The first row that is not blank, and every row after it (blank ones left out, with their
    // number in the file kept in `numeros`, counted from 1).
    QStringList cabecera;
    int numeroCabecera = 0;
    QList<QStringList> filas;
    QList<int> numeros;
};

struct LibroHojas {
    QList<Hoja> hojas;
};

// Called now and then while a file is read: how many bytes of it are done, of how many.
using AvanceLectura = std::function<void(qint64 hecho, qint64 total)>;

// The sheets to import of a file: of a workbook, the ones named like clients or policies
// ("Clientes", "Seguros", "Pólizas"), else the first; of a text file, its one table. Nothing,
// with a short reason in `error`, when the file cannot be read as any of them.
std::optional<LibroHojas> leerLibro(const QString& ruta, QString* error, const AvanceLectura& avance = {});

// The readers by kind, for the ones that know it (the ones above pick by the file's contents).
std::optional<LibroHojas> leerXlsx(const QString& ruta, QString* error, const AvanceLectura& avance = {});
std::optional<LibroHojas> leerOds(const QString& ruta, QString* error, const AvanceLectura& avance = {});
// Text: UTF-8 with or without byte order mark, else Windows-1252; the separator the first line
// uses most among ";", "," and tab; quoted fields with doubled quotes and line breaks inside.
// A value written with a leading apostrophe that protects "=", "+", "-", "@", a tab or a carriage
// return from a spreadsheet comes back without it.
Hoja leerCsv(const QByteArray& contenido, const AvanceLectura& avance = {});

// Windows-1252 bytes as text.
QString desdeWindows1252(const QByteArray& bytes);
// A spreadsheet's serial day number (1900 date system: 1 is 1900-01-01, 60 the day Excel takes
// for 1900-02-29) as a date; an invalid date outside 1..2958465.
QDate fechaDeSerie(double serie);
