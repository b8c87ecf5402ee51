// Relative names are resources of the game's folder (its "bundle"); absolute ones are looked
// up on disk. Property lists go through the platform's property-list files.
#include "platform/ios/CCFileUtilsIOS.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/PropertyListFile.h"

#include <sys/stat.h>

NS_FN_BEGIN

namespace {

bool pathExists(const std::string& path, bool* isDirectory)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (isDirectory != nullptr) {
        *isDirectory = S_ISDIR(info.st_mode);
    }
    return true;
}

// The bundle's lookup of a resource by file name inside a subdirectory (the top level for
// an empty one); the full path when something is there, else the empty string.
std::string bundleResourcePath(const std::string& directory, const std::string& file)
{
    if (file.empty()) {
        return std::string();
    }
    std::string path = platform::bundleDirectory() + directory;
    if (!directory.empty() && path.back() != '/') {
        path += '/';
    }
    path += file;
    return pathExists(path, nullptr) ? path : std::string();
}

} // namespace

CCFileUtilsIOS::~CCFileUtilsIOS()
{
}

std::string CCFileUtilsIOS::getWritablePath()
{
    return platform::writableDirectory();
}

std::string CCFileUtilsIOS::getCachePath()
{
    return platform::cacheDirectory();
}

bool CCFileUtilsIOS::isFileExist(const std::string& strFilePath)
{
    if (strFilePath.empty()) {
        return false;
    }
    if (strFilePath[0] == '/') {
        return pathExists(strFilePath, nullptr);
    }
    size_t slash = strFilePath.find_last_of('/');
    if (slash == std::string::npos) {
        return !bundleResourcePath("", strFilePath).empty();
    }
    return !bundleResourcePath(strFilePath.substr(0, slash + 1), strFilePath.substr(slash + 1)).empty();
}

bool CCFileUtilsIOS::isDirectoryExist(const std::string& strDirPath)
{
    if (strDirPath.empty() || strDirPath[0] != '/') {
        return false;
    }
    bool isDirectory = false;
    return pathExists(strDirPath, &isDirectory) && isDirectory;
}

bool CCFileUtilsIOS::isAbsolutePath(const std::string& strPath)
{
    return !strPath.empty() && strPath[0] == '/';
}

std::string CCFileUtilsIOS::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                               const std::string& strFilename)
{
    if (!strDirectory.empty() && strDirectory[0] == '/') {
        std::string path = strDirectory + strFilename;
        return pathExists(path, nullptr) ? path : std::string();
    }
    return bundleResourcePath(strDirectory, strFilename);
}

CCDictionary* CCFileUtilsIOS::createCCDictionaryWithContentsOfFile(const std::string& filename)
{
    std::string fullPath = sharedFileUtils()->fullPathForFilename(filename.c_str());
    return platform::readPropertyListDictionary(fullPath);
}

bool CCFileUtilsIOS::writeToFile(CCDictionary* dict, const std::string& fullPath)
{
    return platform::writePropertyListDictionary(dict, fullPath);
}

CCArray* CCFileUtilsIOS::createCCArrayWithContentsOfFile(const std::string& filename)
{
    std::string fullPath = sharedFileUtils()->fullPathForFilename(filename.c_str());
    CCArray* array = platform::readPropertyListArray(fullPath);
    if (array == nullptr) {
        // Callers rely on getting an array: an unreadable file reads as an empty one.
        array = new CCArray();
        array->init();
    }
    return array;
}

NS_FN_END
