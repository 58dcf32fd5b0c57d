// agenda_servidor: the synchronisation service that the agenda's computers post their passes to.
//
//   agenda_servidor --puerto P --base FICHERO.sqlite --clave-fichero F [--direccion 127.0.0.1]
//                   [--cert C --key K] [--max-mb 64]        agenda_servidor --help | --version
//   agenda_servidor --base postgresql://… …   (several service processes may share that base)
//   agenda_servidor migrar --desde FICHERO.sqlite --a postgresql://…   (see migrar.h)
//
// Exit status 2 for a command line it does not take (the usage on standard error).
//
// The key comes from the file named by --clave-fichero or, without it, from the environment
// variable AGENDA_SERVIDOR_CLAVE. With --puerto 0 a free port is taken; the first line written to
// standard output always says where the service listens.
#include "base_agenda.h"
#include "compresion.h"
#include "migrar.h"
#include "registro_peticiones.h"
#include "reloj_servicio.h"
#include "servicio_agenda.h"
#include "servidor_http.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace {

// TLS 1.2 only with forward-secret, authenticated encryption; TLS 1.3 suites are all of that kind.
const char* const kCifrados = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                              "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                              "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// Threads that hand whole passes to the base, which answers them one at a time: a few are enough
// for any office.
constexpr size_t kHilos = 16;
// How often the base's files are checked between passes.
constexpr std::chrono::seconds kCadaVigilancia{2};

// The command line, one row per option: what `--help` shows and all the parser accepts. A row
// without a value name is a switch (it takes no value); a hidden row is parsed but not shown.
struct Opcion {
    const char* nombre;
    const char* valor; // nullptr: a switch
    const char* ayuda;
    bool oculta = false;
};
const Opcion kOpciones[] = {
    {"--puerto", "P", "puerto en el que escucha (0: uno libre, dicho en la primera línea)"},
    {"--base", "FICHERO.sqlite", "la base de la agenda (se crea si no existe), o postgresql://…"},
    {"--clave-fichero", "F", "fichero con la clave de acceso (sin él, de AGENDA_SERVIDOR_CLAVE)"},
    {"--direccion", "DIR", "dirección en la que escucha (127.0.0.1)"},
    {"--cert", "C", "certificado TLS en PEM, con --key: el servicio contesta por HTTPS"},
    {"--key", "K", "clave privada TLS en PEM, con --cert"},
    {"--max-mb", "N", "tamaño máximo de una petición, en MiB (64)"},
    // Deadlines of a connection, for tests that must not wait the real ones; not in the help.
    {"--plazo-cabecera-ms", "MS", "plazo de la cabecera (10000)", true},
    {"--plazo-reposo-ms", "MS", "plazo de una conexión en reposo (30000)", true},
    {"--plazo-silencio-ms", "MS", "plazo de silencio de un cuerpo (20000)", true},
    // The size of a reply's page, for tests that need several pages without a huge base.
    {"--pagina-registros", "N", "registros por respuesta como mucho (20000)", true},
    {"--pagina-bytes", "N", "bytes de registros por respuesta como mucho (16 MiB)", true},
    {"--help", nullptr, "muestra esta ayuda"},
    {"--version", nullptr, "muestra la versión"},
};

const Opcion* buscarOpcion(const std::string& nombre) {
    for (const Opcion& o : kOpciones)
        if (nombre == o.nombre) return &o;
    return nullptr;
}

void escribirUso(FILE* donde) {
    std::fprintf(donde, "uso: agenda_servidor --puerto P --base FICHERO.sqlite --clave-fichero F "
                        "[--direccion 127.0.0.1] [--cert C --key K] [--max-mb 64]\n");
}

void escribirAyuda() {
    escribirUso(stdout);
    std::printf("\nEl servicio de sincronización de la agenda.\n\n");
    for (const Opcion& o : kOpciones) {
        if (o.oculta) continue;
        const std::string izq = std::string(o.nombre) + (o.valor ? std::string(" ") + o.valor : "");
        std::printf("  %-24s %s\n", izq.c_str(), o.ayuda);
    }
    std::printf("\nagenda_servidor migrar --desde FICHERO.sqlite --a postgresql://…\n"
                "  copia la base a una base de PostgreSQL vacía, con los números de secuencia\n");
}

