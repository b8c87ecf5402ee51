-- Turns tolua++'s output into the engine's binding conventions.
--
-- * Pointer results go through toluafix_pushusertype: engine objects are recorded in the
--   script registry (and neutralised when they die), value types are pushed as they are.
-- * Script-owned values are freed with toluafix_delete: engine objects are released, never
--   deleted, so a node a script made and added to a parent outlives its Lua value. A script's
--   "delete" goes through scriptDelete, which also takes the value off the collector's list
--   and, for a plain value, leaves it NULL: neither the collector nor a later call reaches the
--   freed object.
-- * LUA_FUNCTION parameters become handler ids, checked with toluafix_isfunction; LUA_TABLE
--   parameters are passed on as their stack index.
-- * Strings, numbers and booleans take the conversions scripts are used to (a number for
--   text, numeric text for a number, nil or nothing for false). A LUA_STRING_OR_NIL parameter
--   also takes nil, which reaches the engine as NULL; any other text parameter refuses it.
-- * Overloaded functions try their overloads twice: first with exact Lua types only, then,
--   when none matched, with the conversions, so a call that fits one overload exactly never
--   reaches another by a conversion.
-- * An overload that falls back to another first compares the argument count and the Lua
--   types of its plain arguments, so a call meant for another overload leaves at once.
-- * Integer and enumeration parameters and variables are read with toluafix_tointeger: a
--   number the type cannot hold is an argument error naming the function (or variable) and
--   the argument, never an undefined conversion. An enumeration's values come from its
--   enumerators as the binding declarations name them.
--
-- * A method's wrapper reads its `self` once, in its class check.
--
-- Every other rewrite substitutes one call for another: no wrapper gains work per call but
-- the range test of an integer argument.
--
-- Usage: luajit postprocess.lua RAW_CPP OUT_CPP UNBOUND_LIST PKG

local function escape(text)
    return (text:gsub("[%^%$%(%)%%%.%[%]%*%+%-%?]", "%%%0"))
end

local function replacePlain(text, old, new, count)
    return (text:gsub(escape(old), (new:gsub("%%", "%%%%")), count))
end

