#pragma once

#include "datos/registro.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// The content of one agenda file, read whole. Records come out as the store keeps them.
struct AgendaLeida {
    json::object cabecera; // every top-level value but "registros"
    std::vector<std::shared_ptr<const Registro>> registros;
};

// Where a read hands out its records in batches while it goes on, so that another thread can take
// them in before the whole file is parsed. What was handed out is not in the read's result; the
// last, incomplete batch is. A read that fails has handed out records all the same: only its
// result says whether they make an agenda.
class EntregaRegistros {
public:
    using Lote = std::vector<std::shared_ptr<const Registro>>;
    static constexpr size_t kLote = 2048;

    // Moves the records of `lote` in (the reader).
    void entregar(Lote& lote);
    // What was handed out so far stops counting: the file holds its list of records again.
    void empezarDeNuevo();
    // The read is over, well or not (the reader, always, last).
    void terminar();
    // Waits for records or the end of the read; false once it is over and nothing is left.
    // `deNuevo` is set when the records taken before no longer count.
    bool tomar(Lote& lote, bool& deNuevo);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Lote m_lote;
    bool m_deNuevo = false;
    bool m_terminada = false;
};

// Reads an agenda file as a stream: records are built while the text is parsed, their values go
// into one arena shared by all of them, and nothing else of the document is kept. Fails (reason
// in `error`) on unreadable or invalid JSON, or a record of the wrong shape; anything but a regular
// file is refused without being opened. `cabeceraLeida`, when given, receives the top-level
// values read before the end or the failure (what a refused file still tells). With `entrega`,
// the records go out through it as they are read.
std::optional<AgendaLeida> leerAgenda(const QString& ruta, QString* error,
                                      json::object* cabeceraLeida = nullptr,
                                      EntregaRegistros* entrega = nullptr);
