// Lua helpers the module tests prepend to their scripts: bytes as hex text and a check that
// names the failing row.
#ifndef FENNEC_TESTS_LUA_LUA_EXTENSIONS_LUACHECKHELPERS_H
#define FENNEC_TESTS_LUA_LUA_EXTENSIONS_LUACHECKHELPERS_H

namespace fennec_test {

const char kLuaCheckHelpers[] = R"lua(
local function hex(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02X ", c:byte()) end):gsub(" $", ""))
end
local function check(row, actual, expected)
    if actual ~= expected then
        error(string.format("%s: got [%s], expected [%s]", tostring(row), tostring(actual), tostring(expected)), 2)
    end
end
-- The error text of a call, or "no error".
local function failure(f, ...)
    local ok, message = pcall(f, ...)
    return ok and "no error" or tostring(message)
end
-- All results of a call, joined with "|".
local function joined(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    return table.concat(parts, "|")
end
)lua";

} // namespace fennec_test

#endif
