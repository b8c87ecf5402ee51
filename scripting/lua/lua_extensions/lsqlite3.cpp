// SQLite for scripts. A database knows its open statements so that closing or collecting it
// finalizes them first; a statement keeps its database alive (through its environment table)
// while the script holds it. Extension loading is never switched on: scripts run SQL, not
// native code.
#include "scripting/lua/lua_extensions/lsqlite3.h"

#include <cmath>
#include <cstring>

#include <sqlite3.h>

extern "C" {
#include <lauxlib.h>
}

#include "scripting/lua/lua_extensions/LuaModuleSupport.h"

using fennec::clampToInteger;

namespace {

const char kDatabaseType[] = "lsqlite3.database";
const char kStatementType[] = "lsqlite3.statement";

struct Statement;

struct Database
{
    sqlite3* handle;
    Statement* statements; // the open ones, newest first
};

struct Statement
{
    sqlite3_stmt* handle;
    Database* database;
    Statement* previous;
    Statement* next;
};

void unlink(Statement* statement)
{
    if (statement->database == nullptr)
        return;
    if (statement->previous != nullptr)
        statement->previous->next = statement->next;
    else
        statement->database->statements = statement->next;
    if (statement->next != nullptr)
        statement->next->previous = statement->previous;
    statement->database = nullptr;
    statement->previous = nullptr;
    statement->next = nullptr;
}

int finalizeStatement(Statement* statement)
{
    unlink(statement);
    if (statement->handle == nullptr)
        return SQLITE_OK;
    const int code = sqlite3_finalize(statement->handle);
    statement->handle = nullptr;
    return code;
}

int closeDatabase(Database* database)
{
    while (database->statements != nullptr)
        finalizeStatement(database->statements);
    if (database->handle == nullptr)
        return SQLITE_OK;
    // The _v2 close never leaves a connection behind, whatever is still open on it.
    const int code = sqlite3_close_v2(database->handle);
    database->handle = nullptr;
    return code;
}

Database* toDatabase(lua_State* L, int index)
{
    return static_cast<Database*>(luaL_checkudata(L, index, kDatabaseType));
}

Database* checkDatabase(lua_State* L, int index)
{
    Database* database = toDatabase(L, index);
    if (database->handle == nullptr)
        luaL_argerror(L, index, "attempt to use closed sqlite database");
    return database;
}

Statement* toStatement(lua_State* L, int index)
{
    return static_cast<Statement*>(luaL_checkudata(L, index, kStatementType));
}

Statement* checkStatement(lua_State* L, int index)
{
    Statement* statement = toStatement(L, index);
    if (statement->handle == nullptr)
        luaL_argerror(L, index, "attempt to use closed sqlite statement");
    return statement;
}

// ---- values ------------------------------------------------------------------------------

void pushBytes(lua_State* L, const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        lua_pushliteral(L, "");
    else
        lua_pushlstring(L, bytes, static_cast<size_t>(length));
}

void pushColumn(lua_State* L, sqlite3_stmt* handle, int column)
{
    switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER:
        lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(handle, column)));
        return;
    case SQLITE_FLOAT:
        lua_pushnumber(L, sqlite3_column_double(handle, column));
        return;
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(handle, column);
        pushBytes(L, reinterpret_cast<const char*>(text), sqlite3_column_bytes(handle, column));
        return;
    }
    case SQLITE_BLOB: {
        // An empty blob comes back as a null pointer.
        const void* blob = sqlite3_column_blob(handle, column);
        pushBytes(L, static_cast<const char*>(blob), sqlite3_column_bytes(handle, column));
        return;
    }
    default:
        lua_pushnil(L);
        return;
    }
}

