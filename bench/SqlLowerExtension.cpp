// The program's lower() as a loadable extension of the sqlite3 shell
// (".load vx_sqllower"), so that the floor the grid searches are compared
// with runs the same SQL function as the program's connection.
#include "sections/SqlLower.h"

#include <sqlite3.h>

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**, const void*)
{
    return vx::RegisterSqlLowerOn(db) ? SQLITE_OK : SQLITE_ERROR;
}