local function readAll(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

local luaTypes = {
    toluafix_isnumber_exact = "LUA_TNUMBER",
    toluafix_isstring_exact = "LUA_TSTRING",
    toluafix_isboolean_exact = "LUA_TBOOLEAN",
}

-- The quick test of an overload's checks (one per line): a condition that holds whenever the
-- checks fail for the count or for a plain argument's type, and the checks it leaves to do;
-- nil when there is no such test.
local function quickReject(checks)
    local required, most = 0, nil
    local conditions, remaining = {}, {}
    for line in checks:gmatch("[^\n]+") do
        local check = line:gsub("%s*||%s*$", "")
        local noobj = line:match("isnoobj%(tolua_S,(%d+),")
        local name, index, def = line:match("^%s*!([%w_]+)%(tolua_S,(%d+),(%d),&tolua_err%)")
        if not name then
            name, index, def = line:match("^%s*!([%w_]+)%(tolua_S,(%d+),\"[^\"]*\",(%d),&tolua_err%)")
        end
        if noobj then
            most = tonumber(noobj) - 1
        else
            if name and def == "0" then
                index = tonumber(index)
                required = math.max(required, index)
                if luaTypes[name] then
                    conditions[#conditions + 1] = string.format("lua_type(tolua_S,%d) != %s", index, luaTypes[name])
                    check = nil
                end
            end
            remaining[#remaining + 1] = check
        end
    end
    if not most or most < required then
        return nil
    end
    table.insert(conditions, 1, string.format("tolua_argc < %d || tolua_argc > %d", required, most))
    if #remaining == 0 then
        remaining[1] = "     false"
    end
    return table.concat(conditions, " || "), table.concat(remaining, " ||\n")
end

local function rewriteOverloads(text)
    return (text:gsub("(static int tolua_[%w_]+%(lua_State%* tolua_S%)\n{\n tolua_Error tolua_err;\n) if %(\n(.-)\n %)\n  goto tolua_lerror;",
        function(head, checks)
            local reject, remaining = quickReject(checks)
            if not reject then
                return nil
            end
            return head .. " if (" .. reject .. ")\n  goto tolua_lerror;\n if (\n" .. remaining
                .. "\n )\n  goto tolua_lerror;"
        end))
end

local valueChecks = { "isstring", "iscppstring", "isnumber", "isboolean" }

-- The checks of plain values under `suffix`: "_exact" for an overload's first try, "" for the
-- checks with conversions. The string-or-nil parameters of the wrapper (indexes) keep nil.
local function valueChecksAs(checks, suffix, orNil)
    for _, name in ipairs(valueChecks) do
        checks = checks:gsub("%f[%w_]tolua_" .. name .. "%(tolua_S,(%d+),", function(index)
            local check = name == "iscppstring" and "isstring" or name
            if check == "isstring" and orNil[tonumber(index)] then
                check = "isstringornil"
            end
            return "toluafix_" .. check .. suffix .. "(tolua_S," .. index .. ","
        end)
    end
    return checks
end

local wrapperPattern = "(static int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n)(.-\n}\n#endif //#ifndef TOLUA_DISABLE)"
local checksPattern = "\n if %(\n(.-)\n %)\n  goto tolua_lerror;\n else\n(#?e?n?d?i?f?\n?) {\n"

-- Every wrapper's value checks take the conversions. An overload's wrapper checks exact types
-- first and, on the second try, its checks with conversions on the way to the overload before
-- it; the first overload starts the second try at the last one, and reports the argument error
-- of the second try.
local function rewriteValueChecks(text)
    local previous, hasNext = {}, {}
    for _, name, body in text:gmatch(wrapperPattern) do
        local fallback = body:match("\ntolua_lerror:\n return (tolua_[%w_]+)%(tolua_S%);")
        if fallback then
            previous[name] = fallback
            hasNext[fallback] = name
        end
    end
    local function lastOverload(name)
        while hasNext[name] do
            name = hasNext[name]
        end
        return name
    end
    return (text:gsub(wrapperPattern, function(head, name, body)
        local orNil = {}
        body = body:gsub("const _cstring ([%w_]+) = %(%(  const _cstring%)  tolua_tostring%(tolua_S,(%d+),",
            function(param, index)
                orNil[tonumber(index)] = true
                return "const char* " .. param .. " = ((const char*)  tolua_tostring(tolua_S," .. index .. ","
            end)
        if not previous[name] and not hasNext[name] then
            return head .. valueChecksAs(body, "", orNil)
        end
        local checks = body:match(checksPattern)
        if not checks then
            error(name .. ": an overload's wrapper without the argument checks this script knows")
        end
        local converted = valueChecksAs(checks, "", orNil)
        body = body:gsub(checksPattern, function(found, endif)
            return "\n if (\n" .. valueChecksAs(found, "_exact", orNil) .. "\n )\n  goto tolua_lerror;\n else\n"
                .. endif .. " {\n  tolua_converted:;\n"
        end, 1)
        local before = body
        if previous[name] then
            body = replacePlain(body, "\ntolua_lerror:\n return " .. previous[name] .. "(tolua_S);",
                "\ntolua_lerror:\n if (toluafix_converting && !(\n" .. converted .. "\n )) {\n"
                .. "  toluafix_converting = false;\n  goto tolua_converted;\n }\n return "
                .. previous[name] .. "(tolua_S);")
            assert(body ~= before, name .. ": no fallback to the overload before it")
            return head .. body
        end
        local last = lastOverload(name)
        body = replacePlain(body, "\n tolua_lerror:\n tolua_error(",
            "\n tolua_lerror:\n if (!toluafix_converting) {\n  toluafix_converting = true;\n  return " .. last
            .. "(tolua_S);\n }\n toluafix_converting = false;\n if (!(\n" .. converted
            .. "\n ))\n  goto tolua_converted;\n tolua_error(")
        assert(body ~= before, name .. ": no argument error")
        return "static int " .. last .. "(lua_State* tolua_S);\n" .. head .. body
    end))
end

-- A handler id is issued last, once the other arguments were read and `self` was found alive:
-- a wrapper that raises an error on the way (an integer out of range, a dead object) leaves no
-- function registered that nothing would release.
local function referenceFunctionsLast(text)
    return (text:gsub(wrapperPattern, function(head, name, body)
        local references = {}
        body = body:gsub("\n  LUA_FUNCTION [%w_]+ = toluafix_ref_function%(tolua_S,%d+,0%);", function(line)
            references[#references + 1] = line
            return ""
        end)
        if #references == 0 then
            return nil
        end
        local call = body:find("\n  {\n", 1, true)
        assert(call, name .. ": a handler parameter without the call block this script knows")
        return head .. body:sub(1, call - 1) .. table.concat(references) .. body:sub(call)
    end))
end

-- Every wrapper that asks how many arguments it was given asks once: the checks of parameters
-- with a default and of the end of the arguments compare the count, and a number parameter with
-- a default is read only when given (0 otherwise, as lua_tonumber gives for an absent value).
-- A boolean parameter's default also takes nil, so its check keeps its own test.
local function useArgumentCount(text)
    return (text:gsub(wrapperPattern, function(head, name, body)
        local defaulted = {}
        body = body:gsub("!(toluafix_is[%w_]+)%(tolua_S,(%d+),([^&\n]-)1,&tolua_err%)", function(check, index, middle)
            if check:find("boolean", 1, true) then
                return nil
            end
            defaulted[tonumber(index)] = true
            return "!(tolua_argc < " .. index .. " || " .. check .. "(tolua_S," .. index .. "," .. middle
                .. "0,&tolua_err))"
        end)
        body = body:gsub("!toluafix_isnoobj%(tolua_S,(%d+),&tolua_err%)",
            "!(tolua_argc < %1 || toluafix_isnoobj(tolua_S,%1,&tolua_err))")
        body = body:gsub("lua_tonumber%(tolua_S,(%d+)%)", function(index)
            if defaulted[tonumber(index)] then
                return "(tolua_argc < " .. index .. " ? 0 : lua_tonumber(tolua_S," .. index .. "))"
            end
        end)
        if body:find("tolua_argc", 1, true) then
            body = " const int tolua_argc = lua_gettop(tolua_S);\n" .. body
        end
        return head .. body
    end))
end

-- A wrapper that checks `self` hands its block on to the read of the object: every path to that
-- read passes the check (the first try's or the second's), which asks for the block anyway.
local function readSelfOnce(text)
    return (text:gsub(wrapperPattern, function(head, name, body)
        if not body:find("toluafix_isusertype(tolua_S,1,", 1, true) then
            return nil
        end
        body = replacePlain(body, "toluafix_isusertype(tolua_S,1,", "toluafix_isself(tolua_S,&tolua_self,")
        body = replacePlain(body, "toluafix_toself(tolua_S)", "toluafix_selfof(tolua_self)")
        return head .. " void* tolua_self = nullptr;\n" .. body
    end))
end

-- The enumerations the binding declarations of a group declare (following its $pfile lines):
-- the C++ name of each, qualified by its class when declared inside one, and the C++ names of
-- its enumerators.
local function declaredEnums(pkgPath)
    local enums = {}
    local directory = pkgPath:match("^(.*/)") or ""
    local seen = {}
    local function scan(path)
        if seen[path] then
            return
        end
        seen[path] = true
        local text = readAll(path):gsub("/%*.-%*/", ""):gsub("//[^\n]*", "")
        for included in text:gmatch('%$pfile%s+"([^"]+)"') do
            scan(directory .. included)
        end
        local classes = {}
        for name, first, body in text:gmatch("%f[%w_]class%s+([%w_]+)[^{;]*()(%b{})") do
            classes[#classes + 1] = { first = first, last = first + #body, name = name }
        end
        local function owner(position)
            local found
            for _, class in ipairs(classes) do
                if position > class.first and position < class.last and (not found or class.first > found.first) then
                    found = class
                end
            end
            return found and (found.name .. "::") or ""
        end
        local function add(position, name, body)
            local prefix = owner(position)
            local values = {}
            for item in body:sub(2, -2):gmatch("[^,]+") do
                local enumerator = item:match("^%s*([%a_][%w_]*)")
                if enumerator then
                    values[#values + 1] = prefix .. enumerator
                end
            end
            enums[prefix .. name] = values
        end
        for position, body, name in text:gmatch("()%f[%w_]typedef%s+enum%s*[%w_]*%s*(%b{})%s*([%w_]+)%s*;") do
            add(position, name, body)
        end
        for position, name, body in text:gmatch("()%f[%w_]enum%s+([%a_][%w_]*)%s*(%b{})") do
            add(position, name, body)
        end
    end
    scan(pkgPath)
    return enums
end

local floatTypes = { float = true, double = true }

-- Integer reads: every number read whose C type is no floating type goes through
-- toluafix_tointeger with the type's values, declared once per file.
local function rewriteIntegerReads(text, enums)
    local names, previous = {}, {}
    for _, name, body in text:gmatch(wrapperPattern) do
        names[name] = body:match("in function '([^']+)'") or body:match("in accessing variable '([^']+)'")
        previous[name] = body:match("\ntolua_lerror:\n return (tolua_[%w_]+)%(tolua_S%);")
    end
    local types, order = {}, {}
    local function typeObject(cType, isEnum)
        local object = "toluafix_type_" .. cType:gsub("::", "_"):gsub("%s+", "_")
        if not types[object] then
            local declaration
            if isEnum then
                local values = enums[cType]
                if not values then
                    error(cType .. ": an enumeration the binding declarations of this group do not declare")
                end
                declaration = "toluafix_enum_type<" .. table.concat({ cType, unpack(values) }, ", ") .. ">(\""
                    .. cType .. "\")"
            else
                declaration = "toluafix_integer_type<" .. cType .. ">(\"" .. cType .. "\")"
            end
            types[object] = "static constexpr ToluafixIntegerType " .. object .. " = " .. declaration .. ";"
            order[#order + 1] = object
        end
        return object
    end
    text = text:gsub(wrapperPattern, function(head, name, body)
        local function where()
            local n = name
            while not names[n] and previous[n] do
                n = previous[n]
            end
            return names[n] or error(name .. ": a wrapper whose function or variable name this script cannot find")
        end
        local variable = name:match("^tolua_set_") ~= nil
        local function read(cType, index, def, isEnum)
            cType = cType:gsub("^%s+", ""):gsub("%s+$", ""):gsub("%s+", " ")
            if floatTypes[cType] then
                return nil
            end
            local object = typeObject(cType, isEnum)
            if variable then
                return "toluafix_tointeger_variable<" .. cType .. ">(tolua_S," .. object .. ",\"" .. where() .. "\")"
            end
            if def == "0" then
                return "toluafix_tointeger<" .. cType .. ">(tolua_S," .. index .. "," .. object .. ",\"" .. where() .. "\")"
            end
            return "toluafix_tointeger<" .. cType .. ">(tolua_S," .. index .. "," .. def .. "," .. object .. ",\""
                .. where() .. "\")"
        end
        -- tolua++ reads an enumeration through int: ((E) (int)  tolua_tonumber(...)).
        body = body:gsub("%(%(([%w_:]+)%)%s*%(int%)%s*tolua_tonumber%(tolua_S,(%d+),([^\n]-)%)%)",
            function(cType, index, def)
                return read(cType, index, def, true)
            end)
        body = body:gsub("%(%(([%w_%s]-)%)%s*tolua_tonumber%(tolua_S,(%d+),([^\n]-)%)%)", function(cType, index, def)
            return read(cType, index, def, false)
        end)
        return head .. body
    end)
    if #order == 0 then
        return text
    end
    local declarations = {}
    for _, object in ipairs(order) do
        declarations[#declarations + 1] = types[object]
    end
    -- After the includes and using-declarations: before the first wrapper or collector.
    local first = text:find("\n#ifndef TOLUA_DISABLE", 1, true) or text:find("\n/* function to release", 1, true)
    assert(first, "no place for the integer types")
    return text:sub(1, first) .. "/* integer parameter types */\n" .. table.concat(declarations, "\n") .. "\n"
        .. text:sub(first + 1)
end

local function rewrite(text, enums)
    text = rewriteIntegerReads(text, enums)
    text = rewriteValueChecks(text)
    text = replacePlain(text, '#include "tolua++.h"',
        '#include "tolua++.h"\n#include "scripting/lua/fennec_support/tolua_fix.h"\n'
        .. '#include "scripting/lua/bindings/LuaScriptFunctions.h"', 1)
    text = replacePlain(text, "tolua_pushusertype(tolua_S,(void*)tolua_ret,", "toluafix_pushusertype(tolua_S,tolua_ret,")
    -- A "delete" wrapper (indented by two spaces; a collector's by a tab) also ends the value's
    -- hold on the object, which the collector would otherwise free or release again.
    text = replacePlain(text, "\n  Mtolua_delete(self);", "\n  scriptDelete(tolua_S,self);")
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

    -- Reads whose checks already ran: a number argument without a default is read straight
    -- (an absent one is 0 either way), and so is `self`, which passed its class check (a user
    -- value or nil).
    text = text:gsub("tolua_tonumber%(tolua_S,(%d+),0%)", "lua_tonumber(tolua_S,%1)")
    text = replacePlain(text, "tolua_tousertype(tolua_S,1,0)", "toluafix_toself(tolua_S)")
    -- The other checked user values, the end of the arguments, a nil in place of a value, and
    -- number and boolean results take their quick forms.
    text = text:gsub("tolua_tousertype%(tolua_S,(%d+),0%)", "toluafix_tousertype(tolua_S,%1)")
    text = text:gsub("%f[%w_]tolua_isnoobj%(", "toluafix_isnoobj(")
    text = text:gsub("%f[%w_]tolua_isvaluenil%(", "toluafix_isvaluenil(")
    text = text:gsub("%(toluafix_isvaluenil%(tolua_S,(%d+),&tolua_err%) || !toluafix_isusertype%(tolua_S,%1,"
        .. "(\"[^\"]*\",%d+,&tolua_err)%)%)", "!toluafix_isvalue_usertype(tolua_S,%1,%2)")
    text = text:gsub("%f[%w_]tolua_pushnumber%(", "lua_pushnumber(")
    text = text:gsub("%f[%w_]tolua_pushboolean%(", "lua_pushboolean(")
    return useArgumentCount(readSelfOnce(referenceFunctionsLast(rewriteOverloads(text))))
end

local rawPath, outPath, unboundPath, pkgPath = arg[1], arg[2], arg[3], arg[4]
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

-- Without the typedef (glTypes.pkg) tolua++ would take the name for a class.
if text:find('"LUA_STRING_OR_NIL"', 1, true) then
    io.stderr:write(rawPath .. ": LUA_STRING_OR_NIL is used in a group that does not include glTypes.pkg\n")
    os.exit(1)
end

local out = assert(io.open(outPath, "wb"))
out:write(rewrite(text, declaredEnums(pkgPath)))
out:close()
