#pragma once

// agenda_servidor migrar --desde FICHERO.sqlite --a postgresql://…
//
// Copies a SQLite base into an empty PostgreSQL database with every record's version and
// sequence number, so the computers carry on from their cursors as if nothing had changed. `argv`
// holds the arguments after "migrar". Exit status: 0 done, 1 the copy failed (nothing is then
// kept in the destination), 2 a command line it does not take.
int migrarBase(int argc, char** argv);
