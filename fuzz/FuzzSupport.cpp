/*
 * Gives fuzz targets their per-run memory clean-up and their access to real files.
 * initialiseEngine has to come before the first endRun, because endRun pops the pool pushed there
 * and leaves a fresh one for the next run. Folders made by privateFolder are recorded in a shared
 * list that an exit handler walks to delete them.
 */
#include "fuzz/FuzzTarget.h"

#include "cocoa/CCAutoreleasePool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fennec {
namespace fuzz {

void initialiseEngine()
{
    CCPoolManager::sharedPoolManager()->push();
}

void endRun()
{
    // Popping and pushing again releases everything the run autoreleased.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

namespace {

std::vector<std::string> s_privateFolders;

void removePrivateFolders()
{
    for (const std::string& folder : s_privateFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace

std::string privateFolder(const char* name)
{
    for (const char* parent : {"/dev/shm/", "/tmp/"}) {
        // mkdtemp overwrites the six X characters in place, so the pattern is copied into a
        // writable, null-terminated buffer.
        std::string pattern = std::string(parent) + "fennec-fuzz-" + name + "-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (mkdtemp(path.data()) != nullptr) {
            if (s_privateFolders.empty()) {
                // Registered with the first folder only; the one handler removes every folder in
                // the list.
                std::atexit(removePrivateFolders);
            }
            s_privateFolders.push_back(path.data());
            return s_privateFolders.back() + "/";
        }
    }
    std::perror("fuzz: cannot make a private folder");
    std::abort();
}

void writeWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    // fclose is tested before the write result, so the file is closed even after a short write,
    // and an error that shows only when buffered bytes are flushed still counts.
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        std::abort();
    }
}

} // namespace fuzz
} // namespace fennec
