// An in-memory file source for fuzz targets whose reader opens its input by name.
//
// useMemoryFiles() replaces the shared file service (CCFileUtils::sharedFileUtils()) with one
// that keeps the engine's own name lookup (search paths, resolution directories, the renaming
// dictionary, the full-path cache) but finds and reads files only in a table held in memory.
// A target calls setMemoryFile() with the fuzz input under the name its reader expects, and
// with any companion file the reader asks for (an atlas's texture, a sheet's plist), then
// calls the reader exactly as a game does. Nothing on disk is ever read, so a name inside the
// input ("/etc/passwd", "../x") cannot reach outside files and each run depends on its input
// alone. clearMemoryFiles() empties the table; names set again in the next run replace theirs.
#ifndef FENNEC_FUZZ_MEMORYFILES_H
#define FENNEC_FUZZ_MEMORYFILES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fennec {
namespace fuzz {

// Installs the in-memory file service as the shared one (once; later calls do nothing).
void useMemoryFiles();

// Makes name read as a copy of the bytes, replacing what it held before.
void setMemoryFile(const std::string& name, const uint8_t* data, size_t size);
void setMemoryFile(const std::string& name, const std::string& text);

// Forgets every file.
void clearMemoryFiles();

} // namespace fuzz
} // namespace fennec

#endif
