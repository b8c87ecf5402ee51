// Module lookup through the file service: every package.path segment becomes a candidate
// that the file search paths resolve, so modules live in the bundle, the writable directory
// or enciphered files alike.
#include "scripting/lua/fennec_support/Fennec_lua_loader.h"

#include <memory>

extern "C" {
#include <lauxlib.h>
}

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "scripting/lua/fennec_support/CCLuaStack.h"

namespace fennec {

std::string luaModuleFileName(const std::string& moduleName)
{
    std::string filename = moduleName;
    const size_t suffix = filename.rfind(".lua");
    if (suffix != std::string::npos)
        filename = filename.substr(0, suffix);
    for (size_t i = 0; i < filename.size(); ++i) {
        if (filename[i] == '.')
            filename[i] = '/';
    }
    return filename + ".lua";
}

} // namespace fennec

// The candidate a package.path segment makes for the file name.
static std::string candidateFor(std::string segment, const std::string& filename)
{
    if (segment.compare(0, 2, "./") == 0)
        segment = segment.substr(2);
    const size_t mark = segment.find("?.lua");
    if (mark != std::string::npos)
        segment = segment.substr(0, mark);
    return segment + filename;
}

int fennec_lua_loader(lua_State* L)
{
    USING_NS_FN;
    const std::string filename = luaModuleFileName(luaL_checkstring(L, 1));

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char* pathText = lua_tostring(L, -1);
    const std::string searchPath = pathText ? pathText : "";
    lua_pop(L, 2);

    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    std::string chunkName;
    bool found = false;
    size_t begin = 0;
    while (!found && begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string candidate = candidateFor(searchPath.substr(begin, end - begin), filename);
        chunkName = utils->fullPathForFilename(candidate.c_str());
        found = utils->isFileExist(chunkName);
        begin = end + 1;
    }
    if (!found)
        return 0;

    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(utils->getFileData(chunkName.c_str(), "rb", &size));
    if (!data) {
        // Found but unreadable: require reports this instead of running an empty module.
        CCLog("[LUA ERROR] load \"%s\", error: cannot open/read file.", chunkName.c_str());
        lua_pushfstring(L, "\n\tcannot read '%s'", chunkName.c_str());
        return 1;
    }
    CCLuaStack::lua_loadbuffer(L, reinterpret_cast<const char*>(data.get()), static_cast<int>(size),
                               chunkName.c_str());
    return 1;
}
