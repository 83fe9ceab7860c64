// The program's lower() as a loadable extension of the sqlite3 shell
// (".load vx_sqllower"), so that the floor the grid searches are compared
// with runs the same SQL function as the program's connection.
#include "sections/DM.h"
#include "sections/SqlLower.h"

#include <sqlite3.h>

namespace {

void lowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    vx::RunScalarFunction(ctx, argc, argv, vx::SqlLowerValue);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**, const void*)
{
    return sqlite3_create_function_v2(db, "lower", 1, SQLITE_UTF8, nullptr, lowerFunction, nullptr, nullptr, nullptr);
}
