// A computer's first full upload of a 100k-record agenda to agenda_servidor, as the program makes
// it (a new service address: every record dirty, one pass), against curl posting the very same
// request body to the same service program, each on a fresh, empty base, measured in turn in the
// same run (target: the program's pass <= 3 x curl's). The same on a PostgreSQL base (a new
// database each time, on a server that syncs on commit as an office's does), when PostgreSQL is
// installed.
#include "apoyo/postgres_prueba.h"
#include "base/json.h"
#include "datos/almacen.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRegistros = 100000;
constexpr int kRondas = 5;
const char* const kClave = "clave-de-banco-subida";

// agenda_servidor on a free port with an empty base of its own; stopped on destruction.
class Servicio {
public:
    // `base`: empty for a SQLite file in `carpeta`.
    explicit Servicio(const QString& carpeta, const QString& base = {}) {
        QFile clave(carpeta + QStringLiteral("/clave"));
        clave.open(QIODevice::WriteOnly);
        clave.write(kClave);
        clave.close();
        m_p.start(QStringLiteral(DIR_BIN "/agenda_servidor"),
                  {"--puerto", "0", "--base", base.isEmpty() ? carpeta + "/base.sqlite" : base,
                   "--clave-fichero", clave.fileName(), "--max-mb", "1024"});
        if (!m_p.waitForReadyRead(10000)) return;
        const auto m =
            QRegularExpression(QStringLiteral("en (\\S+)")).match(QString::fromUtf8(m_p.readLine()));
        if (m.hasMatch()) m_url = m.captured(1);
    }
    ~Servicio() {
        m_p.terminate();
        m_p.waitForFinished(30000);
    }
    QString url() const { return m_url; }

private:
    QProcess m_p;
    QString m_url;
};

// The request body of a first pass of the store as it is loaded now, built as the store builds
// it: every record in its server form, in the store's order.
QByteArray cuerpoPrimeraSubida() {
    Almacen& a = Almacen::yo();
    json::array cambios;
    cambios.reserve(a.registros().size());
    for (const RegistroPtr& r : a.registros())
        cambios.emplace_back(r->aServidor());
    json::object o;
    o.emplace("clave", kClave);
    o.emplace("cursor", 0);
    o.emplace("dispositivo", aJ(a.dispositivo()));
    o.emplace("cambios", std::move(cambios));
    return QByteArray::fromStdString(json::serialize(o));
}

// The program's pass: the agenda loaded afresh, the address entered, the pass awaited. In ms,
// or a negative number when the pass did not end well.
double pasePrograma(const QString& generada, const QString& url, QByteArray* cuerpo) {
    // A copy of the agenda as generated (no service yet), since the store saves into the file
    // it loaded.
    const QString agenda = generada + QStringLiteral(".ronda");
    QFile::remove(agenda);
    if (!QFile::copy(generada, agenda)) return -1;
    Almacen::reiniciar();
    Almacen& a = Almacen::yo();
    a.cargarDe(agenda);
    if (a.sincronizando()) {
        QEventLoop espera;
        QObject::connect(&a, &Almacen::sincronizado, &espera, &QEventLoop::quit);
        espera.exec();
    }
    if (cuerpo) *cuerpo = cuerpoPrimeraSubida();
    QEventLoop bucle;
    bool ok = false;
    QObject::connect(&a, &Almacen::sincronizado, &bucle, [&](bool bien) {
        ok = bien;
        bucle.quit();
    });
    QElapsedTimer t;
    t.start();
    a.cambiarServidor(url, QString::fromLatin1(kClave));
    bucle.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool todo = ok && a.pendientes() == 0 && a.registros().size() == size_t(kRegistros);
    a.esperarGuardado();
    return todo ? ms : -1;
}

