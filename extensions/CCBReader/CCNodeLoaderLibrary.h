// The class names written in scene files and the loaders that build those nodes.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCNODELOADERLIBRARY_H
#define FENNEC_EXTENSIONS_CCBREADER_CCNODELOADERLIBRARY_H

#include <map>
#include <string>

#include "cocoa/CCObject.h"

namespace fennec {
namespace extension {

class CCNodeLoader;

class CCNodeLoaderLibrary : public CCObject
{
public:
    ~CCNodeLoaderLibrary() override;

    static CCNodeLoaderLibrary* library();
    static CCNodeLoaderLibrary* newDefaultCCNodeLoaderLibrary();
    // Made on first use with the standard loaders; lives as long as the process.
    static CCNodeLoaderLibrary* sharedCCNodeLoaderLibrary();

    void registerDefaultCCNodeLoaders();
    // A name already registered keeps its first loader.
    void registerCCNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader);
    // Case-sensitive; NULL when nothing is registered under the name.
    CCNodeLoader* getCCNodeLoader(const char* pClassName);
    void purge(bool pDelete);

private:
    std::map<std::string, CCNodeLoader*> m_CCNodeLoaders;
};

} // namespace extension
} // namespace fennec

#endif
