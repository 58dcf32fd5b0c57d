/*
 * Keeps one digested entry per place in the store, so that policy lists, totals and drop-downs are
 * answered without reading the records again. Each public query starts with actualizar, which
 * takes a finished background build if there is one, then follows the store's changes or rebuilds.
 * The entries feed two sorted orders, the names in use by group and the totals in force, which are
 * patched or dropped as entries change. m_version rises when entries change, and that is what
 * tells a kept filter result that it is stale.
 */
#include "seguros/indice_polizas.h"

#include "comun/grupos_ramo.h"
#include "seguros/clientes.h"
#include "seguros/importes.h"

#include <QSet>
#include <algorithm>

namespace {

// The id of the settings record; aplicar looks for it among the changes, since the branch groups
// and the drop-downs' own choices come from there.
const QString kConfig = QStringLiteral("config-general");

// The text that the search looks in: the policy's values, then its client's name, DNI and phones.
QString textoBuscable(const Registro& p, const Registro& c) {
    return textoPoliza(p) + QLatin1Char(' ') + nombreCliente(c) + QLatin1Char(' ') + c.s("dni") +
           QLatin1Char(' ') + c.s("telefono") + QLatin1Char(' ') + c.s("movil");
}

// Without duplicates and empty texts, keeping the first place of each.
QStringList unicos(const QStringList& l) {
    QStringList res;
    QSet<QString> vistos;
    for (const QString& t : l)
        if (!t.isEmpty() && !vistos.contains(t)) {
            vistos.insert(t);
            res.append(t);
        }
    return res;
}

// Room for the records added after a build: growing past the end would move every entry, a
// pause of a tenth of a second at a million records, at the first record added.
size_t conHolgura(size_t n) {
    // For example, 1,000,000 records get room for 1,126,024 entries; an empty store still gets
    // 1,024.
    return n + n / 8 + 1024;
}

} // namespace

// The state "activas" is the resting choice and so does not count as a filter, whereas an empty
// state does. The group is not looked at here.
bool FiltroPolizas::activos() const {
    return !texto.isEmpty() || !compania.isEmpty() || !ramo.isEmpty() || estado != QLatin1String("activas");
}

// A null, deleted or non-policy record gives a blank entry, recognised everywhere by its null
// poliza. The group is left empty for the caller to fill, because the two callers get it from
// different places: the store's current settings or the worker's copy of them.
IndicePolizas::Entrada IndicePolizas::entradaDe(const RegistroPtr& r, const RegistroPtr& c) {
    // Everything here reads only the two records, so it may run on any thread.
    Entrada e;
    if (r && !r->borrado && r->tipo == QLatin1String("poliza")) {
        e.poliza = r;
        e.clienteId = r->s("clienteId");
        e.conCliente = bool(c);
        e.ramo = r->s("ramo");
        e.compania = r->s("compania");
        e.estado = r->s("estado");
        e.anulada = e.estado == QLatin1String("Anulada");
        e.matricula = r->s("matricula");
        // The premium is parsed once, here: "1.200" counts as 1200, and a text that is no amount,
        // or one beyond the summable limit, counts as 0.
        e.prima = importeSumable(r->s("prima"));
        // Without a client the sort key and the search texts stay empty; ordenar leaves such a
        // policy out of both orders, so no filter lists it.
        if (c) {
            e.clave = claveOrdenCliente(*c);
            const QString t = textoBuscable(*r, *c);
            e.normal = normalizar(t);
            e.compacto = compacto(t);
        }
    }
    return e;
}

// Files the place under its company and its branch twice: under the empty key, which stands for
// all groups, and under its own group. The place lists stay ascending, whatever order the places
// arrive in, so the front of each is where the name first appears.
void IndicePolizas::Nombres::poner(const Entrada& e, size_t pos) {
    if (!e.poliza) return;
    const auto en = [pos](std::vector<size_t>& v) {
        v.insert(std::lower_bound(v.begin(), v.end(), pos), pos);
    };
    en(companias[QString()][e.compania]);
    en(ramos[QString()][e.ramo]);
    // An empty group is the same key as the one just used; going on would insert the place a
    // second time.
    if (e.grupo.isEmpty()) return;
    en(companias[e.grupo][e.compania]);
    en(ramos[e.grupo][e.ramo]);
}

