// SQLite for scripts. A database knows its open statements so that closing or collecting it
// finalizes them first; a statement or backup keeps its databases alive (through its
// environment table) while the script holds it.
//
// Script callbacks (SQL functions, aggregates, collations, hooks, handlers) live in the
// database's own environment table, so a callback that refers back to its database does not
// keep it from being collected, and closing the database lets go of all of them. SQLite calls
// them through lua_cpcall: a script error, or Lua running out of memory, never unwinds through
// SQLite's frames. Errors that SQLite has no way to carry (hooks, collations, handlers) stop
// the statement with an interrupt, and the database keeps the script's message for errmsg and
// the row iterators; a failed update hook or trace also keeps its transaction from committing.
//
// Hooks must not use their connection (SQLite forbids it), and nothing may close the
// connection or finalize a statement that is running under a callback: those calls raise Lua
// errors instead of pulling the ground from under SQLite. Callbacks that run SQL which calls
// callbacks again nest at most kMaxNestedCallbacks deep.
//
// A backup is known to both its databases: closing either end finishes it first, as SQLite
// requires of the target and as a backup a script holds on to would otherwise do later, on a
// connection already gone.
#include "scripting/lua/lua_extensions/lsqlite3.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include <sqlite3.h>

extern "C" {
#include <lauxlib.h>
}

#include "scripting/lua/lua_extensions/LuaModuleSupport.h"

using fennec::clampToInteger;

