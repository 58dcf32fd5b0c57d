#pragma once

#include <string>
#include <vector>

namespace win {

// UTF-16 to UTF-8; a text that is not valid UTF-16 gives the empty text.
std::string aUtf8(const std::wstring& texto);
// UTF-8 to UTF-16; invalid UTF-8 gives the empty text.
std::wstring deUtf8(const std::string& texto);
// The program's command-line arguments after its name, each in UTF-8.
std::vector<std::string> argumentosPrograma();
// The folder of the running program, in UTF-8; empty when the system does not give it.
std::string carpetaPrograma();

} // namespace win
