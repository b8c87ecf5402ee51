// A zip archive held in memory, read entry by entry (script archives are loaded this way).
#ifndef FENNEC_SUPPORT_ZIP_SUPPORT_CCZIPFILE_H
#define FENNEC_SUPPORT_ZIP_SUPPORT_CCZIPFILE_H

#include "cocoa/CCObject.h"

#include <unzip.h>

#include <string>

NS_FN_BEGIN

class CCZipFile : public CCObject
{
public:
    // The buffer is read in place: it must stay alive and unchanged until the archive is
    // closed. NULL for a NULL or empty buffer or data that is not a zip archive.
    static CCZipFile* createWithBuffer(const void* buffer, unsigned long size);

    virtual ~CCZipFile();
    virtual int getClassTypeInfo();

    bool initWithBuffer(const void* buffer, unsigned long size);

    // Entry walk; the empty string ends it.
    const std::string getFirstFilename();
    const std::string getNextFilename();
    int getCurrentFileInfo(std::string* filename, unz_file_info* info);

    // The named entry (exact, case-sensitive name) in a new[] buffer owned by the caller,
    // or NULL with *size 0 when it is missing, damaged or larger than getFileData reads.
    unsigned char* getFileData(const char* filename, unsigned long* size);
    // The entry the walk stands on, read the same way; the walk goes on from it. Entries of
    // one name are each read once, which a lookup by name cannot do.
    unsigned char* getCurrentFileData(unsigned long* size);

    void close();

    CCZipFile();

private:
    void* m_pZipFile;
};

// A memory-backed stream for minizip: the open text names the buffer's address and size.
void fill_memory_filefunc64(zlib_filefunc64_def* pzlib_filefunc_def);
// Opens an archive that lies in memory; NULL when it is not one.
unzFile unzOpenBuffer(const void* buffer, unsigned long size);
// Opens the archive at path, read through one descriptor that is checked to be a regular file
// (never waiting on a pipe); NULL when it is not one, with *why saying so for a log line
// ("no such file", "not a regular file", "not a zip archive", the system's text).
unzFile unzOpenRegularFile(const char* path, std::string* why);

NS_FN_END

#endif
