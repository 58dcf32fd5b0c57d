// The store's side of synchronisation: when a pass starts, what it sends, and what its result
// changes in the store. The pass on the wire is PasoSync's; the merge rule is fusionar's.
#include "base/reloj.h"
#include "datos/almacen.h"
#include "datos/fusion_sync.h"
#include "datos/fusion_tramos.h"
#include "datos/sincronizacion.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThreadPool>
#include <cstdlib>

namespace {

const QString kSinServidor =
    QStringLiteral("No hay servidor configurado: la agenda solo se guarda en este equipo");
const QString kSinConexion =
    QStringLiteral("Sin conexión con el servidor (los cambios se guardan y se enviarán luego)");
const QString kSincronizada = QStringLiteral("Sincronizada");

// A clock off by less than this is taken as right: it stamps as it is, so that the uncertainty
// of a reading (the reply's way back, a "Date" in whole seconds) never moves stamps, and computers
// whose clocks roughly agree behave as if there were no correction. Past it the stamps take the
// service's time and the user is told.
constexpr qint64 kAvisoRelojMs = 2 * 60 * 1000;
// Once correcting, a reading replaces the correction in force only when it moves away from it by
// more than this: stamps do not jitter from pass to pass.
constexpr qint64 kToleranciaRelojMs = 2000;
// A service's time outside these years is not believed (a reply that says the year 9999 would
// otherwise make every later change of this computer win for ever).
constexpr qint64 kHoraMinima = 1577836800000LL; // 2020-01-01
constexpr qint64 kHoraMaxima = 4102444800000LL; // 2100-01-01

} // namespace

void Almacen::sincronizar() {
    ++m_pasosPedidos;
    if (m_servidor.isEmpty()) {
        m_sinConexion = true;
        m_estadoSync = kSinServidor;
        emit cambio();
        return;
    }
    // A pass asked for while another runs is dropped; the minute timer brings the next one.
    if (m_sincronizando) return;
    m_sincronizando = true;
    emit cambio();
    enviarPaso();
}

void Almacen::enviarPaso() {
    if (!m_sync)
        m_sync = std::make_unique<PasoSync>([this](ResultadoSync&& r) { pasoTerminado(std::move(r)); });
    PeticionSync peticion{m_servidor, m_clave, m_cursor, m_dispositivo, {}};
    peticion.maxEnvios = maxEnviosPorPaso;
    peticion.maxBytesEnvios = maxBytesEnviosPorPaso;
    // One record more than a pass may send tells that some wait for the next one.
    const size_t tope = std::max<size_t>(1, maxEnviosPorPaso);
    for (const RegistroPtr& r : m_registros) {
        if (!r->sucio) continue;
        peticion.cambios.push_back(r);
        if (peticion.cambios.size() > tope) break;
    }
    m_sync->iniciar(peticion);
}

void Almacen::seguirCadena() {
    // The next pass of a chain goes from the loop, once the store is the one this pass left.
    const quint64 numero = m_numeroFusion;
    QMetaObject::invokeMethod(
        this,
        [this, numero] {
            // Another service chosen, or the file put back, in between: that started its own pass.
            if (!m_sincronizando || m_numeroFusion != numero || m_servidor.isEmpty()) return;
            enviarPaso();
        },
        Qt::QueuedConnection);
}

void Almacen::marcarTodoSucio() {
    for (size_t k = 0; k < m_registros.size(); ++k) {
        if (m_registros[k]->sucio) continue;
        auto r = std::make_shared<Registro>(*m_registros[k]);
        r->sucio = true;
        poner(std::move(r));
    }
}