// Needs the entry exactly as it was when put in, since its old company, branch and group are the
// keys to look under. A blank entry was never filed and is passed over.
void IndicePolizas::Nombres::quitar(const Entrada& e, size_t pos) {
    if (!e.poliza) return;
    const auto de = [pos](QHash<QString, QHash<QString, std::vector<size_t>>>& mapa, const QString& grupo,
                          const QString& nombre) {
        const auto enGrupo = mapa.find(grupo);
        if (enGrupo == mapa.end()) return;
        const auto it = enGrupo->find(nombre);
        if (it == enGrupo->end()) return;
        const auto donde = std::lower_bound(it->begin(), it->end(), pos);
        if (donde != it->end() && *donde == pos) it->erase(donde);
        // A name whose last policy is gone must leave the map: the drop-downs would still offer
        // it, and porPrimerLugar takes front() of every list, which an empty one does not have.
        if (it->empty()) enGrupo->erase(it);
    };
    de(companias, QString(), e.compania);
    de(ramos, QString(), e.ramo);
    if (e.grupo.isEmpty()) return;
    de(companias, e.grupo, e.compania);
    de(ramos, e.grupo, e.ramo);
}

IndicePolizas::Nombres IndicePolizas::Nombres::de(const std::vector<Entrada>& entradas) {
    Nombres n;
    for (size_t pos = 0; pos < entradas.size(); ++pos)
        n.poner(entradas[pos], pos);
    return n;
}

// Hash order is arbitrary, so names are sorted by their first place: A at places 4 and 9 and B at
// place 2 come out as B, A.
QStringList IndicePolizas::porPrimerLugar(const QHash<QString, std::vector<size_t>>& porNombre) {
    std::vector<std::pair<size_t, QString>> l;
    l.reserve(size_t(porNombre.size()));
    for (auto it = porNombre.cbegin(); it != porNombre.cend(); ++it)
        l.emplace_back(it->front(), it.key());
    std::sort(l.begin(), l.end());
    QStringList res;
    for (auto& [pos, nombre] : l)
        res.append(std::move(nombre));
    return res;
}

// What one entry adds to the totals in force, as a value that can be compared. Entries that do not
// count all give the same tuple, so editing the premium of a cancelled policy keeps the totals,
// while changing one in force from 100 to 120 drops them.
std::tuple<bool, QString, double> IndicePolizas::parteEnVigor(const Entrada& e) {
    if (!e.poliza || e.anulada || !e.conCliente) return {false, QString(), 0.0};
    return {true, e.grupo, e.prima};
}

// Reads one place again and brings the totals, the change flag and the names in line with it.
// m_entradas must already reach pos. The policies by client, the places by id and the orders are
// the caller's to update.
void IndicePolizas::leer(const Almacen& a, size_t pos) {
    const RegistroPtr& r = a.registros()[pos];
    const bool poliza = r && !r->borrado && r->tipo == QLatin1String("poliza");
    Entrada e = entradaDe(r, poliza ? a.porId(r->s("clienteId")) : RegistroPtr());
    if (e.poliza) e.grupo = grupoDe(e.ramo);
    if (m_enVigor && parteEnVigor(m_entradas[pos]) != parteEnVigor(e)) m_enVigor.reset();
    // A reference into the table, not a copy: the comparison and the removal of the old names have
    // to happen before the new entry is moved over it.
    const Entrada& antes = m_entradas[pos];
    // A new record object for the policy counts as a change by itself; the other fields catch what
    // can change while the policy stays the same, such as its client being renamed or its branch
    // changing group.
    if (antes.poliza != e.poliza || antes.conCliente != e.conCliente || antes.clave != e.clave ||
        antes.normal != e.normal || antes.compacto != e.compacto || antes.grupo != e.grupo)
        m_entradasTocadas = true;
    m_nombres.quitar(antes, pos);
    m_nombres.poner(e, pos);
    m_entradas[pos] = std::move(e);
}

