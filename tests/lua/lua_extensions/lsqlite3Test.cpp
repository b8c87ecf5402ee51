// The lsqlite3 module on real databases: one file in the writable directory and one in
// memory, values of every type through bound parameters, the row iterators, errors, and
// closing or collecting databases and statements in any order.
#include <filesystem>

#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"

namespace {

class LuaSqliteTest : public fennec_test::LuaEngineFixture
{
protected:
    std::string run(const std::string& code)
    {
        std::filesystem::create_directories(home.path() + "Documents");
        return runLua(std::string(fennec_test::kLuaCheckHelpers) + "local sqlite3 = require('lsqlite3')\n" +
                      "local dbPath = '" + home.path() + "Documents/scores.db'\n" + code);
    }
};

// Rows of every type go in through bind, bind_values and bind_names and come back through
// nrows and by stepping a statement, unchanged.
TEST_F(LuaSqliteTest, ValuesRoundTripThroughBoundParameters)
{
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

TEST_F(LuaSqliteTest, ExecCallsTheRowCallbackWithTextValues)
{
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

TEST_F(LuaSqliteTest, ErrorsComeBackAsCodesAndMessages)
{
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
        check("no extension loading", db.load_extension, nil)
    )lua"), "");
}

// Under the sanitizer these show that no order of collection touches freed memory.
TEST_F(LuaSqliteTest, CollectingInAnyOrderIsClean)
{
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

} // namespace
