// The platform-independent half of the file service: lookup order, caching and reads.
#include "platform/CCFileUtils.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCFileUtilsIOS.h"

#include "platform_linux/files/RegularFile.h"
#include "support/zip_support/CCZipFile.h"
#include "support/zip_support/ZipEntryReader.h"


#include <new>

// Resolves file names to full paths and reads whole files from disk or from a zip archive. A
// relative name goes to the path cache first, then through the renaming dictionary, then against
// the search paths and resolution directories; the first existing file wins and is cached.
// Replacing the search paths, the resolution order, the root or the dictionary empties the cache,
// whose entries came from the old values. The lock is recursive because fullPathForFilename holds
// it while getNewFilename takes it again. The containers' file factories at the end all go through
// the shared instance.
NS_FN_BEGIN

CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;
// Kept outside the class, so the setting survives purgeFileUtils and the creation of a new
// instance.
static bool s_bPopupNotify = true;

namespace {

void logReadFailure(const char* pszFileName, const std::string& why)
{
    std::string message = std::string("Get data from file(") + pszFileName + ") failed! (" + why + ")";
    CCLog("%s", message.c_str());
}

// Reads a regular file whole. Directories, FIFOs and devices are refused before any read, so
// that a FIFO cannot block the caller, and a file past `limit` before anything is allocated.
unsigned char* readRegularFile(const std::string& path, unsigned long limit, unsigned long* pSize, std::string* why)
{
    platform::RegularFile file;
    if (!file.open(path) || !file.fitsWithin(limit)) {
        *why = file.reason();
        return nullptr;
    }
    size_t capacity = static_cast<size_t>(file.status().st_size);
    // An empty file gets a one-byte buffer and comes back non-null with size 0, which leaves null
    // to mean failure. The nothrow form turns a failed allocation into the null tested below
    // instead of an exception.
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1];
    if (buffer == nullptr) {
        *why = "not enough memory";
        return nullptr;
    }
    // The size is what was actually read: a file that shrinks meanwhile yields fewer bytes, and
    // one that grows is read no further than the size checked.
    size_t done = 0;
    if (!file.readInto(buffer, capacity, &done)) {
        *why = file.reason();
        // A failed read gives up the partly filled buffer and leaves *pSize alone, so the 0 set by
        // getFileDataWithLimit stands.
        delete[] buffer;
        return nullptr;
    }
    *pSize = done;
    return buffer;
}

} // namespace

// Creates the instance on the first call and returns the same one until purgeFileUtils. A concrete
// platform class is needed because this base leaves isFileExist, isDirectoryExist and
// getWritablePath pure virtual.
CCFileUtils* CCFileUtils::sharedFileUtils()
{
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new CCFileUtilsIOS();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

// Pointers obtained earlier from sharedFileUtils dangle after this. The next call there builds a
// new instance, so search paths, resolution order and renaming dictionary have to be set again.
void CCFileUtils::purgeFileUtils()
{
    CC_SAFE_DELETE(s_sharedFileUtils);
}

CCFileUtils::CCFileUtils()
    : m_pFilenameLookupDict(nullptr)
{
}

// Gives back the reference taken in setFilenameLookupDictionary.
CCFileUtils::~CCFileUtils()
{
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
}

int CCFileUtils::getClassTypeInfo()
{
    return ccClassTypeHash<CCFileUtils>();
}

// Seeds both lists so that the nested lookup loops have something to try before any path is set.
// With an empty root the lists hold one empty string each, and "a.png" is tried as plain "a.png".
bool CCFileUtils::init()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_searchPathArray.push_back(m_strSearchRootPath);
    m_searchResolutionsOrderArray.push_back("");
    updateSearchPathArrayCheck();
    return true;
}

// Cached paths are returned without asking the disk again, so call this when files have been
// moved, removed or added in a directory that is searched earlier.
void CCFileUtils::purgeCachedEntries()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fullPathCache.clear();
}

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize)
{
    return getFileDataWithLimit(pszFileName, pszMode, pSize, kMaxFileDataBytes);
}

unsigned char* CCFileUtils::getFileDataWithLimit(const char* pszFileName, const char* pszMode, unsigned long* pSize,
                                                 unsigned long limit)
{
    CCAssert(pszFileName != nullptr && pSize != nullptr && pszMode != nullptr, "Invalid parameters.");
    *pSize = 0;
    // Reads never write: whatever the mode says, the file is only opened for reading.
    std::string fullPath = fullPathForFilename(pszFileName);
    std::string why;
    // A name the lookup cannot find comes back unchanged, so the open is still tried with the name
    // as given and its reason for failing is what gets logged.
    unsigned char* buffer = readRegularFile(fullPath, limit, pSize, &why);
    if (buffer == nullptr) {
        logReadFailure(pszFileName, why);
    }
    return buffer;
}