// A build still running is waited for, so the worker does not outlive the index.
IndicePolizas::~IndicePolizas() {
    if (m_preparacion.valid()) m_preparacion.wait();
}

// Makes the whole index from its two arguments alone, without touching a member, which is what
// lets it run on the worker. The steps depend on each other: totals and names need the groups
// filled in, and the default list needs the client order.
IndicePolizas::Preparadas IndicePolizas::preparar(const ListaRegistros& regs,
                                                  const QHash<QString, QString>& grupos) {
    // The store's look-up by id is the UI thread's: the snapshot gets one of its own.
    QHash<QString, RegistroPtr> porId;
    porId.reserve(qsizetype(regs.size()));
    for (const RegistroPtr& r : regs)
        porId.insert(r->id, r);
    QHash<QString, QString> grupoDeRamo;
    Preparadas p;
    p.entradas.reserve(conHolgura(regs.size()));
    // One entry per record, blank for those that are not policies, so that an entry's index is the
    // record's place in the store.
    p.entradas.resize(regs.size());
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        const RegistroPtr& r = regs[pos];
        if (r->borrado || r->tipo != QLatin1String("poliza")) continue;
        Entrada& e = p.entradas[pos];
        e = entradaDe(r, porId.value(r->s("clienteId")));
        // Branch names are few: each one's group is worked out once.
        auto g = grupoDeRamo.constFind(e.ramo);
        if (g == grupoDeRamo.cend()) g = grupoDeRamo.insert(e.ramo, grupoSegun(grupos, e.ramo));
        e.grupo = *g;
        p.porCliente[e.clienteId].push_back(pos);
        p.posPorId.insert(r->id, pos);
    }
    p.enVigor = contarEnVigor(p.entradas);
    ordenar(p.entradas, p.ordenCliente, p.ordenMatricula);
    p.nombres = Nombres::de(p.entradas);
    p.porDefecto = filtrarEn(p.entradas, p.ordenCliente, FiltroPolizas(), nullptr);
    return p;
}

// Does nothing while a build is pending or when the index is already up to date. The list, its
// generation and the branch groups are taken together here, on the calling thread, so they
// describe the same moment.
void IndicePolizas::prepararEnSegundoPlano() {
    const Almacen& a = Almacen::yo();
    if (m_preparacion.valid() || m_seguidor.alDia(a)) return;
    m_almacenPreparado = &a;
    m_vistosPreparados = a.registros();
    m_generacionPreparada = a.generacion();
    m_gruposPreparados = gruposElegidos();
    // The lambda holds its own copies of the snapshot and the groups, so later changes to the
    // members do not reach the worker.
    m_preparacion = std::async(std::launch::async, [regs = m_vistosPreparados, grupos = m_gruposPreparados] {
        return preparar(regs, grupos);
    });
}

void IndicePolizas::tomarPreparadas(const Almacen& a) {
    // Waits if the build has not finished, and leaves the future invalid, so the result is taken
    // once and a new build may be started later.
    Preparadas p = m_preparacion.get();
    const ListaRegistros vistos = std::exchange(m_vistosPreparados, ListaRegistros());
    if (m_almacenPreparado.data() != &a) return;
    m_entradas = std::move(p.entradas);
    m_entradasTocadas = true;
    // These are the groups as they were at the snapshot. If the settings changed since, aplicar
    // finds them different from the current ones and rebuilds.
    m_grupos = std::move(m_gruposPreparados);
    m_enVigor = std::move(p.enVigor);
    m_porCliente = std::move(p.porCliente);
    m_posPorId = std::move(p.posPorId);
    m_nombres = std::move(p.nombres);
    m_ordenCliente = std::move(p.ordenCliente);
    m_ordenMatricula = std::move(p.ordenMatricula);
    m_ordenPorMirar.clear();
    m_ordenesAlDia = true;
    // The version rises before the default list is stamped with it, so that list is valid at once
    // and results kept from before are not.
    ++m_version;
    m_porDefecto = std::move(p.porDefecto);
    m_versionPorDefecto = m_version;
    m_companias.clear();
    m_ramos.clear();
    // From here the follower counts from the snapshot, so the next seguir reports what changed
    // while the worker was building.
    m_seguidor.desde(a, vistos, m_generacionPreparada);
}

