-- Turns tolua++'s output into the engine's binding conventions.
--
-- * Pointer results go through toluafix_pushusertype: engine objects are recorded in the
--   script registry (and neutralised when they die), value types are pushed as they are.
-- * Script-owned values are freed with toluafix_delete: engine objects are released, never
--   deleted, so a node a script made and added to a parent outlives its Lua value.
-- * LUA_FUNCTION parameters become handler ids, checked with toluafix_isfunction; LUA_TABLE
--   parameters are passed on as their stack index.
-- * Strings, numbers and booleans are checked strictly, so a wrong argument reaches the
--   argument error rather than another overload.
--
-- Every rewrite substitutes one call for another: no wrapper gains work per call.
--
-- Usage: luajit postprocess.lua RAW_CPP OUT_CPP UNBOUND_LIST

local function escape(text)
    return (text:gsub("[%^%$%(%)%%%.%[%]%*%+%-%?]", "%%%0"))
end

local function replacePlain(text, old, new, count)
    return (text:gsub(escape(old), (new:gsub("%%", "%%%%")), count))
end

local function rewrite(text)
    text = replacePlain(text, '#include "tolua++.h"',
        '#include "tolua++.h"\n#include "scripting/lua/fennec_support/tolua_fix.h"', 1)
    text = replacePlain(text, "tolua_pushusertype(tolua_S,(void*)tolua_ret,", "toluafix_pushusertype(tolua_S,tolua_ret,")
    text = replacePlain(text, "Mtolua_delete(self);", "toluafix_delete(self);")

    local placeholders = {
        { kind = "LUA_FUNCTION", check = "toluafix_isfunction", convert = "toluafix_ref_function" },
        { kind = "LUA_TABLE", check = "toluafix_istable", convert = "toluafix_totable" },
    }
    for _, p in ipairs(placeholders) do
        text = text:gsub("%(tolua_isvaluenil%(tolua_S,(%d+),&tolua_err%) || !tolua_isusertype%(tolua_S,%1,\""
            .. p.kind .. "\",(%d+),&tolua_err%)%)",
            "!" .. p.check .. "(tolua_S,%1,\"" .. p.kind .. "\",%2,&tolua_err)")
        text = text:gsub("!tolua_isusertype%(tolua_S,(%d+),\"" .. p.kind .. "\",(%d+),&tolua_err%)",
            "!" .. p.check .. "(tolua_S,%1,\"" .. p.kind .. "\",%2,&tolua_err)")
        text = text:gsub("%*%(%(" .. p.kind .. "%*%)%s*tolua_tousertype%(tolua_S,(%d+),0%)%)",
            p.convert .. "(tolua_S,%1,0)")
        -- The placeholder types are no Lua classes.
        text = replacePlain(text, ' tolua_usertype(tolua_S,"' .. p.kind .. '");\n', "")
    end

    -- Class checks remember their answers (the type names are the wrappers' literals).
    text = text:gsub("%f[%w_]tolua_isusertype%(tolua_S,", "toluafix_isusertype(tolua_S,")

    local strict = {
        tolua_isstring = "toluafix_isstring_strict",
        tolua_isnumber = "toluafix_isnumber_strict",
        tolua_isboolean = "toluafix_isboolean_strict",
    }
    for loose, checked in pairs(strict) do
        text = text:gsub("%f[%w_]" .. loose .. "%(", checked .. "(")
    end
    return text
end

local function readAll(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

local rawPath, outPath, unboundPath = arg[1], arg[2], arg[3]
local text = readAll(rawPath)

local unbound = {}
for line in readAll(unboundPath):gmatch("[^\r\n]+") do
    local name = line:match("^%s*(.-)%s*$")
    if name ~= "" then
        unbound[name] = true
    end
end

local listed, seen = {}, {}
for name in text:gmatch('tolua_cclass%(tolua_S,"([^"]+)"') do
    if unbound[name] and not seen[name] then
        seen[name] = true
        listed[#listed + 1] = name
    end
end
if #listed > 0 then
    table.sort(listed)
    io.stderr:write(string.format("%s: bound classes still listed as unbound in %s: %s\n",
        rawPath, unboundPath, table.concat(listed, ", ")))
    os.exit(1)
end

local out = assert(io.open(outPath, "wb"))
out:write(rewrite(text))
out:close()
