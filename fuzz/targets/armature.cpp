// Armature data files, XML and JSON, as a game adds them by name: armatures with bones and
// their displays, animations with movements, bone tracks and frames, and texture data with
// contours. The input is read as both formats.
#include "fuzz/NamedFileReader.h"

#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"

using fennec::extension::CCArmatureDataManager;
using fennec::extension::CCDataReaderHelper;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseNamedFileReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each format is its own script call: a refusal of one still lets the other read.
    if (fennec::fuzz::readNamedFile(data, size, 64 * 1024, { "hero.xml", "hero.json" },
                                    [] { CCDataReaderHelper::addDataFromFile("hero.xml"); })) {
        fennec::fuzz::runInScriptCall([] { CCDataReaderHelper::addDataFromFile("hero.json"); });
        // Each run starts from an empty registry, so nothing one file added shapes the next.
        CCDataReaderHelper::clear();
        CCArmatureDataManager::sharedArmatureDataManager()->removeAll();
        fennec::fuzz::endRun();
    }
    return 0;
}