// pSize must not be null, as it is cleared before the other arguments are checked; every early
// return therefore reports size 0.
unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize)
{
    *pSize = 0;
    if (pszZipFilePath == nullptr || pszFileName == nullptr || pszZipFilePath[0] == '\0') {
        return nullptr;
    }
    std::string why;
    unzFile zip = unzOpenRegularFile(pszZipFilePath, &why);
    if (zip == nullptr) {
        CCLog("fennec: zip archive %s cannot be read (%s)", pszZipFilePath, why.c_str());
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    // The last argument asks for a case-sensitive match. An entry that is not in the archive
    // leaves the buffer null without a log line, unlike an archive that cannot be opened.
    if (unzLocateFile(zip, pszFileName, 1) == UNZ_OK) {
        buffer = readCurrentZipEntry(zip, pszZipFilePath, kMaxFileDataBytes, pSize);
    }
    unzClose(zip);
    return buffer;
}

// Looks up the whole name as passed, directory included. With no dictionary, no entry, an entry
// that is not a string or an empty one, the name is returned as it came.
std::string CCFileUtils::getNewFilename(const char* pszFileName)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pFilenameLookupDict != nullptr) {
        CCString* renamed = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(pszFileName));
        if (renamed != nullptr && renamed->length() > 0) {
            return renamed->getCString();
        }
    }
    return pszFileName;
}

// The resolution directory goes between the name's own directory and the file: "ui/a.png" with
// search path "/res/" and resolution "hd/" becomes "/res/ui/hd/a.png". Returns an empty string
// when that file does not exist.
std::string CCFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath)
{
    std::string file = filename;
    std::string directoryPart;
    size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        directoryPart = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    // Joined as passed in: the caller's separators decide where directory names end.
    std::string directory = searchPath + directoryPart + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

// Absolute names are returned at once, with no renaming, caching or existence check. Other names
// that lead nowhere are returned as asked, so a non-empty result does not prove that the file
// exists.
std::string CCFileUtils::fullPathForFilename(const char* pszFileName)
{
    CCAssert(pszFileName != nullptr, "CCFileUtils: Invalid path");
    std::string name = pszFileName;
    if (isAbsolutePath(name)) {
        return name;
    }
    // Worker threads resolve names too (property lists, texture files); the lock keeps
    // their lookups from meeting the main thread's changes half-done.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end()) {
        return cached->second;
    }

    std::string newName = getNewFilename(pszFileName);
    // Search paths outrank resolutions. With paths "/a/" and "/b/" and resolutions "hd/" and "",
    // the name "x" is tried as "/a/hd/x", "/a/x", "/b/hd/x" and "/b/x", in that order.
    for (const std::string& searchPath : m_searchPathArrayCheck) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newName, resolution, searchPath);
            if (!fullPath.empty()) {
                // Keyed by the name as asked, so a renamed file is found again by its old name.
                m_fullPathCache[name] = fullPath;
                return fullPath;
            }
        }
    }
    // Misses are not cached, so a file that appears later is found without a purge.
    return name;
}

// Puts the renamed file beside the relative file: "tiles.png" with "maps/level.tmx" gives
// "maps/tiles.png". Nothing is checked on disk. The returned text belongs to the CCString made
// here, so the caller must not free it.
const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile)
{
    std::string relative = pszRelativeFile;
    size_t slash = relative.find_last_of('/');
    std::string result = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
    result += getNewFilename(pszFilename);
    return CCString::create(result)->getCString();
}

// Stores each directory with a trailing slash and makes sure an empty entry exists, so files
// outside any resolution directory are still found. {"hd"} becomes {"hd/", ""}; an empty entry in
// the caller's list keeps its place in the order.
void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool hasEmpty = false;
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    // Iterates by value because the slash is added to the copy; the caller's list is const.
    for (std::string directory : searchResolutionsOrder) {
        if (directory.empty()) {
            hasEmpty = true;
        } else if (directory.back() != '/') {
            directory += "/";
        }
        m_searchResolutionsOrderArray.push_back(directory);
    }
    if (!hasEmpty) {
        m_searchResolutionsOrderArray.push_back("");
    }
}

void CCFileUtils::addSearchResolutionsOrder(const char* order)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_searchResolutionsOrderArray.push_back(order != nullptr ? order : "");
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder()
{
    return m_searchResolutionsOrderArray;
}

// The paths are kept as given for getSearchPaths, while lookups use the list that
// updateSearchPathArrayCheck derives from them.
void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fullPathCache.clear();
    m_searchPathArray = searchPaths;
    updateSearchPathArrayCheck();
}

const std::vector<std::string>& CCFileUtils::getSearchPaths()
{
    return m_searchPathArray;
}

// Null clears the root. The derived list has to be rebuilt because relative search paths are
// joined with the root when it is built, not at lookup time.
void CCFileUtils::setSearchRootPath(const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fullPathCache.clear();
    m_strSearchRootPath = path != nullptr ? path : "";
    updateSearchPathArrayCheck();
}

