// Whole-file replacement that never leaves a half-written file behind.
#ifndef PLATFORM_LINUX_FILES_ATOMICFILE_H
#define PLATFORM_LINUX_FILES_ATOMICFILE_H

#include <cstddef>
#include <string>

namespace fennec {
namespace platform {

// Writes the bytes to a temporary file beside path, flushes it to disk and renames it over
// path. On any failure the old file stays as it was, the temporary file is removed, the
// reason is logged and false is returned.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode);

// Removes the temporary files that writes of path left behind when their process was killed
// before the rename. Called at start-up, when no write of path can be under way.
void removeStaleTemporaryFiles(const std::string& path);

} // namespace platform
} // namespace fennec

#endif