// Must run before leer overwrites the entry, whose old client and id are needed here. The lists by
// client are searched from end to end because aplicar appends to them, so they are not necessarily
// in ascending order.
void IndicePolizas::quitarDeCliente(size_t pos) {
    const Entrada& e = m_entradas[pos];
    if (!e.poliza) return;
    auto it = m_porCliente.find(e.clienteId);
    if (it != m_porCliente.end()) it->erase(std::remove(it->begin(), it->end(), pos), it->end());
    m_posPorId.remove(e.poliza->id);
}

void IndicePolizas::reconstruir(const Almacen& a) {
    const auto& regs = a.registros();
    m_entradas.clear();
    m_entradas.reserve(conHolgura(regs.size()));
    // Sized before the loop because leer indexes by place. The entries are blank and the names
    // empty, so its removal step finds nothing to undo.
    m_entradas.resize(regs.size());
    m_porCliente.clear();
    m_posPorId.clear();
    m_enVigor.reset();
    m_nombres = Nombres();
    m_entradasTocadas = true;
    m_grupos = gruposElegidos();
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        leer(a, pos);
        if (const Entrada& e = m_entradas[pos]; e.poliza) {
            m_porCliente[e.clienteId].push_back(pos);
            m_posPorId.insert(e.poliza->id, pos);
        }
    }
    // The orders are only marked stale; orden sorts them when a list is next asked for, and
    // discards any pending places then.
    m_ordenesAlDia = false;
}

// Brings the changed places up to date and returns whether the drop-down lists must be made again.
bool IndicePolizas::aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios) {
    const auto& regs = a.registros();
    bool listas = false;
    for (const auto& c : cambios)
        if (regs[c.pos]->id == kConfig) {
            // The settings hold the drop-downs' own choices, and the branches moved to another
            // group: only the latter is in the entries (a tab turned on, the days of notice, a
            // company added to the choices leave them as they are).
            if (gruposElegidos() != m_grupos) {
                // The rebuild reads the whole store, so the individual changes need no further
                // handling.
                reconstruir(a);
                return true;
            }
            listas = true;
        }
    m_entradas.resize(regs.size());
    for (const auto& c : cambios) {
        // A copy, because leer replaces the entry and the old values are compared afterwards.
        const Entrada antes = m_entradas[c.pos];
        quitarDeCliente(c.pos);
        leer(a, c.pos);
        const Entrada& e = m_entradas[c.pos];
        if (e.poliza) {
            m_porCliente[e.clienteId].push_back(c.pos);
            m_posPorId.insert(e.poliza->id, c.pos);
        }
        // Only these fields decide whether a policy is in the orders and where; a new premium, for
        // example, moves nothing.
        if (bool(antes.poliza) != bool(e.poliza) || antes.conCliente != e.conCliente ||
            antes.clave != e.clave || antes.matricula != e.matricula)
            m_ordenPorMirar.push_back(c.pos);
        // The drop-downs list the companies and branches of live policies, first places first.
        if (bool(antes.poliza) != bool(e.poliza) ||
            (e.poliza && (antes.compania != e.compania || antes.ramo != e.ramo || antes.grupo != e.grupo)))
            listas = true;
        // This record may be the client of some policies: their name, search text and presence.
        const auto it = m_porCliente.constFind(regs[c.pos]->id);
        if (it == m_porCliente.cend()) continue;
        const std::vector<size_t> polizas = *it;
        for (size_t q : polizas) {
            // This place was read just above, so a policy that names itself as its client is not
            // read twice.
            if (q == c.pos) continue;
            leer(a, q);
            m_ordenPorMirar.push_back(q);
        }
    }
    // So many that the orders will be sorted again: the places need not be kept.
    if (m_ordenPorMirar.size() > 256 + m_ordenCliente.size() / 16) {
        m_ordenesAlDia = false;
        m_ordenPorMirar.clear();
    }
    return listas;
}

