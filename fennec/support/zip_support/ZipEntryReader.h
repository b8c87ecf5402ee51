// Reading one zip entry whole, shared by archives on disk and archives in memory.
#ifndef FENNEC_SUPPORT_ZIP_SUPPORT_ZIPENTRYREADER_H
#define FENNEC_SUPPORT_ZIP_SUPPORT_ZIPENTRYREADER_H

#include "platform/CCPlatformMacros.h"

#include <unzip.h>

#include <string>

NS_FN_BEGIN

// Reads the archive's current entry into a new[] buffer. A damaged entry (a short read,
// bytes beyond its stated size, a size its compressed data cannot hold, a CRC mismatch), or
// one that states more than `bound` bytes, is logged with archiveName and gives NULL with
// *pSize 0. An empty entry gives a non-NULL buffer of size 0.
unsigned char* readCurrentZipEntry(unzFile zip, const char* archiveName, unsigned long bound, unsigned long* pSize);

// Whether an entry name stays inside the folder it is unpacked into: relative, no ".."
// component, no backslash, no empty name. Code that writes entries to disk checks it.
bool isSafeZipEntryName(const std::string& name);

NS_FN_END

#endif
