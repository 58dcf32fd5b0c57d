#pragma once

#include "base/json.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

// One stored record. Records are immutable once in the store: a change builds a new Registro
// and replaces the store's pointer, so readers and the file writer can share them freely.
struct Registro {
    QString id;
    QString tipo;
    json::object datos;
    qint64 mod = 0;
    bool borrado = false;
    bool sucio = false;

    // Local file form: id, tipo, datos, mod, borrado, sucio (in this order).
    json::object aJson() const;
    // Server form: datos as JSON text, no "sucio".
    json::object aServidor() const;
    // Reads the local form; nullopt when a value has the wrong type (the reason in `error`).
    static std::optional<Registro> deJson(const json::value& v, QString* error = nullptr);
    // Same, taking the values map out of `v` instead of copying it (loading large files).
    static std::optional<Registro> deJson(json::value&& v, QString* error = nullptr);

    const json::value* valor(std::string_view clave) const { return datos.if_contains(clave); }
    QString s(std::string_view clave) const;
    // `s` as UTF-8 bytes: those stored, without making a QString, when the value is text (as
    // nearly all are); otherwise its text form, kept in `aparte`. For the readers that go over
    // every record.
    std::string_view utf8(std::string_view clave, QByteArray& aparte) const;
    bool b(std::string_view clave) const;
    qint64 i(std::string_view clave) const;
    // A date read from the text (ISO date or date-time, local time); invalid QDate when none.
    QDate f(std::string_view clave) const;
};

using RegistroPtr = std::shared_ptr<const Registro>;