// Binds the Lua value at `index` to parameter `parameter` (1-based). Whole numbers that fit
// a 64-bit integer stay integers; text keeps its zero bytes.
int bindValue(lua_State* L, sqlite3_stmt* handle, int parameter, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return sqlite3_bind_null(handle, parameter);
    case LUA_TBOOLEAN:
        return sqlite3_bind_int(handle, parameter, lua_toboolean(L, index) ? 1 : 0);
    case LUA_TNUMBER: {
        const double number = lua_tonumber(L, index);
        if (std::floor(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return sqlite3_bind_int64(handle, parameter, static_cast<sqlite3_int64>(number));
        return sqlite3_bind_double(handle, parameter, number);
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return sqlite3_bind_text64(handle, parameter, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
        return luaL_argerror(L, index, lua_pushfstring(L, "cannot bind a %s", luaL_typename(L, index)));
    }
}

// ---- statements --------------------------------------------------------------------------

int stmt_isopen(lua_State* L)
{
    lua_pushboolean(L, toStatement(L, 1)->handle != nullptr);
    return 1;
}

int stmt_finalize(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    lua_pushinteger(L, finalizeStatement(statement));
    return 1;
}

int stmt_gc(lua_State* L)
{
    finalizeStatement(toStatement(L, 1));
    return 0;
}

int stmt_tostring(lua_State* L)
{
    Statement* statement = toStatement(L, 1);
    if (statement->handle == nullptr)
        lua_pushfstring(L, "sqlite statement (%p, closed)", static_cast<void*>(statement));
    else
        lua_pushfstring(L, "sqlite statement (%p)", static_cast<void*>(statement));
    return 1;
}

int stmt_step(lua_State* L)
{
    lua_pushinteger(L, sqlite3_step(checkStatement(L, 1)->handle));
    return 1;
}

int stmt_reset(lua_State* L)
{
    lua_pushinteger(L, sqlite3_reset(checkStatement(L, 1)->handle));
    return 1;
}

int stmt_columns(lua_State* L)
{
    lua_pushinteger(L, sqlite3_column_count(checkStatement(L, 1)->handle));
    return 1;
}

int checkColumn(lua_State* L, sqlite3_stmt* handle, int argument)
{
    const lua_Integer column = luaL_checkinteger(L, argument);
    luaL_argcheck(L, column >= 0 && column < sqlite3_column_count(handle), argument, "index out of range");
    return static_cast<int>(column);
}

int stmt_get_value(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    pushColumn(L, handle, checkColumn(L, handle, 2));
    return 1;
}

int stmt_get_name(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    lua_pushstring(L, sqlite3_column_name(handle, checkColumn(L, handle, 2)));
    return 1;
}

void pushValues(lua_State* L, sqlite3_stmt* handle)
{
    const int columns = sqlite3_column_count(handle);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        pushColumn(L, handle, i);
        lua_rawseti(L, -2, i + 1);
    }
}

void pushNamedValues(lua_State* L, sqlite3_stmt* handle)
{
    const int columns = sqlite3_column_count(handle);
    lua_createtable(L, 0, columns);
    for (int i = 0; i < columns; ++i) {
        pushColumn(L, handle, i);
        lua_setfield(L, -2, sqlite3_column_name(handle, i));
    }
}

int pushUnpackedValues(lua_State* L, sqlite3_stmt* handle)
{
    const int columns = sqlite3_column_count(handle);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i)
        pushColumn(L, handle, i);
    return columns;
}

int stmt_get_values(lua_State* L)
{
    pushValues(L, checkStatement(L, 1)->handle);
    return 1;
}

int stmt_get_named_values(lua_State* L)
{
    pushNamedValues(L, checkStatement(L, 1)->handle);
    return 1;
}

int stmt_get_uvalues(lua_State* L)
{
    return pushUnpackedValues(L, checkStatement(L, 1)->handle);
}

int stmt_get_names(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    const int columns = sqlite3_column_count(handle);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(handle, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int stmt_bind(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    // SQLite answers a parameter out of range with its RANGE code.
    const int parameter = clampToInteger<int>(luaL_checknumber(L, 2));
    lua_pushinteger(L, bindValue(L, handle, parameter, 3));
    return 1;
}

int stmt_bind_blob(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    const int parameter = clampToInteger<int>(luaL_checknumber(L, 2));
    size_t length = 0;
    const char* blob = luaL_checklstring(L, 3, &length);
    lua_pushinteger(L, sqlite3_bind_blob64(handle, parameter, blob, length, SQLITE_TRANSIENT));
    return 1;
}

int stmt_bind_values(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    const int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(handle))
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(handle));
    for (int i = 1; i <= count; ++i) {
        const int code = bindValue(L, handle, i, i + 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Parameters named ":name", "$name" or "@name" take table[name]; unnamed ones table[index].
int stmt_bind_names(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    luaL_checktype(L, 2, LUA_TTABLE);
    const int count = sqlite3_bind_parameter_count(handle);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(handle, i);
        if (name != nullptr && (name[0] == ':' || name[0] == '$' || name[0] == '@'))
            lua_getfield(L, 2, name + 1);
        else
            lua_rawgeti(L, 2, i);
        const int code = bindValue(L, handle, i, -1);
        lua_pop(L, 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int stmt_bind_parameter_count(lua_State* L)
{
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkStatement(L, 1)->handle));
    return 1;
}

int stmt_bind_parameter_name(lua_State* L)
{
    sqlite3_stmt* handle = checkStatement(L, 1)->handle;
    const char* name = sqlite3_bind_parameter_name(handle, clampToInteger<int>(luaL_checknumber(L, 2)));
    if (name == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, name);
    return 1;
}

// ---- row iterators -------------------------------------------------------------------------

enum RowShape
{
    kRowArray,
    kRowNamed,
    kRowUnpacked
};

// One step of an iterator; upvalue 1 is the statement, upvalue 2 whether the iterator owns it
// (a database's rows(sql)) and finalizes it when the rows end.
int iterateRows(lua_State* L, RowShape shape)
{
    Statement* statement = static_cast<Statement*>(lua_touserdata(L, lua_upvalueindex(1)));
    const bool owned = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    if (statement->handle == nullptr)
        return luaL_error(L, "attempt to use closed sqlite statement");
    const int code = sqlite3_step(statement->handle);
    if (code == SQLITE_ROW) {
        if (shape == kRowArray) {
            pushValues(L, statement->handle);
            return 1;
        }
        if (shape == kRowNamed) {
            pushNamedValues(L, statement->handle);
            return 1;
        }
        return pushUnpackedValues(L, statement->handle);
    }
    if (code == SQLITE_DONE) {
        if (owned)
            finalizeStatement(statement);
        else
            sqlite3_reset(statement->handle);
        return 0;
    }
    // The message belongs to the database and is gone once the statement is finalized.
    sqlite3* database = sqlite3_db_handle(statement->handle);
    lua_pushstring(L, sqlite3_errmsg(database));
    if (owned)
        finalizeStatement(statement);
    else
        sqlite3_reset(statement->handle);
    return lua_error(L);
}

int iterateArrays(lua_State* L)
{
    return iterateRows(L, kRowArray);
}

int iterateNamed(lua_State* L)
{
    return iterateRows(L, kRowNamed);
}

int iterateUnpacked(lua_State* L)
{
    return iterateRows(L, kRowUnpacked);
}

// Pushes the iterator over the statement at `index`.
int pushIterator(lua_State* L, int index, RowShape shape, bool owned)
{
    lua_pushvalue(L, index);
    lua_pushboolean(L, owned);
    lua_CFunction step = shape == kRowArray ? iterateArrays : shape == kRowNamed ? iterateNamed : iterateUnpacked;
    lua_pushcclosure(L, step, 2);
    return 1;
}

int stmt_rows(lua_State* L)
{
    checkStatement(L, 1);
    return pushIterator(L, 1, kRowArray, false);
}

int stmt_nrows(lua_State* L)
{
    checkStatement(L, 1);
    return pushIterator(L, 1, kRowNamed, false);
}

int stmt_urows(lua_State* L)
{
    checkStatement(L, 1);
    return pushIterator(L, 1, kRowUnpacked, false);
}

// ---- databases ---------------------------------------------------------------------------

// Prepares the first statement of the SQL as a new statement object on the stack, or pushes
// nothing and returns the error code.
int prepareStatement(lua_State* L, int databaseIndex, const char* sql, size_t length)
{
    Database* database = checkDatabase(L, databaseIndex);
    sqlite3_stmt* handle = nullptr;
    const int code = sqlite3_prepare_v2(database->handle, sql, static_cast<int>(length), &handle, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(handle);
        return code;
    }
    if (handle == nullptr) // only white space or comments
        return SQLITE_MISUSE;
    Statement* statement = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    statement->handle = handle;
    statement->database = database;
    statement->previous = nullptr;
    statement->next = database->statements;
    if (database->statements != nullptr)
        database->statements->previous = statement;
    database->statements = statement;
    luaL_getmetatable(L, kStatementType);
    lua_setmetatable(L, -2);
    // The environment keeps the database from being collected under the statement.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, databaseIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return SQLITE_OK;
}

int db_prepare(lua_State* L)
{
    size_t length = 0;
    checkDatabase(L, 1);
    const char* sql = luaL_checklstring(L, 2, &length);
    const int code = prepareStatement(L, 1, sql, length);
    if (code == SQLITE_OK)
        return 1;
    lua_pushnil(L);
    lua_pushinteger(L, code);
    lua_pushstring(L, sqlite3_errmsg(toDatabase(L, 1)->handle));
    return 3;
}

int databaseRows(lua_State* L, RowShape shape)
{
    size_t length = 0;
    checkDatabase(L, 1);
    const char* sql = luaL_checklstring(L, 2, &length);
    if (prepareStatement(L, 1, sql, length) != SQLITE_OK)
        return luaL_error(L, "%s", sqlite3_errmsg(toDatabase(L, 1)->handle));
    return pushIterator(L, lua_gettop(L), shape, true);
}

int db_rows(lua_State* L)
{
    return databaseRows(L, kRowArray);
}

int db_nrows(lua_State* L)
{
    return databaseRows(L, kRowNamed);
}

int db_urows(lua_State* L)
{
    return databaseRows(L, kRowUnpacked);
}

// What a row callback of exec needs while SQLite runs it.
struct ExecCall
{
    lua_State* L;
    int callback; // stack index of the function
    int userdata; // stack index of the value handed to it first
    bool failed;  // the callback raised: its error is left on the stack
};

// Runs the script's callback in protected mode: a Lua error must not unwind through SQLite.
int execRow(void* context, int columns, char** values, char** names)
{
    ExecCall* call = static_cast<ExecCall*>(context);
    lua_State* L = call->L;
    if (!lua_checkstack(L, 4)) {
        lua_pushstring(L, "exec: Lua stack overflow");
        call->failed = true;
        return 1;
    }
    lua_pushvalue(L, call->callback);
    lua_pushvalue(L, call->userdata);
    lua_pushinteger(L, columns);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        if (values[i] != nullptr)
            lua_pushstring(L, values[i]);
        else
            lua_pushnil(L);
        lua_rawseti(L, -2, i + 1);
    }
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, names[i]);
        lua_rawseti(L, -2, i + 1);
    }
    if (lua_pcall(L, 4, 1, 0) != 0) {
        call->failed = true;
        return 1;
    }
    const int abort = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return abort;
}

int db_exec(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    if (lua_isnoneornil(L, 3)) {
        lua_pushinteger(L, sqlite3_exec(database->handle, sql, nullptr, nullptr, nullptr));
        return 1;
    }
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 4);
    ExecCall call = {L, 3, 4, false};
    const int code = sqlite3_exec(database->handle, sql, execRow, &call, nullptr);
    if (call.failed)
        return lua_error(L);
    lua_pushinteger(L, code);
    return 1;
}

