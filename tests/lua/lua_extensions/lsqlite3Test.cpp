// The lsqlite3 module on real databases: one file in the writable directory and one in
// memory, values of every type through bound parameters, the row iterators, errors, script
// functions, aggregates, collations, hooks and handlers (and their failures), backups, and
// closing or collecting databases and statements in any order.
#include <filesystem>

#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"

namespace {

// The values of a query's first row, its statement finalized: a row iterator left unfinished
// would hold the database busy.
const char kFirstRow[] = R"lua(
local function firstRow(db, sql)
    local statement = assert(db:prepare(sql))
    statement:step()
    local columns, values = statement:columns(), statement:get_values()
    statement:finalize()
    return unpack(values, 1, columns)
end
)lua";

// Gives the tests their one entry point, `run`. A script reports through the shared check helpers,
// and every test expects `run` to hand back an empty string, so a failing test shows the script's
// own report instead of a bare boolean. The scripts count on finding no tables in scores.db when
// they start: one creates table t and insists on OK, another expects row ids to begin at 1, and
// the backup script expects the file to fill exactly two pages. A test that opens the same path
// must therefore not rely on what another test wrote there.
class LuaSqliteTest : public fennec_test::LuaEngineFixture
{
protected:
    // Takes the body of a Lua script and runs it behind a fixed prelude. Prelude and body are
    // joined into one chunk, so the prelude's locals `sqlite3`, `dbPath` and `firstRow` are in
    // scope for the body and can be captured by the callbacks it registers. The bodies are raw C++
    // literals: an escape such as \0 stays two characters until Lua reads it. A real zero byte in
    // an ordinary literal would end the conversion to std::string early and cut the script short.
    std::string run(const std::string& code)
    {
        // SQLite creates a missing database file but not a missing folder, so without this step
        // `sqlite3.open(dbPath)` would fail with CANTOPEN, as the error test shows for a folder
        // that doesn't exist. A folder that is already there is no error for create_directories; a
        // real failure throws and ends the test. No separator is added before "Documents", so
        // `home.path()` has to end with one.
        std::filesystem::create_directories(home.path() + "Documents");
        // The order matters, because a Lua local is visible only to the code after it: helpers
        // first, then the module and the path, then `firstRow`, then the body. The path is pasted
        // unescaped into a single-quoted Lua string, so it must hold no quote or backslash. The
        // std::string around the first piece makes each following + a string concatenation.
        // Anything added to the prelude shifts the positions Lua puts in front of error messages,
        // which is why many scripts match only the end of a message or search inside it.
        return runLua(std::string(fennec_test::kLuaCheckHelpers) + "local sqlite3 = require('lsqlite3')\n" +
                      "local dbPath = '" + home.path() + "Documents/scores.db'\n" + kFirstRow + code);
    }
};

