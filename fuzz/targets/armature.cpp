// Armature data files, XML and JSON, as a game adds them by name: armatures with bones and
// their displays, animations with movements, bone tracks and frames, and texture data with
// contours. The input is read as both formats.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/ScriptCall.h"

#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"

using fennec::extension::CCArmatureDataManager;
using fennec::extension::CCDataReaderHelper;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::ScriptCallEngine::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("hero.xml", data, size);
    fennec::fuzz::setMemoryFile("hero.json", data, size);
    fennec::fuzz::ScriptCallEngine* engine = fennec::fuzz::ScriptCallEngine::install();
    engine->call([] { CCDataReaderHelper::addDataFromFile("hero.xml"); });
    engine->call([] { CCDataReaderHelper::addDataFromFile("hero.json"); });
    // Each run starts from an empty registry, so nothing one file added shapes the next.
    CCDataReaderHelper::clear();
    CCArmatureDataManager::sharedArmatureDataManager()->removeAll();
    fennec::fuzz::endRun();
    return 0;
}