void IndicePolizas::actualizar() {
    const Almacen& a = Almacen::yo();
    if (m_preparacion.valid()) tomarPreparadas(a);
    std::vector<SeguidorAlmacen::Cambio> cambios;
    bool listas = true;
    // Cleared after taking a background build, which has raised the version itself; from here the
    // flag tells only what the follower's changes touched.
    m_entradasTocadas = false;
    if (!m_seguidor.seguir(a, cambios))
        reconstruir(a);
    else if (!cambios.empty())
        listas = aplicar(a, cambios);
    else
        return;
    // Changes of other records (an appointment) leave every entry, and so every answer, as it was.
    if (m_entradasTocadas) ++m_version;
    // Kept across changes of other records (an appointment, a client): made again, they cost a
    // walk over every policy at each redraw of a policy tab.
    if (listas) {
        m_companias.clear();
        m_ramos.clear();
    }
}

void IndicePolizas::ordenar(const std::vector<Entrada>& entradas, std::vector<size_t>& porCliente,
                            std::vector<size_t>& porMatricula) {
    porCliente.clear();
    for (size_t pos = 0; pos < entradas.size(); ++pos)
        if (entradas[pos].poliza && entradas[pos].conCliente) porCliente.push_back(pos);
    // Copied while still in store order; copying after the first sort would leave equal plates in
    // client order instead.
    porMatricula = porCliente;
    // Equal keys keep the store's order.
    std::stable_sort(porCliente.begin(), porCliente.end(), [&](size_t x, size_t y) {
        return QString::compare(entradas[x].clave, entradas[y].clave) < 0;
    });
    std::stable_sort(porMatricula.begin(), porMatricula.end(), [&](size_t x, size_t y) {
        return QString::compare(entradas[x].matricula, entradas[y].matricula) < 0;
    });
}

// Moves the pending places to where their new keys belong, in both orders. With 3, 1, 5 sorted by
// keys A, B, C, a change of place 1 to key D takes it out, leaving 3, 5, and merges it back as 3,
// 5, 1.
void IndicePolizas::seguirOrdenes() {
    std::vector<size_t>& mirar = m_ordenPorMirar;
    // Sorted for the binary search below, and without repeats so that no policy is put back twice.
    std::sort(mirar.begin(), mirar.end());
    mirar.erase(std::unique(mirar.begin(), mirar.end()), mirar.end());
    const auto seguir = [&](std::vector<size_t>& orden, QString Entrada::*clave) {
        const auto menor = [&](size_t x, size_t y) {
            const int c = QString::compare(m_entradas[x].*clave, m_entradas[y].*clave);
            // Equal keys go by place, which gives the same result as the stable sort in ordenar.
            return c != 0 ? c < 0 : x < y;
        };
        // The entries already hold the new keys, so a changed place left where it was could break
        // the ordering that std::merge relies on.
        orden.erase(
            std::remove_if(orden.begin(), orden.end(),
                           [&](size_t p) { return std::binary_search(mirar.begin(), mirar.end(), p); }),
            orden.end());
        std::vector<size_t> vuelven;
        // Places that are no longer policies, or have lost their client, are not put back.
        for (size_t p : mirar)
            if (p < m_entradas.size() && m_entradas[p].poliza && m_entradas[p].conCliente)
                vuelven.push_back(p);
        std::sort(vuelven.begin(), vuelven.end(), menor);
        std::vector<size_t> res;
        res.reserve(orden.size() + vuelven.size());
        std::merge(orden.begin(), orden.end(), vuelven.begin(), vuelven.end(), std::back_inserter(res),
                   menor);
        orden.swap(res);
    };
    seguir(m_ordenCliente, &Entrada::clave);
    seguir(m_ordenMatricula, &Entrada::matricula);
    mirar.clear();
}

