// The legacy user-defaults XML file, which the settings read key by key and empty into the
// settings store. The reader works on real files (it stats, rewrites and deletes the legacy
// file), so each process gets its own folder, in memory-backed /dev/shm where there is one,
// and each run starts from an empty store and the input as the legacy file.
#include "fuzz/FuzzTarget.h"

#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/user_default/CCUserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string s_folder;
std::string s_legacyPath;
std::string s_storePath;

void removeFolder()
{
    unlink(s_legacyPath.c_str());
    unlink(s_storePath.c_str());
    rmdir((s_folder + "/cache").c_str());
    rmdir((s_folder + "/data").c_str());
    rmdir(s_folder.c_str());
}

void writeLegacyFile(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(s_legacyPath.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("fuzz_userdefault: writing the legacy file");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    char folder[] = "/dev/shm/fennec-fuzz-defaults-XXXXXX";
    char fallback[] = "/tmp/fennec-fuzz-defaults-XXXXXX";
    const char* made = mkdtemp(folder);
    if (made == nullptr) {
        made = mkdtemp(fallback);
    }
    if (made == nullptr) {
        std::perror("fuzz_userdefault: mkdtemp");
        std::abort();
    }
    s_folder = made;
    fennec::platform::setCacheDirectory(s_folder + "/cache");
    fennec::platform::setWritableDirectory(s_folder + "/data");
    s_legacyPath = fennec::platform::cacheDirectory() + "UserDefault.xml";
    s_storePath = fennec::platform::writableDirectory() + "UserDefaults.plist";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    unlink(s_storePath.c_str());
    fennec::platform::UserDefaultsStore::resetStandard();
    writeLegacyFile(data, size);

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