int uso(const std::string& mensaje) {
    std::fprintf(stderr, "agenda_servidor: %s\n", mensaje.c_str());
    escribirUso(stderr);
    return 2;
}

// Reads "--nombre valor" and "--nombre=valor" into `op` (a switch maps to ""; the last of a
// repeated option counts). False, after saying why, on anything that is not in the table.
bool leerOpciones(int argc, char** argv, std::map<std::string, std::string>* op) {
    for (int k = 1; k < argc; ++k) {
        std::string nombre = argv[k];
        std::optional<std::string> valor;
        if (const auto igual = nombre.find('='); nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre.resize(igual);
        }
        if (nombre == "-h" || nombre == "--ayuda") nombre = "--help";
        const Opcion* o = buscarOpcion(nombre);
        if (!o) {
            uso((nombre.rfind("-", 0) == 0 ? "opción desconocida: " : "argumento no válido: ") + nombre);
            return false;
        }
        if (!o->valor) {
            if (valor) {
                uso(nombre + " no lleva valor");
                return false;
            }
            (*op)[nombre] = "";
            continue;
        }
        if (!valor) {
            if (k + 1 >= argc) {
                uso("falta el valor de " + nombre);
                return false;
            }
            valor = argv[++k];
        }
        (*op)[nombre] = *valor;
    }
    return true;
}

std::string recortar(std::string s) {
    const char* blancos = " \t\r\n";
    const auto a = s.find_first_not_of(blancos);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}

bool leerClave(const std::map<std::string, std::string>& op, std::string* clave) {
    if (const auto it = op.find("--clave-fichero"); it != op.end()) {
        std::ifstream f(it->second, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "agenda_servidor: no se puede leer el fichero de clave %s\n",
                         it->second.c_str());
            return false;
        }
        std::ostringstream ss;
        ss << f.rdbuf();
        *clave = recortar(ss.str());
    } else if (const char* e = std::getenv("AGENDA_SERVIDOR_CLAVE")) {
        *clave = recortar(e);
    }
    if (clave->empty()) {
        std::fprintf(stderr, "agenda_servidor: no hay clave de acceso (fichero vacío o sin indicar)\n");
        return false;
    }
    return true;
}