namespace {

const char kDatabaseType[] = "lsqlite3.database";
const char kStatementType[] = "lsqlite3.statement";
const char kContextType[] = "lsqlite3.context";
const char kBackupType[] = "lsqlite3.backup";
const char kModuleVersion[] = "0.9.5";

// Registry key of the weak table that finds a database object from its Database or its
// connection pointer.
const char kLiveDatabasesKey = 0;

// SQLite calls back into scripts on the C stack of the statement that runs, and a callback may
// run SQL that calls callbacks again: a function whose own query calls it, a collation that
// queries another database. Every level holds SQLite's and Lua's frames, so a runaway
// recursion would end in an overflow. Past this depth a callback is not run and fails as a
// script error would (a function's statement ends with an SQL error); until the callbacks have
// unwound to the outermost one no nested callback runs again, or one that starts two more at
// every level would try every branch of its tree on the way back out.
const int kMaxNestedCallbacks = 128;
const char kNestedTooDeep[] =
    "sqlite callback refused: callbacks nested 128 deep (a callback that runs its own SQL again?)";
thread_local int t_nestedCallbacks = 0;
thread_local bool t_refusingNestedCallbacks = false;

// Whether a callback may start now; when it does, the caller counts it in t_nestedCallbacks
// while it runs.
bool admitsNestedCallback()
{
    if (t_nestedCallbacks == 0) {
        t_refusingNestedCallbacks = false;
        return true;
    }
    if (t_nestedCallbacks < kMaxNestedCallbacks && !t_refusingNestedCallbacks)
        return true;
    t_refusingNestedCallbacks = true;
    return false;
}

struct Statement;
struct Backup;

struct Database
{
    sqlite3* handle;
    Statement* statements; // the open ones, newest first
    Backup* backups;       // the unfinished ones this database is either end of
    lua_State* L;          // the thread that last called in: callbacks run on it
    int callbackDepth;     // SQL functions and exec rows running now: they may run SQL
    int hookDepth;         // hooks, handlers and collations running now: they may not
    int quiet;             // finalizing or resetting: aggregates end without their script
    char* pendingError;    // a callback's message SQLite could not carry (sqlite3_malloc'd)
    char* vetoedCommit;    // a change hook failed: the transaction must not commit (its message)
    bool scriptCommitHook;
};

struct Statement
{
    sqlite3_stmt* handle;
    Database* database;
    Statement* previous;
    Statement* next;
    bool temporary; // made by a database's row iterator, which finalizes it
    bool running;   // inside sqlite3_step
};

// A backup sits in two lists, its target's and its source's: ends[0] is the target's link,
// ends[1] the source's.
struct BackupLink
{
    Backup* previous;
    Backup* next;
};

struct Backup
{
    sqlite3_backup* handle;
    Database* target;
    Database* source;
    BackupLink ends[2];
    bool closedUnder; // finished because one of its databases closed
    int finishCode;   // what that finish gave
};

void clearPendingError(Database* database)
{
    sqlite3_free(database->pendingError);
    database->pendingError = nullptr;
}

void setPendingError(Database* database, const char* message)
{
    clearPendingError(database);
    database->pendingError = sqlite3_mprintf("%s", message);
}

void clearVetoedCommit(Database* database)
{
    sqlite3_free(database->vetoedCommit);
    database->vetoedCommit = nullptr;
}

// The code a statement reports once it has run. A hook that failed while a statement wrote a
// single row did not stop it (the interrupt comes too late), so its end is an error all the
// same. A transaction ends with the connection back in autocommit mode; a read-only one ends
// without calling the commit hook, so nothing else would clear the veto.
int endOfStatement(Database* database, int code)
{
    if (database->handle != nullptr && sqlite3_get_autocommit(database->handle))
        clearVetoedCommit(database);
    if (database->pendingError != nullptr && (code == SQLITE_DONE || code == SQLITE_OK))
        return SQLITE_INTERRUPT;
    return code;
}

// The message of the last failure: a callback's own, or SQLite's.
const char* errorMessage(Database* database)
{
    if (database->pendingError != nullptr)
        return database->pendingError;
    return sqlite3_errmsg(database->handle);
}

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

// Resets without running the script's final step of an aggregate the statement leaves
// unfinished: its result would go nowhere.
int quietReset(Database* database, sqlite3_stmt* handle)
{
    ++database->quiet;
    const int code = sqlite3_reset(handle);
    --database->quiet;
    return code;
}

int finalizeStatement(Statement* statement)
{
    Database* database = statement->database;
    unlink(statement);
    if (statement->handle == nullptr)
        return SQLITE_OK;
    if (database != nullptr)
        ++database->quiet;
    const int code = sqlite3_finalize(statement->handle);
    if (database != nullptr)
        --database->quiet;
    statement->handle = nullptr;
    return code;
}

// ---- backups' links ------------------------------------------------------------------------

// Which of its two lists links the backup into the database's.
BackupLink& linkIn(Backup* backup, const Database* database)
{
    return backup->ends[backup->target == database ? 0 : 1];
}

void linkBackup(Backup* backup)
{
    for (Database* database : {backup->target, backup->source}) {
        BackupLink& link = linkIn(backup, database);
        link.previous = nullptr;
        link.next = database->backups;
        if (database->backups != nullptr)
            linkIn(database->backups, database).previous = backup;
        database->backups = backup;
    }
}

void unlinkBackup(Backup* backup)
{
    for (Database* database : {backup->target, backup->source}) {
        BackupLink& link = linkIn(backup, database);
        if (link.previous != nullptr)
            linkIn(link.previous, database).next = link.next;
        else
            database->backups = link.next;
        if (link.next != nullptr)
            linkIn(link.next, database).previous = link.previous;
        link.previous = nullptr;
        link.next = nullptr;
    }
}

int finishBackup(Backup* backup)
{
    if (backup->handle == nullptr)
        return SQLITE_OK;
    unlinkBackup(backup);
    const int code = sqlite3_backup_finish(backup->handle);
    backup->handle = nullptr;
    return code;
}

void forgetDatabase(lua_State* L, Database* database);

// `L` is the thread doing the closing; an aggregate left unfinished lets go of its data on it.
int closeDatabase(lua_State* L, Database* database)
{
    database->L = L;
    // The target of a backup must not close under it, and a source would linger until a
    // backup the script may never finish is collected.
    while (database->backups != nullptr) {
        Backup* backup = database->backups;
        backup->finishCode = finishBackup(backup);
        backup->closedUnder = true;
    }
    while (database->statements != nullptr)
        finalizeStatement(database->statements);
    clearPendingError(database);
    clearVetoedCommit(database);
    if (database->handle == nullptr)
        return SQLITE_OK;
    forgetDatabase(L, database);
    // No hook may run while the connection goes.
    sqlite3_commit_hook(database->handle, nullptr, nullptr);
    sqlite3_rollback_hook(database->handle, nullptr, nullptr);
    sqlite3_update_hook(database->handle, nullptr, nullptr);
    sqlite3_progress_handler(database->handle, 0, nullptr, nullptr);
    sqlite3_busy_handler(database->handle, nullptr, nullptr);
    sqlite3_trace_v2(database->handle, 0, nullptr, nullptr);
    // The _v2 close never leaves a connection behind, whatever is still open on it: with a
    // backup unfinished, the connection lives on until the backup is finished.
    ++database->quiet;
    const int code = sqlite3_close_v2(database->handle);
    --database->quiet;
    database->handle = nullptr;
    return code;
}

// ---- finding a database from SQLite's side -------------------------------------------------

void pushLiveDatabases(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kLiveDatabasesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The database object at `index` becomes findable from its pointers.
void rememberDatabase(lua_State* L, int index, Database* database)
{
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    pushLiveDatabases(L);
    lua_pushlightuserdata(L, database);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, database->handle);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void forgetDatabase(lua_State* L, Database* database)
{
    pushLiveDatabases(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, database);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, database->handle);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Pushes the database object found under `pointer`, or nothing and false. An object already
// being collected is no longer found: the table's values are weak.
bool pushFoundDatabase(lua_State* L, void* pointer)
{
    pushLiveDatabases(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlightuserdata(L, pointer);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Pushes the environment table holding the database's callbacks, or nothing and false.
bool pushEnvironment(lua_State* L, Database* database)
{
    if (!pushFoundDatabase(L, database))
        return false;
    lua_getfenv(L, -1);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// A fresh environment for a database: its callbacks by key, and the data of the aggregates
// being computed, by their SQLite context.
void newEnvironment(lua_State* L)
{
    lua_createtable(L, 0, 4);
    lua_newtable(L);
    lua_setfield(L, -2, "aggregates");
}

// ---- checks at the entry points ----------------------------------------------------------

Database* toDatabase(lua_State* L, int index)
{
    return static_cast<Database*>(luaL_checkudata(L, index, kDatabaseType));
}

// An open database, for methods that only read its state.
Database* checkOpenDatabase(lua_State* L, int index)
{
    Database* database = toDatabase(L, index);
    if (database->handle == nullptr)
        luaL_argerror(L, index, "attempt to use closed sqlite database");
    return database;
}

// Before anything that runs SQL or changes the connection: callbacks will run on this thread,
// and a hook of this database may not be the caller.
void enterDatabase(lua_State* L, Database* database)
{
    if (database->hookDepth > 0)
        luaL_error(L, "attempt to use an sqlite database from inside its own hook");
    database->L = L;
    clearPendingError(database);
}

Database* checkDatabase(lua_State* L, int index)
{
    Database* database = checkOpenDatabase(L, index);
    enterDatabase(L, database);
    return database;
}

// Closing or finalizing under a running callback would free what SQLite is still using.
void checkNoCallbackRunning(lua_State* L, Database* database)
{
    if (database->callbackDepth > 0 || database->hookDepth > 0)
        luaL_error(L, "attempt to close an sqlite database from inside one of its callbacks");
}

Statement* toStatement(lua_State* L, int index)
{
    return static_cast<Statement*>(luaL_checkudata(L, index, kStatementType));
}

Statement* checkOpenStatement(lua_State* L, int index)
{
    Statement* statement = toStatement(L, index);
    if (statement->handle == nullptr)
        luaL_argerror(L, index, "attempt to use closed sqlite statement");
    return statement;
}

void enterStatement(lua_State* L, Statement* statement)
{
    if (statement->handle == nullptr)
        luaL_error(L, "attempt to use closed sqlite statement");
    if (statement->running)
        luaL_error(L, "attempt to use an sqlite statement from inside its own step");
    enterDatabase(L, statement->database);
}

// An open statement that is not being stepped, for anything that runs or changes it.
Statement* checkStatement(lua_State* L, int index)
{
    Statement* statement = checkOpenStatement(L, index);
    enterStatement(L, statement);
    return statement;
}

int stepStatement(Statement* statement)
{
    statement->running = true;
    const int code = sqlite3_step(statement->handle);
    statement->running = false;
    return endOfStatement(statement->database, code);
}

// ---- values ------------------------------------------------------------------------------

void pushBytes(lua_State* L, const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        lua_pushliteral(L, "");
    else
        lua_pushlstring(L, bytes, static_cast<size_t>(length));
}

// A result column and a function argument read alike.
struct ColumnValue
{
    sqlite3_stmt* handle;
    int column;
    int type() const { return sqlite3_column_type(handle, column); }
    sqlite3_int64 integer() const { return sqlite3_column_int64(handle, column); }
    double real() const { return sqlite3_column_double(handle, column); }
    const void* text() const { return sqlite3_column_text(handle, column); }
    const void* blob() const { return sqlite3_column_blob(handle, column); }
    int bytes() const { return sqlite3_column_bytes(handle, column); }
};

struct ArgumentValue
{
    sqlite3_value* value;
    int type() const { return sqlite3_value_type(value); }
    sqlite3_int64 integer() const { return sqlite3_value_int64(value); }
    double real() const { return sqlite3_value_double(value); }
    const void* text() const { return sqlite3_value_text(value); }
    const void* blob() const { return sqlite3_value_blob(value); }
    int bytes() const { return sqlite3_value_bytes(value); }
};

template <typename Value>
void pushSqlValue(lua_State* L, const Value& value)
{
    switch (value.type()) {
    case SQLITE_INTEGER:
        lua_pushnumber(L, static_cast<lua_Number>(value.integer()));
        return;
    case SQLITE_FLOAT:
        lua_pushnumber(L, value.real());
        return;
    case SQLITE_TEXT: {
        // The pointer first, then its length: asking for the bytes may convert the value.
        const void* text = value.text();
        pushBytes(L, static_cast<const char*>(text), value.bytes());
        return;
    }
    case SQLITE_BLOB: {
        // An empty blob comes back as a null pointer.
        const void* blob = value.blob();
        pushBytes(L, static_cast<const char*>(blob), value.bytes());
        return;
    }
    default:
        lua_pushnil(L);
        return;
    }
}

void pushColumn(lua_State* L, sqlite3_stmt* handle, int column)
{
    pushSqlValue(L, ColumnValue{handle, column});
}

// Stores the Lua value at `index` through a binder or a function result, alike: whole numbers
// that fit a 64-bit integer stay integers; text keeps its zero bytes; booleans are 1 and 0.
// Returns the sink's code, or -1 for a value SQL cannot hold.
template <typename Sink>
int storeValue(lua_State* L, int index, const Sink& sink)
{
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return sink.null();
    case LUA_TBOOLEAN:
        return sink.integer(lua_toboolean(L, index) ? 1 : 0);
    case LUA_TNUMBER: {
        const double number = lua_tonumber(L, index);
        if (std::floor(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return sink.integer(static_cast<sqlite3_int64>(number));
        return sink.real(number);
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return sink.text(text, length);
    }
    default:
        return -1;
    }
}

struct ParameterSink
{
    sqlite3_stmt* handle;
    int parameter;
    int null() const { return sqlite3_bind_null(handle, parameter); }
    int integer(sqlite3_int64 value) const { return sqlite3_bind_int64(handle, parameter, value); }
    int real(double value) const { return sqlite3_bind_double(handle, parameter, value); }
    int text(const char* bytes, size_t length) const
    {
        return sqlite3_bind_text64(handle, parameter, bytes, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
};

// Binds the Lua value at `index` to parameter `parameter` (1-based).
int bindValue(lua_State* L, sqlite3_stmt* handle, int parameter, int index)
{
    const int code = storeValue(L, index, ParameterSink{handle, parameter});
    if (code < 0)
        return luaL_argerror(L, index, lua_pushfstring(L, "cannot bind a %s", luaL_typename(L, index)));
    return code;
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
    Statement* statement = toStatement(L, 1);
    if (statement->database != nullptr)
        statement->database->L = L;
    finalizeStatement(statement);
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
    lua_pushinteger(L, stepStatement(checkStatement(L, 1)));
    return 1;
}

int stmt_reset(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    lua_pushinteger(L, quietReset(statement->database, statement->handle));
    return 1;
}

int stmt_columns(lua_State* L)
{
    lua_pushinteger(L, sqlite3_column_count(checkOpenStatement(L, 1)->handle));
    return 1;
}

int stmt_last_insert_rowid(lua_State* L)
{
    sqlite3* database = sqlite3_db_handle(checkOpenStatement(L, 1)->handle);
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(database)));
    return 1;
}

int checkColumn(lua_State* L, sqlite3_stmt* handle, int argument)
{
    const lua_Integer column = luaL_checkinteger(L, argument);
    luaL_argcheck(L, column >= 0 && column < sqlite3_column_count(handle), argument, "index out of range");
    return static_cast<int>(column);
}

// A column's name, or its declared type (nil for an expression, which has none).
void pushColumnName(lua_State* L, sqlite3_stmt* handle, int column)
{
    lua_pushstring(L, sqlite3_column_name(handle, column));
}

void pushColumnType(lua_State* L, sqlite3_stmt* handle, int column)
{
    const char* type = sqlite3_column_decltype(handle, column);
    if (type == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, type);
}

using ColumnPusher = void (*)(lua_State*, sqlite3_stmt*, int);

// The three shapes of a row of column facts: an array, a table by column name, or values.
void pushColumnArray(lua_State* L, sqlite3_stmt* handle, ColumnPusher push)
{
    const int columns = sqlite3_column_count(handle);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        push(L, handle, i);
        lua_rawseti(L, -2, i + 1);
    }
}

void pushColumnsByName(lua_State* L, sqlite3_stmt* handle, ColumnPusher push)
{
    const int columns = sqlite3_column_count(handle);
    lua_createtable(L, 0, columns);
    for (int i = 0; i < columns; ++i) {
        push(L, handle, i);
        lua_setfield(L, -2, sqlite3_column_name(handle, i));
    }
}

int pushUnpackedColumns(lua_State* L, sqlite3_stmt* handle, ColumnPusher push)
{
    const int columns = sqlite3_column_count(handle);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i)
        push(L, handle, i);
    return columns;
}

// get_value, get_name and get_type, of one column; get_values, get_names and get_types, an
// array; get_named_values and get_named_types, by name; get_uvalues, get_unames and
// get_utypes, unpacked.
template <ColumnPusher push>
int stmt_get_column(lua_State* L)
{
    sqlite3_stmt* handle = checkOpenStatement(L, 1)->handle;
    push(L, handle, checkColumn(L, handle, 2));
    return 1;
}

template <ColumnPusher push>
int stmt_get_array(lua_State* L)
{
    pushColumnArray(L, checkOpenStatement(L, 1)->handle, push);
    return 1;
}

template <ColumnPusher push>
int stmt_get_named(lua_State* L)
{
    pushColumnsByName(L, checkOpenStatement(L, 1)->handle, push);
    return 1;
}

template <ColumnPusher push>
int stmt_get_unpacked(lua_State* L)
{
    return pushUnpackedColumns(L, checkOpenStatement(L, 1)->handle, push);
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
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkOpenStatement(L, 1)->handle));
    return 1;
}

int stmt_bind_parameter_name(lua_State* L)
{
    sqlite3_stmt* handle = checkOpenStatement(L, 1)->handle;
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
    enterStatement(L, statement);
    const int code = stepStatement(statement);
    if (code == SQLITE_ROW) {
        if (shape == kRowArray) {
            pushColumnArray(L, statement->handle, pushColumn);
            return 1;
        }
        if (shape == kRowNamed) {
            pushColumnsByName(L, statement->handle, pushColumn);
            return 1;
        }
        return pushUnpackedColumns(L, statement->handle, pushColumn);
    }
    Database* database = statement->database;
    if (code != SQLITE_DONE) // the message is gone once the statement is finalized
        lua_pushstring(L, errorMessage(database));
    if (owned)
        finalizeStatement(statement);
    else
        quietReset(database, statement->handle);
    return code == SQLITE_DONE ? 0 : lua_error(L);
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
int prepareStatement(lua_State* L, int databaseIndex, const char* sql, size_t length, bool temporary)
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
    statement->temporary = temporary;
    statement->running = false;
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
    const int code = prepareStatement(L, 1, sql, length, false);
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
    if (prepareStatement(L, 1, sql, length, true) != SQLITE_OK)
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
    Database* database;
    int callback; // stack index of the function
    int userdata; // stack index of the value handed to it first
    bool failed;  // the callback raised: its error is left on the stack
};

// Runs the script's callback in protected mode: a Lua error must not unwind through SQLite.
int execRow(void* context, int columns, char** values, char** names)
{
    ExecCall* call = static_cast<ExecCall*>(context);
    lua_State* L = call->L;
    if (!admitsNestedCallback()) {
        setPendingError(call->database, kNestedTooDeep);
        return 1;
    }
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
    ++call->database->callbackDepth;
    ++t_nestedCallbacks;
    const int status = lua_pcall(L, 4, 1, 0);
    --t_nestedCallbacks;
    --call->database->callbackDepth;
    call->database->L = L;
    if (status != 0) {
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
        const int code = sqlite3_exec(database->handle, sql, nullptr, nullptr, nullptr);
        lua_pushinteger(L, endOfStatement(database, code));
        return 1;
    }
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 4);
    ExecCall call = {L, database, 3, 4, false};
    const int code = endOfStatement(database, sqlite3_exec(database->handle, sql, execRow, &call, nullptr));
    if (call.failed)
        return lua_error(L);
    lua_pushinteger(L, code);
    return 1;
}

int db_close(lua_State* L)
{
    Database* database = checkOpenDatabase(L, 1);
    checkNoCallbackRunning(L, database);
    lua_pushinteger(L, closeDatabase(L, database));
    // Lets go of every callback and of the data of unfinished aggregates.
    newEnvironment(L);
    lua_setfenv(L, 1);
    return 1;
}

// Finalizes the statements the script has not: all, or only the row iterators' own.
int db_close_vm(lua_State* L)
{
    Database* database = checkOpenDatabase(L, 1);
    checkNoCallbackRunning(L, database);
    const bool temporaryOnly = lua_toboolean(L, 2) != 0;
    database->L = L;
    Statement* statement = database->statements;
    while (statement != nullptr) {
        Statement* next = statement->next;
        if (!temporaryOnly || statement->temporary)
            finalizeStatement(statement);
        statement = next;
    }
    return 0;
}

int db_gc(lua_State* L)
{
    closeDatabase(L, toDatabase(L, 1));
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
    lua_pushinteger(L, sqlite3_changes(checkOpenDatabase(L, 1)->handle));
    return 1;
}

int db_total_changes(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(checkOpenDatabase(L, 1)->handle));
    return 1;
}