// Expects actualizar to have run. Both orders are brought up to date together, since they share
// the pending places and the flag.
const std::vector<size_t>& IndicePolizas::orden(bool porMatricula) {
    // A few changed places are put back where they go, at the cost of one pass over the order;
    // many (a synchronisation's merge) sort again.
    if (m_ordenesAlDia && !m_ordenPorMirar.empty()) seguirOrdenes();
    if (!m_ordenesAlDia) {
        ordenar(m_entradas, m_ordenCliente, m_ordenMatricula);
        m_ordenPorMirar.clear();
        m_ordenesAlDia = true;
    }
    return porMatricula ? m_ordenMatricula : m_ordenCliente;
}

// Keeps the candidates that pass the filter, in the order given, so sorting is the caller's
// business. It reads only its arguments and serves the worker too, which passes no list for the
// kept places.
PolizasFiltradas IndicePolizas::filtrarEn(const std::vector<Entrada>& entradas,
                                          const std::vector<size_t>& candidatas, const FiltroPolizas& f,
                                          std::vector<size_t>* quedan) {
    PolizasFiltradas res;
    // A branch filter of "g:autos" means the whole group "autos"; without the prefix it is one
    // exact branch name.
    const bool porGrupo = f.ramo.startsWith(QLatin1String("g:"));
    const QString grupoRamo = porGrupo ? f.ramo.mid(2) : QString();
    const bool activas = f.estado == QLatin1String("activas"), todas = f.estado == QLatin1String("todas");
    // The query's pieces, prepared once: each word folded and compact, and the whole compact text.
    const QStringList palabras = f.texto.isEmpty() ? QStringList() : palabrasConsulta(f.texto);
    QStringList compactas;
    for (const QString& w : palabras)
        compactas.append(compacto(w));
    const QString q = compacto(f.texto);
    const bool conCompacto = q.size() >= 3;
    for (size_t pos : candidatas) {
        const Entrada& e = entradas[pos];
        if (!f.grupo.isEmpty() && e.grupo != f.grupo) continue;
        if (porGrupo) {
            if (e.grupo != grupoRamo) continue;
        } else if (!f.ramo.isEmpty() && e.ramo != f.ramo)
            continue;
        if (!f.compania.isEmpty() && e.compania != f.compania) continue;
        // "activas" leaves out cancelled policies, "todas" takes every state, and any other value
        // must equal the policy's state.
        if (activas ? e.anulada : (!todas && e.estado != f.estado)) continue;
        if (!f.texto.isEmpty()) {
            bool si = true;
            for (qsizetype k = 0; si && k < palabras.size(); ++k)
                si = e.normal.contains(palabras[k]) || e.compacto.contains(compactas[k]);
            // When some word is missing, the whole query in compact form may still match, provided
            // it has at least 3 characters.
            if (!si && !(conCompacto && e.compacto.contains(q))) continue;
        }
        res.polizas.append(e.poliza);
        res.autos.push_back(e.grupo == QLatin1String("autos"));
        // Cancelled policies may be listed, but their premiums stay out of the sum.
        if (!e.anulada) res.primas += e.prima;
        if (quedan) quedan->push_back(pos);
    }
    return res;
}