// curl posting the same bytes as the program, with the same headers that matter. In ms, or a
// negative number when curl failed or the service did not answer 200.
double paseCurl(const QString& fichero, const QString& url, const QString& salida) {
    QProcess curl;
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", salida, "-w", "%{http_code}", "-H", "Content-Type: application/json", "-H",
                "Accept-Encoding: gzip", "--data-binary", "@" + fichero, url});
    if (!curl.waitForFinished(600000)) return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return curl.exitCode() == 0 && curl.readAllStandardOutput() == "200" ? ms : -1;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::fprintf(stderr, "falta curl (scripts/dependencias.sh lo instala)\n");
        return 1;
    }
    const QString agenda = dir.filePath(QStringLiteral("generada/agenda.json"));
    if (!generarAgenda(agenda, kRegistros, 11)) return 1;

    std::unique_ptr<PostgresPrueba> pg;
    if (const QString falta = PostgresPrueba::faltaPorque(); falta.isEmpty()) {
        pg = std::make_unique<PostgresPrueba>(true);
        if (!pg->arrancado()) {
            std::fprintf(stderr, "PostgreSQL no arranca: %s\n", qPrintable(pg->error()));
            return 1;
        }
    } else {
        std::fprintf(stderr, "sin PostgreSQL: %s\n", qPrintable(falta));
    }

    std::vector<double> programa, curl, programaPg, curlPg;
    QByteArray cuerpo;
    const QString fichero = dir.filePath(QStringLiteral("cuerpo.json"));
    auto medirPrograma = [&](const QString& base, std::vector<double>& en, QByteArray* c) {
        QTemporaryDir carpeta;
        Servicio srv(carpeta.path(), base);
        const double ms = pasePrograma(agenda, srv.url(), c);
        if (ms < 0)
            std::fprintf(stderr, "el pase del programa no ha terminado bien: %s\n",
                         qPrintable(Almacen::yo().estadoSync()));
        en.push_back(ms);
        return ms >= 0;
    };
    auto medirCurl = [&](const QString& base, std::vector<double>& en) {
        QTemporaryDir carpeta;
        Servicio srv(carpeta.path(), base);
        const double ms = paseCurl(fichero, srv.url(), dir.filePath(QStringLiteral("respuesta")));
        if (ms < 0) std::fprintf(stderr, "curl no ha terminado bien\n");
        en.push_back(ms);
        return ms >= 0;
    };
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        // In turn, each on a base of its own, so a busy moment of the machine weighs on all.
        if (!medirPrograma({}, programa, ronda == 0 ? &cuerpo : nullptr)) return 1;
        if (ronda == 0) {
            QFile f(fichero);
            if (!f.open(QIODevice::WriteOnly) || f.write(cuerpo) != cuerpo.size()) return 1;
        }
        if (!medirCurl({}, curl)) return 1;
        if (pg) {
            if (!medirPrograma(pg->nuevaBase(), programaPg, nullptr)) return 1;
            if (!medirCurl(pg->nuevaBase(), curlPg)) return 1;
            std::printf(
                "ronda %d: SQLite: programa %.0f ms, curl %.0f ms; PostgreSQL: programa %.0f ms, curl "
                "%.0f ms\n",
                ronda + 1, programa.back(), curl.back(), programaPg.back(), curlPg.back());
        } else {
            std::printf("ronda %d: programa %.0f ms, curl %.0f ms\n", ronda + 1, programa.back(),
                        curl.back());
        }
        std::fflush(stdout);
    }
    Almacen::reiniciar();
    const double pMin = *std::min_element(programa.begin(), programa.end());
    const double cMin = *std::min_element(curl.begin(), curl.end());
    std::printf("\nprimera subida de %d registros (%.1f MiB): programa %.0f ms (mínimo %.0f), curl %.0f ms "
                "(mínimo %.0f)\n",
                kRegistros, cuerpo.size() / 1048576.0, mediana(programa), pMin, mediana(curl), cMin);
    std::printf("programa / curl = %.2f (medianas), %.2f (mínimos)  (objetivo <= 3)\n",
                mediana(programa) / mediana(curl), pMin / cMin);
    if (pg) {
        std::printf("en PostgreSQL: programa %.0f ms, curl %.0f ms (medianas); programa / curl = %.2f; "
                    "PostgreSQL / SQLite (programa) = %.2f\n",
                    mediana(programaPg), mediana(curlPg), mediana(programaPg) / mediana(curlPg),
                    mediana(programaPg) / mediana(programa));
    }
    return 0;
}
