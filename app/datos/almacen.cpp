#include "datos/almacen.h"

#include "base/limites.h"
#include "datos/escritor_agenda.h"
#include "datos/fusion_tramos.h"
#include "datos/instalacion.h"
#include "datos/seguidor_almacen.h"
#include "datos/sincronizacion.h"

#include <QDebug>
#include <QRandomGenerator>

namespace {
Almacen* g_almacen = nullptr;

constexpr int kMsGuardar = 400;
constexpr int kMsSyncTrasCambio = 3000;
} // namespace

Almacen& Almacen::yo() {
    if (!g_almacen) g_almacen = new Almacen();
    return *g_almacen;
}

void Almacen::reiniciar() {
    if (g_almacen) g_almacen->esperarGuardado();
    delete g_almacen;
    g_almacen = nullptr;
}

Almacen::Almacen()
    : m_servidor(Instalacion::servidorDeFabrica()), m_clave(Instalacion::claveDeFabrica()),
      m_estadoSync(QStringLiteral("Sin sincronizar todavía")),
      m_escritor(std::make_unique<EscritorAgenda>()) {
    connect(m_escritor.get(), &EscritorAgenda::terminado, this, [this](bool ok, const QString& error) {
        if (ok) m_claveEnClaro = false;
        alTerminarGuardado(ok, error);
        emit guardado(ok);
    });
}

void Almacen::alTerminarGuardado(bool ok, const QString& error) {
    m_errorGuardado = ok ? QString() : error;
    if (!ok) m_sinGuardar = true;
    if (ok) {
        if (m_temporizadorReintento) m_temporizadorReintento->parar();
        return;
    }
    // Nothing is lost while the program runs: the records are in memory. The disk may get room
    // (or the folder its permission back) at any moment, and no change may come to try again.
    if (!m_temporizadorReintento) {
        m_temporizadorReintento = Reloj::actual().crearTemporizador(true);
        connect(m_temporizadorReintento.get(), &Temporizador::disparado, this, [this] { guardarYa(); });
    }
    if (!m_temporizadorReintento->activo()) m_temporizadorReintento->iniciar(kMsReintentoGuardar);
}

Almacen::~Almacen() {
    // A reply arriving while the store is torn down must find nobody to apply it to.
    m_sync.reset();
    m_fusion.reset();
    m_marcado.reset(); // its worker posts to this store: joined before it goes
    if (m_temporizadorMinuto) m_temporizadorMinuto->parar();
    if (m_temporizadorReintento) m_temporizadorReintento->parar();
    m_escritor->esperar();
}

QList<RegistroPtr> Almacen::lista(const QString& tipo) const {
    QList<RegistroPtr> res;
    const auto it = m_porTipo.constFind(tipo);
    if (it == m_porTipo.cend()) return res;
    res.reserve(qsizetype(it->size()));
    for (size_t pos : *it) {
        const RegistroPtr& r = m_registros[pos];
        if (!r->borrado && r->tipo == tipo) res.append(r);
    }
    return res;
}

RegistroPtr Almacen::porId(const QString& id) const {
    const size_t pos = m_posicion.buscar(id, idEn());
    return pos == TablaIds::npos ? nullptr : m_registros[pos];
}

namespace {

bool polizaViva(const RegistroPtr& r) {
    return r && !r->borrado && r->tipo == QLatin1String("poliza");
}

// The policies-by-client index after the record at `pos` went from `antes` (null: a new place)
// to `ahora`; each client's places stay in ascending order.
void seguirPoliza(QHash<QString, std::vector<size_t>>& indice, size_t pos, const RegistroPtr& antes,
                  const RegistroPtr& ahora) {
    if (polizaViva(antes)) {
        const auto it = indice.find(antes->s("clienteId"));
        if (it != indice.end()) {
            const auto donde = std::lower_bound(it->begin(), it->end(), pos);
            if (donde != it->end() && *donde == pos) it->erase(donde);
            if (it->empty()) indice.erase(it);
        }
    }
    if (polizaViva(ahora)) {
        std::vector<size_t>& v = indice[ahora->s("clienteId")];
        v.insert(std::lower_bound(v.begin(), v.end(), pos), pos);
    }
}

QHash<QString, std::vector<size_t>> polizasPorCliente(const ListaRegistros& regs,
                                                      const std::vector<size_t>& polizas) {
    QHash<QString, std::vector<size_t>> res;
    for (size_t pos : polizas)
        if (const RegistroPtr& r = regs[pos]; polizaViva(r)) res[r->s("clienteId")].push_back(pos);
    return res;
}

} // namespace

