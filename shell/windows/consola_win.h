#pragma once

namespace win {

// Started from a console, the program writes to it; started from the desktop under a debugger,
// it gets a console of its own; otherwise it shows none.
void prepararConsola();

// COM for this thread, apartment-threaded, for the lifetime of the object.
class ComApartamento {
public:
    ComApartamento();
    ~ComApartamento();
    ComApartamento(const ComApartamento&) = delete;
    ComApartamento& operator=(const ComApartamento&) = delete;

private:
    bool m_iniciado = false;
};

} // namespace win
