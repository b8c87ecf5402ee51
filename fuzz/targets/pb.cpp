// Protocol-buffer messages as a script decodes them from the network: tags, varints, zig-zag,
// fixed-width numbers and nested length-delimited fields, walked with the module's decoders,
// then the bytes gathered in a bounded buffer and read back.
#include "fuzz/LuaDriver.h"
#include "scripting/lua/lua_extensions/pb.h"

namespace {

// Offsets in walk count from zero and finish is exclusive. Each length-delimited field is tried as
// a nested message under pcall, so bytes that are not one end only that inner walk, and the outer
// walk still steps over the whole field; nesting stops at depth 16. For example, 0A 02 08 01 gives
// tag 10, wire type 2, length 2, then an inner walk of offsets 2 to 4 that reads tag 8 and value
// 1. The first input byte plus one sets the write size, 1 to 256 bytes, and a refused write ends
// the filling.
const char kDriver[] = R"lua(
local pb = pb
local DOUBLE, FLOAT, INT64, UINT32 = ("d"):byte(), ("f"):byte(), ("q"):byte(), ("I"):byte()

local function walk(data, position, finish, depth)
    while position < finish do
        local tagBytes
        tagBytes, position = pb.read_tag(data, position)
        local tag = pb.varint_decoder(tagBytes, 0)
        local wire = tag % 8
        if wire == 0 then
            local value = pb.varint_decoder(data, position)
            pb.zig_zag_decode64(value)
            pb.zig_zag_decode32(value)
            value, position = pb.signed_varint_decoder(data, position)
        elseif wire == 1 then
            pb.struct_unpack(DOUBLE, data, position)
            pb.struct_unpack(INT64, data, position)
            position = position + 8
        elseif wire == 2 then
            local length
            length, position = pb.varint_decoder(data, position)
            if length > finish - position then
                error("truncated field")
            end
            if depth < 16 then
                pcall(walk, data, position, position + length, depth + 1)
            end
            position = position + length
        elseif wire == 5 then
            pb.struct_unpack(FLOAT, data, position)
            pb.struct_unpack(UINT32, data, position)
            position = position + 4
        else
            error("unknown wire type")
        end
    end
end

return function(input)
    pcall(walk, input, 0, #input, 0)
    local buffer = pb.new_iostring()
    local step = (input:byte(1) or 1) + 1
    for first = 1, #input, step do
        if not pcall(buffer.write, buffer, input:sub(first, first + step - 1)) then
            break
        end
    end
    local size = #buffer
    if size > 0 then
        buffer:sub(1, size)
        pcall(buffer.sub, buffer, (input:byte(2) or 0) + 1, size)
    end
    tostring(buffer)
    buffer:clear()
end
)lua";

} // namespace

// The driver chunk copies the global pb into a local as it starts, so the module has to be open
// under that name before the chunk runs. The chunk's result is the function that takes an input.
FENNEC_FUZZ_LUA_TARGET(luaopen_pb, kDriver, 64 * 1024)
