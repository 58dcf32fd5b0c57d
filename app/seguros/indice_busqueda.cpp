#include "seguros/indice_busqueda.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seguros/clientes.h"

#include <QSet>
#include <algorithm>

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

bool esVivo(const RegistroPtr& r, const char* tipo) {
    return !r->borrado && r->tipo == QLatin1String(tipo);
}

} // namespace

IndiceBusqueda::~IndiceBusqueda() {
    // A build still running reads a snapshot that it holds itself; it is waited for, not left
    // behind writing into a freed index.
    if (m_preparacion.valid()) m_preparacion.wait();
}

void IndiceBusqueda::calcular(const ListaRegistros& regs, const Tablas& t, Cliente& c) {
    const Registro& cliente = *regs[c.pos];
    QStringList partes;
    for (const auto& kv : cliente.datos)
        partes.append(textoDe(kv.value()));
    const auto it = t.polizas.constFind(cliente.id);
    if (it != t.polizas.cend())
        for (size_t q : *it)
            partes.append(textoPoliza(*regs[q]));
    c.normal = normalizar(partes.join(QLatin1Char(' ')));
    c.compacto = soloCompacto(c.normal); // the compact form is the folded one, filtered
    c.huella.fill(0);
    auto marcar = [&](quint32 b) { c.huella[b >> 6] |= quint64(1) << (b & 63); };
    trozos(c.normal, marcar);
    trozos(c.compacto, marcar);
}

IndiceBusqueda::Tablas IndiceBusqueda::construir(const ListaRegistros& regs) {
    // Reads only the list and its records (immutable values), so it may run on any thread.
    Tablas t;
    t.ranura.assign(regs.size(), -1);
    t.clienteDePoliza.assign(regs.size(), QString());
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        const RegistroPtr& r = regs[pos];
        if (esVivo(r, "poliza")) {
            t.clienteDePoliza[pos] = r->s("clienteId");
            t.polizas[t.clienteDePoliza[pos]].push_back(pos);
        } else if (esVivo(r, "cliente")) {
            t.ranura[pos] = int(t.clientes.size());
            t.ranuraPorId.insert(r->id, int(t.clientes.size()));
            t.clientes.push_back(Cliente{pos, true, {}, {}, {}});
        }
    }
    for (Cliente& c : t.clientes)
        calcular(regs, t, c);
    return t;
}

bool IndiceBusqueda::aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios) {
    const auto& regs = a.registros();
    m_t.ranura.resize(regs.size(), -1);
    m_t.clienteDePoliza.resize(regs.size());
    QSet<QString> recalcular;
    for (const auto& c : cambios) {
        const RegistroPtr& r = regs[c.pos];
        QString& antes = m_t.clienteDePoliza[c.pos];
        if (!antes.isNull()) {
            auto& v = m_t.polizas[antes];
            v.erase(std::remove(v.begin(), v.end(), c.pos), v.end());
            recalcular.insert(antes);
            antes = QString();
        }
        if (esVivo(r, "poliza")) {
            antes = r->s("clienteId");
            auto& v = m_t.polizas[antes];
            v.insert(std::lower_bound(v.begin(), v.end(), c.pos), c.pos);
            recalcular.insert(antes);
        }
        const bool cliente = esVivo(r, "cliente");
        if (const int ranura = m_t.ranura[c.pos]; ranura >= 0) {
            m_t.clientes[size_t(ranura)].vivo = cliente;
        } else if (cliente) {
            // A new client goes to the end of the store; anything else (a record turned into a
            // client in its old place) takes a rebuild to keep the store order.
            if (!m_t.clientes.empty() && m_t.clientes.back().pos > c.pos) return false;
            m_t.ranura[c.pos] = int(m_t.clientes.size());
            m_t.ranuraPorId.insert(r->id, int(m_t.clientes.size()));
            m_t.clientes.push_back(Cliente{c.pos, true, {}, {}, {}});
        }
        if (cliente) recalcular.insert(r->id);
    }
    for (const QString& id : recalcular) {
        const int ranura = m_t.ranuraPorId.value(id, -1);
        if (ranura >= 0 && m_t.clientes[size_t(ranura)].vivo)
            calcular(regs, m_t, m_t.clientes[size_t(ranura)]);
    }
    return true;
}

