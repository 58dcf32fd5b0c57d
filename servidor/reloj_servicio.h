#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

// The service's clock, in milliseconds since 1970 UTC: the system clock, shifted by the
// milliseconds in the environment variable AGENDA_SERVIDOR_DESFASE_MS when it is set. The shift
// lets a test run the service with a clock that is behind or ahead of the computers' without
// touching the machine's own clock.
inline int64_t ahoraServicioMs() {
    static const int64_t desfase = [] {
        const char* v = std::getenv("AGENDA_SERVIDOR_DESFASE_MS");
        return v ? int64_t(std::strtoll(v, nullptr, 10)) : int64_t(0);
    }();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + desfase;
}

// The service's clock as an HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
inline std::string fechaHttp(int64_t ms) {
    const std::time_t t = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    static const char* const dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char texto[40];
    std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d GMT", dias[utc.tm_wday], utc.tm_mday,
                  meses[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return texto;
}
