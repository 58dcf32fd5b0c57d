// A computer's first upload of the whole agenda (a new service address: every record dirty) and a
// new computer's first download of it, against a real agenda_servidor on 127.0.0.1, as the
// program does them now (batches of `Almacen::maxEnviosPorPaso` records, replies of a page each,
// passes chained, the records marked dirty on a worker) beside the same thing as it was (one
// request, one reply, the marking on the UI thread), in turn in the same run.
// For each: the longest hold of the event loop (the longest gap between two turns of a timer that
// fires on every turn), the total time, and the process's peak resident memory during it.
// AGENDA_BANCO_REGISTROS sets the size (100000 by default; 1000000 for the large agenda: there the
// one request and the one reply are over the limits that the service and the program keep by
// default, so the reference runs with those limits raised); AGENDA_BANCO_RONDAS the rounds (3);
// AGENDA_BANCO_PAGINA and AGENDA_BANCO_LOTE try another page and batch size.
#include "datos/almacen.h"
#include "datos/sincronizacion.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <malloc.h>
#include <vector>

namespace {

const char* const kClave = "clave-de-banco-tandas";

// agenda_servidor on a free port over the base in `carpeta`; stopped on destruction. `entera`:
// replies without pages, requests up to 4 GiB (the one-request reference).
class Servicio {
public:
    Servicio(const QString& carpeta, bool entera) {
        QFile clave(carpeta + QStringLiteral("/clave"));
        clave.open(QIODevice::WriteOnly);
        clave.write(kClave);
        clave.close();
        QStringList args{"--puerto",      "0", "--base", carpeta + "/base.sqlite", "--clave-fichero",
                         clave.fileName()};
        const QByteArray pagina = qgetenv("AGENDA_BANCO_PAGINA");
        if (!entera && !pagina.isEmpty()) args << "--pagina-registros" << QString::fromLatin1(pagina);
        if (entera)
            args << "--max-mb"
                 << "4096"
                 << "--pagina-registros"
                 << "1000000000000"
                 << "--pagina-bytes"
                 << "1000000000000";
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QStringLiteral(DIR_BIN "/agenda_servidor"), args);
        if (!m_p.waitForReadyRead(10000)) return;
        const auto m =
            QRegularExpression(QStringLiteral("en (\\S+)")).match(QString::fromUtf8(m_p.readLine()));
        if (m.hasMatch()) m_url = m.captured(1);
        // The request log (one line a request) goes to standard output: counted as it comes, so
        // the pipe never fills.
        QObject::connect(&m_p, &QProcess::readyReadStandardOutput, &m_p, [this] { contar(); });
    }
    ~Servicio() { parar(); }
    QString url() const { return m_url; }
    // Stops the service; how many requests it answered.
    int parar() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            m_p.waitForFinished(60000);
        }
        contar();
        return m_peticiones;
    }

private:
    void contar() { m_peticiones += int(m_p.readAllStandardOutput().count(" estado=")); }
    QProcess m_p;
    QString m_url;
    int m_peticiones = 0;
};

qint64 residenteKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:")) return linea.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

struct Medida {
    double esperaMs = -1;  // negative: the pass did not end well
    double arranqueMs = 0; // of that, the call that starts the pass (the new address entered)
    double totalMs = 0;
    double picoMiB = 0;   // resident memory at most during the pass
    double crecioMiB = 0; // over what it was when the pass started
    int pasos = 0;        // requests posted
};

// Runs `empezar`, then the loop until the store's pass (its whole chain) ends.
Medida hastaSincronizado(const std::function<void()>& empezar, qint64 registros) {
    Almacen& a = Almacen::yo();
    malloc_trim(0);
    const qint64 antes = residenteKiB();
    qint64 pico = antes;
    QElapsedTimer total, vuelta, muestra;
    double espera = 0;
    QEventLoop bucle;
    QTimer sonda;
    sonda.setInterval(0);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        espera = std::max(espera, double(vuelta.nsecsElapsed()) / 1e6);
        if (muestra.elapsed() >= 20) {
            pico = std::max(pico, residenteKiB());
            muestra.restart();
        }
        vuelta.restart();
    });
    bool ok = false;
    QObject::connect(&a, &Almacen::sincronizado, &bucle, [&](bool bien) {
        ok = bien;
        bucle.quit();
    });
    total.start();
    vuelta.start();
    muestra.start();
    empezar();
    const double arranque = double(vuelta.nsecsElapsed()) / 1e6;
    sonda.start();
    bucle.exec();
    espera = std::max(espera, double(vuelta.nsecsElapsed()) / 1e6);
    pico = std::max(pico, residenteKiB());
    Medida m;
    m.totalMs = double(total.nsecsElapsed()) / 1e6;
    m.arranqueMs = arranque;
    m.picoMiB = double(pico) / 1024;
    m.crecioMiB = double(pico - antes) / 1024;
    const bool todo = ok && a.pendientes() == 0 && a.registros().size() == size_t(registros);
    if (!todo)
        std::fprintf(stderr, "el pase no ha terminado bien: %s, %d pendientes, %zu registros\n",
                     qPrintable(a.estadoSync()), a.pendientes(), a.registros().size());
    m.esperaMs = todo ? espera : -1;
    a.esperarGuardado();
    return m;
}