void Almacen::cambiarServidor(const QString& servidor, const QString& clave) {
    // A change still being prepared goes in first: this one is compared with it.
    terminarMarcado();
    // Compared as typed: a blank added by mistake also makes every record go out again, which
    // costs one large pass and loses nothing.
    const bool otroServicio = servidor != m_servidor || clave != m_clave;
    const QString servidorAntes = m_servidor, claveAntes = m_clave;
    m_servidor = servidor.trimmed();
    m_clave = clave.trimmed();
    if (otroServicio) {
        // A reply still on its way comes from the old service: applying it would mark records as
        // accepted that the new one has never seen, and would install the old service's cursor.
        if (m_sincronizando && m_sync) {
            m_sync->abandonar();
            qDebug().noquote() << "sync: paso abandonado porque ha cambiado el servidor";
            olvidarFusion();
            m_sincronizando = false;
            emit cambio();
        }
        if (m_registros.size() >= minMarcadoAparte) {
            // The old service stays in force (and in the file) until every record is dirty:
            // a file that named the new one with records still clean would never send them.
            auto m = std::make_unique<MarcadoEnCurso>();
            m->servidor = servidor.trimmed();
            m->clave = clave.trimmed();
            m_servidor = servidorAntes;
            m_clave = claveAntes;
            m->foto = m_registros;
            MarcadoEnCurso* p = m.get();
            const quint64 numero = ++m_numeroFusion;
            p->hilo = std::thread([this, p, numero] {
                p->copias.resize(p->foto.size());
                for (size_t k = 0; k < p->foto.size(); ++k) {
                    if (p->foto[k]->sucio) continue;
                    auto r = std::make_shared<Registro>(*p->foto[k]);
                    r->sucio = true;
                    p->copias[k] = std::move(r);
                }
                QMetaObject::invokeMethod(
                    this,
                    [this, numero] {
                        if (m_marcado && m_numeroFusion == numero) terminarMarcado();
                    },
                    Qt::QueuedConnection);
            });
            m_marcado = std::move(m);
            m_sincronizando = true;
            emit cambio();
            return;
        }
        marcarTodoSucio();
        m_cursor = 0;
        m_retrocesoAtendido = false;
        m_pasoEnSeguida = false;
    }
    guardarPronto();
    emit cambio();
    sincronizar();
}

void Almacen::terminarMarcado() {
    if (!m_marcado) return;
    std::unique_ptr<MarcadoEnCurso> m = std::move(m_marcado);
    if (m->hilo.joinable()) m->hilo.join();
    const bool polizasAlDia = m_generacionPolizas == m_generacion;
    ++m_generacion;
    for (size_t k = 0; k < m_registros.size(); ++k) {
        if (k < m->foto.size() && m_registros[k] == m->foto[k]) {
            if (m->copias[k]) m_registros.set(k, std::move(m->copias[k]));
        } else if (!m_registros[k]->sucio) {
            // Changed or added since the snapshot, and clean (nothing does that now, but the
            // rule is every record dirty).
            auto r = std::make_shared<Registro>(*m_registros[k]);
            r->sucio = true;
            m_registros.set(k, std::move(r));
        }
    }
    // Only the dirty marks changed: places, kinds and clients are as they were; every record is
    // dirty now.
    if (polizasAlDia) m_generacionPolizas = m_generacion;
    m_sucios = qint64(m_registros.size());
    m_servidor = m->servidor;
    m_clave = m->clave;
    m_cursor = 0;
    m_retrocesoAtendido = false;
    m_pasoEnSeguida = false;
    // The snapshot may be the last owner of every old record: they are freed on a worker.
    QThreadPool::globalInstance()->start([suelta = m.release()] { delete suelta; });
    m_sincronizando = false;
    guardarPronto();
    emit cambio();
    sincronizar();
}

void Almacen::olvidarMarcado() {
    if (!m_marcado) return;
    QThreadPool::globalInstance()->start([suelta = m_marcado.release()] { delete suelta; });
    ++m_numeroFusion;
}

bool Almacen::aceptarEnviados(const ResultadoSync& res) {
    bool cambiado = false;
    // A record changed again while the request was under way has another stamp and stays dirty
    // for the next pass.
    for (const Anotado& n : res.enviados) {
        const RegistroPtr r = porId(n.id);
        if (!r || r->mod != n.mod || !r->sucio) continue;
        auto limpio = std::make_shared<Registro>(*r);
        limpio->sucio = false;
        poner(std::move(limpio));
        cambiado = true;
    }
    return cambiado;
}

