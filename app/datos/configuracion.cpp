// The shared settings: the settings record laid over the built-in defaults.
#include "datos/almacen.h"
#include "datos/config_defecto.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>

json::object Almacen::cfg() const {
    json::object res = kConfigPorDefecto();
    const RegistroPtr r = porId(QString::fromLatin1(kIdConfig));
    if (r && !r->borrado)
        for (const auto& [k, v] : r->datos)
            res[k] = v;
    return res;
}

namespace {

// The screens never write a value of the wrong type, but the settings record also arrives from
// other PCs. A bad value must not take the program down: the getter logs it and uses the
// default (a whole value of the wrong type) or skips the element (inside a list).
void tipoIncorrecto(const char* clave) {
    qWarning() << "config:" << clave << "tiene un tipo incorrecto";
}

// The value of `clave`, or the default's when the stored one is not of the kind `esValido` wants.
const json::value* valorValido(const json::object& cfg, const char* clave,
                               bool (json::value::*esValido)() const) {
    const json::value* v = cfg.if_contains(clave);
    if (v && !v->is_null() && !(v->*esValido)()) {
        tipoIncorrecto(clave);
        v = kConfigPorDefecto().if_contains(clave);
    }
    return v && !v->is_null() ? v : nullptr;
}

QStringList textos(const json::object& cfg, const char* clave) {
    QStringList res;
    const json::value* v = valorValido(cfg, clave, &json::value::is_array);
    if (!v) return res;
    for (const auto& e : v->get_array()) {
        if (e.is_string())
            res.append(aQ(e.get_string()));
        else
            tipoIncorrecto(clave);
    }
    return res;
}

} // namespace

json::array Almacen::companias() const {
    const json::object c = cfg();
    json::array res;
    const json::value* v = valorValido(c, "companias", &json::value::is_array);
    if (!v) return res;
    for (const auto& e : v->get_array()) {
        if (e.is_object())
            res.push_back(e);
        else
            tipoIncorrecto("companias");
    }
    return res;
}

QStringList Almacen::ramos() const {
    return textos(cfg(), "ramos");
}

QStringList Almacen::pestanasExtra() const {
    return textos(cfg(), "pestanasExtra");
}

QHash<QString, QString> Almacen::ramosGrupo() const {
    QHash<QString, QString> res;
    const json::object c = cfg();
    const json::value* v = c.if_contains("ramosGrupo");
    if (!v || !v->is_object()) return res;
    for (const auto& [k, val] : v->get_object())
        res.insert(aQ(k), textoDe(val));
    return res;
}

int diasAvisoDe(const json::value& numero) {
    if (numero.is_int64()) return int(std::clamp<int64_t>(numero.get_int64(), kMinDiasAviso, kMaxDiasAviso));
    if (numero.is_uint64()) return int(std::min<uint64_t>(numero.get_uint64(), kMaxDiasAviso));
    if (numero.is_double())
        return int(std::clamp(numero.get_double(), double(kMinDiasAviso), double(kMaxDiasAviso)));
    return kMinDiasAviso;
}

int Almacen::diasAviso() const {
    const json::object c = cfg();
    const json::value* v = valorValido(c, "diasAviso", &json::value::is_number);
    return v ? diasAvisoDe(*v) : 30;
}

QString Almacen::carpetaBase() const {
    if (const json::value* v = m_local.if_contains("carpetaBase")) {
        const QString t = textoDe(*v);
        if (!t.isEmpty()) return t;
    }
    QString perfil = qEnvironmentVariable("USERPROFILE");
#ifdef _WIN32
    if (perfil.isEmpty()) perfil = QStringLiteral("C:");
    return perfil + QStringLiteral("\\Documents\\Clientes Señores Quelmar");
#else
    const QString documentos = perfil.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                   : perfil + QStringLiteral("/Documents");
    return QDir::toNativeSeparators(documentos + QStringLiteral("/Clientes Señores Quelmar"));
#endif
}

void Almacen::guardarConfig(const json::object& cambios) {
    json::object c = cfg();
    for (const auto& [k, v] : cambios)
        c[k] = v;
    guardar(QStringLiteral("config"), c, QString::fromLatin1(kIdConfig));
}
