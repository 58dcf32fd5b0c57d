#pragma once

#include "datos/fusion_sync.h"
#include "datos/lista_registros.h"
#include "datos/protocolo_sync.h"
#include "datos/tabla_ids.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// The merge rule as it reads after the acceptance of a pass: a dirty local record that the reply
// accepted (its id posted with this very stamp) is taken as clean. A merge that applies the
// acceptance last gives with this exactly what one that accepts first gives with `fusionar`.
using Aceptados = QHash<QString, qint64>;
Aceptados aceptadosDe(const std::vector<Anotado>& enviados);
Gana fusionarAceptando(const Registro* local, const Registro& entrante, const Aceptados& aceptados);

// What the merge of one element of a reply gives against the store as a snapshot held it: the
// local record it met there (null when none) and which side wins. While the store still holds
// that very record, the decision stands; otherwise it is taken again against the store.
struct DecisionFusion {
    const Registro* visto = nullptr;
    Gana gana = Gana::entrante;
};

// A large reply being merged: its decisions are computed on a thread of their own against an
// immutable snapshot of the store (the copy-on-write record list and a copy of the id table),
// then the store applies them on the UI thread a slice at a time. The snapshot keeps the records
// it saw alive, so a record met there cannot be taken for another one made later at its address.
class FusionEnCurso {
public:
    // `alPreparar` runs on the worker thread once the decisions are ready: it must only post
    // the news to the UI thread.
    FusionEnCurso(ResultadoSync resultado, ListaRegistros foto, TablaIds posiciones,
                  std::function<void()> alPreparar);
    // Waits for the worker (its work cannot be cut short, it only reads).
    ~FusionEnCurso();
    FusionEnCurso(const FusionEnCurso&) = delete;
    FusionEnCurso& operator=(const FusionEnCurso&) = delete;

    const ResultadoSync& resultado() const { return m_resultado; }
    const Aceptados& aceptados() const { return m_aceptados; }
    bool preparada() const { return m_preparada.load(std::memory_order_acquire); }
    // Valid once `preparada`.
    const DecisionFusion& decision(size_t k) const { return m_decisiones[k]; }

    // The next element to apply, and whether any applied one changed the store.
    size_t siguiente = 0;
    bool cambiado = false;

private:
    void preparar();

    ResultadoSync m_resultado;
    Aceptados m_aceptados;
    ListaRegistros m_foto;
    TablaIds m_posiciones;
    std::vector<DecisionFusion> m_decisiones;
    std::atomic<bool> m_preparada{false};
    std::function<void()> m_alPreparar;
    std::thread m_hilo;
};

// Another service being installed: a worker makes a dirty copy of every clean record of a
// snapshot of the store. The snapshot keeps the records it copied alive, so a record still in
// place at install time is known to be the very one copied.
struct MarcadoEnCurso {
    QString servidor, clave;
    ListaRegistros foto;
    std::vector<RegistroPtr> copias; // by place; null where the record was dirty already
    std::thread hilo;
    ~MarcadoEnCurso() {
        if (hilo.joinable()) hilo.join();
    }
};
