/*
 * Runs a client's documents panel against real folders on disk and checks what it lists, the
 * messages it shows and the files left behind. Tests start from the fresh environment, window and
 * client of init() and get their panel from panel(), which returns once the first folder reading
 * has arrived. Copies, removals and readings end after the call that starts them, so the helpers
 * wait on the panel's signals before the list is looked at. Files to drop come from a temporary
 * folder apart from the client's, and what would go to the system opener is gathered in
 * m_abiertos.
 */
#include "clientes_prueba.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"
#include "seguros/carpetas.h"
#include "seguros/pantallas/documentos_cliente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

// Replaces whatever the file held, since WriteOnly truncates it. The contents reach the disk when
// f is destroyed at the end. A failed QVERIFY2 only leaves this function: the failure is recorded
// and the calling test goes on.
void escribir(const QString& ruta, const QByteArray& contenido) {
    QFile f(ruta);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(ruta));
    f.write(contenido);
}

// Sorted so that the comparisons don't hang on the order the panel lists in. The order is by
// character code: a space comes before a dot, so "poliza (2).pdf" goes ahead of "poliza.pdf",
// while "recibo" goes ahead of "recibo (2)".
QStringList nombres(const DocumentosCliente* d) {
    QStringList r;
    for (const Documento& doc : d->lista()->documentos())
        r << doc.nombre;
    r.sort();
    return r;
}

} // namespace

