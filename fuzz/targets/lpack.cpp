// Binary unpacking of received bytes: the input starts with a format (its length in the first
// byte), then the data, which is unpacked in pieces as a script reads a stream, and each
// piece is packed again from the values it gave.
#include "fuzz/LuaDriver.h"
#include "scripting/lua/lua_extensions/lpack.h"

namespace {

const char kDriver[] = R"lua(
return function(input)
    local formatLength = (input:byte(1) or 0) % 40
    local format = input:sub(2, 1 + formatLength)
    local data = input:sub(2 + formatLength)
    local position = 1
    for _ = 1, 64 do
        local results = {string.unpack(data, format, position)}
        local nextPosition = results[1]
        pcall(string.pack, format, unpack(results, 2))
        if nextPosition <= position then
            break
        end
        position = nextPosition
    end
end
)lua";

} // namespace

FENNEC_FUZZ_LUA_TARGET(luaopen_pack, kDriver, 64 * 1024)
