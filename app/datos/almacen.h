#pragma once

#include "base/reloj.h"
#include "datos/lista_registros.h"
#include "datos/registro.h"
#include "datos/tabla_ids.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class EscritorAgenda;
class FusionEnCurso;
struct MarcadoEnCurso;
struct InstantaneaAgenda;
class PasoSync;
struct ResultadoSync;

// The one store of the program. It owns every record (deleted ones stay as tombstones so the
// deletion travels), keeps them in insertion order, stamps every change and announces it.
// Everything here runs on the UI thread; only the file writer works on its own thread, from an
// immutable snapshot.
class Almacen : public QObject {
    Q_OBJECT
public:
    static Almacen& yo();
    // Drops the current store and makes a new one with the initial values (tests only).
    static void reiniciar();

    ~Almacen() override;

    // --- Records ------------------------------------------------------------------------------
    QList<RegistroPtr> lista(const QString& tipo) const;
    RegistroPtr porId(const QString& id) const;
    QList<RegistroPtr> polizasDe(const QString& clienteId) const;
    // The places of the same policies, ascending; valid until the next change of the store.
    const std::vector<size_t>& posicionesPolizasDe(const QString& clienteId) const;
    // Starts making the look-up of policies by client on another thread, from a snapshot of the
    // list: the first `polizasDe` then takes it and follows the changes made since, instead of
    // reading every policy on the UI thread. Nothing when it is made or being made already.
    void prepararPolizasPorCliente();
    bool polizasPorClienteEnPreparacion() const { return m_polizasPreparadas.valid(); }
    RegistroPtr guardar(const QString& tipo, const json::object& datos, const QString& id = QString());
    void borrar(const QString& id);
    // One record of a change of many: saved like `guardar` (a new one when `id` names none), or
    // deleted like `borrar` when `borrar` is set.
    struct Cambio {
        QString tipo;
        json::object datos;
        QString id;
        bool borrar = false;
    };
    // Makes every change and announces them once, as one change: an import of thousands of
    // records. Gives each record as stored (null for a deletion of a missing record).
    std::vector<RegistroPtr> guardarLote(const std::vector<Cambio>& cambios);
    QString nuevoId() const;
    static QString aleatorio(int n);

    // Every record, deleted ones included, in the store's order.
    const ListaRegistros& registros() const { return m_registros; }
    const json::object& local() const { return m_local; }
    // Grows by one at every change of any record or value: a cheap key for derived caches.
    quint64 generacion() const { return m_generacion; }

    // --- Local file ---------------------------------------------------------------------------
    static QString carpetaDatos();
    // The local agenda file, in the data folder.
    static QString ficheroLocal();
    QString fichero() const { return m_fichero; }
    // Starts reading `fichero` on a thread of its own (the application's start, while its window
    // is made). The next load of that same file takes what was
    // read, waiting for it, instead of reading it again; a load of any other file drops it.
    static void precargar(const QString& fichero);
    // Loads the local file (or its backup); afterwards starts the minute timer and a first pass.
    void cargar();
    // Same, from an explicit file (tools and tests); `fichero` becomes that file.
    void cargarDe(const QString& fichero);
    // What a load would take from one agenda file, read without touching anything: no file is
    // moved aside, no folder made, the store left as it is. Nothing, with the reason in `error`,
    // when a load would refuse the file (missing, unreadable, damaged).
    struct FicheroComprobado {
        QString servidor;
        qint64 cursor = 0;
        QString dispositivo;
        std::vector<std::shared_ptr<const Registro>> registros;
    };
    static std::optional<FicheroComprobado> comprobarFichero(const QString& fichero, QString* error);
    // Reads the store's file again in place of everything the store holds (a copy was put back
    // under it): a pass under way is forgotten, the load starts a new one, and the change is
    // announced.
    void recargar();
    // The candidate that the last load used ("agenda.json" or its backup); empty when none.
    QString cargadoDe() const { return m_cargadoDe; }
    // The files that the last load refused and moved aside when none could be used (their new
    // names; the old name when moving failed). Empty after a good load or a first run.
    QStringList apartados() const { return m_apartados; }
    // Hands a snapshot to the writer now. The returned number identifies this save.
    quint64 guardarYa();
    // The same, and gives the snapshot handed to the writer, its key protected once: a copy
    // serialised from it has exactly the bytes the file gets.
    InstantaneaAgenda guardarYaParaCopia();
    // Blocks until every save asked for so far has finished; true when the last one succeeded.
    bool esperarGuardado();
    void guardarPronto();
    // Writes only when something the file holds changed since the last write was handed over
    // (or that write failed): leaving the window writes nothing for an agenda already on disk.
    void guardarSiHaceFalta();
    void guardarLocal(const QString& clave, const QString& valor);
    // Number of snapshots written successfully so far (each one replaced the file).
    quint64 escriturasHechas() const;
    // Why the last save failed ("disco lleno"…); empty when it succeeded. While it fails the
    // save is tried again at every change and every `kMsReintentoGuardar`.
    QString errorGuardado() const { return m_errorGuardado; }
    static constexpr int kMsReintentoGuardar = 30000;
    // Everything a save writes, as the store holds it now.
    InstantaneaAgenda instantanea() const;
    // The name the damaged agenda file was set aside under when its backup was loaded instead;
    // empty otherwise (also when both failed: see `apartados`).
    QString danadoApartado() const { return m_danadoApartado; }

