// The platform half of the file service: existence tests inside the game's folder (the
// bundle) and on disk, the writable and cache directories, and property-list files.
#ifndef FENNEC_PLATFORM_IOS_CCFILEUTILSIOS_H
#define FENNEC_PLATFORM_IOS_CCFILEUTILSIOS_H

#include "platform/CCFileUtils.h"

NS_FN_BEGIN

class CCFileUtilsIOS : public CCFileUtils
{
public:
    virtual ~CCFileUtilsIOS();

    virtual std::string getWritablePath() override;
    virtual std::string getCachePath() override;
    virtual bool isFileExist(const std::string& strFilePath) override;
    virtual bool isDirectoryExist(const std::string& strDirPath) override;
    virtual bool isAbsolutePath(const std::string& strPath) override;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename) override;

    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override;
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath) override;
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override;

private:
    friend class CCFileUtils;
    CCFileUtilsIOS() {}
};

NS_FN_END

#endif
