/*
 * Runs a built program to its end and collects its result; one that fails to start or overruns the
 * limit gives the default Ejecucion, without any output.
 */
#include "ejecucion.h"

#include <QProcess>

Ejecucion ejecutarPrograma(const QString& programa, const QStringList& args, int ms) {
    QProcess p;
    p.start(QStringLiteral(DIR_BIN "/") + programa, args);
    p.closeWriteChannel();
    Ejecucion e;
    if (!p.waitForFinished(ms)) {
        p.kill();
        // Waits for the killed process to end before `p` is destroyed.
        p.waitForFinished();
        return e;
    }
    e.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.out = QString::fromUtf8(p.readAllStandardOutput());
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}