void Almacen::prepararPolizasPorCliente() {
    if (m_generacionPolizas == m_generacion || m_polizasPreparadas.valid()) return;
    m_vistosPolizas = m_registros;
    m_generacionVistosPolizas = m_generacion;
    const auto it = m_porTipo.constFind(QStringLiteral("poliza"));
    std::vector<size_t> polizas = it != m_porTipo.cend() ? *it : std::vector<size_t>();
    m_polizasPreparadas =
        std::async(std::launch::async, [regs = m_vistosPolizas, polizas = std::move(polizas)] {
            return polizasPorCliente(regs, polizas);
        });
}

void Almacen::polizasPorClienteAlDia() const {
    // The client file, the clients list and the export ask for this for every client: an index
    // by client, built once and then following each change (see poner), keeps that linear in the
    // number of policies.
    if (m_generacionPolizas == m_generacion) return;
    if (m_polizasPreparadas.valid()) {
        QHash<QString, std::vector<size_t>> hecha = m_polizasPreparadas.get();
        SeguidorAlmacen seguidor;
        seguidor.desde(*this, std::exchange(m_vistosPolizas, ListaRegistros()), m_generacionVistosPolizas);
        std::vector<SeguidorAlmacen::Cambio> cambios;
        if (seguidor.seguir(*this, cambios)) {
            m_polizasPorCliente = std::move(hecha);
            for (const SeguidorAlmacen::Cambio& c : cambios)
                seguirPoliza(m_polizasPorCliente, c.pos, c.antes, m_registros[c.pos]);
            m_generacionPolizas = m_generacion;
            return;
        }
    }
    const auto it = m_porTipo.constFind(QStringLiteral("poliza"));
    m_polizasPorCliente =
        polizasPorCliente(m_registros, it != m_porTipo.cend() ? *it : std::vector<size_t>());
    m_generacionPolizas = m_generacion;
}

const std::vector<size_t>& Almacen::posicionesPolizasDe(const QString& clienteId) const {
    static const std::vector<size_t> ninguna;
    polizasPorClienteAlDia();
    const auto it = m_polizasPorCliente.constFind(clienteId);
    return it != m_polizasPorCliente.cend() ? *it : ninguna;
}

QList<RegistroPtr> Almacen::polizasDe(const QString& clienteId) const {
    QList<RegistroPtr> res;
    for (size_t pos : posicionesPolizasDe(clienteId))
        res.append(m_registros[pos]);
    return res;
}

void Almacen::indexarTipo(size_t pos) {
    m_porTipo[m_registros[pos]->tipo].push_back(pos);
}

void Almacen::poner(RegistroPtr r) {
    // An index of policies by client that was up to date follows this change alone: rebuilding it
    // costs a look into every policy, and a client's file asks for it right after each edit.
    const bool polizasAlDia = m_generacionPolizas == m_generacion;
    ++m_generacion;
    RegistroPtr antes;
    size_t pos = 0;
    // One look-up: it finds the record's place or makes the entry of a new one.
    const auto [sitio, nuevo] = m_posicion.buscarOPoner(r->id, m_registros.size(), idEn());
    if (!nuevo) {
        pos = sitio;
        antes = m_registros[pos];
        const bool otroTipo = antes->tipo != r->tipo;
        m_registros.set(pos, std::move(r));
        if (otroTipo) {
            // Only the merge of a synchronisation can change a record's kind; the old kind's
            // index keeps the position and filters it out by kind.
            auto& v = m_porTipo[m_registros[pos]->tipo];
            if (std::find(v.begin(), v.end(), pos) == v.end()) {
                v.insert(std::upper_bound(v.begin(), v.end(), pos), pos);
            }
        }
    } else {
        pos = sitio;
        m_registros.push_back(std::move(r));
        indexarTipo(pos);
    }
    if (polizasAlDia) {
        seguirPoliza(m_polizasPorCliente, pos, antes, m_registros[pos]);
        m_generacionPolizas = m_generacion;
    }
    m_sucios += (m_registros[pos]->sucio ? 1 : 0) - (antes && antes->sucio ? 1 : 0);
}