// The TLS context of the service from the certificate chain and key in PEM files; nullptr when
// they cannot be used.
SSL_CTX* contextoTls(const std::string& cert, const std::string& key) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return nullptr;
    const bool ok = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
                    SSL_CTX_set_cipher_list(ctx, kCifrados) == 1 &&
                    SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) == 1 &&
                    SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) == 1 &&
                    SSL_CTX_check_private_key(ctx) == 1;
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL_CTX_set_options(ctx,
                        SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return ctx;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "migrar") return migrarBase(argc - 2, argv + 2);
    std::map<std::string, std::string> op;
    if (!leerOpciones(argc, argv, &op)) return 2;
    if (op.count("--help")) {
        escribirAyuda();
        return 0;
    }
    if (op.count("--version")) {
        std::printf("agenda_servidor %s\n", AGENDA_VERSION);
        return 0;
    }
    if (!op.count("--puerto") || !op.count("--base")) return uso("faltan --puerto o --base");
    if (op.count("--cert") != op.count("--key")) return uso("--cert y --key van juntos");
    char* fin = nullptr;
    const long puerto = std::strtol(op["--puerto"].c_str(), &fin, 10);
    if (*fin || puerto < 0 || puerto > 65535) return uso("puerto no válido");
    long maxMb = 64;
    if (op.count("--max-mb")) {
        maxMb = std::strtol(op["--max-mb"].c_str(), &fin, 10);
        if (*fin || maxMb < 1 || maxMb > 4096) return uso("--max-mb no válido");
    }
    // Not in the usage text: the tests shorten a connection's deadlines with them, to see a
    // silent client dropped in a fraction of a second instead of the real ten.
    LimitesConexion limites;
    for (const auto& [nombre, plazo] : {std::pair{"--plazo-cabecera-ms", &limites.cabecera},
                                        {"--plazo-reposo-ms", &limites.reposo},
                                        {"--plazo-silencio-ms", &limites.silencio}}) {
        if (!op.count(nombre)) continue;
        const long ms = std::strtol(op[nombre].c_str(), &fin, 10);
        if (*fin || ms < 1 || ms > 3600000) return uso((std::string(nombre) + " no válido").c_str());
        *plazo = std::chrono::milliseconds(ms);
    }
    BaseAgenda::LimitesPagina pagina;
    for (const auto& [nombre, limite] :
         {std::pair{"--pagina-registros", &pagina.registros}, {"--pagina-bytes", &pagina.bytes}}) {
        if (!op.count(nombre)) continue;
        const long long n = std::strtoll(op[nombre].c_str(), &fin, 10);
        if (*fin || n < 1 || n > (1LL << 40)) return uso((std::string(nombre) + " no válido").c_str());
        *limite = size_t(n);
    }
    const std::string direccion = op.count("--direccion") ? op["--direccion"] : "127.0.0.1";
    std::string clave;
    if (!leerClave(op, &clave)) return 2;

    std::string error;
    auto base = BaseAgenda::abrir(op["--base"], &error);
    if (!base) {
        std::fprintf(stderr, "agenda_servidor: no se puede abrir la base %s: %s\n",
                     BaseAgenda::paraMostrar(op["--base"]).c_str(), error.c_str());
        return 1;
    }
    base->ponerPagina(pagina);
    ServicioAgenda servicio(*base, clave);
    clave.assign(clave.size(), '\0');

    // Signals are taken by one thread of their own, so the server can be stopped cleanly and the
    // base closed; the mask is set before any other thread exists.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    sigaddset(&senales, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const bool tls = op.count("--cert") > 0;
    SSL_CTX* contexto = nullptr;
    if (tls && !(contexto = contextoTls(op["--cert"], op["--key"]))) {
        std::fprintf(stderr, "agenda_servidor: no se pueden usar el certificado y la clave TLS\n");
        return 1;
    }
    limites.maxCuerpo = size_t(maxMb) << 20;
    limites.hilos = kHilos;
    // One line per request on standard output, after the line that says where it listens.
    RegistroPeticiones registro(stdout);
    ServidorHttp svr(servicio, limites, contexto, &registro);
    std::string errorEscucha;
    const int elegido = svr.escuchar(direccion, int(puerto), &errorEscucha);
    if (elegido <= 0) {
        std::fprintf(stderr, "agenda_servidor: no se puede escuchar en %s:%ld: %s\n", direccion.c_str(),
                     puerto, errorEscucha.c_str());
        return 1;
    }
    std::printf("agenda_servidor: escuchando en %s://%s:%d%s\n", tls ? "https" : "http", direccion.c_str(),
                elegido, ServidorHttp::kRuta);
    std::fflush(stdout);

    // SIGHUP (systemctl reload) reads the certificate and key again: a renewed certificate is
    // taken without dropping the passes under way. One that does not load leaves the old in use.
    std::thread vigia([&, cert = op["--cert"], key = op["--key"]] {
        for (;;) {
            int s = 0;
            if (sigwait(&senales, &s) != 0) continue;
            if (s != SIGHUP) break;
            if (!tls) {
                std::fprintf(stderr, "agenda_servidor: sin TLS, no hay certificado que leer\n");
                continue;
            }
            if (SSL_CTX* nuevo = contextoTls(cert, key)) {
                svr.cambiarTls(nuevo);
                std::fprintf(stderr, "agenda_servidor: certificado TLS leído de nuevo\n");
            } else {
                std::fprintf(stderr, "agenda_servidor: no se pueden usar el certificado y la clave TLS "
                                     "nuevos; sigue el anterior\n");
            }
        }
        svr.parar();
    });
    vigia.detach();
    // Between passes too, a base whose files were deleted under it has what its open log holds
    // copied into it at once, so that a crash later loses none of the changes answered "ok".
    std::mutex mutexGuardia;
    std::condition_variable pararGuardia;
    bool guardiaParada = false;
    std::thread guardia([&] {
        std::unique_lock bloqueo(mutexGuardia);
        while (!pararGuardia.wait_for(bloqueo, kCadaVigilancia, [&] { return guardiaParada; }))
            base->vigilar();
    });
    svr.correr(); // until a signal stops it; the passes under way are finished
    {
        std::lock_guard bloqueo(mutexGuardia);
        guardiaParada = true;
    }
    pararGuardia.notify_one();
    guardia.join();
    base.reset(); // closes the base, folding the write-ahead log back in
    std::fprintf(stderr, "agenda_servidor: detenido\n");
    return 0;
}