int db_last_insert_rowid(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkOpenDatabase(L, 1)->handle)));
    return 1;
}

int db_errcode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(checkOpenDatabase(L, 1)->handle));
    return 1;
}

int db_errmsg(lua_State* L)
{
    lua_pushstring(L, errorMessage(checkOpenDatabase(L, 1)));
    return 1;
}

int db_interrupt(lua_State* L)
{
    sqlite3_interrupt(checkOpenDatabase(L, 1)->handle);
    return 0;
}

int db_db_filename(lua_State* L)
{
    Database* database = checkOpenDatabase(L, 1);
    const char* filename = sqlite3_db_filename(database->handle, luaL_optstring(L, 2, "main"));
    if (filename == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, filename);
    return 1;
}

int db_get_ptr(lua_State* L)
{
    lua_pushlightuserdata(L, checkOpenDatabase(L, 1)->handle);
    return 1;
}

// Loads native code into the connection only when the script names it. Only the C entry point
// is switched on, and only for this call: SQL text (a view, a trigger, a query built from
// data) can never load anything. With no name, loading stays off, as it is by default.
int db_load_extension(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const char* name = luaL_optstring(L, 2, nullptr);
    const char* entryPoint = luaL_optstring(L, 3, nullptr);
    if (name == nullptr) {
        lua_pushboolean(L, 1);
        return 1;
    }
    char* message = nullptr;
    sqlite3_db_config(database->handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    const int code = sqlite3_load_extension(database->handle, name, entryPoint, &message);
    sqlite3_db_config(database->handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (code == SQLITE_OK) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_pushstring(L, message != nullptr ? message : sqlite3_errstr(code));
    sqlite3_free(message);
    return 2;
}

// ---- callbacks from SQLite -----------------------------------------------------------------

// What every callback shares: the database and the key of its entry, a table {function,
// userdata} (aggregates: {step, userdata, final}) in the database's environment.
struct CallbackFrame
{
    Database* database;
    const char* key;
};

// How a failing callback stops what SQLite is doing.
enum FailurePolicy
{
    kResultError,   // a function's: its SQL error
    kInterrupt,     // kept for errmsg, and the statement is interrupted
    kInterruptVeto, // a change already made: also its transaction may not commit
};

// Runs `body` (which finds the frame as light userdata at index 1) protected, on the thread
// that called into the database, and leaves that thread's stack as it was.
int runProtected(Database* database, lua_CFunction body, CallbackFrame* frame, FailurePolicy policy,
                 sqlite3_context* context)
{
    const bool hook = policy != kResultError;
    lua_State* L = database->L;
    const int top = lua_gettop(L);
    int status = LUA_ERRRUN;
    // Finalizing and resetting run no script: they may always go on.
    if (database->quiet > 0 || admitsNestedCallback()) {
        ++(hook ? database->hookDepth : database->callbackDepth);
        ++t_nestedCallbacks;
        status = lua_cpcall(L, body, frame);
        --t_nestedCallbacks;
        --(hook ? database->hookDepth : database->callbackDepth);
    } else {
        lua_pushstring(L, kNestedTooDeep);
    }
    if (status != 0) {
        const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error in an sqlite callback";
        if (policy == kResultError) {
            sqlite3_result_error(context, message, -1);
        } else {
            setPendingError(database, message);
            // The interrupt stops a statement that loops; one that writes a single row runs to
            // its end before it would notice, so the commit is refused instead.
            sqlite3_interrupt(database->handle);
            if (policy == kInterruptVeto && database->vetoedCommit == nullptr)
                database->vetoedCommit = sqlite3_mprintf("%s", message);
        }
    }
    lua_settop(L, top);
    // A callback may have resumed a coroutine that used the database.
    database->L = L;
    return status;
}

// Pushes the environment and the callback's entry table; false when they are gone (the
// database is being collected, or the callback was removed).
bool pushEntry(lua_State* L, const CallbackFrame* frame)
{
    if (!pushEnvironment(L, frame->database))
        return false;
    lua_getfield(L, -1, frame->key);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    return true;
}

std::string callbackKey(const char* kind, const char* name, int arguments)
{
    std::string key = kind;
    key += ':';
    key += std::to_string(arguments);
    key += ':';
    // SQL names are not case-sensitive: one function or collation, one entry.
    for (const char* c = name; *c != '\0'; ++c)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return key;
}

// ---- functions and aggregates ----------------------------------------------------------

// Owned by SQLite, which drops it when the function is replaced or the connection closes.
struct FunctionEntry
{
    Database* database;
    std::string key;
};

void destroyFunctionEntry(void* entry)
{
    delete static_cast<FunctionEntry*>(entry);
}

// One group's running state. Its address keys the script's data in the environment's
// "aggregates" table.
struct AggregateState
{
    sqlite3_int64 steps;
};

// The object a function receives as its first argument; valid only during the call.
struct Context
{
    sqlite3_context* handle;
    const char* key;
    AggregateState* aggregate;
};

enum FunctionRole
{
    kScalar,
    kAggregateStep,
    kAggregateFinal
};

struct FunctionFrame : CallbackFrame
{
    sqlite3_context* context;
    int argc;
    sqlite3_value** argv;
    FunctionRole role;
    AggregateState* aggregate;
};

// Entry, environment and aggregates table are at 2, 3 and 4 of the body's stack.
void forgetAggregate(lua_State* L, AggregateState* aggregate)
{
    if (aggregate == nullptr)
        return;
    lua_pushlightuserdata(L, aggregate);
    lua_pushnil(L);
    lua_rawset(L, 4);
}

int functionBody(lua_State* L)
{
    FunctionFrame* frame = static_cast<FunctionFrame*>(lua_touserdata(L, 1));
    if (!pushEnvironment(L, frame->database))
        return 0;
    lua_getfield(L, -1, frame->key);
    lua_insert(L, 2);
    lua_getfield(L, 3, "aggregates");
    if (!lua_istable(L, 2) || !lua_istable(L, 4))
        return 0;
    if (frame->database->quiet > 0) {
        forgetAggregate(L, frame->aggregate);
        return 0;
    }
    luaL_checkstack(L, frame->argc + 4, "too many arguments");
    lua_rawgeti(L, 2, frame->role == kAggregateFinal ? 3 : 1);
    Context* context = static_cast<Context*>(lua_newuserdata(L, sizeof(Context)));
    context->handle = frame->context;
    context->key = frame->key;
    context->aggregate = frame->aggregate;
    luaL_getmetatable(L, kContextType);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, 3);
    lua_setfenv(L, -2);
    for (int i = 0; i < frame->argc; ++i)
        pushSqlValue(L, ArgumentValue{frame->argv[i]});
    // Protected once more so that the context and the group's data are let go of whatever
    // the script does.
    const int status = lua_pcall(L, frame->argc + 1, 0, 0);
    context->handle = nullptr;
    if (frame->role == kAggregateFinal)
        forgetAggregate(L, frame->aggregate);
    if (status != 0)
        return lua_error(L);
    return 0;
}

void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv, FunctionRole role)
{
    FunctionEntry* entry = static_cast<FunctionEntry*>(sqlite3_user_data(context));
    AggregateState* aggregate = nullptr;
    if (role == kAggregateStep) {
        aggregate = static_cast<AggregateState*>(sqlite3_aggregate_context(context, sizeof(AggregateState)));
        if (aggregate == nullptr) {
            sqlite3_result_error_nomem(context);
            return;
        }
        ++aggregate->steps;
    } else if (role == kAggregateFinal) {
        // A group without rows has had no state made for it yet.
        aggregate = static_cast<AggregateState*>(sqlite3_aggregate_context(context, sizeof(AggregateState)));
    }
    FunctionFrame frame;
    frame.database = entry->database;
    frame.key = entry->key.c_str();
    frame.context = context;
    frame.argc = argc;
    frame.argv = argv;
    frame.role = role;
    frame.aggregate = aggregate;
    runProtected(entry->database, functionBody, &frame, kResultError, context);
}

void scalarFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    callFunction(context, argc, argv, kScalar);
}

void aggregateStep(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    callFunction(context, argc, argv, kAggregateStep);
}

void aggregateFinal(sqlite3_context* context)
{
    callFunction(context, 0, nullptr, kAggregateFinal);
}

// Registers (or, with no function, removes) a scalar function or an aggregate.
int createFunction(lua_State* L, bool aggregate)
{
    Database* database = checkDatabase(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const int arguments = clampToInteger<int>(luaL_checknumber(L, 3));
    const int userdataIndex = aggregate ? 6 : 5;
    const bool removing = lua_isnoneornil(L, 4);
    if (!removing) {
        luaL_checktype(L, 4, LUA_TFUNCTION);
        if (aggregate)
            luaL_checktype(L, 5, LUA_TFUNCTION);
    }
    const std::string key = callbackKey("function", name, arguments);
    FunctionEntry* entry = removing ? nullptr : new FunctionEntry{database, key};
    int code;
    if (removing)
        code = sqlite3_create_function_v2(database->handle, name, arguments, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    else if (aggregate)
        code = sqlite3_create_function_v2(database->handle, name, arguments, SQLITE_UTF8, entry, nullptr,
                                          aggregateStep, aggregateFinal, destroyFunctionEntry);
    else
        code = sqlite3_create_function_v2(database->handle, name, arguments, SQLITE_UTF8, entry, scalarFunction,
                                          nullptr, nullptr, destroyFunctionEntry);
    // On failure SQLite has already destroyed the entry, and keeps the old function.
    if (code == SQLITE_OK) {
        lua_getfenv(L, 1);
        if (removing) {
            lua_pushnil(L);
        } else {
            lua_createtable(L, 3, 0);
            lua_pushvalue(L, 4);
            lua_rawseti(L, -2, 1);
            lua_pushvalue(L, userdataIndex);
            lua_rawseti(L, -2, 2);
            if (aggregate) {
                lua_pushvalue(L, 5);
                lua_rawseti(L, -2, 3);
            }
        }
        lua_setfield(L, -2, key.c_str());
        lua_pop(L, 1);
    }
    lua_pushboolean(L, code == SQLITE_OK);
    if (code == SQLITE_OK)
        return 1;
    // Arguments SQLite refuses (a name too long, too many arguments) leave no message behind.
    const bool described = sqlite3_errcode(database->handle) == code;
    lua_pushstring(L, described ? sqlite3_errmsg(database->handle) : sqlite3_errstr(code));
    return 2;
}

int db_create_function(lua_State* L)
{
    return createFunction(L, false);
}

int db_create_aggregate(lua_State* L)
{
    return createFunction(L, true);
}

// ---- function contexts -------------------------------------------------------------------

Context* checkContext(lua_State* L)
{
    Context* context = static_cast<Context*>(luaL_checkudata(L, 1, kContextType));
    if (context->handle == nullptr)
        luaL_argerror(L, 1, "attempt to use an sqlite function context after its call");
    return context;
}

Context* checkAggregateContext(lua_State* L)
{
    Context* context = checkContext(L);
    if (context->aggregate == nullptr)
        luaL_argerror(L, 1, "not the context of an aggregate");
    return context;
}

// Pushes the environment's table of aggregate data.
void pushAggregates(lua_State* L)
{
    lua_getfenv(L, 1);
    lua_getfield(L, -1, "aggregates");
    lua_remove(L, -2);
}

int ctx_user_data(lua_State* L)
{
    Context* context = checkContext(L);
    lua_getfenv(L, 1);
    lua_getfield(L, -1, context->key);
    lua_rawgeti(L, -1, 2);
    return 1;
}

int ctx_aggregate_count(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(checkAggregateContext(L)->aggregate->steps));
    return 1;
}

int ctx_get_aggregate_data(lua_State* L)
{
    Context* context = checkAggregateContext(L);
    pushAggregates(L);
    lua_pushlightuserdata(L, context->aggregate);
    lua_rawget(L, -2);
    return 1;
}

int ctx_set_aggregate_data(lua_State* L)
{
    Context* context = checkAggregateContext(L);
    lua_settop(L, 2);
    pushAggregates(L);
    lua_pushlightuserdata(L, context->aggregate);
    lua_pushvalue(L, 2);
    lua_rawset(L, -3);
    return 0;
}

struct ResultSink
{
    sqlite3_context* context;
    int null() const
    {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    int integer(sqlite3_int64 value) const
    {
        sqlite3_result_int64(context, value);
        return SQLITE_OK;
    }
    int real(double value) const
    {
        sqlite3_result_double(context, value);
        return SQLITE_OK;
    }
    int text(const char* bytes, size_t length) const
    {
        sqlite3_result_text64(context, bytes, length, SQLITE_TRANSIENT, SQLITE_UTF8);
        return SQLITE_OK;
    }
};

int ctx_result(lua_State* L)
{
    Context* context = checkContext(L);
    if (storeValue(L, 2, ResultSink{context->handle}) < 0)
        return luaL_argerror(L, 2, lua_pushfstring(L, "cannot return a %s", luaL_typename(L, 2)));
    return 0;
}

int ctx_result_null(lua_State* L)
{
    sqlite3_result_null(checkContext(L)->handle);
    return 0;
}

int ctx_result_number(lua_State* L)
{
    Context* context = checkContext(L);
    sqlite3_result_double(context->handle, luaL_checknumber(L, 2));
    return 0;
}

int ctx_result_int(lua_State* L)
{
    Context* context = checkContext(L);
    sqlite3_result_int64(context->handle, clampToInteger<sqlite3_int64>(luaL_checknumber(L, 2)));
    return 0;
}

int ctx_result_text(lua_State* L)
{
    Context* context = checkContext(L);
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    sqlite3_result_text64(context->handle, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    return 0;
}

int ctx_result_blob(lua_State* L)
{
    Context* context = checkContext(L);
    size_t length = 0;
    const char* blob = luaL_checklstring(L, 2, &length);
    sqlite3_result_blob64(context->handle, blob, length, SQLITE_TRANSIENT);
    return 0;
}

int ctx_result_error(lua_State* L)
{
    Context* context = checkContext(L);
    size_t length = 0;
    const char* message = luaL_checklstring(L, 2, &length);
    sqlite3_result_error(context->handle, message, clampToInteger<int>(static_cast<double>(length)));
    return 0;
}

int ctx_tostring(lua_State* L)
{
    lua_pushfstring(L, "sqlite function context (%p)", lua_touserdata(L, 1));
    return 1;
}

// ---- collations ----------------------------------------------------------------------------

struct CollationFrame : CallbackFrame
{
    const void* left;
    int leftLength;
    const void* right;
    int rightLength;
    int order;
};

int collationBody(lua_State* L)
{
    CollationFrame* frame = static_cast<CollationFrame*>(lua_touserdata(L, 1));
    if (!pushEntry(L, frame))
        return 0;
    lua_rawgeti(L, -1, 1);
    pushBytes(L, static_cast<const char*>(frame->left), frame->leftLength);
    pushBytes(L, static_cast<const char*>(frame->right), frame->rightLength);
    lua_call(L, 2, 1);
    if (!lua_isnumber(L, -1))
        return luaL_error(L, "collation function must return a number");
    const lua_Number order = lua_tonumber(L, -1);
    frame->order = order < 0 ? -1 : order > 0 ? 1 : 0;
    return 0;
}

// Owned by SQLite like a function's entry.
struct CollationEntry
{
    Database* database;
    std::string key;
};

void destroyCollationEntry(void* entry)
{
    delete static_cast<CollationEntry*>(entry);
}

// A failing comparison cannot stop a sort from here: it orders the pair as equal, and the
// interrupt it raises ends the statement.
int compareWithScript(void* context, int leftLength, const void* left, int rightLength, const void* right)
{
    CollationEntry* entry = static_cast<CollationEntry*>(context);
    CollationFrame frame;
    frame.database = entry->database;
    frame.key = entry->key.c_str();
    frame.left = left;
    frame.leftLength = leftLength;
    frame.right = right;
    frame.rightLength = rightLength;
    frame.order = 0;
    runProtected(entry->database, collationBody, &frame, kInterrupt, nullptr);
    return frame.order;
}

int db_create_collation(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const bool removing = lua_isnoneornil(L, 3);
    if (!removing)
        luaL_checktype(L, 3, LUA_TFUNCTION);
    const std::string key = callbackKey("collation", name, 2);
    CollationEntry* entry = removing ? nullptr : new CollationEntry{database, key};
    const int code = sqlite3_create_collation_v2(database->handle, name, SQLITE_UTF8, entry,
                                                 removing ? nullptr : compareWithScript,
                                                 removing ? nullptr : destroyCollationEntry);
    if (code != SQLITE_OK) {
        // Unlike a function's, a collation's entry is left to the caller when SQLite refuses it.
        delete entry;
        return luaL_error(L, "%s", sqlite3_errmsg(database->handle));
    }
    lua_getfenv(L, 1);
    if (removing) {
        lua_pushnil(L);
    } else {
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, 3);
        lua_rawseti(L, -2, 1);
    }
    lua_setfield(L, -2, key.c_str());
    return 0;
}

// ---- hooks and handlers --------------------------------------------------------------------

const char kCommitHook[] = "hook:commit";
const char kRollbackHook[] = "hook:rollback";
const char kUpdateHook[] = "hook:update";
const char kTraceHook[] = "hook:trace";
const char kProgressHandler[] = "handler:progress";
const char kBusyHandler[] = "handler:busy";

// A hook's arguments after its userdata, and its answer.
struct HookArgument
{
    const char* text; // or, when null, the number
    sqlite3_int64 number;
};

struct HookFrame : CallbackFrame
{
    HookArgument arguments[4];
    int argumentCount;
    bool answer; // what the script returned, as a truth value
};

int hookBody(lua_State* L)
{
    HookFrame* frame = static_cast<HookFrame*>(lua_touserdata(L, 1));
    if (!pushEntry(L, frame))
        return 0;
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    for (int i = 0; i < frame->argumentCount; ++i) {
        const HookArgument& argument = frame->arguments[i];
        if (argument.text != nullptr)
            lua_pushstring(L, argument.text);
        else
            lua_pushnumber(L, static_cast<lua_Number>(argument.number));
    }
    lua_call(L, 1 + frame->argumentCount, 1);
    frame->answer = lua_toboolean(L, -1) != 0;
    return 0;
}

HookFrame newHookFrame(void* database, const char* key)
{
    HookFrame frame;
    frame.database = static_cast<Database*>(database);
    frame.key = key;
    frame.argumentCount = 0;
    frame.answer = false;
    return frame;
}

void addNumber(HookFrame& frame, sqlite3_int64 number)
{
    frame.arguments[frame.argumentCount++] = HookArgument{nullptr, number};
}

void addText(HookFrame& frame, const char* text)
{
    frame.arguments[frame.argumentCount++] = HookArgument{text != nullptr ? text : "", 0};
}

// False when the script raised an error; `frame.answer` holds its result otherwise.
bool runHook(HookFrame& frame, FailurePolicy policy = kInterrupt)
{
    if (frame.database->quiet > 0)
        return true;
    return runProtected(frame.database, hookBody, &frame, policy, nullptr) == 0;
}

// Always installed: a transaction in which a change hook failed is rolled back. Otherwise a
// true answer of the script's hook, or its error, turns the commit into a rollback.
int commitHook(void* context)
{
    Database* database = static_cast<Database*>(context);
    if (database->vetoedCommit != nullptr) {
        setPendingError(database, database->vetoedCommit);
        clearVetoedCommit(database);
        return 1;
    }
    if (!database->scriptCommitHook)
        return 0;
    HookFrame frame = newHookFrame(database, kCommitHook);
    return !runHook(frame) || frame.answer ? 1 : 0;
}

void rollbackHook(void* database)
{
    HookFrame frame = newHookFrame(database, kRollbackHook);
    runHook(frame);
}

void updateHook(void* database, int operation, const char* databaseName, const char* tableName, sqlite3_int64 rowid)
{
    HookFrame frame = newHookFrame(database, kUpdateHook);
    addNumber(frame, operation);
    addText(frame, databaseName);
    addText(frame, tableName);
    addNumber(frame, rowid);
    runHook(frame, kInterruptVeto);
}

// The statement's text with its parameters filled in, as it begins to run; a trigger's own
// lines come as SQLite's comments.
int traceHook(unsigned event, void* database, void* statement, void* text)
{
    if (event != SQLITE_TRACE_STMT)
        return 0;
    const char* sql = static_cast<const char*>(text);
    char* expanded = nullptr;
    if (sql == nullptr || std::strncmp(sql, "--", 2) != 0)
        expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    HookFrame frame = newHookFrame(database, kTraceHook);
    addText(frame, expanded != nullptr ? expanded : sql);
    runHook(frame, kInterruptVeto);
    sqlite3_free(expanded);
    return 0;
}

// A true answer, or an error, interrupts the statement.
int progressHandler(void* database)
{
    HookFrame frame = newHookFrame(database, kProgressHandler);
    return !runHook(frame) || frame.answer ? 1 : 0;
}

// A true answer tries again; false, or an error, gives up with BUSY.
int busyHandler(void* database, int tries)
{
    HookFrame frame = newHookFrame(database, kBusyHandler);
    addNumber(frame, tries);
    return runHook(frame) && frame.answer ? 1 : 0;
}

// Stores {function, userdata} under `key`, or removes it when there is no function; returns
// whether there is one now. The function is at `functionIndex`, its userdata just after.
bool setHookEntry(lua_State* L, const char* key, int functionIndex)
{
    const bool installing = !lua_isnoneornil(L, functionIndex);
    if (installing)
        luaL_checktype(L, functionIndex, LUA_TFUNCTION);
    lua_getfenv(L, 1);
    if (installing) {
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, functionIndex);
        lua_rawseti(L, -2, 1);
        lua_pushvalue(L, functionIndex + 1);
        lua_rawseti(L, -2, 2);
    } else {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, key);
    lua_pop(L, 1);
    return installing;
}

int db_commit_hook(lua_State* L)
{
    checkDatabase(L, 1)->scriptCommitHook = setHookEntry(L, kCommitHook, 2);
    return 0;
}

int db_rollback_hook(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const bool on = setHookEntry(L, kRollbackHook, 2);
    sqlite3_rollback_hook(database->handle, on ? rollbackHook : nullptr, database);
    return 0;
}

int db_update_hook(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const bool on = setHookEntry(L, kUpdateHook, 2);
    sqlite3_update_hook(database->handle, on ? updateHook : nullptr, database);
    return 0;
}

int db_trace(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const bool on = setHookEntry(L, kTraceHook, 2);
    sqlite3_trace_v2(database->handle, on ? SQLITE_TRACE_STMT : 0, on ? traceHook : nullptr, database);
    return 0;
}

// progress_handler(n, function, userdata): the function runs every n virtual machine steps.
int db_progress_handler(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const int steps = clampToInteger<int>(luaL_checknumber(L, 2));
    const bool on = setHookEntry(L, kProgressHandler, 3) && steps > 0;
    sqlite3_progress_handler(database->handle, on ? steps : 0, on ? progressHandler : nullptr, database);
    return 0;
}

int db_busy_handler(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const bool on = setHookEntry(L, kBusyHandler, 2);
    lua_pushinteger(L, sqlite3_busy_handler(database->handle, on ? busyHandler : nullptr, database));
    return 1;
}

// A timeout replaces any busy handler, the script's included.
int db_busy_timeout(lua_State* L)
{
    Database* database = checkDatabase(L, 1);
    const int milliseconds = clampToInteger<int>(luaL_checknumber(L, 2));
    lua_pushnil(L);
    setHookEntry(L, kBusyHandler, lua_gettop(L));
    lua_pushinteger(L, sqlite3_busy_timeout(database->handle, milliseconds));
    return 1;
}

// ---- backups -----------------------------------------------------------------------------

Backup* toBackup(lua_State* L)
{
    return static_cast<Backup*>(luaL_checkudata(L, 1, kBackupType));
}

// A backup that is not finished, between two open databases.
Backup* checkBackup(lua_State* L)
{
    Backup* backup = toBackup(L);
    if (backup->closedUnder)
        luaL_argerror(L, 1, "attempt to use sqlite backup of a closed database");
    if (backup->handle == nullptr)
        luaL_argerror(L, 1, "attempt to use finished sqlite backup");
    return backup;
}

int backup_step(lua_State* L)
{
    Backup* backup = checkBackup(L);
    enterDatabase(L, backup->target);
    enterDatabase(L, backup->source);
    // A busy handler may run inside the step; neither database may close under it.
    ++backup->target->hookDepth;
    ++backup->source->hookDepth;
    const int code = sqlite3_backup_step(backup->handle, clampToInteger<int>(luaL_optnumber(L, 2, -1)));
    --backup->target->hookDepth;
    --backup->source->hookDepth;
    lua_pushinteger(L, code);
    return 1;
}

int backup_remaining(lua_State* L)
{
    lua_pushinteger(L, sqlite3_backup_remaining(checkBackup(L)->handle));
    return 1;
}

int backup_pagecount(lua_State* L)
{
    lua_pushinteger(L, sqlite3_backup_pagecount(checkBackup(L)->handle));
    return 1;
}

// After a close finished the backup, its finish gives the code that finish had, once.
int backup_finish(lua_State* L)
{
    Backup* backup = toBackup(L);
    if (backup->closedUnder) {
        backup->closedUnder = false;
        lua_pushinteger(L, backup->finishCode);
        return 1;
    }
    if (backup->handle == nullptr)
        return luaL_argerror(L, 1, "attempt to use finished sqlite backup");
    if (backup->target->hookDepth > 0 || backup->source->hookDepth > 0)
        return luaL_error(L, "attempt to finish an sqlite backup from inside a callback of its databases");
    lua_pushinteger(L, finishBackup(backup));
    return 1;
}

// Collected in the same cycle as its databases, in either order: a database closed first has
// finished it already.
int backup_gc(lua_State* L)
{
    finishBackup(toBackup(L));
    return 0;
}

int backup_tostring(lua_State* L)
{
    lua_pushfstring(L, "sqlite backup (%p)", lua_touserdata(L, 1));
    return 1;
}

// backup_init(target, target name, source, source name): nil, the code and the message when
// SQLite refuses (a database onto itself, a missing name, a busy target).
int lsqlite_backup_init(lua_State* L)
{
    Database* target = checkDatabase(L, 1);
    const char* targetName = luaL_checkstring(L, 2);
    Database* source = checkDatabase(L, 3);
    const char* sourceName = luaL_checkstring(L, 4);
    sqlite3_backup* handle = sqlite3_backup_init(target->handle, targetName, source->handle, sourceName);
    if (handle == nullptr) {
        lua_pushnil(L);
        lua_pushinteger(L, sqlite3_errcode(target->handle));
        lua_pushstring(L, sqlite3_errmsg(target->handle));
        return 3;
    }
    Backup* backup = static_cast<Backup*>(lua_newuserdata(L, sizeof(Backup)));
    backup->handle = handle;
    backup->target = target;
    backup->source = source;
    backup->closedUnder = false;
    backup->finishCode = SQLITE_OK;
    linkBackup(backup);
    luaL_getmetatable(L, kBackupType);
    lua_setmetatable(L, -2);
    // Both databases live at least as long as the backup.
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, 2);
    lua_setfenv(L, -2);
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
    database->backups = nullptr;
    database->L = L;
    database->callbackDepth = 0;
    database->hookDepth = 0;
    database->quiet = 0;
    database->pendingError = nullptr;
    database->vetoedCommit = nullptr;
    database->scriptCommitHook = false;
    sqlite3_commit_hook(handle, commitHook, database);
    luaL_getmetatable(L, kDatabaseType);
    lua_setmetatable(L, -2);
    newEnvironment(L);
    lua_setfenv(L, -2);
    rememberDatabase(L, -1, database);
    return 1;
}