// Tries the cheapest answer first: the last result for the same filter, then the kept default
// list, then the last kept places when the text was only typed on, and finally a pass over a full
// order. Each shortcut requires an unchanged version.
PolizasFiltradas IndicePolizas::filtrar(const FiltroPolizas& f) {
    actualizar();
    if (m_resultadoUltimo && m_versionUltima == m_version && f == m_ultimo) return *m_resultadoUltimo;
    // The "Pólizas" tab's list as it opens, made on the worker with the index.
    const bool porDefecto = f == FiltroPolizas();
    if (porDefecto && m_porDefecto && m_versionPorDefecto == m_version) return *m_porDefecto;
    // Typing on: every policy that the longer text keeps was kept by the shorter one (each word of
    // it, and its compact form, holds those of the shorter text), in the same order.
    const bool seguir = m_versionUltima == m_version && !m_ultimo.texto.isEmpty() &&
                        f.texto.startsWith(m_ultimo.texto) && f.grupo == m_ultimo.grupo &&
                        f.compania == m_ultimo.compania && f.ramo == m_ultimo.ramo &&
                        f.estado == m_ultimo.estado;
    // After "gar", typing "garc" tests only the policies that "gar" kept. Otherwise the group
    // "autos" starts from the order by plate and the rest from the order by client.
    std::vector<size_t> candidatas = seguir ? std::move(m_ultimas) : orden(f.grupo == QLatin1String("autos"));
    // The kept places may just have been moved from; filtrarEn appends, so it must start from an
    // empty list.
    m_ultimas.clear();
    PolizasFiltradas res = filtrarEn(m_entradas, candidatas, f, &m_ultimas);
    m_ultimo = f;
    m_versionUltima = m_version;
    m_resultadoUltimo = res;
    if (porDefecto) {
        m_porDefecto = res;
        m_versionPorDefecto = m_version;
    }
    return res;
}

// The settings' companies are offered in every group, joined by those found on live policies of
// the group, or of all groups when it is empty. The result is kept per group until actualizar
// clears it.
QStringList IndicePolizas::companias(const QString& grupo) {
    actualizar();
    auto it = m_companias.constFind(grupo);
    if (it != m_companias.cend()) return *it;
    QStringList l;
    for (const json::value& c : Almacen::yo().companias())
        if (c.is_object())
            if (const json::value* n = c.get_object().if_contains("nombre")) l.append(textoDe(*n));
    l += porPrimerLugar(m_nombres.companias.value(grupo));
    l = unicos(l);
    // The folded form is worked out once per name rather than at each comparison. Names that fold
    // alike keep the order they had, settings first.
    QList<std::pair<QString, QString>> claves;
    for (const QString& t : l)
        claves.append({normalizar(t), t});
    std::stable_sort(claves.begin(), claves.end(),
                     [](const auto& x, const auto& y) { return QString::compare(x.first, y.first) < 0; });
    QStringList res;
    for (const auto& [n, t] : claves)
        res.append(t);
    return *m_companias.insert(grupo, res);
}

// Unlike the companies, the settings' branches are filtered by group and the list is not sorted:
// the settings' order comes first, then the remaining branches by first appearance.
QStringList IndicePolizas::ramos(const QString& grupo) {
    actualizar();
    auto it = m_ramos.constFind(grupo);
    if (it != m_ramos.cend()) return *it;
    QStringList l;
    for (const QString& r : Almacen::yo().ramos())
        if (grupo.isEmpty() || grupoDe(r) == grupo) l.append(r);
    l += porPrimerLugar(m_nombres.ramos.value(grupo));
    return *m_ramos.insert(grupo, unicos(l));
}

double IndicePolizas::prima(const RegistroPtr& poliza) {
    if (!poliza) return 0;
    actualizar();
    const auto it = m_posPorId.constFind(poliza->id);
    // The same id is not enough: a caller may hold an earlier record of the policy, and the
    // premium returned must be that record's, so it is then read from its text.
    if (it != m_posPorId.cend() && m_entradas[*it].poliza == poliza) return m_entradas[*it].prima;
    return importeSumable(poliza->s("prima"));
}

IndicePolizas::EnVigor IndicePolizas::contarEnVigor(const std::vector<Entrada>& entradas) {
    EnVigor res;
    for (const Entrada& e : entradas) {
        if (!std::get<0>(parteEnVigor(e))) continue;
        ++res.total;
        ++res.porGrupo[e.grupo];
        res.primas += e.prima;
    }
    return res;
}

IndicePolizas::EnVigor IndicePolizas::enVigor() {
    actualizar();
    // The totals are counted again only after leer or a rebuild has dropped them.
    if (!m_enVigor) m_enVigor = contarEnVigor(m_entradas);
    return *m_enVigor;
}

IndicePolizas& indicePolizas() {
    static IndicePolizas i;
    return i;
}
