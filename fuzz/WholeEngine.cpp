/*
 * Lets a fuzz target run its reader with the real Lua engine, fixed graphics facts and an
 * off-screen GL context. runInScriptCall wraps the reader in a Lua closure and has the engine's
 * stack execute it, with callReader as the bridge back to C++. The script engine and the GL
 * surface are each created on first use and kept for later calls.
 */
#include "fuzz/WholeEngine.h"

#include "CCConfiguration.h"
#include "platform_linux/gl/GLSurface.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

namespace fennec {
namespace fuzz {

namespace {

int callReader(lua_State* L)
{
    // The reader arrives as an upvalue because the function is executed with no arguments.
    const auto* reader = static_cast<const std::function<void()>*>(lua_touserdata(L, lua_upvalueindex(1)));
    (*reader)();
    lua_pushinteger(L, 1);
    return 1;
}

CCLuaStack* scriptStack()
{
    // The initialiser runs once, so the engine is registered as the shared script engine on the
    // first call only.
    static CCLuaEngine* engine = [] {
        CCLuaEngine* installed = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(installed);
        return installed;
    }();
    return engine->getLuaStack();
}

} // namespace

void useDeviceFacts()
{
    // The provider is set before gatherGPUInfo so that the gathering can take these fixed values.
    CCConfiguration::setGLFactsProvider([](CCGLFacts& facts) {
        facts.maxTextureSize = 4096;
        facts.maxTextureUnits = 8;
        facts.extensions = "GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888 GL_OES_texture_npot";
        return true;
    });
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();
}

void useHeadlessGL()
{
    static GLSurface* surface = nullptr;
    if (surface != nullptr) {
        return;
    }
    GLSurfaceSettings settings;
    settings.backend = GLSurfaceBackend::Headless;
    settings.widthInPixels = 64;
    settings.heightInPixels = 64;
    surface = GLSurface::create(settings);
    // A surface that cannot be made current is as fatal as none: the process exits with status 2.
    if (surface == nullptr || !surface->makeCurrent()) {
        std::fprintf(stderr, "fuzz: no headless GL context; this target cannot run\n");
        std::exit(2);
    }
}

bool runInScriptCall(const std::function<void()>& reader)
{
    CCLuaStack* stack = scriptStack();
    lua_State* L = stack->getLuaState();
    // Lua holds only the address of the caller's function object, which must therefore outlive the
    // call. The const_cast is needed because Lua takes a plain void*; callReader restores the
    // const.
    lua_pushlightuserdata(L, const_cast<std::function<void()>*>(&reader));
    lua_pushcclosure(L, callReader, 1);
    // The call's result: 1 when the reader returned, 0 after a script error (logged).
    return stack->executeFunction(0) == 1;
}

} // namespace fuzz
} // namespace fennec
