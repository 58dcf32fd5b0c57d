// A bounded load run against agenda_servidor on loopback: 20, 50 or 200 simulated computers make 100
// passes each, all at once, with a few changes per pass (new records, edits of anybody's records,
// deletions), on a SQLite file with one service process and on a PostgreSQL database with one and
// with two (the computers spread over them, as behind a balancer). Reported side by side: the
// latency of a pass (p50, p99, max), passes per second, and two checks that must be zero: failed
// passes, and versions lost (what the service and every computer hold at the end against the
// newest version of every record ever sent).
#include "apoyo/postgres_prueba.h"
#include "base/json.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

constexpr int kPases = 100;
const char* const kClave = "clave-de-carga";

struct Version {
    std::string tipo;
    std::string datos;
    int64_t mod = 0;
    bool borrado = false;
    bool operator==(const Version&) const = default;
};
using Estado = std::map<std::string, Version>;

// Stamps unique across all computers, so the newest version of a record is never in doubt.
std::atomic<int64_t> g_sello{1760000000000};

struct Equipo {
    int n = 0;
    int64_t cursor = 0;
    Estado replica;
    std::vector<std::pair<std::string, Version>> enviados;
    std::vector<double> latencias; // ms
    int fallos = 0;
};

// One pass: posts `cambios`, applies the reply to the computer's copy. False when it failed.
bool pasar(QNetworkAccessManager& red, const QString& url, Equipo& e, json::array cambios) {
    json::object o;
    o["clave"] = kClave;
    o["cursor"] = e.cursor;
    o["dispositivo"] = "pc" + std::to_string(e.n);
    o["cambios"] = std::move(cambios);
    QNetworkRequest p{QUrl(url)};
    p.setRawHeader("Content-Type", "application/json");
    p.setTransferTimeout(40000);
    const auto t0 = std::chrono::steady_clock::now();
    QNetworkReply* r = red.post(p, QByteArray::fromStdString(json::serialize(o)));
    QEventLoop bucle;
    QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    if (!r->isFinished()) bucle.exec();
    const QByteArray cuerpo = r->readAll();
    e.latencias.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const int estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete r;
    boost::system::error_code ec;
    const json::value v = json::parse(std::string_view(cuerpo.constData(), size_t(cuerpo.size())), ec);
    if (estado != 200 || ec || !v.is_object() || v.as_object().if_contains("ok") == nullptr ||
        v.at("ok") != json::value(true))
        return false;
    for (const json::value& x : v.at("registros").as_array()) {
        Version ver{std::string(x.at("tipo").as_string()), std::string(x.at("datos").as_string()),
                    x.at("mod").as_int64(), x.at("borrado").as_int64() == 1};
        e.replica[std::string(x.at("id").as_string())] = std::move(ver);
    }
    e.cursor = v.at("cursor").as_int64();
    return true;
}

void trabajar(const QString& url, Equipo& e) {
    QNetworkAccessManager red;
    std::mt19937 azar(uint32_t(e.n) * 7919u + 1);
    for (int paso = 0; paso < kPases; ++paso) {
        json::array cambios;
        const int n = 1 + int(azar() % 4);
        for (int k = 0; k < n; ++k) {
            const unsigned tirada = azar() % 10;
            std::string id;
            Version v;
            if (tirada < 5 || e.replica.empty()) {
                id = "pc" + std::to_string(e.n) + "-" + std::to_string(paso) + "-" + std::to_string(k);
                v.tipo = "cita";
            } else {
                auto it = std::next(e.replica.begin(), long(azar() % e.replica.size()));
                id = it->first;
                v.tipo = it->second.tipo;
                v.borrado = tirada == 9;
            }
            v.mod = g_sello.fetch_add(1);
            v.datos = "{\"pc\":" + std::to_string(e.n) + ",\"paso\":" + std::to_string(paso) +
                      ",\"titulo\":\"Cita " + std::to_string(k) + "\"}";
            cambios.push_back(json::object{
                {"id", id}, {"tipo", v.tipo}, {"datos", v.datos}, {"mod", v.mod}, {"borrado", v.borrado}});
            e.enviados.emplace_back(id, v);
            e.replica[id] = v;
        }
        if (!pasar(red, url, e, std::move(cambios))) ++e.fallos;
    }
}

enum class Motor { Sqlite = 0, Postgres = 1 };

// One PostgreSQL server for the whole run, syncing to disk on commit as an office's does.
PostgresPrueba* postgres() {
    static std::unique_ptr<PostgresPrueba> pg = std::make_unique<PostgresPrueba>(true);
    return pg.get();
}

struct Fila {
    std::string nombre;
    int equipos = 0;
    double p50 = 0, p99 = 0, max = 0, pasesS = 0;
    int fallos = 0, perdidos = 0, distintos = 0;
};
std::vector<Fila> g_filas;

// agenda_servidor on a free port; stopped on destruction.
struct Proceso {
    QProcess p;
    QString url;
    bool arrancar(const QString& base, const QString& clave) {
        // Another build of the service may be measured in its place, to compare two of them on
        // the same machine in the same hour.
        const QString binario = qEnvironmentVariableIsSet("AGENDA_BANCO_SERVIDOR")
                                    ? qEnvironmentVariable("AGENDA_BANCO_SERVIDOR")
                                    : QStringLiteral(DIR_BIN "/agenda_servidor");
        p.start(binario, {"--puerto", "0", "--base", base, "--clave-fichero", clave});
        if (!p.waitForReadyRead(20000)) return false;
        const auto m = QRegularExpression(QStringLiteral("en (\\S+)")).match(QString::fromUtf8(p.readLine()));
        url = m.captured(1);
        return m.hasMatch();
    }
    ~Proceso() {
        p.terminate();
        p.waitForFinished(10000);
    }
};

