#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

// Where each record of the store sits, by its id. The ids themselves stay in the records: a slot
// holds 32 bits of the id's hash and the record's position, 8 bytes, so the table of a large agenda
// stays in the processor's cache. An id is compared only with the records whose hash bits match
// it, which on a new id is almost never. A hash table of texts compares the texts of every slot it
// passes, and each of those reads a record's id from memory: at a load that was most of the time
// spent taking the records in. The hash is Qt's, with its per-process seed, so ids chosen by a peer
// cannot be made to fall on one slot. Nothing is ever taken out but all at once (records are only
// replaced or marked deleted).
class TablaIds {
public:
    static constexpr size_t npos = size_t(-1);

    TablaIds() : m_semilla(qGlobalQHashSeed()) {}

    size_t size() const { return m_tam; }
    void clear() {
        m_casillas.clear();
        m_tam = 0;
        m_mascara = 0;
    }
    // Room for `n` ids without growing.
    void reserve(size_t n) {
        if (n > m_tam) crecer(n);
    }

    // The position of `id`, or npos. `idDe(pos)` gives the id of the record at `pos`.
    template <class IdDe> size_t buscar(QStringView id, const IdDe& idDe) const {
        if (m_casillas.empty()) return npos;
        const uint32_t h = huella(id);
        for (size_t i = h & m_mascara;; i = (i + 1) & m_mascara) {
            const Casilla& c = m_casillas[i];
            if (c.pos == kVacia) return npos;
            if (c.huella == h && idDe(size_t(c.pos)) == id) return c.pos;
        }
    }

    // The position of `id` and false when it is there; otherwise `nueva` becomes its position and
    // comes back with true.
    template <class IdDe>
    std::pair<size_t, bool> buscarOPoner(QStringView id, size_t nueva, const IdDe& idDe) {
        if ((m_tam + 1) * 2 > m_casillas.size()) crecer(m_tam + 1);
        const uint32_t h = huella(id);
        size_t i = h & m_mascara;
        for (;; i = (i + 1) & m_mascara) {
            const Casilla& c = m_casillas[i];
            if (c.pos == kVacia) break;
            if (c.huella == h && idDe(size_t(c.pos)) == id) return {c.pos, false};
        }
        m_casillas[i] = {h, posicion(nueva)};
        ++m_tam;
        return {nueva, true};
    }

private:
    struct Casilla {
        uint32_t huella;
        uint32_t pos; // kVacia: a free slot
    };
    static constexpr uint32_t kVacia = UINT32_MAX;

    uint32_t huella(QStringView id) const {
        const size_t h = qHash(id, m_semilla);
        return uint32_t(h ^ (uint64_t(h) >> 32));
    }
    static uint32_t posicion(size_t pos);
    // At least twice as many slots as `n` ids: a search that misses stops within a few slots.
    void crecer(size_t n);

    std::vector<Casilla> m_casillas;
    size_t m_tam = 0;
    size_t m_mascara = 0;
    size_t m_semilla;
};
