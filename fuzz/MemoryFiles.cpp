// The file service behind fuzz/MemoryFiles.h: only the leaves of the lookup (does this path
// exist, read it whole, read it as a property list) change; the lookup itself is the engine's.
#include "fuzz/MemoryFiles.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/plist/PropertyListFile.h"

#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace fennec {
namespace fuzz {

namespace {

// Serves files from a map of names to bytes in place of the disk. The free functions at the end
// reach the instance through memoryFiles(), which installs it on first need; set() and clear()
// change the map, and the overridden readers first resolve a name with fullPathForFilename and
// then look the result up with find(). Map accesses take the inherited recursive lock.
class MemoryFileUtils : public CCFileUtils
{
public:
    static MemoryFileUtils* install()
    {
        auto* utils = new MemoryFileUtils();
        utils->init();
        // The previous service is purged before the new pointer is stored; purging afterwards
        // would act on the new instance.
        CCFileUtils::purgeFileUtils();
        s_sharedFileUtils = utils;
        return utils;
    }

    void set(const std::string& name, const uint8_t* data, size_t size)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Indexing creates the entry or reuses the existing one, whose bytes are then replaced.
        std::vector<uint8_t>& bytes = m_files[name];
        bytes.assign(data, data + size);
    }

    void clear()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_files.clear();
        // The cache may name files that are gone.
        m_fullPathCache.clear();
    }

    unsigned char* getFileDataWithLimit(const char* pszFileName, const char* pszMode, unsigned long* pSize,
                                        unsigned long limit) override
    {
        CCAssert(pszFileName != nullptr && pSize != nullptr && pszMode != nullptr, "Invalid parameters.");
        *pSize = 0;
        const std::vector<uint8_t>* bytes = find(fullPathForFilename(pszFileName));
        // A file of exactly limit bytes is still read; one byte more is refused. On either failure
        // *pSize stays 0.
        if (bytes == nullptr || bytes->size() > limit) {
            CCLog("Get data from file(%s) failed!", pszFileName);
            return nullptr;
        }
        // Exactly the file's size, as a disk read returns it, so a read past the end is caught.
        auto* buffer = new (std::nothrow) unsigned char[bytes->empty() ? 1 : bytes->size()];
        if (buffer == nullptr) {
            return nullptr;
        }
        // An empty file gives a non-null one-byte buffer with a size of 0, which keeps it distinct
        // from a missing file's null. The buffer comes from new[] and belongs to the caller.
        if (!bytes->empty()) {
            std::memcpy(buffer, bytes->data(), bytes->size());
        }
        *pSize = bytes->size();
        return buffer;
    }

    std::string getWritablePath() override { return "/memory/writable/"; }
    std::string getCachePath() override { return "/memory/cache/"; }

    bool isFileExist(const std::string& strFilePath) override { return find(strFilePath) != nullptr; }

    bool isDirectoryExist(const std::string& strDirPath) override
    {
        // Directories exist only as prefixes of file names. The added slash keeps "/a/b" from
        // matching a file "/a/bc": the prefix becomes "/a/b/", lower_bound finds the first name
        // not below it, and that name must start with it. An empty path stays empty and matches as
        // soon as the table holds one file.
        std::string prefix = strDirPath;
        if (!prefix.empty() && prefix.back() != '/') {
            prefix += '/';
        }
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto next = m_files.lower_bound(prefix);
        return next != m_files.end() && next->first.compare(0, prefix.size(), prefix) == 0;
    }

    CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override
    {
        const std::vector<uint8_t>* bytes = find(fullPathForFilename(filename.c_str()));
        // A missing file gives null here, unlike the array reader below, which falls back to an
        // empty array.
        if (bytes == nullptr) {
            return nullptr;
        }
        return platform::readPropertyListDictionary(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }

    CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override
    {
        const std::vector<uint8_t>* bytes = find(fullPathForFilename(filename.c_str()));
        CCArray* array = nullptr;
        if (bytes != nullptr) {
            array = platform::readPropertyListArray(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        }
        if (array == nullptr) {
            // As on disk: an unreadable file reads as an empty array.
            array = new CCArray();
            array->init();
        }
        return array;
    }

    // Writing is refused, so the table changes only through set() and clear().
    bool writeToFile(CCDictionary*, const std::string&) override { return false; }

private:
    // The result points into the map and is used after the lock is released. Adding other names
    // does not move it, but clear() removes the bytes and set() on the same name may reallocate
    // them, so neither may run while a reader still uses the pointer.
    const std::vector<uint8_t>* find(const std::string& path)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = m_files.find(path);
        return found == m_files.end() ? nullptr : &found->second;
    }

    std::map<std::string, std::vector<uint8_t>> m_files;
};

MemoryFileUtils* memoryFiles()
{
    // The shared service is checked on each call, so if another one has taken its place, a new
    // instance with an empty table is installed.
    auto* utils = dynamic_cast<MemoryFileUtils*>(CCFileUtils::sharedFileUtils());
    return utils != nullptr ? utils : MemoryFileUtils::install();
}

} // namespace

void useMemoryFiles()
{
    memoryFiles();
}

void setMemoryFile(const std::string& name, const uint8_t* data, size_t size)
{
    memoryFiles()->set(name, data, size);
}

void setMemoryFile(const std::string& name, const std::string& text)
{
    // Stores the text without a terminating null.
    memoryFiles()->set(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void clearMemoryFiles()
{
    memoryFiles()->clear();
}

} // namespace fuzz
} // namespace fennec