// Null and empty paths are ignored. A new path is tried after those already in m_searchPathArray
// but before the root entry that closes the derived list.
void CCFileUtils::addSearchPath(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_searchPathArray.push_back(path);
    updateSearchPathArrayCheck();
}

// Rebuilds the list that lookups walk; run it with m_lock held after a change to the root or the
// search paths. Root "/res" with paths "ui/" and "/sd/" gives "/res/ui/", "/sd/", "/res/". Only
// the root gets a missing slash added, so search paths must bring their own.
void CCFileUtils::updateSearchPathArrayCheck()
{
    if (!m_strSearchRootPath.empty() && m_strSearchRootPath.back() != '/' && m_strSearchRootPath.back() != '\\') {
        m_strSearchRootPath += "/";
    }
    m_searchPathArrayCheck.clear();
    for (const std::string& path : m_searchPathArray) {
        m_searchPathArrayCheck.push_back(isAbsolutePath(path) ? path : m_strSearchRootPath + path);
    }
    if (!m_strSearchRootPath.empty()) {
        m_searchPathArrayCheck.push_back(m_strSearchRootPath);
    }
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename)
{
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(fullPath.c_str());
    if (dict == nullptr) {
        return;
    }
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    CCString* versionText = metadata != nullptr ? dynamic_cast<CCString*>(metadata->objectForKey("version")) : nullptr;
    // A missing metadata section or version counts as 0 and is refused below like any version
    // other than 1, leaving the current dictionary in place.
    long version = versionText != nullptr ? versionText->intValue() : 0;
    if (version != 1) {
        CCLog("fennec: ERROR: Invalid filenameLookup dictionary version: %ld. Filename: %s", version, filename);
        return;
    }
    // The nested dictionary is retained by the setter, so it outlives the autoreleased one around
    // it. If "filenames" is missing or is no dictionary, null is passed and renaming is switched
    // off.
    setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey("filenames")));
}

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fullPathCache.clear();
    // Retain comes before release: if the dictionary already held is passed again and ours is its
    // last reference, releasing first would destroy it.
    CC_SAFE_RETAIN(pFilenameLookupDict);
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
    m_pFilenameLookupDict = pFilenameLookupDict;
}

// The empty string stands for "no such file"; fullPathForFilename relies on it to go on to the
// next candidate.
std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename)
{
    std::string path = strDirectory + strFilename;
    return isFileExist(path) ? path : std::string();
}

// Without a cache path of its own, the cache shares the writable directory.
std::string CCFileUtils::getCachePath()
{
    return m_strCachePath.empty() ? getWritablePath() : m_strCachePath;
}

void CCFileUtils::setWritablePath(const char* path)
{
    m_strWritablePath = path != nullptr ? path : "";
}

void CCFileUtils::setCachePath(const char* path)
{
    m_strCachePath = path != nullptr ? path : "";
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath)
{
    return !strPath.empty() && strPath[0] == '/';
}

void CCFileUtils::setPopupNotify(bool bNotify)
{
    s_bPopupNotify = bNotify;
}

bool CCFileUtils::isPopupNotify()
{
    return s_bPopupNotify;
}

// Fallback for a platform class that does not override it; callers take null as an unreadable
// list.
CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string& filename)
{
    CC_UNUSED_PARAM(filename);
    return nullptr;
}

bool CCFileUtils::writeToFile(CCDictionary* dict, const std::string& fullPath)
{
    CC_UNUSED_PARAM(dict);
    CC_UNUSED_PARAM(fullPath);
    return false;
}

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string& filename)
{
    CC_UNUSED_PARAM(filename);
    return nullptr;
}

// The containers' file factories are defined here because they are the file service's
// property-list reading and writing under the containers' names.

CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(pFileName);
}

// Hands the creation reference to the autorelease pool, so a caller that keeps the array must
// retain it. The ThreadSafe variant skips this step and leaves that reference for its caller to
// release.
CCArray* CCArray::createWithContentsOfFile(const char* pFileName)
{
    CCArray* array = createWithContentsOfFileThreadSafe(pFileName);
    if (array != nullptr) {
        array->autorelease();
    }
    return array;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName)
{
    CCDictionary* dict = createWithContentsOfFileThreadSafe(pFileName);
    if (dict != nullptr) {
        dict->autorelease();
    }
    return dict;
}

bool CCDictionary::writeToFile(const char* fullPath)
{
    return CCFileUtils::sharedFileUtils()->writeToFile(this, fullPath);
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName)
{
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (data == nullptr) {
        return nullptr;
    }
    CCString* text = CCString::createWithData(data, size);
    // getFileData allocates with new[], hence delete[]; the bytes are needed only until the string
    // has been made.
    delete[] data;
    return text;
}

NS_FN_END
