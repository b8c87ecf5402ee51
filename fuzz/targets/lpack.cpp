// Binary unpacking of received bytes: the input starts with a format (its length in the first
// byte), then the data, which is unpacked in pieces as a script reads a stream, and each
// piece is packed again from the values it gave.
#include "fuzz/FuzzTarget.h"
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

fennec::fuzz::LuaDriver* s_driver = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_driver = new fennec::fuzz::LuaDriver(luaopen_pack, kDriver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    s_driver->run(data, size);
    return 0;
}