class TestDocumentosCliente : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Parent, and so owner, of the panels the tests create: resetting it destroys those still
    // alive.
    std::unique_ptr<QWidget> m_ventana;
    // One folder for the whole run: cleanup() doesn't empty it, so a file written by one test is
    // still there in the next ones. Tests that share a name in it must write the same thing or
    // overwrite it.
    QTemporaryDir m_origen;
    QStringList m_abiertos;
    RegistroPtr m_cliente;

    // The panel belongs to m_ventana and must not be deleted by the caller, unless the test is
    // about a panel that goes early. It comes back with its first list already in place.
    DocumentosCliente* panel() {
        auto* d = new DocumentosCliente(m_cliente, m_ventana.get());
        d->resize(600, 500);
        d->show();
        leido(d);
        return d;
    }
    // Waits for the folder's reading that the panel asked for last.
    static void leido(DocumentosCliente* d) {
        // Waiting is only right while a reading is under way: once it has ended no further signal
        // comes, and wait() would use up its 20 seconds and fail.
        if (d->leyendo()) {
            QSignalSpy listo(d, &DocumentosCliente::listado);
            // qFail() records the failure without returning, unlike the QFAIL macro, so the check
            // below still runs.
            if (!listo.wait(20000)) QTest::qFail("la carpeta no se ha leído", __FILE__, __LINE__);
        }
        // The signal must belong to the newest reading. If the panel were still reading after it,
        // the list would be that of an older request.
        if (d->leyendo()) QTest::qFail("se espera otra lectura", __FILE__, __LINE__);
    }
    QString origen(const QString& nombre, const QByteArray& contenido = "x") {
        const QString r = m_origen.filePath(nombre);
        escribir(r, contenido);
        return r;
    }
    // Drops the files on the window and waits for the panel's copy to end.
    void soltarYEsperar(DocumentosCliente* d, const QStringList& rutas) {
        // The spy has to exist before the drop is announced, or an early end of the copy would go
        // unseen and the wait would fail.
        QSignalSpy fin(d, &DocumentosCliente::copiaTerminada);
        emit Escritorio::yo().soltados(rutas);
        // Copying: the drop area turns while the window goes on.
        QVERIFY(d->ocupado());
        QVERIFY(d->zona()->ocupado());
        QVERIFY(fin.wait(20000));
        QVERIFY(!d->ocupado());
        QVERIFY(!d->zona()->ocupado());
        // A finished copy makes the list out of date, so the reading that follows it is awaited
        // too; callers can then compare names straight away.
        leido(d);
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    // Runs before each test. The environment goes first because the window and the client are made
    // on top of it. The opener answers true, so the panel takes every opening as done while the
    // path is only noted.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_ventana = ventanaDePrueba();
        m_abiertos.clear();
        Escritorio::fijarAbridorSistema([this](const QString& d) {
            m_abiertos << d;
            return true;
        });
        m_cliente = nuevoCliente("Ana", "Gil", {{"dni", "1X"}});
    }
    void cleanup() {
        // Background work must end before the things it uses are gone: first the copies in the
        // thread pool, then the folder readings, then the window with its panels, and the
        // environment last. The opener is replaced on the way because it captures this test
        // object.
        QThreadPool::globalInstance()->waitForDone();
        DocumentosCliente::esperarLecturas();
        Escritorio::fijarAbridorSistema({});
        m_ventana.reset();
        m_entorno.reset();
    }

    void carpetaQueTodaviaNoExiste() {
        DocumentosCliente* d = panel();
        const QString ruta = rutaCarpeta(*m_cliente);
        // Checked after the panel is up: showing a client must not create the folder, only work
        // out its path for the notice.
        QVERIFY(!QDir(ruta).exists());
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (0)"));
        QCOMPARE(d->lineaRuta()->text(),
                 QStringLiteral("La carpeta se creará al guardar el primer documento:\n") + ruta);
        QCOMPARE(d->lista()->documentos().size(), 0);
    }

    void subcarpetaYTresFicheros() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        QVERIFY(!ruta.isEmpty());
        // The folder holds four entries, but the header must say 3: the subfolder doesn't count as
        // a document.
        QVERIFY(QDir(ruta).mkdir(QStringLiteral("Eliminados")));
        for (const char* n : {"a.pdf", "b.jpg", "c.txt"})
            escribir(ruta + QDir::separator() + QLatin1String(n), "1");
        DocumentosCliente* d = panel();
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (3)"));
        QCOMPARE(d->lineaRuta()->text(), ruta);
        // The folder name written meanwhile into the client is the one used.
        QCOMPARE(d->carpeta(), ruta);
    }

    // A taken name gets " (2)" ahead of its extension, or at the end when it has none:
    // "poliza.pdf" gives "poliza (2).pdf" and "recibo" gives "recibo (2)". Two old files and two
    // new ones make the 4 in the header.
    void dosSoltadasConNombresRepetidos() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + QDir::separator() + "poliza.pdf", "vieja");
        escribir(ruta + QDir::separator() + "recibo", "viejo");
        DocumentosCliente* d = panel();
        soltarYEsperar(d, {origen("poliza.pdf", "nueva"), origen("recibo", "nuevo")});
        QCOMPARE(nombres(d), (QStringList{"poliza (2).pdf", "poliza.pdf", "recibo", "recibo (2)"}));
        QCOMPARE(avisoMostrado(d), QStringLiteral("Guardados 2 documentos en la carpeta del cliente."));
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (4)"));
        // The names alone don't tell which file is which: the numbered one must hold the dropped
        // contents, not the ones that were there.
        QFile f(ruta + QDir::separator() + "poliza (2).pdf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("nueva"));
    }

    void primeraSoltadaCreaLaCarpeta() {
        DocumentosCliente* d = panel();
        soltarYEsperar(d, {origen("dni.png")});
        // The folder's name is saved in the client's record during the drop, so the record is
        // taken again from the store before its path is worked out.
        const RegistroPtr c = Almacen::yo().porId(m_cliente->id);
        QVERIFY(!c->s("carpeta").isEmpty());
        QCOMPARE(nombres(d), QStringList{"dni.png"});
        QCOMPARE(d->lineaRuta()->text(), rutaCarpeta(*c));
    }

    void soloCarpetas() {
        DocumentosCliente* d = panel();
        QVERIFY(QDir(m_origen.path()).mkdir("escaneos"));
        // Neither path can be copied, one being a folder and the other not existing. The drop
        // still goes through the whole busy cycle, as soltarYEsperar() demands: the paths are
        // turned down within the copy and not before it.
        soltarYEsperar(d, {m_origen.filePath("escaneos"), m_origen.filePath("no-existe.pdf")});
        QCOMPARE(avisoMostrado(d),
                 QStringLiteral("No se ha guardado nada (solo se pueden guardar ficheros, no carpetas)."));
        QCOMPARE(d->lista()->documentos().size(), 0);
    }

    void soltadaVaciaNoHaceNada() {
        DocumentosCliente* d = panel();
        // Emitted directly, because soltarYEsperar() requires the panel to become busy and an
        // empty drop must not start a copy.
        emit Escritorio::yo().soltados({});
        QVERIFY(!d->ocupado());
        QCOMPARE(avisoMostrado(d), QString());
    }

    void carpetaBaseImposible() {
        // The base folder is a file: no client folder can be made under it.
        const QString fichero = origen("soy-un-fichero");
        Almacen::yo().guardarLocal(QStringLiteral("carpetaBase"), fichero);
        DocumentosCliente* d = panel();
        // The client's folder is needed before any copying, so this failure shows at once, without
        // the panel ever being busy and without a signal to wait for.
        emit Escritorio::yo().soltados({origen("a.pdf")});
        QVERIFY(!d->ocupado());
        QCOMPARE(avisoMostrado(d),
                 QStringLiteral("No se han podido guardar: No se puede crear la carpeta del cliente en ") +
                     fichero);
        m_abiertos.clear();
        // Opening also tries to create the folder and fails in the same way, but with its own
        // message, and nothing may reach the opener.
        d->abrirCarpeta();
        QVERIFY(m_abiertos.isEmpty());
        QCOMPARE(avisoMostrado(d), QStringLiteral("No se puede crear la carpeta en ") + fichero +
                                       QStringLiteral(". Revisa Configuración."));
    }

    void elPanelSeVaAntesDeQueTermine() {
        DocumentosCliente* d = panel();
        QPointer<DocumentosCliente> vigia(d);
        // 4 << 20 is 4194304 bytes, 4 MiB, which gives the copy some work to do while the panel is
        // being deleted.
        emit Escritorio::yo().soltados({origen("grande.pdf", QByteArray(4 << 20, 'x'))});
        QVERIFY(d->ocupado());
        delete d;
        // The copy runs to its end without its panel, and then the events it may have queued are
        // delivered. Any of them that still used the panel would show up here as a crash or a
        // message.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!vigia);
        QCOMPARE(avisoMostrado(m_ventana.get()), QString());
        // The copy itself was finished.
        QVERIFY(QFile::exists(rutaCarpeta(*Almacen::yo().porId(m_cliente->id)) + QDir::separator() +
                              "grande.pdf"));
    }

    void abrirLaCarpetaLaCreaYLaGuarda() {
        DocumentosCliente* d = panel();
        QVERIFY(Almacen::yo().porId(m_cliente->id)->s("carpeta").isEmpty());
        // The real button is pressed, found by its object name, so its connection is tested along
        // with the opening. The folder has to be created and its name saved before the path is
        // handed over.
        d->findChild<QToolButton*>(QStringLiteral("abrirCarpeta"))->click();
        const RegistroPtr c = Almacen::yo().porId(m_cliente->id);
        QVERIFY(!c->s("carpeta").isEmpty());
        QVERIFY(QDir(rutaCarpeta(*c)).exists());
        QCOMPARE(m_abiertos, QStringList{rutaCarpeta(*c)});
    }

    void clicEnUnDocumentoLoAbre() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + QDir::separator() + "POLIZA.PDF", "1");
        DocumentosCliente* d = panel();
        ListaDocumentos* l = d->lista();
        // The type is told from the extension whatever its case: "POLIZA.PDF" counts as a PDF.
        QCOMPARE(tipoDocumento(l->documentos()[0].nombre), TipoDocumento::pdf);
        // The point lies 60 pixels in and 15 down from the corner of the row, on the part that
        // opens the document instead of the row's menu.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->rectFila(0).topLeft() + QPoint(60, 15));
        QCOMPARE(m_abiertos, QStringList{QDir::toNativeSeparators(ruta + QDir::separator() + "POLIZA.PDF")});
    }

    // Both removals end in "Eliminados", where the second "recibo.pdf" finds its name taken. It
    // must be kept beside the first under another name, not overwrite it.
    void quitarDosVecesElMismoNombre() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + QDir::separator() + "recibo.pdf", "uno");
        DocumentosCliente* d = panel();
        QStringList vistas;
        // Through the line's menu, as a user would.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QStringList entradas;
            for (QAction* a : menu->actions())
                entradas << a->text();
            QCOMPARE(entradas, (QStringList{"Abrir", "Mostrar en la carpeta", "Quitar"}));
            menu->setActiveAction(menu->actions().last());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The answer to the question is also lined up beforehand, for the same reason; the text
        // asked is left in vistas.
        responder({"si"}, &vistas);
        ListaDocumentos* l = d->lista();
        const QRect fila = l->rectFila(0);
        QSignalSpy quitados(d, &DocumentosCliente::quitado);
        // rectMenu() is relative to the row and needs only its width, so the row's corner is added
        // to get a point of the viewport.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          fila.topLeft() + ListaDocumentos::rectMenu(fila.width()).center());
        // The removal may already have ended during the click. wait() only counts signals that
        // arrive from then on, so the spy is looked at first.
        QVERIFY(!quitados.isEmpty() || quitados.wait(20000));
        // The signal carries an empty text when the removal went well.
        QCOMPARE(quitados.last().at(0).toString(), QString());
        leido(d);
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas[0].contains(
            QStringLiteral("¿Quitar «recibo.pdf»?\nSe mueve a la subcarpeta «Eliminados» de este cliente.")));
        QCOMPARE(d->lista()->documentos().size(), 0);

        escribir(ruta + QDir::separator() + "recibo.pdf", "dos");
        d->refrescar();
        leido(d);
        // With the clock fixed, the prefix for the repeated name is known: 1741335330777 plus "_"
        // plus "recibo.pdf". The first removal needed no prefix because its name was free.
        m_entorno->reloj().fijar(1741335330777LL);
        responder({"si"}, &vistas);
        d->quitar(d->lista()->documentos()[0]);
        QVERIFY(quitados.wait(20000));
        leido(d);
        QCOMPARE(d->lista()->documentos().size(), 0);
        const QString eliminados = ruta + QDir::separator() + QStringLiteral("Eliminados");
        QStringList dentro = QDir(eliminados).entryList(QDir::Files);
        dentro.sort();
        QCOMPARE(dentro, (QStringList{"1741335330777_recibo.pdf", "recibo.pdf"}));
        // "Eliminados" is a folder, not a document.
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (0)"));
    }

    // A dropped scan of 2 GB that holds little data: copied off the window's thread, and it
    // takes on the client's disk what it took on its own.
    void soltarUnFicheroDisperso() {
#ifndef Q_OS_LINUX
        QSKIP("los huecos de un fichero disperso solo se conservan en Linux");
#else
        const QString r = m_origen.filePath("escaneo.pdf");
        {
            QFile f(r);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the length to 2147483648 bytes without writing them, which leaves a hole where
            // the file system allows it. The 5 bytes of "datos" then go at the start, as resizing
            // doesn't move the position.
            QVERIFY(f.resize(qint64(2) << 30));
            f.write("datos");
        }
        // Space really taken, not length: st_blocks counts units of 512 bytes whatever the block
        // size of the disk. Gives -1 when the file can't be examined.
        const auto enDisco = [](const QString& ruta) {
            struct stat st {};
            return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
        };
        // Over 1 MiB for 5 bytes of data means the disk filled the hole, and then the copy's size
        // would prove nothing.
        if (enDisco(r) > (1 << 20)) QSKIP("este disco no guarda ficheros dispersos");
        DocumentosCliente* d = panel();
        soltarYEsperar(d, {r});
        const QString copia = d->carpeta() + QDir::separator() + "escaneo.pdf";
        // Both measures are needed: the full length shows that nothing was cut off, and the space
        // below 1 MiB that the hole wasn't written out as zeros.
        QCOMPARE(QFileInfo(copia).size(), qint64(2) << 30);
        QVERIFY2(enDisco(copia) < (1 << 20), qPrintable(QString::number(enDisco(copia))));
        QCOMPARE(nombres(d), QStringList{"escaneo.pdf"});
#endif
    }

    // The folder is read off the window's thread: what shows is the reading asked for last, and a
    // panel gone before its reading arrives takes nothing with it.
    void lecturasDeLaCarpeta() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + QDir::separator() + "a.pdf", "1");
        DocumentosCliente* d = panel();
        QCOMPARE(nombres(d), QStringList{"a.pdf"});
        escribir(ruta + QDir::separator() + "b.pdf", "1");
        d->refrescar();
        escribir(ruta + QDir::separator() + "c.pdf", "1");
        // Asked while the first refresh is unanswered: no events are handled between the two
        // calls, so its result can't have been delivered. The list must show "c.pdf", written
        // after the first request.
        d->refrescar();
        QVERIFY(d->leyendo());
        QSignalSpy listo(d, &DocumentosCliente::listado);
        leido(d);
        QCOMPARE(nombres(d), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (3)"));
        // Both readings are done and the first one came to nothing.
        DocumentosCliente::esperarLecturas();
        QCoreApplication::processEvents();
        // The spy was set before either result could arrive, so a count of 1 means that the
        // superseded reading announced nothing.
        QCOMPARE(listo.size(), 1);

        // Made without panel(), which would wait for the reading. The constructor already starts
        // one, and the panel is deleted before events are handled, so the result arrives with
        // nobody to take it.
        QPointer<DocumentosCliente> vigia(new DocumentosCliente(m_cliente, m_ventana.get()));
        QVERIFY(vigia->leyendo());
        delete vigia.data();
        DocumentosCliente::esperarLecturas();
        QCoreApplication::processEvents();
        QVERIFY(!vigia);
    }

    // A link in the client's folder that leads out of the base folder: not listed, not opened,
    // not moved; nor is anything moved into an "Eliminados" that leads out.
    void enlacesQueSalenDeLaBase() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + "/a.pdf", "a");
        QVERIFY(QDir().mkpath(m_origen.filePath("fuera")));
        const QString secreto = m_origen.filePath("fuera/secreto.txt");
        escribir(secreto, "s");
        QVERIFY(QFile::link(secreto, ruta + "/secreto.pdf"));
        DocumentosCliente* d = panel();
        QCOMPARE(nombres(d), QStringList{"a.pdf"});
        QCOMPARE(d->cabecera()->text(), QStringLiteral("DOCUMENTOS Y PÓLIZAS (1)"));

        // Asked for anyway (a list read before the link appeared).
        const Documento enlace{"secreto.pdf", QDir::toNativeSeparators(ruta + "/secreto.pdf"), {}, 1};
        // Any question asked is noted and answered "No".
        QStringList vistas;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, [&] {
            if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                vistas << textoDialogo(m);
                m->reject();
            }
        });
        // With 0 ms it fires on each turn of the event loop, including the loop a modal dialog
        // runs. An unwanted question is therefore closed and noted, and can't leave the test
        // hanging.
        vigia.start(0);
        d->abrir(enlace);
        QVERIFY(m_abiertos.isEmpty());
        QVERIFY2(avisoMostrado(d).contains(QStringLiteral("apunta fuera de la carpeta de clientes")),
                 qPrintable(avisoMostrado(d)));
        d->quitar(enlace);
        QVERIFY(vistas.isEmpty()); // not even asked
        // The link must still be in its place, and below, the folder it leads to must hold just
        // what it held.
        QVERIFY(QFileInfo(ruta + "/secreto.pdf").isSymLink());
        QCOMPARE(QDir(m_origen.filePath("fuera")).entryList(QDir::Files), QStringList{"secreto.txt"});

        // Now the document is an ordinary one and it is the destination that leads out. Moving
        // "a.pdf" there would put it in "fuera", so the removal is refused before the user is
        // asked.
        QVERIFY(QFile::link(m_origen.filePath("fuera"), ruta + "/Eliminados"));
        d->quitar(d->lista()->documentos().first());
        QVERIFY(vistas.isEmpty());
        QVERIFY(QFile::exists(ruta + "/a.pdf"));
        QCOMPARE(QDir(m_origen.filePath("fuera")).entryList(QDir::Files), QStringList{"secreto.txt"});
        QVERIFY2(avisoMostrado(d).contains(QStringLiteral("«Eliminados» apunta fuera")),
                 qPrintable(avisoMostrado(d)));
    }

    // The client's folder itself a link to somewhere else: nothing of it is listed, nothing is
    // copied into it, and it is not opened.
    void carpetaDelClienteQueEsUnEnlace() {
        QVERIFY(QDir().mkpath(m_origen.filePath("fuera")));
        escribir(m_origen.filePath("fuera/secreto.txt"), "s");
        // No client folder has been made yet, so the base may not exist, and the link needs it. It
        // takes the very path the panel will work out for this client.
        QVERIFY(QDir().mkpath(Almacen::yo().carpetaBase()));
        const QString ruta = rutaCarpeta(*m_cliente);
        QVERIFY(QFile::link(m_origen.filePath("fuera"), ruta));
        DocumentosCliente* d = panel();
        QCOMPARE(d->lista()->documentos().size(), 0);
        QCOMPARE(d->lineaRuta()->text(),
                 QStringLiteral(
                     "La carpeta de este cliente apunta fuera de la carpeta de clientes; no se usa:\n") +
                     ruta);
        // Refused before a copy starts, hence no soltarYEsperar(). Following the link would have
        // left "poliza.pdf" next to "secreto.txt".
        emit Escritorio::yo().soltados({origen("poliza.pdf")});
        QVERIFY(!d->ocupado());
        QVERIFY2(avisoMostrado(d).startsWith(
                     QStringLiteral("No se han podido guardar: la carpeta del cliente apunta")),
                 qPrintable(avisoMostrado(d)));
        QCOMPARE(QDir(m_origen.filePath("fuera")).entryList(QDir::Files), QStringList{"secreto.txt"});
        d->abrirCarpeta();
        QVERIFY(m_abiertos.isEmpty());
    }

    // A client without DNI from another computer whose identifier ends in "/../../../../fuera":
    // its folder is one name under the base folder, and so are the files dropped for it.
    void unIdConBarrasNoSaleDeLaBase() {
        m_cliente = Almacen::yo().guardar("cliente", {{"nombre", "Ana"}, {"tipoCliente", "Particular"}},
                                          "abcdef123456-m1x2y3-Y/../../../../fuera");
        const QString base = Almacen::yo().carpetaBase();
        // Where that identifier, joined as it is to the base folder, would lead.
        const QString fuera = QDir::cleanPath(base + "/ANA - Y/../../../../fuera");
        QVERIFY(!fuera.startsWith(base));
        QVERIFY(QDir().mkpath(fuera));
        // Windows takes ".." by the letter; elsewhere the folder before it must exist (another
        // client's, say).
        QVERIFY(QDir().mkpath(base + "/ANA - Y"));
        // Bait: a panel that followed the identifier's path would list this file.
        escribir(fuera + "/secreto.pdf", "s");
        DocumentosCliente* d = panel();
        QVERIFY(nombres(d).isEmpty());
        // The parent of the client's folder has to be the base itself. That proves the slashes in
        // the identifier became part of a single name and not further levels.
        QCOMPARE(QFileInfo(rutaCarpeta(*m_cliente)).absolutePath(), QFileInfo(base).absoluteFilePath());
        soltarYEsperar(d, {origen("poliza.pdf")});
        const QString ruta = rutaCarpeta(*Almacen::yo().porId(m_cliente->id));
        QCOMPARE(QFileInfo(ruta).absolutePath(), QFileInfo(base).absoluteFilePath());
        QVERIFY(QFile::exists(ruta + "/poliza.pdf"));
        QCOMPARE(nombres(d), QStringList{"poliza.pdf"});
        QCOMPARE(QDir(fuera).entryList(QDir::Files), QStringList{"secreto.pdf"});
    }

    void decirNoAQuitarNoMueveNada() {
        const QString ruta = asegurarCarpeta(*m_cliente);
        escribir(ruta + QDir::separator() + "a.pdf", "1");
        DocumentosCliente* d = panel();
        QStringList vistas;
        responder({"no"}, &vistas);
        // The question is answered within this call, so the checks follow at once. Saying no must
        // not even leave an empty "Eliminados" behind.
        d->quitar(d->lista()->documentos()[0]);
        QCOMPARE(vistas.size(), 1);
        QVERIFY(QFile::exists(ruta + QDir::separator() + "a.pdf"));
        QVERIFY(!QDir(ruta + QDir::separator() + "Eliminados").exists());
    }
};

QTEST_MAIN(TestDocumentosCliente)
#include "test_documentos_cliente.moc"