void BM_CargaServidor(benchmark::State& st) {
    const int kEquipos = int(st.range(0));
    const Motor motor = Motor(st.range(1));
    const int procesos = int(st.range(2));
    for (auto _ : st) {
        QTemporaryDir dir;
        QFile clave(dir.filePath("clave"));
        clave.open(QIODevice::WriteOnly);
        clave.write(kClave);
        clave.close();
        QString base = dir.filePath("base.sqlite");
        if (motor == Motor::Postgres) {
            if (const QString falta = PostgresPrueba::faltaPorque(); !falta.isEmpty()) {
                st.SkipWithError(qPrintable(falta));
                return;
            }
            if (!postgres()->arrancado() || (base = postgres()->nuevaBase()).isEmpty()) {
                st.SkipWithError(qPrintable(postgres()->error()));
                return;
            }
        }
        std::vector<std::unique_ptr<Proceso>> servicios;
        QStringList urls;
        for (int k = 0; k < procesos; ++k) {
            servicios.push_back(std::make_unique<Proceso>());
            if (!servicios.back()->arrancar(base, clave.fileName())) {
                st.SkipWithError("el servicio no arranca");
                return;
            }
            urls << servicios.back()->url;
        }
        const QString url = urls.first();

        std::vector<Equipo> equipos(static_cast<size_t>(kEquipos));
        std::vector<std::thread> hilos;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kEquipos; ++k) {
            equipos[size_t(k)].n = k;
            hilos.emplace_back(trabajar, urls[k % urls.size()], std::ref(equipos[size_t(k)]));
        }
        for (auto& h : hilos)
            h.join();
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        // The newest version of every record ever sent is what everybody must hold at the end.
        Estado esperado;
        for (const Equipo& e : equipos)
            for (const auto& [id, v] : e.enviados)
                if (!esperado.count(id) || esperado[id].mod < v.mod) esperado[id] = v;
        QNetworkAccessManager red;
        Equipo nuevo;
        nuevo.n = kEquipos;
        const bool completo = pasar(red, url, nuevo, {});
        int perdidos = 0;
        for (const auto& [id, v] : esperado)
            perdidos += !(nuevo.replica.count(id) && nuevo.replica[id] == v);
        int distintos = 0, fallos = completo ? 0 : 1;
        std::vector<double> latencias;
        for (Equipo& e : equipos) {
            fallos += e.fallos;
            latencias.insert(latencias.end(), e.latencias.begin(), e.latencias.end());
            // A last pass, through its own service, brings what the others sent after.
            if (!pasar(red, urls[e.n % urls.size()], e, {})) ++fallos;
            distintos += e.replica != nuevo.replica;
        }
        servicios.clear();

        std::sort(latencias.begin(), latencias.end());
        auto percentil = [&](double p) { return latencias[size_t(p * double(latencias.size() - 1))]; };
        st.counters["pases"] = double(latencias.size());
        st.counters["registros"] = double(esperado.size());
        st.counters["p50_ms"] = percentil(0.50);
        st.counters["p99_ms"] = percentil(0.99);
        st.counters["max_ms"] = latencias.back();
        st.counters["pases_s"] = double(latencias.size()) / segundos;
        st.counters["fallos"] = fallos;
        st.counters["perdidos"] = perdidos;
        st.counters["equipos_distintos"] = distintos;
        const std::string nombre = motor == Motor::Sqlite ? "SQLite, 1 proceso"
                                                          : "PostgreSQL, " + std::to_string(procesos) +
                                                                (procesos == 1 ? " proceso" : " procesos");
        g_filas.push_back({nombre, kEquipos, percentil(0.5), percentil(0.99), latencias.back(),
                           double(latencias.size()) / segundos, fallos, perdidos, distintos});
        std::printf("\n%s: %zu pases de %d equipos en %.1f s: p50 %.1f ms, p99 %.1f ms, máx %.1f ms; "
                    "fallos %d, versiones perdidas %d de %zu, equipos que no coinciden %d\n",
                    nombre.c_str(), latencias.size(), kEquipos, segundos, percentil(0.5), percentil(0.99),
                    latencias.back(), fallos, perdidos, esperado.size(), distintos);
    }
}

// equipos, base (0 SQLite, 1 PostgreSQL), service processes
BENCHMARK(BM_CargaServidor)
    ->ArgNames({"equipos", "postgres", "procesos"})
    ->Args({20, 0, 1})
    ->Args({20, 1, 2})
    ->Args({50, 0, 1})
    ->Args({50, 1, 1})
    ->Args({50, 1, 2})
    ->Args({200, 0, 1})
    ->Args({200, 1, 1})
    ->Args({200, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    correrBancos(&argc, argv);
    std::printf("\n%-22s %8s %9s %9s %9s %9s %7s %9s %9s\n", "base", "equipos", "p50 ms", "p99 ms", "máx ms",
                "pases/s", "fallos", "perdidos", "distintos");
    for (const Fila& f : g_filas)
        std::printf("%-22s %8d %9.1f %9.1f %9.1f %9.0f %7d %9d %9d\n", f.nombre.c_str(), f.equipos, f.p50,
                    f.p99, f.max, f.pasesS, f.fallos, f.perdidos, f.distintos);
    return 0;
}
