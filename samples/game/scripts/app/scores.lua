-- The high-score table: an SQLite database in the writable directory.
local sqlite3 = require("lsqlite3")

local scores = {}
local path = CCFileUtils:sharedFileUtils():getWritablePath() .. "scores.sqlite"
local db = nil

local function open()
    if db then
        return db
    end
    db = sqlite3.open(path)
    if not db then
        return nil
    end
    db:exec("CREATE TABLE IF NOT EXISTS scores (name TEXT NOT NULL, score INTEGER NOT NULL, played TEXT)")
    return db
end

-- Adds a score; returns its rank among all the scores kept (1 is the best).
function scores.add(name, score)
    local database = open()
    if not database then
        return nil
    end
    local insert = database:prepare("INSERT INTO scores (name, score, played) VALUES (?, ?, datetime('now'))")
    insert:bind_values(name, score)
    insert:step()
    insert:finalize()
    local rank = 1
    local better = database:prepare("SELECT COUNT(*) FROM scores WHERE score > ?")
    better:bind_values(score)
    for row in better:rows() do
        rank = row[1] + 1
    end
    better:finalize()
    return rank
end

-- The best `count` scores as { name =, score = } tables.
function scores.best(count)
    local database = open()
    local list = {}
    if not database then
        return list
    end
    local best = database:prepare("SELECT name, score FROM scores ORDER BY score DESC, rowid ASC LIMIT ?")
    best:bind_values(count)
    for name, score in best:urows() do
        list[#list + 1] = { name = name, score = score }
    end
    best:finalize()
    return list
end

return scores