// Rows of every type go in through bind, bind_values and bind_names and come back through
// nrows and by stepping a statement, unchanged.
TEST_F(LuaSqliteTest, ValuesRoundTripThroughBoundParameters)
{
    // The whole body runs twice, first on the file and then in memory. The numbers go past 32 bits
    // on both sides: 2^40 + 3 is 1099511627779 and -2^31 - 1 is -2147483649. The zero byte inside
    // the text shows that lengths are passed along, and the empty strings must not come back as
    // nil. Adding three bind results works because OK is 0. A stepped statement has to be reset
    // before it takes new bindings. Total changes are 4: two rows from the loop, "third" and
    // "named". `get_value` counts columns from 0, while the `get_values` array starts at 1.
    EXPECT_EQ(run(R"lua(
        for _, open in ipairs({function() return sqlite3.open(dbPath) end, sqlite3.open_memory}) do
            local db = open()
            check("open", db:isopen(), true)
            check("create", db:exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, big INTEGER, real REAL, data BLOB, nothing_here)"), sqlite3.OK)
            local rows = {
                {"it's \"quoted\"\0with zero", 2^40 + 3, 0.25, "\0\1\2\255", nil},
                {"", -2^31 - 1, -1e300, "", nil},
            }
            local insert = db:prepare("INSERT INTO t (txt, big, real, data, nothing_here) VALUES (?, ?, ?, ?, ?)")
            check("parameters", insert:bind_parameter_count(), 5)
            for i, row in ipairs(rows) do
                check("bind txt " .. i, insert:bind(1, row[1]), sqlite3.OK)
                check("bind values " .. i, insert:bind(2, row[2]) + insert:bind(3, row[3]) + insert:bind(5, row[5]), 0)
                check("bind blob " .. i, insert:bind_blob(4, row[4]), sqlite3.OK)
                check("step " .. i, insert:step(), sqlite3.DONE)
                check("rowid " .. i, db:last_insert_rowid(), i)
                check("reset " .. i, insert:reset(), sqlite3.OK)
            end
            check("bind_values", insert:bind_values("third", 7, 1.5, "x", nil), sqlite3.OK)
            check("step third", insert:step(), sqlite3.DONE)
            check("finalize", insert:finalize(), sqlite3.OK)
            check("isopen after finalize", insert:isopen(), false)
            local named = db:prepare("INSERT INTO t (txt, big) VALUES (:txt, $big)")
            check("bind_names", named:bind_names({txt = "named", big = 5}), sqlite3.OK)
            check("step named", named:step(), sqlite3.DONE)
            named:finalize()
            check("changes", db:changes(), 1)
            check("total changes", db:total_changes(), 4)

            local seen = 0
            for row in db:nrows("SELECT * FROM t ORDER BY id") do
                seen = seen + 1
                local expected = rows[seen]
                if expected then
                    check("txt " .. seen, row.txt, expected[1])
                    check("big " .. seen, row.big, expected[2])
                    check("real " .. seen, row.real, expected[3])
                    check("data " .. seen, row.data, expected[4])
                    check("nothing " .. seen, row.nothing_here, nil)
                end
            end
            check("rows seen", seen, 4)

            local select = db:prepare("SELECT txt, big FROM t WHERE id = ?")
            select:bind_values(1)
            check("columns", select:columns(), 2)
            check("step row", select:step(), sqlite3.ROW)
            check("get_value", select:get_value(0), rows[1][1])
            check("get_values", joined(unpack(select:get_values())), joined(rows[1][1], rows[1][2]))
            check("get_named_values", select:get_named_values().big, rows[1][2])
            check("get_names", table.concat(select:get_names(), ","), "txt,big")
            check("step done", select:step(), sqlite3.DONE)
            select:finalize()

            local texts = {}
            for id, txt in db:urows("SELECT id, txt FROM t WHERE id > 2 ORDER BY id") do texts[#texts + 1] = id .. txt end
            check("urows", table.concat(texts, ","), "3third,4named")
            local arrays = {}
            for row in db:rows("SELECT big FROM t WHERE id > 2 ORDER BY id") do arrays[#arrays + 1] = row[1] end
            check("rows", table.concat(arrays, ","), "7,5")
            check("close", db:close(), sqlite3.OK)
            check("closed", db:isopen(), false)
        end
    )lua"), "");
}

// A row callback can end `exec` in three ways. Returning 0 asks for the next row, and OK comes
// back once the rows run out. Returning 1 stops the query, and `exec` answers with the code ABORT.
// Raising an error makes `exec` itself raise that error, so the caller gets no code at all and
// needs a protected call to carry on. The optional value after the function, "ud" here, is handed
// to each call as its first argument.
TEST_F(LuaSqliteTest, ExecCallsTheRowCallbackWithTextValues)
{
    // The callback gets the user value, the column count, the values and the names. For bob the
    // score is NULL, so `values[2]` is nil; the separate count of 2 is the reliable width, since
    // the length of a Lua table with a nil at its end is not. ORDER BY fixes ann before bob, so
    // the joined log can be compared as one string. In the abort case the table still holds two
    // rows, and a `count` of 1 proves that the second was never delivered. The final `exec` shows
    // that the raised error left the connection ready for more SQL.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open_memory()
        db:exec("CREATE TABLE s (name, score); INSERT INTO s VALUES ('ann', 3); INSERT INTO s VALUES ('bob', NULL)")
        local calls = {}
        local code = db:exec("SELECT * FROM s ORDER BY name", function(udata, columns, values, names)
            calls[#calls + 1] = joined(udata, columns, values[1], values[2], names[1], names[2])
            return 0
        end, "ud")
        check("code", code, sqlite3.OK)
        check("rows", table.concat(calls, ";"), "ud|2|ann|3|name|score;ud|2|bob|nil|name|score")
        local count = 0
        check("abort", db:exec("SELECT * FROM s", function() count = count + 1 return 1 end), sqlite3.ABORT)
        check("aborted after one row", count, 1)
        check("callback error", failure(db.exec, db, "SELECT * FROM s", function() error("from the callback") end)
            :match("from the callback$"), "from the callback")
        check("usable after", db:exec("SELECT 1"), sqlite3.OK)
        db:close()
    )lua"), "");
}

// Failures reach a script in two forms, and callers must handle both. What SQLite itself reports,
// such as bad SQL, a broken constraint, a parameter index out of range or a file it can't open,
// comes back as a result code, with nil in front where an object was expected. Misuse of the
// module, such as a wrong number of values, a table as a parameter or a closed object, raises a
// Lua error. `nrows` also raises for bad SQL, since its result goes straight into a for loop and
// leaves no place for a code.
TEST_F(LuaSqliteTest, ErrorsComeBackAsCodesAndMessages)
{
    // Table u already holds 1, so inserting 1 again breaks UNIQUE through `exec` and through
    // `step`. `reset` then repeats the failed step's code although the reset itself worked. It
    // must come before the range checks, because binding to a statement that has not been reset
    // yields a misuse code instead of RANGE. The statement has one parameter, so indexes 2, 0 and
    // -1 all miss. `complete` looks only for a finished statement: the same SELECT is complete
    // with its semicolon and incomplete without. `insert` is left unfinalized on purpose, to show
    // that closing the database closes it too.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open_memory()
        check("exec", db:exec("SELEC nonsense"), sqlite3.ERROR)
        check("errcode", db:errcode(), sqlite3.ERROR)
        check("errmsg", db:errmsg(), 'near "SELEC": syntax error')
        local statement, code, message = db:prepare("SELECT * FROM missing")
        check("prepare", joined(statement, code, message), "nil|" .. sqlite3.ERROR .. "|no such table: missing")
        check("rows error", failure(db.nrows, db, "SELECT * FROM missing"):match("no such table: missing$"), "no such table: missing")
        db:exec("CREATE TABLE u (k UNIQUE); INSERT INTO u VALUES (1)")
        check("constraint", db:exec("INSERT INTO u VALUES (1)"), sqlite3.CONSTRAINT)
        local insert = db:prepare("INSERT INTO u VALUES (?)")
        insert:bind(1, 1)
        check("step constraint", insert:step(), sqlite3.CONSTRAINT)
        check("reset after the failed step", insert:reset(), sqlite3.CONSTRAINT)
        check("bind range", joined(insert:bind(2, 1), insert:bind(0, 1), insert:bind_blob(-1, "")), joined(sqlite3.RANGE, sqlite3.RANGE, sqlite3.RANGE))
        check("parameter name range", insert:bind_parameter_name(9), nil)
        check("bind_values count", failure(insert.bind_values, insert, 1, 2):find("incorrect number", 1, true) ~= nil, true)
        check("bind a table", failure(insert.bind, insert, 1, {}):find("cannot bind a table", 1, true) ~= nil, true)
        check("complete", joined(sqlite3.complete("SELECT 1;"), sqlite3.complete("SELECT 1")), "true|false")
        check("version", sqlite3.version():match("^3%.") ~= nil, true)
        local bad, openCode = sqlite3.open("/nonexistent-folder/x.db")
        check("open failure", joined(bad, openCode), "nil|" .. sqlite3.CANTOPEN)
        db:close()
        check("closed db", failure(db.exec, db, "SELECT 1"):find("closed sqlite database", 1, true) ~= nil, true)
        check("closed db close", failure(db.close, db):find("closed sqlite database", 1, true) ~= nil, true)
        check("statement closed with db", insert:isopen(), false)
        check("closed statement", failure(insert.step, insert):find("closed sqlite statement", 1, true) ~= nil, true)
    )lua"), "");
}

// Under the sanitizer these show that no order of collection touches freed memory.
TEST_F(LuaSqliteTest, CollectingInAnyOrderIsClean)
{
    // Each part drops its last references in a different pattern. First a database and two
    // unfinalized statements become unreachable together, then a statement alone holds its
    // database, then only an iterator does. The work sits in local functions so that no live local
    // still refers to the objects when the collector runs. It is called twice because Lua runs an
    // object's finalizer in one cycle and frees its memory in a later one. The iterator gives its
    // single row, then nil, which also finishes its statement, so a further call raises an error
    // instead of starting again.
    EXPECT_EQ(run(R"lua(
        local function databaseWithOpenStatements()
            local db = sqlite3.open(dbPath)
            db:exec("CREATE TABLE IF NOT EXISTS c (v)")
            db:prepare("SELECT * FROM c")
            db:prepare("INSERT INTO c VALUES (1)")
        end
        databaseWithOpenStatements()
        collectgarbage()
        collectgarbage()

        local function statementOutlivingItsDatabase()
            local db = sqlite3.open_memory()
            return db:prepare("SELECT 42")
        end
        local statement = statementOutlivingItsDatabase()
        collectgarbage()
        collectgarbage()
        check("kept alive by its statement", statement:step(), sqlite3.ROW)
        check("value", statement:get_value(0), 42)
        statement = nil
        collectgarbage()
        collectgarbage()

        local iterator = sqlite3.open_memory():nrows("SELECT 1 AS one")
        collectgarbage()
        collectgarbage()
        check("iterator keeps its database", iterator().one, 1)
        check("iterator ends", iterator(), nil)
        check("ended iterator", failure(iterator):find("closed sqlite statement", 1, true) ~= nil, true)
    )lua"), "");
}

// Functions get their arguments by type and set their results through the context; an
// aggregate keeps one group's data between its steps; a collation orders rows.
TEST_F(LuaSqliteTest, ScriptFunctionsAggregatesAndCollationsRunInQueries)
{
    // An argument count of -1 accepts any number, and `select("#", ...)` still counts the trailing
    // NULL. A result is set only through the context, so `returned`, which just returns 9, yields
    // null. For the aggregate, group a has points 1, 4 and NULL: `low` falls from infinity to 1,
    // `high` rises to 4, and the NULL row changes neither but still counts as a step, giving
    // "1..4/3". With no rows the step function never runs, so the final one finds no data and
    // answers "empty". The collation returns 1 when a < b, so b sorts first.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open_memory()
        check("create", db:create_function("describe", -1, function(ctx, ...)
            local parts = {ctx:user_data()}
            for i = 1, select("#", ...) do parts[#parts + 1] = type((select(i, ...))) .. "=" .. tostring((select(i, ...))) end
            ctx:result_text(table.concat(parts, " "))
        end, "ud"), true)
        check("arguments", firstRow(db, "SELECT describe(7, 2.5, 'txt', x'0001', NULL)"),
            "ud number=7 number=2.5 string=txt string=\0\1 nil=nil")

        -- Inside a coroutine a function runs on the coroutine's own stack; it may not yield.
        local co
        co = coroutine.create(function()
            db:create_function("here", 0, function(ctx) ctx:result(coroutine.running() == co) end)
            local onItsStack = firstRow(db, "SELECT here()")
            db:create_function("pause", 0, function() coroutine.yield() end)
            return onItsStack, db:exec("SELECT pause()"), (db:errmsg():match("attempt to yield across C%-call boundary$"))
        end)
        check("coroutine", joined(coroutine.resume(co)), "true|1|" .. sqlite3.ERROR .. "|attempt to yield across C-call boundary")

        -- Each way of setting a result, read back with its SQL type.
        db:create_function("give", 1, function(ctx, how)
            local results = {
                int = function() ctx:result_int(2^40) end, number = function() ctx:result_number(3) end,
                double = function() ctx:result_double(0.5) end, text = function() ctx:result_text("a\0b") end,
                blob = function() ctx:result_blob("\255") end, null = function() ctx:result_null() end,
                whole = function() ctx:result(5) end, fraction = function() ctx:result(1.25) end,
                boolean = function() ctx:result(true) end, string = function() ctx:result("s") end,
                none = function() end, returned = function() return 9 end,
            }
            results[how]()
        end)
        local cases = {
            {"int", "integer", 2^40}, {"number", "real", 3}, {"double", "real", 0.5}, {"text", "text", "a\0b"},
            {"blob", "blob", "\255"}, {"null", "null", nil}, {"whole", "integer", 5}, {"fraction", "real", 1.25},
            {"boolean", "integer", 1}, {"string", "text", "s"}, {"none", "null", nil}, {"returned", "null", nil},
        }
        for _, case in ipairs(cases) do
            local kind, value = firstRow(db, "SELECT typeof(give('" .. case[1] .. "')), give('" .. case[1] .. "')")
            check("result " .. case[1], joined(kind, value), joined(case[2], case[3]))
        end

        db:exec("CREATE TABLE s (team, points); INSERT INTO s VALUES ('a', 1), ('a', 4), ('b', 10), ('a', NULL)")
        db:create_aggregate("spread", 1, function(ctx, points)
            local data = ctx:get_aggregate_data() or {low = math.huge, high = -math.huge}
            if points then data.low, data.high = math.min(data.low, points), math.max(data.high, points) end
            ctx:set_aggregate_data(data)
        end, function(ctx)
            local data = ctx:get_aggregate_data()
            ctx:result_text(data and (data.low .. ".." .. data.high .. "/" .. ctx:aggregate_count()) or "empty")
        end)
        local groups = {}
        for team, spread in db:urows("SELECT team, spread(points) FROM s GROUP BY team ORDER BY team") do
            groups[#groups + 1] = team .. "=" .. spread
        end
        check("aggregate", table.concat(groups, ","), "a=1..4/3,b=10..10/1")
        check("aggregate of no rows", firstRow(db, "SELECT spread(points) FROM s WHERE 0"), "empty")

        db:create_collation("BACKWARDS", function(a, b) return a < b and 1 or a > b and -1 or 0 end)
        local order = {}
        for team in db:urows("SELECT DISTINCT team FROM s ORDER BY team COLLATE backwards") do order[#order + 1] = team end
        check("collation", table.concat(order), "ba")

        -- Names are not case-sensitive: the second registration replaces the first.
        check("replace", db:create_function("GIVE", 1, function(ctx) ctx:result("replaced") end), true)
        check("replaced", firstRow(db, "SELECT give('int')"), "replaced")
        check("removed", db:create_function("give", 1, nil), true)
        check("refused", joined(db:create_function("many", 1000, function() end)), "false|bad parameter or other API misuse")
        check("gone", select(3, db:prepare("SELECT give(1)")), "no such function: give")
        db:create_collation("backwards", nil)
        check("collation gone", select(3, db:prepare("SELECT 1 ORDER BY 1 COLLATE backwards")), "no such collation sequence: backwards")
        db:close()
    )lua"), "");
}

// Whatever callback fails, the statement ends with an error carrying the script's message,
// nothing it was writing is kept, and the database goes on working.
TEST_F(LuaSqliteTest, CallbackErrorsEndTheStatementAndLeaveTheDatabaseWhole)
{
    // Each case installs one failing callback and runs its SQL through up to three routes.
    // `running` is a global, so the finalize case can reach the statement being stepped; that case
    // skips the other routes, where `running` is no longer the statement in progress. The message
    // is read before `finalize` and before any other SQL can replace it. `clear` must run before
    // the closing checks, or the hooks would fail those too; functions and collations can stay, as
    // only SQL naming them calls them. The kept context case inserts a NULL, which is deleted so
    // that the count is 1 again.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open_memory()
        db:exec("CREATE TABLE t (v); INSERT INTO t VALUES ('kept')")
        local kept
        local cases = {
            {"function", "INSERT INTO t VALUES (boom(1))", function()
                db:create_function("boom", 1, function() error("function failed") end) end, "function failed"},
            {"result_error", "INSERT INTO t VALUES (boom(1))", function()
                db:create_function("boom", 1, function(ctx) ctx:result_error("told to fail") end) end, "told to fail"},
            {"aggregate step", "INSERT INTO t SELECT boom(v) FROM t", function()
                db:create_aggregate("boom", 1, function() error("step failed") end, function() end) end, "step failed"},
            {"aggregate final", "INSERT INTO t SELECT boom(v) FROM t", function()
                db:create_aggregate("boom", 1, function() end, function() error("final failed") end) end, "final failed"},
            {"collation", "INSERT INTO t SELECT v FROM t UNION SELECT 'other' ORDER BY 1 COLLATE broken", function()
                db:create_collation("broken", function() error("collation failed") end) end, "collation failed"},
            {"collation answer", "INSERT INTO t SELECT v FROM t UNION SELECT 'other' ORDER BY 1 COLLATE broken", function()
                db:create_collation("broken", function() return "no" end) end, "collation function must return a number"},
            {"update hook", "INSERT INTO t VALUES ('new')", function()
                db:update_hook(function() error("update hook failed") end) end, "update hook failed"},
            {"commit hook", "INSERT INTO t VALUES ('new')", function()
                db:commit_hook(function() error("commit hook failed") end) end, "commit hook failed"},
            {"progress handler", "INSERT INTO t VALUES ('new')", function()
                db:progress_handler(1, function() error("progress failed") end) end, "progress failed"},
            {"trace", "INSERT INTO t VALUES ('new')", function()
                db:trace(function() error("trace failed") end) end, "trace failed"},
            {"SQL from a hook", "INSERT INTO t VALUES ('new')", function()
                db:update_hook(function() db:exec("DELETE FROM t") end) end, "from inside its own hook"},
            {"close from a function", "INSERT INTO t VALUES (boom(1))", function()
                db:create_function("boom", 1, function() db:close() end) end, "from inside one of its callbacks"},
            {"finalize the running statement", "INSERT INTO t VALUES (boom(1))", function()
                db:create_function("boom", 1, function() running:finalize() end) end, "from inside its own step", true},
            {"context kept for later", "INSERT INTO t VALUES (boom(1))", function()
                db:create_function("boom", 1, function(ctx) kept = ctx end) end, nil},
        }
        local function clear()
            db:update_hook(nil) db:commit_hook(nil) db:progress_handler(0, nil) db:trace(nil)
        end
        for _, case in ipairs(cases) do
            local name, sql, install, message, stepOnly = unpack(case)
            install()
            -- Through a stepped statement, exec and a row iterator alike.
            running = db:prepare(sql)
            local code = running:step()
            if message then
                check(name .. ": step", code ~= sqlite3.DONE and code ~= sqlite3.OK, true)
                check(name .. ": errmsg", db:errmsg():find(message, 1, true) ~= nil, true)
                running:finalize()
                if not stepOnly then
                    check(name .. ": exec", db:exec(sql) ~= sqlite3.OK, true)
                    check(name .. ": exec errmsg", db:errmsg():find(message, 1, true) ~= nil, true)
                    check(name .. ": rows", failure(function() for _ in db:rows(sql) do end end):find(message, 1, true) ~= nil, true)
                end
            else
                check(name .. ": step", code, sqlite3.DONE)
                running:finalize()
                db:exec("DELETE FROM t WHERE v IS NULL")
            end
            clear()
            check(name .. ": open", db:isopen(), true)
            check(name .. ": nothing written", joined(firstRow(db, "SELECT count(*), min(v) FROM t")), "1|kept")
            check(name .. ": usable", db:exec("INSERT INTO t VALUES ('x'); DELETE FROM t WHERE v = 'x'"), sqlite3.OK)
        end
        check("context after its call", failure(kept.result, kept, 1):find("after its call", 1, true) ~= nil, true)
        db:close()
    )lua"), "");
}

// A callback whose SQL calls it again recursed through SQLite's frames until the stack ran
// out. The recursion stops 128 callbacks deep, through one database or two, as an SQL error
// the callbacks above pass on; one that branches at every level is not tried branch by branch
// on the way out; and the databases go on working.
TEST_F(LuaSqliteTest, CallbacksThatRunSQLCallingThemAgainStopAtTheNestingBound)
{
    // `deeper` lowers `depth` before it raises, and passes level 0 so that no position is added to
    // the message at each level. The outer `exec` calls callback 1, which goes to depth 1;
    // callback 128 goes to depth 128, and the call it makes next is refused, so `deepest` is 128.
    // An error raised by `exec` itself skips the decrement, so the counters are zeroed before each
    // case. The collation query needs two rows, since sorting one compares nothing. Trying both
    // branches at every level would mean about 2^128 calls; the limit of 400 rules that out.
    EXPECT_EQ(run(R"lua(
        local a, b = sqlite3.open_memory(), sqlite3.open_memory()
        local depth, deepest, calls = 0, 0, 0
        -- Runs the SQL one level down, passing a failure on as this callback's own error.
        local function deeper(db, sql, callback)
            depth = depth + 1
            calls = calls + 1
            deepest = math.max(deepest, depth)
            local code = db:exec(sql, callback)
            depth = depth - 1
            if code ~= sqlite3.OK then error(db:errmsg(), 0) end
            return 0
        end
        local twoRows = "SELECT v FROM (SELECT 'x' AS v UNION ALL SELECT 'y') ORDER BY v COLLATE "
        local cases = {
            {"function", function()
                a:create_function("again", 0, function() deeper(a, "SELECT again()") end)
                return a:exec("SELECT again()"), a:errmsg()
            end},
            {"exec row callback", function()
                -- A row callback's error is exec's own.
                local function row() return deeper(a, "SELECT 1", row) end
                return sqlite3.ERROR, failure(a.exec, a, "SELECT 1", row)
            end},
            {"functions of two databases", function()
                a:create_function("fa", 0, function() deeper(b, "SELECT fb()") end)
                b:create_function("fb", 0, function() deeper(a, "SELECT fa()") end)
                return a:exec("SELECT fa()"), a:errmsg()
            end},
            {"collations, a new database at every level", function()
                -- A collation may not use its own database, but it may open another.
                local function newLevel()
                    local db = sqlite3.open_memory()
                    db:create_collation("c", function() deeper(newLevel(), twoRows .. "c") return 0 end)
                    return db
                end
                local top = newLevel()
                return top:exec(twoRows .. "c"), top:errmsg()
            end},
            {"two branches at every level", function()
                a:create_function("twice", 0, function()
                    deeper(a, "SELECT twice()")
                    deeper(a, "SELECT twice()")
                end)
                return a:exec("SELECT twice()"), a:errmsg()
            end, 400},
        }
        for _, case in ipairs(cases) do
            local name, start, mostCalls = unpack(case)
            depth, deepest, calls = 0, 0, 0
            local code, message = start()
            check(name .. ": failed", code ~= sqlite3.OK, true)
            check(name .. ": message", message:find("callbacks nested 128 deep", 1, true) ~= nil, true)
            check(name .. ": deepest", deepest, 128)
            check(name .. ": calls", calls <= (mostCalls or 128), true)
            for _, db in ipairs({a, b}) do
                check(name .. ": usable", db:exec("CREATE TABLE IF NOT EXISTS t (v); INSERT INTO t VALUES (1)"), sqlite3.OK)
                check(name .. ": rows", firstRow(db, "SELECT count(*) FROM t") > 0, true)
            end
        end
        a:close()
        b:close()
    )lua"), "");
}

// The database is a file because the last part needs two connections contending for one lock, and
// separate in-memory databases share nothing. The steps build on each other. The first insert
// leaves one row in h, and every later count of 1 refers to it: the update and delete are rolled
// back, the insert of 2 is vetoed, 5 and 6 go with their transaction, 7 is deleted again, and 3
// and the `stop()` insert are interrupted. A new step placed in between has to leave the table
// with that one row.
TEST_F(LuaSqliteTest, HooksAndHandlersSeeEveryChange)
{
    // Hooks get their user value first; the update hook adds the operation, database, table and
    // rowid. The trace shows the bound text filled in, its quote doubled. The delete has a WHERE
    // clause because SQLite can empty a whole table without calling the update hook. After a
    // failed hook the insert of 6 still succeeds, but COMMIT is refused, so the script must roll
    // back itself. The progress handler returns true on its third call, hence 3. The busy handler
    // counts from 0 and returns n < 2, so it is called with 0, 1 and 2 before BUSY.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open(dbPath)
        local log = {}
        local function record(...) log[#log + 1] = joined(...) end
        db:exec("CREATE TABLE h (v)")
        db:update_hook(record, "u")
        db:commit_hook(function(ud) record(ud) end, "commit")
        db:rollback_hook(record, "rollback")
        db:trace(record, "trace")
        local insert = db:prepare("INSERT INTO h VALUES (?)")
        insert:bind_values("it's")
        insert:step()
        insert:finalize()
        db:exec("BEGIN; UPDATE h SET v = 2; DELETE FROM h WHERE v = 2; ROLLBACK")
        check("log", table.concat(log, ";"), table.concat({
            "trace|INSERT INTO h VALUES ('it''s')", "u|" .. sqlite3.INSERT .. "|main|h|1", "commit",
            "trace|BEGIN;", "trace|UPDATE h SET v = 2;", "u|" .. sqlite3.UPDATE .. "|main|h|1",
            "trace|DELETE FROM h WHERE v = 2;", "u|" .. sqlite3.DELETE .. "|main|h|1", "trace|ROLLBACK", "rollback"}, ";"))
        db:trace(nil) db:update_hook(nil) db:rollback_hook(nil)

        -- A true answer from the commit hook turns the commit into a rollback.
        db:commit_hook(function() return true end)
        check("vetoed", db:exec("INSERT INTO h VALUES (2)"), sqlite3.CONSTRAINT)
        db:commit_hook(nil)
        check("rows after veto", firstRow(db, "SELECT count(*) FROM h"), 1)

        -- A change hook that fails inside a transaction keeps the transaction from committing.
        db:exec("BEGIN")
        db:update_hook(function() error("hook failed") end)
        local failed = db:exec("INSERT INTO h VALUES (5)")
        db:update_hook(nil)
        local later = db:exec("INSERT INTO h VALUES (6)")
        local commit = db:exec("COMMIT")
        check("transaction", joined(failed, later, commit), joined(sqlite3.INTERRUPT, sqlite3.OK, sqlite3.CONSTRAINT))
        check("commit message", db:errmsg():match("hook failed$"), "hook failed")
        db:exec("ROLLBACK")
        check("rows after failed hook", firstRow(db, "SELECT count(*) FROM h"), 1)
        check("next transaction", db:exec("INSERT INTO h VALUES (7); DELETE FROM h WHERE v = 7"), sqlite3.OK)

        local calls = 0
        db:progress_handler(1, function(ud) calls = calls + 1 return calls >= 3 end)
        check("progress interrupts", db:exec("INSERT INTO h VALUES (3)"), sqlite3.INTERRUPT)
        check("progress calls", calls, 3)
        db:progress_handler(0)
        db:create_function("stop", 0, function() db:interrupt() end)
        check("interrupt", db:exec("INSERT INTO h SELECT stop()"), sqlite3.INTERRUPT)
        check("rows after interrupts", firstRow(db, "SELECT count(*) FROM h"), 1)

        -- A second connection waits on the first's write lock through its busy handler.
        local other = sqlite3.open(dbPath)
        db:exec("BEGIN IMMEDIATE")
        local tries = {}
        check("busy handler", other:busy_handler(function(ud, n) tries[#tries + 1] = ud .. n return n < 2 end, "try"), sqlite3.OK)
        check("busy", other:exec("INSERT INTO h VALUES (4)"), sqlite3.BUSY)
        check("tries", table.concat(tries, ","), "try0,try1,try2")
        other:busy_handler(function() error("busy failed") end)
        check("busy error", other:exec("INSERT INTO h VALUES (4)"), sqlite3.BUSY)
        check("busy message", other:errmsg():match("busy failed$"), "busy failed")
        check("busy timeout", other:busy_timeout(1), sqlite3.OK)
        check("busy after timeout", other:exec("INSERT INTO h VALUES (4)"), sqlite3.BUSY)
        db:exec("COMMIT")
        check("free again", other:exec("INSERT INTO h VALUES (4)"), sqlite3.OK)
        other:close()
        db:close()
    )lua"), "");
}

// A backup copies a database page by page; it keeps both databases alive and refuses to run
// once either is closed.
TEST_F(LuaSqliteTest, BackupCopiesOneDatabaseIntoAnother)
{
    // The destination comes first in `backup_init`, then the source. The source fills two pages,
    // the first page with the schema and one for table b, so after `step(1)` the count is 2 with 1
    // remaining; -1 copies whatever is left. Both counts are read after a step, because SQLite
    // updates them only there. Copying a database onto itself or naming an unknown schema gives
    // nil instead of a backup object. Once the source is closed, stepping raises an error while
    // `finish` still answers OK. In `abandoned` nothing keeps the backup after its first page, so
    // all three objects are left to the collector.
    EXPECT_EQ(run(R"lua(
        local source = sqlite3.open(dbPath)
        source:exec("CREATE TABLE b (v); INSERT INTO b VALUES ('copied')")
        local target = sqlite3.open_memory()
        local backup = sqlite3.backup_init(target, "main", source, "main")
        check("step one page", backup:step(1), sqlite3.OK)
        check("pages", joined(backup:pagecount(), backup:remaining()), "2|1")
        check("step the rest", backup:step(-1), sqlite3.DONE)
        check("remaining", backup:remaining(), 0)
        check("finish", backup:finish(), sqlite3.OK)
        check("finished", failure(backup.step, backup):find("finished sqlite backup", 1, true) ~= nil, true)
        check("copy", firstRow(target, "SELECT v FROM b"), "copied")

        local onto, code = sqlite3.backup_init(source, "main", source, "main")
        check("onto itself", joined(onto, code), "nil|" .. sqlite3.ERROR)
        check("missing name", sqlite3.backup_init(target, "main", source, "nowhere"), nil)

        local pending = sqlite3.backup_init(target, "main", source, "main")
        source:close()
        check("closed source", failure(pending.step, pending, -1):find("closed database", 1, true) ~= nil, true)
        check("finish after close", pending:finish(), sqlite3.OK)

        -- Collected before the databases, with them, or after: no order touches freed memory.
        local function abandoned()
            local a, b = sqlite3.open_memory(), sqlite3.open_memory()
            a:exec("CREATE TABLE x (v)")
            sqlite3.backup_init(b, "main", a, "main"):step(1)
        end
        abandoned()
        collectgarbage()
        collectgarbage()
        target:close()
    )lua"), "");
}

// A backup left unfinished when its target closed was finished later by its collector, on the
// freed connection (under the sanitizer: a use after free). Closing either end finishes it
// first; the other end goes on, and the backup says why it can do no more.
TEST_F(LuaSqliteTest, ClosingEitherDatabaseFinishesItsBackupsFirst)
{
    // Two closing ends times two ways of finishing make four rounds. One page of at least two is
    // copied first, so the backup is unfinished when its database closes. The CREATE TABLE on the
    // other end needs a write lock and succeeds only if the backup no longer holds that database;
    // IF NOT EXISTS is there because the source file keeps table o between rounds. `halfDone` is a
    // function so that its locals are gone when the collector runs. In the last part the exclusive
    // lock stops the source from being read, so the busy handler runs in mid-step and its `false`
    // ends the step with BUSY.
    EXPECT_EQ(run(R"lua(
        local setup = sqlite3.open(dbPath)
        setup:exec("CREATE TABLE b (v); INSERT INTO b VALUES ('copied')")
        setup:close()
        for _, closing in ipairs({"target", "source"}) do
            for _, finishing in ipairs({"finished by the script", "left to the collector"}) do
                local name = closing .. " closed, " .. finishing
                local function halfDone()
                    local ends = {source = sqlite3.open(dbPath), target = sqlite3.open_memory()}
                    local backup = sqlite3.backup_init(ends.target, "main", ends.source, "main")
                    check(name .. ": one page", backup:step(1), sqlite3.OK)
                    check(name .. ": close", ends[closing]:close(), sqlite3.OK)
                    check(name .. ": step", failure(backup.step, backup, -1):find("closed database", 1, true) ~= nil, true)
                    local other = ends[closing == "target" and "source" or "target"]
                    check(name .. ": other end", other:exec("CREATE TABLE IF NOT EXISTS o (v)"), sqlite3.OK)
                    if finishing == "finished by the script" then
                        check(name .. ": finish", backup:finish(), sqlite3.OK)
                        check(name .. ": finish again", failure(backup.finish, backup):find("finished sqlite backup", 1, true) ~= nil, true)
                        other:close()
                    end
                end
                halfDone()
                collectgarbage()
                collectgarbage()
            end
        end
        -- A database in the middle of a backup's step can't be closed from a busy handler.
        local source, target = sqlite3.open(dbPath), sqlite3.open_memory()
        local locker = sqlite3.open(dbPath)
        locker:exec("BEGIN EXCLUSIVE")
        local backup = sqlite3.backup_init(target, "main", source, "main")
        local refused
        source:busy_handler(function() refused = failure(target.close, target) return false end)
        check("busy step", backup:step(-1), sqlite3.BUSY)
        check("close refused", refused ~= nil and refused:find("inside one of its callbacks", 1, true) ~= nil, true)
        locker:exec("COMMIT")
        check("step after", backup:step(-1), sqlite3.DONE)
        check("finish after", backup:finish(), sqlite3.OK)
        check("copy", firstRow(target, "SELECT v FROM b"), "copied")
        for _, db in ipairs({locker, source, target}) do db:close() end
    )lua"), "");
}

// A busy handler runs inside the backup's step: finishing the backup there would free it
// under SQLite. The finish is refused, and the backup goes on once the lock is gone.
TEST_F(LuaSqliteTest, ABackupCanNotBeFinishedFromItsOwnStepsBusyHandler)
{
    // The target is a file here, since another connection can't lock an in-memory database. In the
    // first round the lock stops the backup from reading its source, in the second from writing
    // its target, and the handler is set on the connection that has to wait. `backup` is created
    // before the handler so the closure can capture it. `refused` starts as nil, so the message
    // check also fails if the handler never ran. BUSY does not end a backup: after the COMMIT the
    // same object copies everything, and its `finish` returns OK. The second round overwrites the
    // copy made by the first.
    EXPECT_EQ(run(R"lua(
        local setup = sqlite3.open(dbPath)
        setup:exec("CREATE TABLE b (v); INSERT INTO b VALUES ('copied')")
        setup:close()
        local targetPath = dbPath .. ".copy"
        for _, locked in ipairs({"source", "target"}) do
            local ends = {source = sqlite3.open(dbPath), target = sqlite3.open(targetPath)}
            local locker = sqlite3.open(locked == "source" and dbPath or targetPath)
            check(locked .. ": lock", locker:exec("BEGIN EXCLUSIVE"), sqlite3.OK)
            local backup = sqlite3.backup_init(ends.target, "main", ends.source, "main")
            local refused
            ends[locked]:busy_handler(function() refused = failure(backup.finish, backup) return false end)
            check(locked .. ": busy step", backup:step(-1), sqlite3.BUSY)
            check(locked .. ": finish refused", refused, "attempt to finish an sqlite backup from inside a callback of its databases")
            locker:exec("COMMIT")
            check(locked .. ": step after", backup:step(-1), sqlite3.DONE)
            check(locked .. ": finish after", backup:finish(), sqlite3.OK)
            check(locked .. ": copy", firstRow(ends.target, "SELECT v FROM b"), "copied")
            for _, db in ipairs({locker, ends.source, ends.target}) do db:close() end
        end
    )lua"), "");
}

// The open flags decide when a failure shows. A read-only connection opens normally and fails only
// on its first write, with READONLY. Read-write without the create flag can't open a missing file,
// and the create flag alone is misuse, because SQLite wants read-only or read-write named as well.
// `temp_directory` tells no argument from an explicit nil: the first only reads, the second
// resets, and setting or resetting returns the earlier value. SQLite keeps that setting for the
// whole process, so it has to be reset here or it would carry over to later databases.
TEST_F(LuaSqliteTest, OpenFlagsPointersTypesAndTemporaryStatements)
{
    // The earlier writes to f were refused, so ann gets rowid 1. Column indexes start at 0: index
    // 1 is `name`, and with four columns index 4 is out of range. `score * 2` is an expression
    // without a declared type, so its entry is nil; the explicit bounds 1 and 4 in `unpack` keep
    // that trailing nil, which the table's length might drop. `close_vm(true)` has to be checked
    // before `close_vm()`, which would close the script's statements too. After the failed library
    // load, the SQL function must still answer "not authorized", which shows that the attempt did
    // not leave loading switched on.
    EXPECT_EQ(run(R"lua(
        local db = sqlite3.open(dbPath)
        db:exec("CREATE TABLE IF NOT EXISTS f (id INTEGER PRIMARY KEY, name TEXT, score REAL)")
        check("filename", db:db_filename("main"), dbPath)
        check("no such schema", db:db_filename("nowhere"), nil)
        check("memory filename", sqlite3.open_memory():db_filename("main"), "")

        local readonly = sqlite3.open(dbPath, sqlite3.OPEN_READONLY)
        check("read only", readonly:exec("INSERT INTO f (name) VALUES ('x')"), sqlite3.READONLY)
        readonly:close()
        local missing, code = sqlite3.open(dbPath .. ".missing", sqlite3.OPEN_READWRITE)
        check("no create", joined(missing, code), "nil|" .. sqlite3.CANTOPEN)
        check("neither read nor write", select(2, sqlite3.open(dbPath, sqlite3.OPEN_CREATE)), sqlite3.MISUSE)
        check("uri", sqlite3.open("file:" .. dbPath .. "?mode=ro", sqlite3.OPEN_READONLY + sqlite3.OPEN_URI):exec("DELETE FROM f"), sqlite3.READONLY)
        check("lversion", type(sqlite3.lversion()), "string")

        check("same object", sqlite3.open_ptr(db:get_ptr()), db)
        local other = sqlite3.open_memory()
        local pointer = other:get_ptr()
        other:close()
        check("closed pointer", failure(sqlite3.open_ptr, pointer):find("not an open sqlite database", 1, true) ~= nil, true)

        local previous = sqlite3.temp_directory()
        check("set temp", sqlite3.temp_directory(dbPath:match("^(.*)/")), previous)
        check("read temp", sqlite3.temp_directory(), dbPath:match("^(.*)/"))
        check("reset temp", sqlite3.temp_directory(nil), dbPath:match("^(.*)/"))
        check("temp reset", sqlite3.temp_directory(), nil)

        local insert = db:prepare("INSERT INTO f (name, score) VALUES ('ann', 2.5)")
        insert:step()
        check("statement rowid", insert:last_insert_rowid(), 1)
        local select = db:prepare("SELECT id, name, score, score * 2 AS twice FROM f")
        check("get_type", select:get_type(1), "TEXT")
        check("get_types", joined(unpack(select:get_types(), 1, 4)), "INTEGER|TEXT|REAL|nil")
        check("get_utypes", joined(select:get_utypes()), "INTEGER|TEXT|REAL|nil")
        check("get_unames", joined(select:get_unames()), "id|name|score|twice")
        check("get_named_types", select:get_named_types().score, "REAL")
        check("type range", failure(select.get_type, select, 4):find("index out of range", 1, true) ~= nil, true)

        -- close_vm(true) finalizes only what the row iterators made; close_vm() all.
        local iterator = db:rows("SELECT 1")
        db:close_vm(true)
        check("iterator's statement", failure(iterator):find("closed sqlite statement", 1, true) ~= nil, true)
        check("script's statement", select:isopen(), true)
        db:close_vm()
        check("all statements", joined(select:isopen(), insert:isopen()), "false|false")

        -- Native code is loaded only when named; SQL text can never load it.
        local loaded, message = db:load_extension(dbPath .. ".no-such-library")
        check("load failure", joined(loaded, message ~= nil), "false|true")
        check("off again", db:exec("SELECT load_extension('" .. dbPath .. ".no-such-library')"), sqlite3.ERROR)
        check("not authorized", db:errmsg(), "not authorized")
        check("disable", db:load_extension(), true)
        db:close()
    )lua"), "");
}

// Callbacks that refer to their own database do not keep it alive, and a statement left in
// the middle of an aggregate is collected cleanly.
TEST_F(LuaSqliteTest, CallbacksDoNotKeepTheirDatabaseAlive)
{
    // `watch` has weak keys, so it doesn't keep a database alive itself, and `next(watch)` is nil
    // only once the key has been collected. Two passes are needed because a key with a finalizer
    // may leave a weak table only in the cycle after the finalizer ran. The function, the hook and
    // the aggregate's stored data all refer back to `db`; only the returned statement should hold
    // it. The first part must end with `watch` empty, since the second uses the same table. There
    // "Named" and "NAMED" are one function to SQLite, so removing the second must release the
    // token the first callback holds.
    EXPECT_EQ(run(R"lua(
        local watch = setmetatable({}, {__mode = "k"})
        local function withCallbacks()
            local db = sqlite3.open_memory()
            watch[db] = true
            db:create_function("f", 0, function(ctx) ctx:result(db:total_changes()) end)
            db:create_aggregate("g", 1, function(ctx) ctx:set_aggregate_data(db) end, function() end)
            db:update_hook(function() return db end)
            db:exec("CREATE TABLE t (v); INSERT INTO t VALUES (1), (2)")
            local halfway = db:prepare("SELECT g(v), f() FROM t")
            return halfway
        end
        local statement = withCallbacks()
        collectgarbage()
        collectgarbage()
        check("alive through its statement", next(watch) ~= nil, true)
        check("step", statement:step(), sqlite3.ROW)
        statement = nil
        collectgarbage()
        collectgarbage()
        check("collected", next(watch), nil)

        -- A callback removed under another spelling of its name is let go of as well.
        local db = sqlite3.open_memory()
        local function holding(token)
            watch[token] = true
            return function() return token end
        end
        db:create_function("Named", 0, holding({}))
        db:create_function("NAMED", 0, nil)
        collectgarbage()
        collectgarbage()
        check("removed callback", next(watch), nil)

        local closed = sqlite3.open_memory()
        closed:create_aggregate("g", 1, function(ctx) ctx:set_aggregate_data(closed) end, function() end)
        closed:exec("CREATE TABLE t (v); INSERT INTO t VALUES (1)")
        local unfinished = closed:prepare("SELECT g(v) FROM t")
        closed:close()
        check("closed", unfinished:isopen(), false)
    )lua"), "");
}

} // namespace
