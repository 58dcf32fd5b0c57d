#pragma once

#include "datos/registro.h"

#include <iterator>
#include <memory>
#include <vector>

// The store's records in order, held in fixed-size chunks that are shared copy-on-write.
// Taking a snapshot for the file writer copies one pointer per chunk instead of one per record,
// so it stays cheap on the UI thread however large the agenda grows; changing a record copies
// only its chunk, and only while a snapshot still shares it.
class ListaRegistros {
public:
    static constexpr size_t kTrozo = 1024;
    using Trozo = std::vector<RegistroPtr>;

    size_t size() const { return m_tam; }
    bool empty() const { return m_tam == 0; }
    const RegistroPtr& operator[](size_t i) const { return (*m_trozos[i / kTrozo])[i % kTrozo]; }
    const RegistroPtr& front() const { return (*this)[0]; }
    const RegistroPtr& back() const { return (*this)[m_tam - 1]; }

    void push_back(RegistroPtr r);
    void set(size_t i, RegistroPtr r);
    void clear();
    void reserve(size_t n) { m_trozos.reserve((n + kTrozo - 1) / kTrozo); }
    // Whether chunk `t` (places t * kTrozo onwards) is the very same in both lists, as after a
    // copy that neither side has changed there since.
    bool mismoTrozo(const ListaRegistros& o, size_t t) const {
        return t < m_trozos.size() && t < o.m_trozos.size() && m_trozos[t] == o.m_trozos[t];
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RegistroPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const RegistroPtr*;
        using reference = const RegistroPtr&;
        const_iterator(const ListaRegistros* l, size_t i) : m_l(l), m_i(i) {}
        reference operator*() const { return (*m_l)[m_i]; }
        pointer operator->() const { return &(*m_l)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            auto c = *this;
            ++m_i;
            return c;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const ListaRegistros* m_l;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_tam}; }

private:
    Trozo& propio(size_t t);
    std::vector<std::shared_ptr<Trozo>> m_trozos;
    size_t m_tam = 0;
};
