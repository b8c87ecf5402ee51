// The protocol-buffer wire module through a real Lua state: encoders, decoders, zig-zag,
// fixed-width numbers and the bounded buffer.
#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"

namespace {

// Drives the pb module from tables of calls and expected results, one table per script. Encoders
// are compared by the hex of the bytes they write, decoders by their results joined with "|", and
// refusals by the end of the error message. The last test instead takes one buffer through
// filling, overflow, clearing and reuse, where each step depends on the one before.
class LuaProtobufTest : public fennec_test::LuaEngineFixture
{
protected:
    std::string run(const std::string& code)
    {
        // pb is required before the test's code because opening it is what creates the global the
        // rows use. An encoder takes its write function as the first argument and may call it
        // several times, so written collects the pieces and joins them.
        return runLua(std::string(fennec_test::kLuaCheckHelpers) + R"lua(
            require "pb"
            -- What an encoder hands its write function, as hex.
            local function written(encoder, ...)
                local parts = {}
                encoder(function(bytes) parts[#parts + 1] = bytes end, ...)
                return hex(table.concat(parts))
            end
        )lua" + code);
    }
};

TEST_F(LuaProtobufTest, EncodersWriteTheWireBytes)
{
    // A varint holds seven bits per byte, lowest first, with the high bit set on all but the last:
    // 300 = 2 * 128 + 44 gives AC 02. Out-of-range numbers are clamped, not wrapped: -1 becomes 0
    // when unsigned, 2^70 the largest 64-bit value, and 2^40 as "i" FF FF FF 7F. A signed -1 takes
    // all 64 bits, hence ten bytes. struct_pack's format is a character code of which only the low
    // byte counts, so adding 256 changes nothing; fixed-width values are little-endian.
    EXPECT_EQ(run(R"lua(
        local rows = {
            {pb.varint_encoder, {1}, "01"},
            {pb.varint_encoder, {127}, "7F"},
            {pb.varint_encoder, {128}, "80 01"},
            {pb.varint_encoder, {300}, "AC 02"},
            {pb.varint_encoder, {16383}, "FF 7F"},
            {pb.varint_encoder, {16384}, "80 80 01"},
            {pb.varint_encoder, {2^63}, "80 80 80 80 80 80 80 80 80 01"},
            {pb.varint_encoder, {2^32}, "80 80 80 80 10"},
            {pb.varint_encoder, {-1}, "00"},
            {pb.varint_encoder, {2^70}, "FF FF FF FF FF FF FF FF FF 01"},
            {pb.signed_varint_encoder, {-1}, "FF FF FF FF FF FF FF FF FF 01"},
            {pb.signed_varint_encoder, {150}, "96 01"},
            {pb.struct_pack, {("I"):byte(), 1}, "01 00 00 00"},
            {pb.struct_pack, {("I"):byte() + 256, 1}, "01 00 00 00"},
            {pb.struct_pack, {("I"):byte(), -5}, "00 00 00 00"},
            {pb.struct_pack, {("i"):byte(), -2}, "FE FF FF FF"},
            {pb.struct_pack, {("i"):byte(), 2^40}, "FF FF FF 7F"},
            {pb.struct_pack, {("q"):byte(), -1}, "FF FF FF FF FF FF FF FF"},
            {pb.struct_pack, {("Q"):byte(), 2^40}, "00 00 00 00 00 01 00 00"},
            {pb.struct_pack, {("f"):byte(), 1.5}, "00 00 C0 3F"},
            {pb.struct_pack, {("d"):byte(), 1}, "00 00 00 00 00 00 F0 3F"},
        }
        for i, row in ipairs(rows) do
            check(i, written(row[1], unpack(row[2])), row[3])
        end
        check("unknown format", failure(pb.struct_pack, function() end, ("x"):byte(), 1):match("Unknown, format$"), "Unknown, format")
    )lua"), "");
}

TEST_F(LuaProtobufTest, DecodersReadAtZeroBasedOffsets)
{
    // Varint decoders return the value and the offset after it, so "x\172\2" read from 1 gives 300
    // and 3, while struct_unpack returns the value alone. Ten bytes of minus one read as unsigned
    // are 2^64 - 1, which a Lua number rounds to 2^64. Zig-zag maps -1 to 1 and 1 to 2; for -2^31
    // the 32-bit result has all bits set and comes back as -1, yet decoding accepts 4294967295 for
    // the same bits.
    EXPECT_EQ(run(R"lua(
        local minusOne = string.rep("\255", 9) .. "\1"
        local rows = {
            {pb.varint_decoder, {"\172\2", 0}, "300|2"},
            {pb.varint_decoder, {"x\172\2", 1}, "300|3"},
            {pb.varint_decoder, {"\128\128\128\128\16", 0}, tostring(2^32) .. "|5"},
            {pb.read_tag, {"\172\2z", 0}, "\172\2|2"},
            {pb.signed_varint_decoder, {minusOne, 0}, "-1|10"},
            {pb.varint_decoder, {minusOne, 0}, tostring(2^64) .. "|10"},
            {pb.struct_unpack, {("I"):byte(), "\254\255\255\255", 0}, "4294967294"},
            {pb.struct_unpack, {("i"):byte(), "x\254\255\255\255", 1}, "-2"},
            {pb.struct_unpack, {("q"):byte(), string.rep("\255", 8), 0}, "-1"},
            {pb.struct_unpack, {("Q"):byte(), "\0\0\0\0\0\1\0\0", 0}, tostring(2^40)},
            {pb.struct_unpack, {("f"):byte(), "\0\0\192\63", 0}, "1.5"},
            {pb.struct_unpack, {("d"):byte(), "\0\0\0\0\0\0\240\63", 0}, "1"},
            {pb.zig_zag_encode32, {-1}, "1"},
            {pb.zig_zag_encode32, {1}, "2"},
            {pb.zig_zag_encode32, {-2^31}, tostring(-1)},
            {pb.zig_zag_decode32, {3}, "-2"},
            {pb.zig_zag_decode32, {4294967295}, tostring(-2^31)},
            {pb.zig_zag_encode64, {-2^40}, tostring(2^41 - 1)},
            {pb.zig_zag_decode64, {2^41 - 1}, tostring(-2^40)},
        }
        for i, row in ipairs(rows) do
            check(i, joined(row[1](unpack(row[2]))), row[3])
        end
    )lua"), "");
}

TEST_F(LuaProtobufTest, RefusesOffsetsAndLengthsOutsideTheData)
{
    // An offset equal to the length passes the range check but leaves nothing to decode, so offset
    // 2 of two bytes gives the data error with empty text, while offset 3 is out of range. In
    // "\128\129" both bytes announce another one, so the number never ends. Fixed-width reads need
    // all their bytes: "i" at offset 1 of four finds only three. Only the end of each message is
    // compared, so any text in front of it is ignored.
    EXPECT_EQ(run(R"lua(
        local rows = {
            {pb.varint_decoder, {"\172\2", -1}, "Out of range"},
            {pb.varint_decoder, {"\172\2", -100000}, "Out of range"},
            {pb.read_tag, {"\172\2", 3}, "Out of range"},
            {pb.signed_varint_decoder, {"", 1}, "Out of range"},
            {pb.struct_unpack, {("i"):byte(), "\1\2\3\4", -1}, "Out of range"},
            {pb.struct_unpack, {("i"):byte(), "\1\2\3\4", 1}, "Out of range"},
            {pb.struct_unpack, {("d"):byte(), "\1\2\3\4", 0}, "Out of range"},
            {pb.struct_unpack, {("x"):byte(), "\1\2\3\4", 0}, "Unknown, format"},
            {pb.varint_decoder, {"\128\129", 0}, "error data \128\129, len:-1"},
            {pb.varint_decoder, {"\172\2", 2}, "error data , len:-1"},
            {pb.varint_decoder, {{}, 0}, "(string expected, got table)"},
        }
        for i, row in ipairs(rows) do
            local message = failure(row[1], unpack(row[2]))
            check(i, message:sub(-#row[3]), row[3])
        end
    )lua"), "");
}

TEST_F(LuaProtobufTest, BufferHoldsAtMost65535Bytes)
{
    // 65534 + 1 bytes fill the buffer exactly; one more is refused and must leave the length as it
    // was. sub counts from 1 with both ends included, and is stricter than string.sub: a reversed
    // range, a start of 0, an end past the content and a negative start all raise an error. The
    // methods are passed to failure unbound, with the buffer as an explicit first argument, which
    // also allows the call with a wrong self.
    EXPECT_EQ(run(R"lua(
        local buffer = pb.new_iostring()
        check("new", #buffer, 0)
        buffer:write(string.rep("a", 65534))
        buffer:write("b")
        check("full", #buffer, 65535)
        check("overflow", failure(buffer.write, buffer, "c"):match("Out of range$"), "Out of range")
        check("unchanged", #buffer, 65535)
        check("tostring", tostring(buffer), string.rep("a", 65534) .. "b")
        check("sub all", buffer:sub(1, #buffer), tostring(buffer))
        check("sub tail", buffer:sub(65534, 65535), "ab")
        for i, range in ipairs({{2, 1}, {0, 1}, {1, 65536}, {-1, 2}}) do
            check("sub " .. i, failure(buffer.sub, buffer, range[1], range[2]):match("Out of range$"), "Out of range")
        end
        buffer:clear()
        check("cleared", #buffer, 0)
        buffer:write("xy")
        check("reused", tostring(buffer), "xy")
        check("wrong self", failure(buffer.write, {}, "x"):find("protobuf.IOString expected", 1, true) ~= nil, true)
    )lua"), "");
}

} // namespace
