#pragma once

// What the benchmarks share: the medians of a run, references timed in turn with the measured
// thing, the synthetic agendas they measure on, and their `main`.
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Console reporter that also keeps each benchmark's median (in its display unit), so a program
// can print ratios to the references measured in the same run.
class Medianas : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median") {
                std::string nombre = r.run_name.str();
                nombre = nombre.substr(0, nombre.find("/repeats:"));
                m_ms[nombre] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> mediana(const std::string& nombre) const {
        const auto it = m_ms.find(nombre);
        return it == m_ms.end() ? std::nullopt : std::optional<double>(it->second);
    }

private:
    std::map<std::string, double> m_ms;
};

inline double medianaDe(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The one way a reference is timed: in pairs, the reference and then the measured thing, one
// right after the other, so that a busy moment of the machine (or a cache made cold by what ran
// before) weighs on both alike. Pairs gather over every repetition of a benchmark; the summary
// is made from the medians of all of them, never from the last repetition.
class Alternadas {
public:
    // Times one pair; gives the measured thing's time in seconds (for `SetIterationTime`).
    double medir(const std::function<void()>& referencia, const std::function<void()>& medida) {
        using Reloj = std::chrono::steady_clock;
        const auto t0 = Reloj::now();
        referencia();
        const auto t1 = Reloj::now();
        medida();
        const auto t2 = Reloj::now();
        m_referencia.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        m_medida.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        return m_medida.back() / 1000.0;
    }
    // Keeps a pair whose figures are not how long each took (the longest wait of the event loop
    // in each, say), taken the same way: the reference's right before the measured thing's. Gives
    // the measured figure in seconds.
    double anotar(double referenciaMs, double medidaMs) {
        m_referencia.push_back(referenciaMs);
        m_medida.push_back(medidaMs);
        return medidaMs / 1000.0;
    }
    size_t pares() const { return m_medida.size(); }
    double referenciaMs() const { return medianaDe(m_referencia); }
    double medidaMs() const { return medianaDe(m_medida); }
    // The ratio of the medians; and of the best times, the least disturbed by other work.
    double razon() const { return pares() ? medidaMs() / referenciaMs() : 0; }
    double razonMinimos() const {
        if (!pares()) return 0;
        return *std::min_element(m_medida.begin(), m_medida.end()) /
               *std::min_element(m_referencia.begin(), m_referencia.end());
    }

private:
    std::vector<double> m_referencia, m_medida;
};

// The synthetic agenda that `agenda_util generar` writes: `registros` records, `secciones` more
// of each office tab, always the same for one seed. Made at `fichero` unless a file is there
// already (the same name always holds the same agenda). False, after saying why, when it could
// not be made.
inline bool generarAgenda(const QString& fichero, qint64 registros, int semilla = 1, qint64 secciones = 0) {
    if (QFile::exists(fichero)) return true;
    QStringList args{QStringLiteral("generar"), QString::number(registros), fichero,
                     QStringLiteral("--semilla"), QString::number(semilla)};
    if (secciones > 0) args << QStringLiteral("--secciones") << QString::number(secciones);
    QProcess g;
    g.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g.start(QStringLiteral(DIR_BIN "/agenda_util"), args);
    if (!g.waitForFinished(600000) || g.exitStatus() != QProcess::NormalExit || g.exitCode() != 0) {
        std::fprintf(stderr, "no se ha podido generar la agenda %s\n", qPrintable(fichero));
        QFile::remove(fichero);
        return false;
    }
    return true;
}

// The benchmarks asked for on the command line, reported with their medians, then `resumen`
// with them (the ratios to the references). The body of every benchmark program's `main` once its
// application object exists.
inline void correrBancos(int* argc, char** argv, const std::function<void(const Medianas&)>& resumen = {}) {
    benchmark::Initialize(argc, argv);
    Medianas informe;
    benchmark::RunSpecifiedBenchmarks(&informe);
    if (resumen) resumen(informe);
    benchmark::Shutdown();
}