    // --- Synchronisation ----------------------------------------------------------------------
    QString servidor() const { return m_servidor; }
    QString clave() const { return m_clave; }
    qint64 cursor() const { return m_cursor; }
    QString dispositivo() const { return m_dispositivo; }
    std::optional<QDateTime> ultimaSync() const { return m_ultimaSync; }
    QString estadoSync() const { return m_estadoSync; }
    bool sincronizando() const { return m_sincronizando; }
    bool sinConexion() const { return m_sinConexion; }
    int pendientes() const;
    void sincronizar();
    void cambiarServidor(const QString& servidor, const QString& clave);
    // How many passes have been asked for (dropped ones included): lets tests count passes.
    int pasosPedidos() const { return m_pasosPedidos; }
    // What a pass brought, applied to the records: acceptance of what it sent, merge of what
    // changed elsewhere (`fusionar`), the new cursor. A cursor below the one sent means that the
    // service went back (its base restored from a copy): the whole agenda is then sent again.
    // True when it changed anything the file holds (a record, its dirty mark, the cursor).
    bool aplicarSync(const ResultadoSync& resultado);
    // The same, as a pass does with a large reply: in slices, the pass under way until the last
    // one, then `sincronizado` (tools and benchmarks; a pass must not be running).
    void aplicarSyncEnTramos(ResultadoSync&& resultado);
    // How far the service's clock is ahead of this computer's (milliseconds, negative when
    // behind), as the last reply that told its time said; 0 before any. Stamps use the clock
    // corrected by it.
    qint64 desfaseReloj() const { return m_desfaseReloj; }
    // A reply with at least this many records is merged in slices: its decisions are prepared
    // on a worker and applied a slice at a time, each within `msPorTramo` of work (and at most
    // `maxPorTramo` records: tests cut slices by count), so the window keeps answering. The
    // pass stays under way meanwhile; acceptance and the cursor come after the last slice, so a
    // file written in between never holds a cursor beyond records it lacks.
    inline static size_t minFusionPorTramos = 2000;
    inline static int msPorTramo = 4;
    inline static size_t maxPorTramo = std::numeric_limits<size_t>::max();
    // At most this many dirty records, and this many bytes of their values, go in one request;
    // the rest go in the passes that follow at once. A first upload of a large agenda would
    // otherwise be one request over what the service accepts, and its body is written on the UI
    // thread. A record larger than the bytes goes alone.
    inline static size_t maxEnviosPorPaso = 10000;
    inline static size_t maxBytesEnviosPorPaso = size_t(4) << 20;
    // Another service for an agenda of at least this many records: the dirty copies of its
    // records are made on a worker (about a microsecond each, and as much again to free the old
    // ones), and the change is installed whole in one turn of the loop when they are ready. Until
    // then the store holds the old service, and the pass is under way.
    inline static size_t minMarcadoAparte = 20000;
    // "El reloj de este equipo va 61 minutos atrasado" (or "adelantado") when the clock is off by
    // more than two minutes; empty otherwise.
    QString avisoReloj() const;

