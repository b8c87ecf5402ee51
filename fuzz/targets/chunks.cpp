// Script chunks: enciphered chunks (the "XXTEA" sign, then the chunk enciphered under the test
// key) and chunk archives (a zip of chunks, itself enciphered or not) preloaded by module
// name, read through the file service as the script host loads them. Chunks are compiled,
// never run.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

extern "C" {
#include <lua.h>
}

namespace {

fennec::CCLuaStack* s_stack = nullptr;

// Forgets the modules an archive preloaded, so one run's chunks do not stay for the next.
void clearPreloaded(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_newtable(L);
    lua_setfield(L, -2, "preload");
    lua_pop(L, 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    // The script engine the runs use is the one script calls go through.
    fennec::fuzz::runInScriptCall([] {});
    s_stack = fennec::CCLuaEngine::defaultEngine()->getLuaStack();
    static const char key[] = "fuzz-test-key";
    s_stack->setXXTEAKeyAndSign(key, sizeof key - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 128 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("chunks.zip", data, size);
    lua_State* L = s_stack->getLuaState();
    s_stack->loadChunksFromZip("chunks.zip");
    clearPreloaded(L);
    // The same bytes as one chunk, enciphered or plain, compiled as a required module is; the
    // function or the error message it leaves goes with the rest of the stack.
    fennec::CCLuaStack::lua_loadbuffer(L, reinterpret_cast<const char*>(data), static_cast<int>(size), "chunk");
    lua_settop(L, 0);
    fennec::fuzz::endRun();
    return 0;
}
