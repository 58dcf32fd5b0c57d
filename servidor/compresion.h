#pragma once

#include <string>
#include <string_view>

// Whether an Accept-Encoding header admits gzip.
bool aceptaGzip(std::string_view acceptEncoding);
// `texto` compressed as a gzip stream; false when zlib fails.
bool comprimirGzip(std::string_view texto, std::string* salida);