void comoAntes(bool si) {
    const int lote = qEnvironmentVariableIntValue("AGENDA_BANCO_LOTE");
    Almacen::maxEnviosPorPaso = si ? std::numeric_limits<size_t>::max() : lote > 0 ? size_t(lote) : 10000;
    Almacen::maxBytesEnviosPorPaso = si ? std::numeric_limits<size_t>::max() : size_t(4) << 20;
    PasoSync::maxBytesRespuesta = si ? qint64(4) << 30 : PasoSync::kMaxRespuestaPorDefecto;
    // As the program was: every record marked dirty on the UI thread when the address is entered.
    Almacen::minMarcadoAparte = si ? std::numeric_limits<size_t>::max() : 20000;
}

// The first upload: the agenda loaded afresh from a copy (the store saves into the file it
// loaded), then the new address entered.
Medida subida(const QString& generada, const QString& base, bool entera, qint64 registros) {
    QDir().mkpath(base);
    QFile::remove(base + "/base.sqlite");
    Servicio srv(base, entera);
    if (srv.url().isEmpty()) return {};
    const QString agenda = generada + QStringLiteral(".ronda");
    QFile::remove(agenda);
    if (!QFile::copy(generada, agenda)) return {};
    Almacen::reiniciar();
    Almacen::yo().cargarDe(agenda);
    comoAntes(entera);
    Medida m = hastaSincronizado(
        [&] { Almacen::yo().cambiarServidor(srv.url(), QString::fromLatin1(kClave)); }, registros);
    m.pasos = srv.parar();
    return m;
}

// A new computer's first download from the base a first upload left.
Medida bajada(const QString& carpeta, const QString& base, bool entera, qint64 registros) {
    Servicio srv(base, entera);
    if (srv.url().isEmpty()) return {};
    const QString agenda = carpeta + QStringLiteral("/nuevo/agenda.json");
    QFile::remove(agenda);
    Almacen::reiniciar();
    Almacen::yo().cargarDe(agenda);
    comoAntes(entera);
    Medida m = hastaSincronizado(
        [&] { Almacen::yo().cambiarServidor(srv.url(), QString::fromLatin1(kClave)); }, registros);
    m.pasos = srv.parar();
    return m;
}

void informar(const char* que, const std::vector<Medida>& ahora, const std::vector<Medida>& antes) {
    auto med = [](const std::vector<Medida>& v, double Medida::*campo) {
        std::vector<double> x;
        for (const Medida& m : v)
            x.push_back(m.*campo);
        return medianaDe(x);
    };
    std::printf("%s (medianas de %zu rondas; por tandas / de una vez):\n"
                "  espera más larga del bucle: %.1f ms / %.1f ms (razón %.3f)\n"
                "    de ella, al empezar:      %.1f ms / %.1f ms (la nueva dirección)\n"
                "  tiempo total:               %.0f ms / %.0f ms (razón %.2f)\n"
                "  memoria residente, pico:    %.0f MiB / %.0f MiB (creció %.0f / %.0f MiB)\n"
                "  peticiones:                 %d / %d\n",
                que, ahora.size(), med(ahora, &Medida::esperaMs), med(antes, &Medida::esperaMs),
                med(ahora, &Medida::esperaMs) / med(antes, &Medida::esperaMs),
                med(ahora, &Medida::arranqueMs), med(antes, &Medida::arranqueMs),
                med(ahora, &Medida::totalMs), med(antes, &Medida::totalMs),
                med(ahora, &Medida::totalMs) / med(antes, &Medida::totalMs), med(ahora, &Medida::picoMiB),
                med(antes, &Medida::picoMiB), med(ahora, &Medida::crecioMiB), med(antes, &Medida::crecioMiB),
                ahora.back().pasos, antes.back().pasos);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    qint64 registros = 100000;
    if (const qint64 n = qEnvironmentVariableIntValue("AGENDA_BANCO_REGISTROS"); n > 0) registros = n;
    int rondas = 3;
    if (const int n = qEnvironmentVariableIntValue("AGENDA_BANCO_RONDAS"); n > 0) rondas = n;
    const QString generada = dir.filePath(QStringLiteral("generada/agenda.json"));
    if (!generarAgenda(generada, registros, 11)) return 1;
    const QString baseTandas = dir.filePath(QStringLiteral("tandas"));
    const QString baseEntera = dir.filePath(QStringLiteral("entera"));

    std::vector<Medida> subeAhora, subeAntes, bajaAhora, bajaAntes;
    for (int ronda = 0; ronda < rondas; ++ronda) {
        // In turn, so a busy moment of the machine weighs on both.
        subeAntes.push_back(subida(generada, baseEntera, true, registros));
        subeAhora.push_back(subida(generada, baseTandas, false, registros));
        bajaAntes.push_back(bajada(dir.path(), baseEntera, true, registros));
        bajaAhora.push_back(bajada(dir.path(), baseTandas, false, registros));
        for (const auto* v : {&subeAntes, &subeAhora, &bajaAntes, &bajaAhora})
            if (v->back().esperaMs < 0) return 1;
        std::printf(
            "ronda %d: subida %.0f ms (%d peticiones) / %.0f ms; bajada %.0f ms (%d peticiones) / %.0f ms\n",
            ronda + 1, subeAhora.back().totalMs, subeAhora.back().pasos, subeAntes.back().totalMs,
            bajaAhora.back().totalMs, bajaAhora.back().pasos, bajaAntes.back().totalMs);
        std::fflush(stdout);
    }
    Almacen::reiniciar();
    std::printf("\n%lld registros\n", static_cast<long long>(registros));
    informar("primera subida", subeAhora, subeAntes);
    informar("primera bajada", bajaAhora, bajaAntes);
    return 0;
}