int db_close(lua_State* L)
{
    lua_pushinteger(L, closeDatabase(checkDatabase(L, 1)));
    return 1;
}

int db_gc(lua_State* L)
{
    closeDatabase(toDatabase(L, 1));
    return 0;
}

int db_isopen(lua_State* L)
{
    lua_pushboolean(L, toDatabase(L, 1)->handle != nullptr);
    return 1;
}

int db_tostring(lua_State* L)
{
    Database* database = toDatabase(L, 1);
    if (database->handle == nullptr)
        lua_pushfstring(L, "sqlite database (%p, closed)", static_cast<void*>(database));
    else
        lua_pushfstring(L, "sqlite database (%p)", static_cast<void*>(database));
    return 1;
}

int db_changes(lua_State* L)
{
    lua_pushinteger(L, sqlite3_changes(checkDatabase(L, 1)->handle));
    return 1;
}

int db_total_changes(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(checkDatabase(L, 1)->handle));
    return 1;
}

int db_last_insert_rowid(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkDatabase(L, 1)->handle)));
    return 1;
}

int db_errcode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(checkDatabase(L, 1)->handle));
    return 1;
}

int db_errmsg(lua_State* L)
{
    lua_pushstring(L, sqlite3_errmsg(checkDatabase(L, 1)->handle));
    return 1;
}

