// Unpacking the updater's package: the archive's directory is judged whole (entry count,
// names, links and devices, sizes, compression ratio) before the staged install is begun,
// then every entry is written into it and checked against what the directory declared.
#include "extensions/AssetsManager/PackageArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "extensions/AssetsManager/AssetsManager.h"
#include "platform/CCCommon.h"
#include "platform_linux/files/InstallFolder.h"
#include "platform_linux/files/RegularFile.h"
#include "support/zip_support/CCZipFile.h"
#include "support/zip_support/ZipEntryReader.h"

namespace fennec {
namespace extension {

namespace {

const size_t kBufferSize = 8192;
const size_t kMaxNameLength = 512;
// Small entries compress freely (a file of spaces); the ratio cap is for large ones.
const unsigned long long kRatioFreeBytes = 1024 * 1024;

// Sets the failure's reason; false, so that a check can end with `return fail(...)`.
bool fail(std::string* reason, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool fail(std::string* reason, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    *reason = text;
    return false;
}

bool isLinkOrSpecialEntry(const unz_file_info64& info)
{
    const unsigned long host = info.version >> 8;
    // Unix and macOS archivers keep the file type in the high half of the attributes.
    if (host != 3 && host != 19)
        return false;
    const unsigned long type = (info.external_fa >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// Reads the current entry's information and name; false for a name that does not fit the
// buffer or holds a zero byte.
bool readEntryInfo(unzFile zip, unz_file_info64* info, std::string* name, std::string* reason)
{
    char buffer[kMaxNameLength];
    if (unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(reason, "can not read file info");
    if (info->size_filename >= kMaxNameLength)
        return fail(reason, "an entry name of %lu bytes is too long", static_cast<unsigned long>(info->size_filename));
    if (unzGetCurrentFileInfo64(zip, info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(reason, "can not read file info");
    name->assign(buffer, info->size_filename);
    if (strlen(buffer) != info->size_filename)
        return fail(reason, "an entry name holds a zero byte");
    return true;
}

// Every entry is judged from the archive's directory before anything is made or written.
bool checkEntries(unzFile zip, std::string* reason)
{
    unsigned long long total = 0;
    unsigned long count = 0;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(zip)) {
        if (status != UNZ_OK)
            return fail(reason, "can not read next file");
        if (++count > AssetsManager::kMaxPackageEntries)
            return fail(reason, "it has more than %lu entries", AssetsManager::kMaxPackageEntries);
        unz_file_info64 info;
        std::string name;
        if (!readEntryInfo(zip, &info, &name, reason))
            return false;
        if (!isSafeZipEntryName(name))
            return fail(reason, "the entry %s would be written outside the storage folder", name.c_str());
        if (isLinkOrSpecialEntry(info))
            return fail(reason, "the entry %s is not a file or a folder", name.c_str());
        total += info.uncompressed_size;
        if (info.uncompressed_size > AssetsManager::kMaxPackageBytes || total > AssetsManager::kMaxPackageBytes)
            return fail(reason, "it unpacks to more than %llu bytes", AssetsManager::kMaxPackageBytes);
        if (info.uncompressed_size > kRatioFreeBytes &&
            info.uncompressed_size / AssetsManager::kMaxCompressionRatio > info.compressed_size)
            return fail(reason, "the entry %s is compressed more than %llu:1", name.c_str(),
                        AssetsManager::kMaxCompressionRatio);
    }
    return true;
}

PackageArchive::OpenedHook& openedHook()
{
    static PackageArchive::OpenedHook hook;
    return hook;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool PackageArchive::read(const std::string& path, std::vector<char>* bytes, bool* atFault, std::string* reason)
{
    bytes->clear();
    platform::RegularFile file;
    const bool opened = file.open(path);
    if (opened && openedHook())
        openedHook()(path);
    if (!opened || !file.readAll(AssetsManager::kMaxPackageBytes, bytes)) {
        const platform::RegularFile::Problem problem = file.problem();
        *atFault = problem == platform::RegularFile::kMissing || problem == platform::RegularFile::kNotRegular ||
                   problem == platform::RegularFile::kTooLarge;
        const bool tooLarge = problem == platform::RegularFile::kTooLarge;
        fail(reason, tooLarge ? "it is %s" : "it cannot be read (%s)", file.reason().c_str());
        return false;
    }
    // Fewer bytes than the descriptor's size said a moment before: the file was cut meanwhile.
    const unsigned long long expected = static_cast<unsigned long long>(file.status().st_size);
    if (bytes->size() != expected) {
        *atFault = true;
        fail(reason, "it was cut short while it was read (%zu of %llu bytes)", bytes->size(), expected);
        std::vector<char>().swap(*bytes);
        return false;
    }
    return true;
}

void PackageArchive::setOpenedHook(OpenedHook hook)
{
    openedHook() = std::move(hook);
}

PackageArchive::Outcome PackageArchive::unpack(platform::InstallFolder& folder, const std::atomic<bool>& abort,
                                               std::string* reason)
{
    std::vector<char> package;
    bool atFault = false;
    if (!read(folder.packagePath(), &package, &atFault, reason))
        return atFault ? kBadPackage : kNotWritten;
    return unpack(folder, package, abort, reason);
}

PackageArchive::Outcome PackageArchive::unpack(platform::InstallFolder& folder, const std::vector<char>& package,
                                               const std::atomic<bool>& abort, std::string* reason)
{
    const std::string& packagePath = folder.packagePath();
    // Walked in memory: the archive's directory takes a seek and a read per entry, which
    // through a file stream would cost system calls by the hundred.
    unzFile zip = package.empty() ? nullptr : unzOpenBuffer(package.data(), package.size());
    if (zip == nullptr) {
        fail(reason, "can not open downloaded zip file %s: it is not a zip archive", packagePath.c_str());
        return kBadPackage;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK || !checkEntries(zip, reason)) {
        if (reason->empty())
            fail(reason, "can not read file global info of %s", packagePath.c_str());
        unzClose(zip);
        return kBadPackage;
    }
    if (!folder.beginStaging(reason)) {
        unzClose(zip);
        return kNotWritten;
    }

    CCLog("start uncompressing");
    Outcome outcome = kInstalled;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    for (int status = unzGoToFirstFile(zip); outcome == kInstalled && status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        std::string name;
        if (status != UNZ_OK) {
            fail(reason, "can not read next file");
            outcome = kBadPackage;
            break;
        }
        if (!readEntryInfo(zip, &info, &name, reason)) {
            outcome = kBadPackage;
            break;
        }
        if (abort.load()) {
            fail(reason, "the update was stopped");
            outcome = kNotWritten;
            break;
        }
        if (name.back() == '/') {
            if (!folder.makeDirectories(name))
                CCLog("can not create directory %s", name.c_str());
            continue;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            fail(reason, "can not open file %s", name.c_str());
            outcome = kBadPackage;
            break;
        }
        // A name that can not be made is the package's own doing (a file where an earlier
        // entry made a folder); the checks above have ruled out names that leave the folder.
        const int fd = folder.createFile(name);
        if (fd < 0) {
            fail(reason, "can not open destination file %s", name.c_str());
            unzCloseCurrentFile(zip);
            outcome = kBadPackage;
            break;
        }
        unsigned long long written = 0;
        for (;;) {
            const int got = unzReadCurrentFile(zip, buffer.get(), kBufferSize);
            if (got < 0) {
                fail(reason, "can not read zip file %s, error code is %d", name.c_str(), got);
                outcome = kBadPackage;
            } else if (got > 0 && !writeAll(fd, buffer.get(), static_cast<size_t>(got))) {
                fail(reason, "can not write %s: %s", name.c_str(), strerror(errno));
                outcome = kNotWritten;
            } else if (abort.load()) {
                fail(reason, "the update was stopped");
                outcome = kNotWritten;
            }
            if (got <= 0 || outcome != kInstalled)
                break;
            written += static_cast<unsigned long long>(got);
        }
        const bool synced = outcome != kInstalled || fdatasync(fd) == 0;
        const bool closed = close(fd) == 0;
        if (outcome == kInstalled && !(synced && closed)) {
            fail(reason, "can not write %s: %s", name.c_str(), strerror(errno));
            outcome = kNotWritten;
        }
        if (outcome == kInstalled && written != info.uncompressed_size) {
            fail(reason, "the entry %s holds %llu bytes, not the %llu it declares", name.c_str(), written,
                 static_cast<unsigned long long>(info.uncompressed_size));
            outcome = kBadPackage;
        }
        // Closing an entry read to its end checks its CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK && outcome == kInstalled) {
            fail(reason, "can not read zip file %s, error code is %d", name.c_str(), UNZ_CRCERROR);
            outcome = kBadPackage;
        }
    }
    unzClose(zip);
    if (outcome == kInstalled) {
        CCLog("end uncompressing");
        if (!folder.commit(reason))
            outcome = kNotWritten;
    }
    if (outcome != kInstalled)
        folder.discardStaging();
    return outcome;
}

} // namespace extension
} // namespace fennec