bool Almacen::aplicarSync(const ResultadoSync& res) {
    bool cambiado = aceptarEnviados(res);
    // Into an empty store (a first download) the only records an element can meet are earlier
    // elements of this reply, which are clean: replacing them is what the rule gives, and the
    // store's own placing does that, so the look-up per element can be spared.
    const bool vacio = m_registros.empty();
    m_posicion.reserve(m_posicion.size() + res.registros.size());
    for (const RegistroPtr& e : res.registros) {
        const RegistroPtr local = vacio ? nullptr : porId(e->id);
        if (fusionar(local.get(), *e) == Gana::entrante) {
            poner(e);
            cambiado = true;
        }
    }
    return aplicarCursor(res, cambiado);
}

bool Almacen::aplicarCursor(const ResultadoSync& res, bool cambiado) {
    if (!res.cursor) return cambiado;
    if (*res.cursor < res.cursorEnviado) {
        // The service hands out numbers below those it gave before: its base was put back from a
        // copy. What that copy lacks is on the computers, and what it gave out since sits below
        // their cursors: the whole agenda goes again and everything comes back, as with a new
        // service. Once: a service that does not keep cursors at all would otherwise get the whole
        // agenda at every pass.
        if (!m_retrocesoAtendido) {
            qDebug().noquote() << "sync: el servidor da el cursor" << *res.cursor << "tras recibir"
                               << res.cursorEnviado << "(ha vuelto atrás): se le envía la agenda entera";
            m_retrocesoAtendido = true;
            m_cursor = 0;
            marcarTodoSucio();
            m_pasoEnSeguida = true;
            return true;
        }
        qDebug().noquote() << "sync: el servidor vuelve a dar un cursor menor que el enviado (" << *res.cursor
                           << "tras" << res.cursorEnviado << "): se toma el suyo";
    } else if (res.cursorEnviado > 0) {
        m_retrocesoAtendido = false;
    }
    cambiado = cambiado || m_cursor != *res.cursor;
    m_cursor = *res.cursor;
    return cambiado;
}

void Almacen::pasoTerminado(ResultadoSync&& res) {
    if (res.horaServicio && res.horaLocal > 0 && *res.horaServicio > kHoraMinima &&
        *res.horaServicio < kHoraMaxima) {
        const QString antes = avisoReloj();
        qint64 desfase = *res.horaServicio - res.horaLocal;
        if (std::llabs(desfase) <= kAvisoRelojMs) desfase = 0;
        if (std::llabs(desfase - m_desfaseReloj) >= kToleranciaRelojMs || desfase == 0)
            m_desfaseReloj = desfase;
        const QString aviso = avisoReloj();
        if (aviso != antes && !aviso.isEmpty())
            qDebug().noquote() << "sync:" << aviso
                               << "respecto al servidor; los cambios llevan la hora del servidor";
    }
    if (!res.ok) {
        m_sinConexion = true;
        m_estadoSync = kSinConexion;
        qDebug().noquote() << "sync:" << res.error;
        m_sincronizando = false;
        emit cambio();
        emit sincronizado(false);
        return;
    }
    if (!res.registros.empty() && res.registros.size() >= minFusionPorTramos) {
        empezarFusion(std::move(res));
        return;
    }
    cerrarPaso(aplicarSync(res), hayQueSeguir(res));
}

bool Almacen::hayQueSeguir(const ResultadoSync& res) {
    // Records that did not fit go with the next pass; so do those the service left out of its
    // reply, as long as its cursor moved on (a service that says "mas" without moving would
    // otherwise be asked again for ever).
    return res.quedanEnvios || (res.mas && res.cursor && *res.cursor > res.cursorEnviado);
}

void Almacen::cerrarPaso(bool cambiado, bool seguir) {
    // A pass that brought nothing and accepted nothing leaves the file as it is: an idle program
    // would otherwise rewrite the whole agenda every minute. The time of the pass goes with the
    // next save, or the one at closing.
    m_ultimaSync = Reloj::actual().ahoraLocal();
    m_sinConexion = false;
    m_estadoSync = kSincronizada;
    if (cambiado) guardarPronto();
    if (seguir || m_pasoEnSeguida) {
        // A chain of passes: the pass stays under way (the top bar keeps saying so) until
        // nothing is left on either side, or one fails.
        m_pasoEnSeguida = false;
        emit cambio();
        seguirCadena();
        return;
    }
    m_sincronizando = false;
    emit cambio();
    emit sincronizado(true);
}

