#pragma once

#include "base/json.h"

#include <QString>
#include <functional>
#include <string>

// The compact JSON text of values, written the way the local file and the service expect it:
// keys in stored order, text as UTF-8 (not escaped), and only what the loader reads back. A
// number that is not finite, or a list or object deeper than the values may go, is written as
// null: a value the store should never have held must not make the whole file unreadable.
//
// Text goes into a buffer that is handed to `volcar` whenever it passes `umbral` bytes, so a
// large agenda is never held twice in memory while it is written.
class SalidaJson {
public:
    using Volcar = std::function<bool(const char* datos, std::size_t n)>;

    // Without `volcar` everything stays in the buffer (see texto()).
    explicit SalidaJson(Volcar volcar = {}, std::size_t umbral = std::size_t(1) << 20);

    void crudo(std::string_view s) { m_buf.append(s.data(), s.size()); }
    void caracter(char c) { m_buf.push_back(c); }
    void texto(std::string_view s);
    void texto(const QString& s);
    void entero(int64_t n);
    void logico(bool b) { crudo(b ? std::string_view("true") : std::string_view("false")); }
    // `nivel` is the depth of the container that holds the value (a record's values object
    // is 1; its own values are at nivel 1).
    void valor(const json::value& v, std::size_t nivel);
    // A values object (depth 1), as "datos" and "local" are written.
    void valores(const json::object& o);

    // Hands the buffer over when it is large enough. False once a hand-over has failed.
    bool quizaVolcar() {
        if (m_volcar && m_buf.size() >= m_umbral) return volcarYa();
        return m_ok;
    }
    // Hands over whatever is left. False when any hand-over failed.
    bool terminar();
    std::string& texto() { return m_buf; }
    // How many values were replaced by null because they could not be written as they were.
    int ajustados() const { return m_ajustados; }

private:
    bool volcarYa();

    std::string m_buf;
    Volcar m_volcar;
    std::size_t m_umbral;
    bool m_ok = true;
    int m_ajustados = 0;
};
