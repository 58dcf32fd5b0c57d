#include "seguros/indice_busqueda.h"

#include "datos/almacen.h"
#include "seguros/clientes.h"
#include "seguros/grupos_ramo.h"

namespace {

// One bit position per piece of 1 to 3 characters; the length takes part in the hash so that "ab"
// and "ab" inside "abc" mark different bits.
inline quint32 bitDe(const QChar* p, int largo) {
    quint32 h = 2166136261u ^ quint32(largo);
    for (int k = 0; k < largo; ++k)
        h = (h ^ p[k].unicode()) * 16777619u;
    h ^= h >> 15;
    return h & 4095u;
}

template <typename F> void trozos(const QString& t, F&& f) {
    const QChar* p = t.constData();
    const qsizetype n = t.size();
    for (qsizetype k = 0; k < n; ++k) {
        f(bitDe(p + k, 1));
        if (k + 1 < n) f(bitDe(p + k, 2));
        if (k + 2 < n) f(bitDe(p + k, 3));
    }
}

QString soloCompacto(const QString& normal) {
    QString t = normal;
    qsizetype n = 0;
    for (const QChar c : normal) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ñ') t[n++] = c;
    }
    t.truncate(n);
    return t;
}

} // namespace

void IndiceBusqueda::calcular(Cliente& c) {
    QStringList partes;
    for (const auto& kv : c.cliente->datos)
        partes.append(textoDe(kv.value()));
    for (const RegistroPtr& p : c.polizas)
        partes.append(textoPoliza(*p));
    c.normal = normalizar(partes.join(QLatin1Char(' ')));
    c.compacto = soloCompacto(c.normal); // the compact form is the folded one, filtered
    c.huella.fill(0);
    auto marcar = [&](quint32 b) { c.huella[b >> 6] |= quint64(1) << (b & 63); };
    trozos(c.normal, marcar);
    trozos(c.compacto, marcar);
}

void IndiceBusqueda::actualizar() {
    const Almacen& a = Almacen::yo();
    if (!m_marca.renovar(a)) return;
    std::vector<Cliente> clientes;
    QHash<QString, size_t> porId;
    const QList<RegistroPtr> vivos = a.lista(QStringLiteral("cliente"));
    clientes.reserve(size_t(vivos.size()));
    for (const RegistroPtr& r : vivos) {
        Cliente c;
        c.cliente = r;
        c.polizas = a.polizasDe(r->id);
        const auto it = m_porId.constFind(r->id);
        Cliente* previo = it != m_porId.cend() ? &m_clientes[*it] : nullptr;
        if (previo && previo->cliente == r && previo->polizas == c.polizas) {
            c.normal = std::move(previo->normal);
            c.compacto = std::move(previo->compacto);
            c.huella = previo->huella;
        } else {
            calcular(c);
        }
        porId.insert(r->id, clientes.size());
        clientes.push_back(std::move(c));
    }
    m_clientes = std::move(clientes);
    m_porId = std::move(porId);
}

IndiceBusqueda::Aguja IndiceBusqueda::aguja(const QString& texto) {
    Aguja a{texto, {}};
    // Every piece that a text holding the needle must hold too.
    trozos(texto, [&](quint32 b) { a.bits.push_back(b); });
    std::sort(a.bits.begin(), a.bits.end());
    a.bits.erase(std::unique(a.bits.begin(), a.bits.end()), a.bits.end());
    return a;
}

bool IndiceBusqueda::puedeContener(const Huella& h, const Aguja& a) {
    for (quint32 b : a.bits)
        if (!(h[b >> 6] & (quint64(1) << (b & 63)))) return false;
    return true;
}

QList<RegistroPtr> IndiceBusqueda::buscar(const QString& consulta) {
    actualizar();
    QList<RegistroPtr> res;
    if (consulta.trimmed().isEmpty()) {
        res.reserve(qsizetype(m_clientes.size()));
        for (const Cliente& c : m_clientes)
            res.append(c.cliente);
        return res;
    }
    struct Palabra {
        Aguja normal, compacta;
    };
    std::vector<Palabra> palabras;
    for (const QString& p : palabrasConsulta(consulta))
        palabras.push_back({aguja(p), aguja(compacto(p))});
    const Aguja entera = aguja(compacto(consulta));
    const bool usarEntera = entera.texto.size() >= 3;

    for (const Cliente& c : m_clientes) {
        bool todas = true;
        for (const Palabra& p : palabras) {
            const bool enNormal = puedeContener(c.huella, p.normal) && c.normal.contains(p.normal.texto);
            if (!enNormal &&
                !(puedeContener(c.huella, p.compacta) && c.compacto.contains(p.compacta.texto))) {
                todas = false;
                break;
            }
        }
        if (todas || (usarEntera && puedeContener(c.huella, entera) && c.compacto.contains(entera.texto)))
            res.append(c.cliente);
    }
    return res;
}

IndiceBusqueda& indiceBusqueda() {
    static IndiceBusqueda i;
    return i;
}
