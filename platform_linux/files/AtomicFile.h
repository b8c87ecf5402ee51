// Whole-file replacement that never leaves a half-written file behind, and the setting aside of
// a file that must not be replaced.
#ifndef PLATFORM_LINUX_FILES_ATOMICFILE_H
#define PLATFORM_LINUX_FILES_ATOMICFILE_H

#include <cstddef>
#include <string>

namespace fennec {
namespace platform {

// Writes the bytes to a temporary file beside path (path + ".tmp" and six letters or digits),
// flushes it to disk, renames it over path and flushes the folder. On any failure the old file
// stays as it was, the temporary file is removed, the reason is logged and false is returned.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode);

// The mode a new file of `mode` gets under the process's umask.
unsigned int modeUnderUmask(unsigned int mode);

// Removes the temporary files that writes of path left behind when their process was killed
// before the rename; those of writes under way in this process are left alone.
void removeStaleTemporaryFiles(const std::string& path);

// Flushes a folder's entries to the disk, so that a rename or a removal in it lasts. A failure
// loses nothing that was there before and is not reported.
void syncFolder(const std::string& folder);

// Moves whatever is at path (a damaged file, a pipe, a folder, a link) to path + ".damaged", or
// to the first of ".damaged.1", ".damaged.2", ... that is free: never over an earlier copy. True
// with the new name in *keptAs; false with errno's value in *error.
bool setFileAside(const std::string& path, std::string* keptAs, int* error);

} // namespace platform
} // namespace fennec

#endif
