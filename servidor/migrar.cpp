/*
 * Runs the copy from command line to exit status. The options are read and checked first, so a
 * command line that is refused returns 2 before either base is opened. The source is opened next,
 * then the destination, and the destination draws the records from the source through a callback.
 * A failure in any of these later steps prints its reason to stderr and returns 1.
 */
#include "migrar.h"

#include "base_postgres.h"
#include "base_sqlite.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

int uso(const std::string& mensaje) {
    std::fprintf(stderr, "agenda_servidor migrar: %s\n", mensaje.c_str());
    std::fprintf(stderr, "uso: agenda_servidor migrar --desde FICHERO.sqlite --a postgresql://…\n");
    return 2;
}

} // namespace

int migrarBase(int argc, char** argv) {
    std::string desde, a;
    for (int k = 0; k < argc; ++k) {
        std::string nombre = argv[k];
        std::string valor;
        bool conValor = false;
        if (const auto igual = nombre.find('='); nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre.resize(igual);
            conValor = true;
        }
        if (nombre == "--help" || nombre == "-h" || nombre == "--ayuda") {
            std::printf("uso: agenda_servidor migrar --desde FICHERO.sqlite --a postgresql://…\n\n"
                        "Copia una base de SQLite en una base de PostgreSQL vacía, con los números de "
                        "secuencia:\nlos equipos siguen donde estaban. Pare antes el servicio que usa "
                        "la base de SQLite.\n");
            return 0;
        }
        if (nombre != "--desde" && nombre != "--a") return uso("opción desconocida: " + nombre);
        if (!conValor) {
            if (k + 1 >= argc) return uso("falta el valor de " + nombre);
            // The next argument is taken as it stands and skipped by the loop. If an option is
            // repeated, its last value wins.
            valor = argv[++k];
        }
        (nombre == "--desde" ? desde : a) = valor;
    }
    // Also catches an option given an empty value, such as "--desde=".
    if (desde.empty() || a.empty()) return uso("faltan --desde o --a");
    if (BaseAgenda::esPostgres(desde)) return uso("--desde es un fichero de SQLite");
    if (!BaseAgenda::esPostgres(a)) return uso("--a es una dirección postgresql://");
    // A mistyped path must not become a new, empty base copied over as if it were the office's.
    struct stat st {};
    if (::stat(desde.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "agenda_servidor migrar: no existe la base %s\n", desde.c_str());
        return 1;
    }

    std::string error;
    auto origen = BaseSqlite::abrir(desde, &error);
    if (!origen) {
        std::fprintf(stderr, "agenda_servidor migrar: no se puede abrir la base %s: %s\n", desde.c_str(),
                     error.c_str());
        return 1;
    }
    auto destino = BasePostgres::abrir(a, &error);
    if (!destino) {
        std::fprintf(stderr, "agenda_servidor migrar: no se puede abrir la base %s: %s\n",
                     BaseAgenda::paraMostrar(a).c_str(), error.c_str());
        return 1;
    }
    int64_t copiados = 0;
    // importar drives the copy: it gets a function instead of the data, and the lambda passes its
    // `cada` and error pointer on to recorrer. `origen` is captured by reference, so it has to
    // outlive this call.
    const bool ok = destino->importar([&](const std::function<bool(const RegistroGuardado&)>& cada,
                                          std::string* e) { return origen->recorrer(cada, e); },
                                      &copiados, &error);
    if (!ok) {
        std::fprintf(stderr, "agenda_servidor migrar: no se ha copiado nada: %s\n", error.c_str());
        return 1;
    }
    std::printf("agenda_servidor migrar: %lld registros copiados de %s a %s\n",
                static_cast<long long>(copiados), desde.c_str(), BaseAgenda::paraMostrar(a).c_str());
    return 0;
}