int openWithFlags(lua_State* L, const char* path, int flags)
{
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path, &handle, flags, nullptr);
    return pushDatabase(L, handle, code);
}

// open(filename, flags): read and write, creating the file, unless the flags say otherwise.
int lsqlite_open(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const double flags = luaL_optnumber(L, 2, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return openWithFlags(L, path, clampToInteger<int>(flags));
}

int lsqlite_open_memory(lua_State* L)
{
    return openWithFlags(L, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// The database object of a connection pointer from get_ptr. Only a connection this module
// opened and that is still open is accepted: any other pointer would be used blindly.
int lsqlite_open_ptr(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    void* pointer = lua_touserdata(L, 1);
    if (pointer != nullptr && pushFoundDatabase(L, pointer)) {
        Database* database = static_cast<Database*>(luaL_checkudata(L, -1, kDatabaseType));
        if (database->handle == pointer)
            return 1;
    }
    return luaL_argerror(L, 1, "not an open sqlite database");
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

int lsqlite_lversion(lua_State* L)
{
    lua_pushstring(L, kModuleVersion);
    return 1;
}

// temp_directory([directory]): returns the directory SQLite used so far; with an argument
// (nil for SQLite's own choice) sets it. The old text is read before it is freed.
int lsqlite_temp_directory(lua_State* L)
{
    if (sqlite3_temp_directory == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, sqlite3_temp_directory);
    if (lua_isnone(L, 1))
        return 1;
    const char* directory = luaL_optstring(L, 1, nullptr);
    char* copy = directory != nullptr ? sqlite3_mprintf("%s", directory) : nullptr;
    if (directory != nullptr && copy == nullptr)
        return luaL_error(L, "not enough memory");
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = copy;
    return 1;
}

const luaL_Reg kDatabaseMethods[] = {
    {"isopen", db_isopen},
    {"close", db_close},
    {"close_vm", db_close_vm},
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
    {"interrupt", db_interrupt},
    {"db_filename", db_db_filename},
    {"get_ptr", db_get_ptr},
    {"load_extension", db_load_extension},
    {"create_function", db_create_function},
    {"create_aggregate", db_create_aggregate},
    {"create_collation", db_create_collation},
    {"commit_hook", db_commit_hook},
    {"rollback_hook", db_rollback_hook},
    {"update_hook", db_update_hook},
    {"trace", db_trace},
    {"progress_handler", db_progress_handler},
    {"busy_handler", db_busy_handler},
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
    {"get_value", stmt_get_column<pushColumn>},
    {"get_values", stmt_get_array<pushColumn>},
    {"get_named_values", stmt_get_named<pushColumn>},
    {"get_uvalues", stmt_get_unpacked<pushColumn>},
    {"get_name", stmt_get_column<pushColumnName>},
    {"get_names", stmt_get_array<pushColumnName>},
    {"get_unames", stmt_get_unpacked<pushColumnName>},
    {"get_type", stmt_get_column<pushColumnType>},
    {"get_types", stmt_get_array<pushColumnType>},
    {"get_named_types", stmt_get_named<pushColumnType>},
    {"get_utypes", stmt_get_unpacked<pushColumnType>},
    {"last_insert_rowid", stmt_last_insert_rowid},
    {"rows", stmt_rows},
    {"nrows", stmt_nrows},
    {"urows", stmt_urows},
    {"__gc", stmt_gc},
    {"__tostring", stmt_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kContextMethods[] = {
    {"user_data", ctx_user_data},
    {"aggregate_count", ctx_aggregate_count},
    {"get_aggregate_data", ctx_get_aggregate_data},
    {"set_aggregate_data", ctx_set_aggregate_data},
    {"result", ctx_result},
    {"result_null", ctx_result_null},
    {"result_number", ctx_result_number},
    {"result_double", ctx_result_number},
    {"result_int", ctx_result_int},
    {"result_text", ctx_result_text},
    {"result_blob", ctx_result_blob},
    {"result_error", ctx_result_error},
    {"__tostring", ctx_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kBackupMethods[] = {
    {"step", backup_step},
    {"remaining", backup_remaining},
    {"pagecount", backup_pagecount},
    {"finish", backup_finish},
    {"__gc", backup_gc},
    {"__tostring", backup_tostring},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"open", lsqlite_open},
    {"open_memory", lsqlite_open_memory},
    {"open_ptr", lsqlite_open_ptr},
    {"backup_init", lsqlite_backup_init},
    {"complete", lsqlite_complete},
    {"version", lsqlite_version},
    {"lversion", lsqlite_lversion},
    {"temp_directory", lsqlite_temp_directory},
    {nullptr, nullptr},
};

struct NamedCode
{
    const char* name;
    int code;
};

const NamedCode kConstants[] = {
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
    // The operations an update hook reports.
    {"INSERT", SQLITE_INSERT},
    {"UPDATE", SQLITE_UPDATE},
    {"DELETE", SQLITE_DELETE},
    // The flags open takes.
    {"OPEN_READONLY", SQLITE_OPEN_READONLY},
    {"OPEN_READWRITE", SQLITE_OPEN_READWRITE},
    {"OPEN_CREATE", SQLITE_OPEN_CREATE},
    {"OPEN_URI", SQLITE_OPEN_URI},
    {"OPEN_MEMORY", SQLITE_OPEN_MEMORY},
    {"OPEN_NOMUTEX", SQLITE_OPEN_NOMUTEX},
    {"OPEN_FULLMUTEX", SQLITE_OPEN_FULLMUTEX},
    {"OPEN_SHAREDCACHE", SQLITE_OPEN_SHAREDCACHE},
    {"OPEN_PRIVATECACHE", SQLITE_OPEN_PRIVATECACHE},
};

} // namespace

extern "C" int luaopen_lsqlite3(lua_State* L)
{
    fennec::registerUserdataType(L, kDatabaseType, kDatabaseMethods);
    fennec::registerUserdataType(L, kStatementType, kStatementMethods);
    fennec::registerUserdataType(L, kContextType, kContextMethods);
    fennec::registerUserdataType(L, kBackupType, kBackupMethods);
    pushLiveDatabases(L);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        lua_pushlightuserdata(L, const_cast<char*>(&kLiveDatabasesKey));
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_newtable(L);
    luaL_register(L, nullptr, kModuleFunctions);
    for (const NamedCode& entry : kConstants) {
        lua_pushinteger(L, entry.code);
        lua_setfield(L, -2, entry.name);
    }
    return 1;
}
