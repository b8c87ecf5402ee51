// The one file service: turns names into full paths through search paths, resolution
// directories and a renaming dictionary, remembers what it found, and reads whole files.
#ifndef FENNEC_PLATFORM_CCFILEUTILS_H
#define FENNEC_PLATFORM_CCFILEUTILS_H

#include "platform/CCPlatformMacros.h"
#include "platform/TypeInfo.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

NS_FN_BEGIN

class CCDictionary;
class CCArray;

class CCFileUtils : public TypeInfo
{
public:
    static CCFileUtils* sharedFileUtils();
    static void purgeFileUtils();

    virtual int getClassTypeInfo() override;
    virtual ~CCFileUtils();

    virtual void purgeCachedEntries();

    // The largest file getFileData reads whole. What games read this way (scripts, script
    // archives, scene files, maps, bitmap fonts, skeletons) is far smaller: a larger file is a
    // damaged download or no game data, and is refused before anything is allocated for it.
    static constexpr unsigned long kMaxFileDataBytes = 256ul * 1024 * 1024;

    // Whole file as stored, in a new[] buffer owned by the caller; NULL (and a log line saying
    // why) when the name does not lead to a readable regular file of at most kMaxFileDataBytes.
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);
    // The same for readers with a bound of their own (textures): a file larger than `limit`
    // bytes, as fstat gives its size on the descriptor read, is refused unread.
    virtual unsigned char* getFileDataWithLimit(const char* pszFileName, const char* pszMode, unsigned long* pSize,
                                                unsigned long limit);
    // One entry of a zip archive on disk (path used as given), new[] buffer or NULL. An archive
    // that cannot be read, or an entry larger than kMaxFileDataBytes, is said in one log line.
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    virtual std::string fullPathForFilename(const char* pszFileName);

    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths();

    virtual std::string getWritablePath() = 0;
    virtual std::string getCachePath();
    virtual void setWritablePath(const char* path);
    virtual void setCachePath(const char* path);

    virtual bool isFileExist(const std::string& strFilePath) = 0;
    virtual bool isDirectoryExist(const std::string& strDirPath) = 0;
    virtual bool isAbsolutePath(const std::string& strPath);

    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    virtual bool init();

    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    // Property lists. The containers come back with reference count 1, not autoreleased.
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath);
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    void setSearchRootPath(const char* path);
    void addSearchPath(const char* path);

protected:
    CCFileUtils();
    void updateSearchPathArrayCheck();

    CCDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::vector<std::string> m_searchPathArrayCheck;
    std::string m_strSearchRootPath;
    std::map<std::string, std::string> m_fullPathCache;
    std::string m_strWritablePath;
    std::string m_strCachePath;
    // Guards the lists, the lookup dictionary and the cache.
    std::recursive_mutex m_lock;

    static CCFileUtils* s_sharedFileUtils;
};

NS_FN_END

#endif
