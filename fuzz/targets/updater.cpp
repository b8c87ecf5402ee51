// The updater's downloaded package: the input is the zip the worker unpacks into a new install
// of a storage folder (under /dev/shm when there is one, so the per-file flushes cost nothing).
// Every check of the archive's directory runs, then the extraction and the switch; what an
// accepted package installed is removed after its run, so no run sees another one's files.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "extensions/AssetsManager/PackageArchive.h"
#include "platform_linux/files/InstallFolder.h"

namespace {

std::string s_root;

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    remove(path);
    return 0;
}

void removeTree(const std::string& path)
{
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/fennec-fuzz-updater-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("fuzz: no folder for the updater's storage");
        std::abort();
    }
    s_root = pattern;
    // The folder goes with the process, however the run ends.
    std::atexit([] { removeTree(s_root); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    const std::string storage = s_root + "/assets/";
    bool installed = false;
    {
        fennec::platform::InstallFolder folder(storage);
        std::string failure;
        if (!folder.open(&failure)) {
            std::fprintf(stderr, "fuzz: the install folder did not open: %s\n", failure.c_str());
            std::abort();
        }
        FILE* package = std::fopen(folder.packagePath().c_str(), "wb");
        if (package == nullptr || std::fwrite(data, 1, size, package) != size || std::fclose(package) != 0) {
            std::perror("fuzz: the package was not written");
            std::abort();
        }
        const std::atomic<bool> abort(false);
        std::string reason;
        installed = fennec::extension::PackageArchive::unpack(folder, abort, &reason) ==
                    fennec::extension::PackageArchive::kInstalled;
    }
    // A refused package leaves nothing behind (the reader throws its staging away); an
    // installed one would become the base the next run stages from.
    if (installed) {
        removeTree(s_root + "/assets");
        removeTree(s_root + "/.assets.fennec-update");
    }
    fennec::fuzz::endRun();
    return 0;
}