    // --- Settings -----------------------------------------------------------------------------
    json::object cfg() const;
    json::array companias() const;
    QStringList ramos() const;
    QHash<QString, QString> ramosGrupo() const;
    int diasAviso() const;
    QStringList pestanasExtra() const;
    QString carpetaBase() const;
    void guardarConfig(const json::object& cambios);

signals:
    // Announced after every change of a record or of a local value, synchronously.
    void cambio();
    // A save finished (on the UI thread): whether the file was replaced.
    void guardado(bool ok);
    // A synchronisation pass that reached the service (or failed trying) is over; a chain of
    // passes (more to send or to fetch than one request carries) counts as one, over when the
    // last of them is, or when one fails.
    void sincronizado(bool ok);
    // A slice of a large merge was applied: `hechos` of the reply's `total` records so far.
    void tramoFusionado(qsizetype hechos, qsizetype total);

private:
    Almacen();
    void cambiado();
    RegistroPtr ponerGuardado(const QString& tipo, const json::object& datos, const QString& id);
    RegistroPtr ponerBorrado(const QString& id);
    // The clock corrected by the service's: what records are stamped with.
    qint64 ahora() const { return Reloj::actual().ahoraMs() + m_desfaseReloj; }
    void pasoTerminado(ResultadoSync&& resultado);
    // Builds and posts one request of the pass under way.
    void enviarPaso();
    // The end of a pass that reached the service, once its reply is applied; with `seguir` (or
    // a whole agenda to send again) the next pass of the chain follows.
    void cerrarPaso(bool cambiado, bool seguir);
    static bool hayQueSeguir(const ResultadoSync& resultado);
    void seguirCadena();
    bool aceptarEnviados(const ResultadoSync& resultado);
    bool aplicarCursor(const ResultadoSync& resultado, bool cambiado);
    void empezarFusion(ResultadoSync&& resultado);
    void aplicarTramo();
    // Forgets a large merge under way (its pass was abandoned).
    void olvidarFusion();
    void marcarTodoSucio();
    // Installs another service: address, key, cursor 0, every record dirty; then its pass.
    void instalarServicio(const QString& servidor, const QString& clave);
    // Installs a change of service being prepared on a worker now, waiting for it if need be:
    // before the file is written, or another service is chosen.
    void terminarMarcado();
    void olvidarMarcado();
    // Puts `r` in place of the record with its id (keeping its place) or at the end.
    void poner(RegistroPtr r);
    void vaciarRegistros();
    bool cargarCandidato(const QString& ruta, QString* error, json::object* cabecera);
    void rescatarAjustes(const std::vector<json::object>& cabeceras);
    void arrancarTemporizadores();
    void alTerminarGuardado(bool ok, const QString& error);
    void indexarTipo(size_t pos);
    // How the id table reads the id of the record at a place.
    auto idEn() const {
        return [this](size_t pos) -> const QString& { return m_registros[pos]->id; };
    }

    ListaRegistros m_registros;
    TablaIds m_posicion;
    QHash<QString, std::vector<size_t>> m_porTipo;
    quint64 m_generacion = 0;
    // How many records are dirty, followed by `poner`: the top bar asks at every change.
    qint64 m_sucios = 0;
    mutable quint64 m_generacionPolizas = ~quint64(0);
    mutable QHash<QString, std::vector<size_t>> m_polizasPorCliente;
    // The look-up being made on another thread, and the list and generation it is made from.
    mutable std::future<QHash<QString, std::vector<size_t>>> m_polizasPreparadas;
    mutable ListaRegistros m_vistosPolizas;
    mutable quint64 m_generacionVistosPolizas = 0;
    void polizasPorClienteAlDia() const;

    QString m_servidor;
    QString m_clave;
    qint64 m_cursor = 0;
    QString m_dispositivo;
    std::optional<QDateTime> m_ultimaSync;
    json::object m_local;
    QString m_fichero;
    QString m_cargadoDe;
    QStringList m_apartados;
    QString m_danadoApartado;
    QString m_errorGuardado;
    // The file loaded held the key in clear: until a save succeeds, no save keeps that version
    // as the backup.
    bool m_claveEnClaro = false;
    // A change the file does not hold yet: set when a save is asked for, cleared when one is
    // handed to the writer, set again when that write fails.
    bool m_sinGuardar = false;
    QString m_estadoSync;
    bool m_sincronizando = false;
    bool m_sinConexion = false;
    int m_pasosPedidos = 0;
    qint64 m_desfaseReloj = 0;
    // The service went back and the whole agenda was sent again; until a reply gives a cursor no
    // lower than the one sent, another going back is only followed, not answered again.
    bool m_retrocesoAtendido = false;
    bool m_pasoEnSeguida = false;

    std::unique_ptr<Temporizador> m_temporizadorGuardar;
    std::unique_ptr<Temporizador> m_temporizadorSync;
    std::unique_ptr<Temporizador> m_temporizadorMinuto;
    std::unique_ptr<Temporizador> m_temporizadorReintento;
    std::unique_ptr<EscritorAgenda> m_escritor;
    std::unique_ptr<PasoSync> m_sync;
    std::unique_ptr<FusionEnCurso> m_fusion;
    std::unique_ptr<MarcadoEnCurso> m_marcado;
    quint64 m_numeroFusion = 0;
};