int db_busy_timeout(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const lua_Integer milliseconds = luaL_checkinteger(L, 2);
    lua_pushinteger(L, sqlite3_busy_timeout(database->handle, static_cast<int>(milliseconds)));
    return 1;
}

// ---- module ------------------------------------------------------------------------------

// A new database object around an opened handle, or nil, the code and the message.
int pushDatabase(lua_State* L, sqlite3* handle, int code)
{
    if (code != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, code);
        lua_pushstring(L, handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code));
        sqlite3_close(handle);
        return 3;
    }
    Database* database = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    database->handle = handle;
    database->statements = nullptr;
    luaL_getmetatable(L, kDatabaseType);
    lua_setmetatable(L, -2);
    return 1;
}

int openWithFlags(lua_State* L, const char* path)
{
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return pushDatabase(L, handle, code);
}

int lsqlite_open(lua_State* L)
{
    return openWithFlags(L, luaL_checkstring(L, 1));
}

int lsqlite_open_memory(lua_State* L)
{
    return openWithFlags(L, ":memory:");
}

int lsqlite_complete(lua_State* L)
{
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int lsqlite_version(lua_State* L)
{
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

const luaL_Reg kDatabaseMethods[] = {
    {"isopen", db_isopen},
    {"close", db_close},
    {"exec", db_exec},
    {"execute", db_exec},
    {"prepare", db_prepare},
    {"rows", db_rows},
    {"nrows", db_nrows},
    {"urows", db_urows},
    {"changes", db_changes},
    {"total_changes", db_total_changes},
    {"last_insert_rowid", db_last_insert_rowid},
    {"errcode", db_errcode},
    {"error_code", db_errcode},
    {"errmsg", db_errmsg},
    {"error_message", db_errmsg},
    {"busy_timeout", db_busy_timeout},
    {"__gc", db_gc},
    {"__tostring", db_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kStatementMethods[] = {
    {"isopen", stmt_isopen},
    {"step", stmt_step},
    {"reset", stmt_reset},
    {"finalize", stmt_finalize},
    {"columns", stmt_columns},
    {"bind", stmt_bind},
    {"bind_blob", stmt_bind_blob},
    {"bind_values", stmt_bind_values},
    {"bind_names", stmt_bind_names},
    {"bind_parameter_count", stmt_bind_parameter_count},
    {"bind_parameter_name", stmt_bind_parameter_name},
    {"get_value", stmt_get_value},
    {"get_values", stmt_get_values},
    {"get_name", stmt_get_name},
    {"get_names", stmt_get_names},
    {"get_named_values", stmt_get_named_values},
    {"get_uvalues", stmt_get_uvalues},
    {"rows", stmt_rows},
    {"nrows", stmt_nrows},
    {"urows", stmt_urows},
    {"__gc", stmt_gc},
    {"__tostring", stmt_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"open", lsqlite_open},
    {"open_memory", lsqlite_open_memory},
    {"complete", lsqlite_complete},
    {"version", lsqlite_version},
    {nullptr, nullptr},
};

struct NamedCode
{
    const char* name;
    int code;
};

const NamedCode kResultCodes[] = {
    {"OK", SQLITE_OK},
    {"ERROR", SQLITE_ERROR},
    {"INTERNAL", SQLITE_INTERNAL},
    {"PERM", SQLITE_PERM},
    {"ABORT", SQLITE_ABORT},
    {"BUSY", SQLITE_BUSY},
    {"LOCKED", SQLITE_LOCKED},
    {"NOMEM", SQLITE_NOMEM},
    {"READONLY", SQLITE_READONLY},
    {"INTERRUPT", SQLITE_INTERRUPT},
    {"IOERR", SQLITE_IOERR},
    {"CORRUPT", SQLITE_CORRUPT},
    {"NOTFOUND", SQLITE_NOTFOUND},
    {"FULL", SQLITE_FULL},
    {"CANTOPEN", SQLITE_CANTOPEN},
    {"PROTOCOL", SQLITE_PROTOCOL},
    {"EMPTY", SQLITE_EMPTY},
    {"SCHEMA", SQLITE_SCHEMA},
    {"TOOBIG", SQLITE_TOOBIG},
    {"CONSTRAINT", SQLITE_CONSTRAINT},
    {"MISMATCH", SQLITE_MISMATCH},
    {"MISUSE", SQLITE_MISUSE},
    {"NOLFS", SQLITE_NOLFS},
    {"FORMAT", SQLITE_FORMAT},
    {"RANGE", SQLITE_RANGE},
    {"NOTADB", SQLITE_NOTADB},
    {"ROW", SQLITE_ROW},
    {"DONE", SQLITE_DONE},
};

} // namespace

extern "C" int luaopen_lsqlite3(lua_State* L)
{
    fennec::registerUserdataType(L, kDatabaseType, kDatabaseMethods);
    fennec::registerUserdataType(L, kStatementType, kStatementMethods);
    lua_newtable(L);
    luaL_register(L, nullptr, kModuleFunctions);
    for (const NamedCode& entry : kResultCodes) {
        lua_pushinteger(L, entry.code);
        lua_setfield(L, -2, entry.name);
    }
    return 1;
}