void Almacen::vaciarRegistros() {
    ++m_generacion;
    m_sucios = 0;
    m_registros.clear();
    m_posicion.clear();
    m_porTipo.clear();
}

RegistroPtr Almacen::guardar(const QString& tipo, const json::object& datos, const QString& id) {
    RegistroPtr res = ponerGuardado(tipo, datos, id);
    cambiado();
    return res;
}

RegistroPtr Almacen::ponerGuardado(const QString& tipo, const json::object& datos, const QString& id) {
    const qint64 t = ahora();
    // No identifier means a new record: a record stored under "" would be taken for the next new
    // one and overwritten by it. An identifier no store may hold cannot name an existing record.
    QString clave = id;
    if (!clave.isEmpty() && !idAdmisible(clave)) {
        qWarning().noquote() << "guardar: identificador de más de" << kLargoMaxId
                             << "caracteres; el registro se guarda con uno nuevo";
        clave.clear();
    }
    const RegistroPtr previo = clave.isEmpty() ? nullptr : porId(clave);
    auto r = std::make_shared<Registro>();
    if (previo) {
        r->id = previo->id;
        r->tipo = previo->tipo;
        r->mod = previo->mod;
    } else {
        r->id = clave.isEmpty() ? nuevoId() : clave;
        r->tipo = tipo;
        r->mod = t;
    }
    r->datos = datos;
    // Whatever the store holds must go to the file and come back whole.
    if (const int n = ajustarValores(r->datos))
        qWarning().noquote() << "guardar:" << n << "valores no admisibles de" << r->id
                             << "guardados como null";
    r->mod = std::max(t, r->mod + 1);
    r->borrado = false;
    r->sucio = true;
    RegistroPtr res = r;
    poner(res);
    return res;
}

void Almacen::borrar(const QString& id) {
    if (ponerBorrado(id)) cambiado();
}

RegistroPtr Almacen::ponerBorrado(const QString& id) {
    const RegistroPtr previo = porId(id);
    if (!previo) return nullptr;
    auto r = std::make_shared<Registro>(*previo);
    r->borrado = true;
    r->mod = std::max(ahora(), r->mod + 1);
    r->sucio = true;
    poner(r);
    return r;
}

std::vector<RegistroPtr> Almacen::guardarLote(const std::vector<Cambio>& cambios) {
    std::vector<RegistroPtr> res;
    res.reserve(cambios.size());
    for (const Cambio& c : cambios)
        res.push_back(c.borrar ? ponerBorrado(c.id) : ponerGuardado(c.tipo, c.datos, c.id));
    if (!cambios.empty()) cambiado();
    return res;
}

void Almacen::cambiado() {
    emit cambio();
    guardarPronto();
    if (!m_temporizadorSync) {
        m_temporizadorSync = Reloj::actual().crearTemporizador(false);
        connect(m_temporizadorSync.get(), &Temporizador::disparado, this, &Almacen::sincronizar);
    }
    m_temporizadorSync->parar();
    m_temporizadorSync->iniciar(kMsSyncTrasCambio);
}

void Almacen::guardarPronto() {
    m_sinGuardar = true;
    if (!m_temporizadorGuardar) {
        m_temporizadorGuardar = Reloj::actual().crearTemporizador(false);
        connect(m_temporizadorGuardar.get(), &Temporizador::disparado, this, [this] { guardarYa(); });
    }
    m_temporizadorGuardar->parar();
    m_temporizadorGuardar->iniciar(kMsGuardar);
}

QString Almacen::nuevoId() const {
    return m_dispositivo + QLatin1Char('-') + QString::number(ahora(), 36) + QLatin1Char('-') + aleatorio(4);
}

QString Almacen::aleatorio(int n) {
    static const char* hex = "0123456789abcdef";
    QString res;
    res.reserve(2 * n);
    for (int k = 0; k < n; ++k) {
        const quint32 b = QRandomGenerator::system()->bounded(256u);
        res.append(QLatin1Char(hex[b >> 4]));
        res.append(QLatin1Char(hex[b & 15]));
    }
    return res;
}

int Almacen::pendientes() const {
    return int(m_sucios);
}
