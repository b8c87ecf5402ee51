// The legacy user-defaults XML file, which the settings read key by key and empty into the
// settings store. The reader works on real files (it stats, rewrites and deletes the legacy
// file), so each process gets a private folder, and each run starts from an empty store with
// the input as the legacy file.
#include "fuzz/FuzzTarget.h"

#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/user_default/CCUserDefault.h"

#include <string>
#include <unistd.h>

namespace {

std::string s_legacyPath;
std::string s_storePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    const std::string folder = fennec::fuzz::privateFolder("defaults");
    fennec::platform::setCacheDirectory(folder + "cache");
    fennec::platform::setWritableDirectory(folder + "data");
    s_legacyPath = fennec::platform::cacheDirectory() + "UserDefault.xml";
    s_storePath = fennec::platform::writableDirectory() + "UserDefaults.plist";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    unlink(s_storePath.c_str());
    fennec::platform::UserDefaultsStore::resetStandard();
    fennec::fuzz::writeWholeFile(s_legacyPath, data, size);

    // The keys of the seeds and the dictionary, each read once with its type, as a game does.
    fennec::CCUserDefault* defaults = fennec::CCUserDefault::sharedUserDefault();
    defaults->getBoolForKey("sound");
    defaults->getIntegerForKey("score");
    defaults->getFloatForKey("volume");
    defaults->getDoubleForKey("time");
    defaults->getStringForKey("name");
    defaults->getStringForKey("score");
    defaults->setIntegerForKey("level", 3);
    defaults->getStringForKey("level");
    defaults->flush();

    fennec::CCUserDefault::purgeSharedUserDefault();
    fennec::platform::UserDefaultsStore::resetStandard();
    fennec::fuzz::endRun();
    return 0;
}