void IndiceBusqueda::prepararEnSegundoPlano() {
    const Almacen& a = Almacen::yo();
    if (m_preparacion.valid() || m_seguidor.alDia(a)) return;
    m_almacenPreparado = &a;
    m_vistosPreparados = a.registros();
    m_generacionPreparada = a.generacion();
    m_preparacion = std::async(std::launch::async, [regs = m_vistosPreparados] { return construir(regs); });
}

void IndiceBusqueda::tomarPreparado(const Almacen& a) {
    Tablas t = m_preparacion.get();
    const ListaRegistros vistos = std::exchange(m_vistosPreparados, ListaRegistros());
    // Made from another store (one loaded since, in tests): of no use.
    if (m_almacenPreparado.data() != &a) return;
    m_t = std::move(t);
    m_cadena.clear();
    // What changed since the snapshot is then found and applied as after any earlier look.
    m_seguidor.desde(a, vistos, m_generacionPreparada);
}

void IndiceBusqueda::actualizar() {
    const Almacen& a = Almacen::yo();
    if (m_preparacion.valid()) tomarPreparado(a);
    std::vector<SeguidorAlmacen::Cambio> cambios;
    const bool seguido = m_seguidor.seguir(a, cambios);
    if (seguido && cambios.empty()) return;
    m_cadena.clear();
    if (!seguido || !aplicar(a, cambios)) m_t = construir(a.registros());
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

bool IndiceBusqueda::extiende(const QString& nueva, const QString& vieja) {
    // Folding and splitting into words go character by character, so the words of the longer
    // query hold those of the shorter one and its compact text starts with the other's: whatever
    // the longer one finds, the shorter one found. A surrogate pair may fold as a whole, so texts
    // with one are searched afresh.
    if (nueva.size() <= vieja.size() || !nueva.startsWith(vieja)) return false;
    return std::none_of(nueva.cbegin(), nueva.cend(), [](QChar c) { return c.isSurrogate(); });
}

QList<RegistroPtr> IndiceBusqueda::buscar(const QString& consulta) {
    actualizar();
    QList<RegistroPtr> res;
    const auto& regs = Almacen::yo().registros();
    if (consulta.trimmed().isEmpty()) {
        for (const Cliente& c : m_t.clientes)
            if (c.vivo) res.append(regs[c.pos]);
        return res;
    }
    while (!m_cadena.empty() && m_cadena.back().consulta != consulta &&
           !extiende(consulta, m_cadena.back().consulta))
        m_cadena.pop_back();
    if (m_cadena.empty() || m_cadena.back().consulta != consulta) {
        struct Palabra {
            Aguja normal, compacta;
        };
        std::vector<Palabra> palabras;
        for (const QString& p : palabrasConsulta(consulta))
            palabras.push_back({aguja(p), aguja(compacto(p))});
        const Aguja entera = aguja(compacto(consulta));
        const bool usarEntera = entera.texto.size() >= 3;
        const auto halla = [&](const Cliente& c) {
            bool todas = true;
            for (const Palabra& p : palabras) {
                const bool enNormal = puedeContener(c.huella, p.normal) && c.normal.contains(p.normal.texto);
                if (!enNormal &&
                    !(puedeContener(c.huella, p.compacta) && c.compacto.contains(p.compacta.texto))) {
                    todas = false;
                    break;
                }
            }
            return todas ||
                   (usarEntera && puedeContener(c.huella, entera) && c.compacto.contains(entera.texto));
        };
        Paso paso{consulta, {}};
        if (m_cadena.empty()) {
            for (size_t i = 0; i < m_t.clientes.size(); ++i)
                if (m_t.clientes[i].vivo && halla(m_t.clientes[i])) paso.hallados.push_back(int(i));
        } else {
            for (int i : m_cadena.back().hallados)
                if (halla(m_t.clientes[size_t(i)])) paso.hallados.push_back(i);
        }
        // A long chain (a text pasted and typed on) keeps its latest queries.
        constexpr size_t kMaxCadena = 64;
        if (m_cadena.size() == kMaxCadena) m_cadena.erase(m_cadena.begin());
        m_cadena.push_back(std::move(paso));
    }
    const std::vector<int>& hallados = m_cadena.back().hallados;
    res.reserve(qsizetype(hallados.size()));
    for (int i : hallados)
        res.append(regs[m_t.clientes[size_t(i)].pos]);
    return res;
}

IndiceBusqueda& indiceBusqueda() {
    static IndiceBusqueda i;
    return i;
}
