#pragma once

#include <string>
#include <string_view>

// Whether an Accept-Encoding header admits gzip.
bool aceptaGzip(std::string_view acceptEncoding);
// `texto` compressed as a gzip stream; false when zlib fails.
bool comprimirGzip(std::string_view texto, std::string* salida);

#include <cstddef>
#include <functional>
#include <memory>

// Inflates a gzip or zlib stream piece by piece, never past `limite` inflated bytes: the check is
// made on every block of output, so a small body that inflates to gigabytes costs one block.
class Inflador {
public:
    explicit Inflador(std::size_t limite);
    ~Inflador();
    Inflador(const Inflador&) = delete;
    Inflador& operator=(const Inflador&) = delete;

    // Inflates `entrada`, handing each block to `salida`. False when the stream is corrupt, would
    // pass the limit (`excedido()`), goes on after its end, or `salida` refused a block.
    bool escribir(std::string_view entrada, const std::function<bool(std::string_view)>& salida);
    // Whether the stream reached its end.
    bool terminado() const { return m_fin; }
    bool excedido() const { return m_excedido; }

private:
    struct Zlib;
    std::unique_ptr<Zlib> m_z;
    std::size_t m_limite;
    std::size_t m_total = 0;
    bool m_fin = false;
    bool m_excedido = false;
};
