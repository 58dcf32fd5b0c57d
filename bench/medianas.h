#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>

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