void Almacen::empezarFusion(ResultadoSync&& res) {
    // The snapshot costs one pointer per chunk of records and one copy of the id table (8 bytes
    // a record); everything else is the worker's.
    const quint64 numero = ++m_numeroFusion;
    m_fusion = std::make_unique<FusionEnCurso>(std::move(res), m_registros, m_posicion, [this, numero] {
        QMetaObject::invokeMethod(
            this,
            [this, numero] {
                if (m_fusion && m_numeroFusion == numero) aplicarTramo();
            },
            Qt::QueuedConnection);
    });
    // Room for every record of the reply now, while the table may be empty: a table that grows
    // in the middle of a slice moves all its entries at once.
    m_posicion.reserve(m_posicion.size() + m_fusion->resultado().registros.size());
}

void Almacen::aplicarSyncEnTramos(ResultadoSync&& res) {
    if (m_sincronizando) return;
    m_sincronizando = true;
    emit cambio();
    res.ok = true;
    // No network here: nothing to go on with.
    res.quedanEnvios = false;
    res.mas = false;
    if (res.registros.empty()) {
        cerrarPaso(aplicarSync(res), false);
        return;
    }
    empezarFusion(std::move(res));
}

void Almacen::olvidarFusion() {
    m_fusion.reset();
    ++m_numeroFusion;
}

void Almacen::aplicarTramo() {
    FusionEnCurso& f = *m_fusion;
    const std::vector<RegistroPtr>& entrantes = f.resultado().registros;
    QElapsedTimer trabajo;
    trabajo.start();
    size_t hechos = 0;
    while (f.siguiente < entrantes.size()) {
        const RegistroPtr& e = entrantes[f.siguiente];
        const DecisionFusion& d = f.decision(f.siguiente);
        // The decision was taken against the store as it was when the reply came; a record
        // changed since (an edit between slices, an earlier element with the same id) is
        // decided again against what the store holds now.
        const RegistroPtr local = porId(e->id);
        const Gana gana = local.get() == d.visto ? d.gana : fusionarAceptando(local.get(), *e, f.aceptados());
        if (gana == Gana::entrante) {
            poner(e);
            f.cambiado = true;
        }
        ++f.siguiente;
        if (++hechos >= maxPorTramo) break;
        if (hechos % 256 == 0 && trabajo.elapsed() >= msPorTramo) break;
    }
    emit tramoFusionado(qsizetype(f.siguiente), qsizetype(entrantes.size()));
    // A slot of that signal may have abandoned the pass (another service, the file put back).
    if (!m_fusion || &f != m_fusion.get()) return;
    if (f.siguiente < entrantes.size()) {
        const quint64 numero = m_numeroFusion;
        QMetaObject::invokeMethod(
            this,
            [this, numero] {
                if (m_fusion && m_numeroFusion == numero) aplicarTramo();
            },
            Qt::QueuedConnection);
        return;
    }
    std::unique_ptr<FusionEnCurso> hecha = std::move(m_fusion);
    bool cambiado = aceptarEnviados(hecha->resultado()) || hecha->cambiado;
    cambiado = aplicarCursor(hecha->resultado(), cambiado);
    // The snapshot and the reply may be the last owners of a million records (those the merge
    // replaced): letting them go is left to a worker.
    const bool seguir = hayQueSeguir(hecha->resultado());
    QThreadPool::globalInstance()->start([suelta = hecha.release()] { delete suelta; });
    cerrarPaso(cambiado, seguir);
}

QString Almacen::avisoReloj() const {
    const qint64 d = std::llabs(m_desfaseReloj);
    if (d <= kAvisoRelojMs) return {};
    const qint64 minutos = (d + 30000) / 60000;
    return QStringLiteral("El reloj de este equipo va %1 minutos %2")
        .arg(minutos)
        .arg(m_desfaseReloj > 0 ? QStringLiteral("atrasado") : QStringLiteral("adelantado"));
}
