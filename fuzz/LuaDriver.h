// A Lua state made once per process with the script modules a target needs, and a driver
// function (Lua source) that each run calls with the input as a string, the way a game's
// script hands received bytes to a decoder. A Lua error is the decoder refusing the input.
#ifndef FENNEC_FUZZ_LUADRIVER_H
#define FENNEC_FUZZ_LUADRIVER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "fuzz/FuzzTarget.h"

namespace fennec {
namespace fuzz {

class LuaDriver
{
public:
    // `open` adds the modules; `driver` is a chunk that returns the function each run calls.
    LuaDriver(lua_CFunction open, const char* driver)
    {
        m_state = luaL_newstate();
        luaL_openlibs(m_state);
        lua_pushcfunction(m_state, open);
        if (lua_pcall(m_state, 0, 0, 0) != 0 || luaL_loadstring(m_state, driver) != 0 ||
            lua_pcall(m_state, 0, 1, 0) != 0) {
            std::fprintf(stderr, "fuzz: the Lua driver did not load: %s\n", lua_tostring(m_state, -1));
            std::abort();
        }
        m_driver = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }

    // Runs the driver on the bytes; what it returns or raises is dropped.
    void run(const uint8_t* data, size_t size)
    {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_driver);
        lua_pushlstring(m_state, reinterpret_cast<const char*>(data), size);
        lua_pcall(m_state, 1, 0, 0);
        lua_settop(m_state, 0);
        // A full collection now and then keeps the heap small without a cost on every run.
        if (++m_runs % 256 == 0)
            lua_gc(m_state, LUA_GCCOLLECT, 0);
    }

private:
    lua_State* m_state;
    int m_driver;
    unsigned m_runs = 0;
};

} // namespace fuzz
} // namespace fennec

// The entry points of a target whose reader is a script module: `open` adds the module, the
// driver source is run on each input up to `limit` bytes.
#define FENNEC_FUZZ_LUA_TARGET(open, driver, limit)                                  \
    namespace {                                                                      \
    fennec::fuzz::LuaDriver* s_luaDriver = nullptr;                                  \
    }                                                                                \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                               \
    {                                                                                \
        s_luaDriver = new fennec::fuzz::LuaDriver(open, driver);                     \
        return 0;                                                                    \
    }                                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)         \
    {                                                                                \
        if (!fennec::fuzz::tooLarge(size, limit)) {                                  \
            s_luaDriver->run(data, size);                                            \
        }                                                                            \
        return 0;                                                                    \
    }

#endif
