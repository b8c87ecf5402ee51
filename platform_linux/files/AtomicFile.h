// Whole-file replacement that never leaves a half-written file behind, and the setting aside of
// a file that must not be replaced.
#ifndef PLATFORM_LINUX_FILES_ATOMICFILE_H
#define PLATFORM_LINUX_FILES_ATOMICFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fennec {
namespace platform {

// What a temporary's name adds to its target's: path + kTemporaryInfix + six letters or digits.
extern const char kTemporaryInfix[];

// Writes the bytes to a temporary file beside path, flushes it to disk, renames it over path and
// flushes the folder. The writer holds an exclusive flock on its temporary from its making to
// its rename, which is how a clean-up in any process tells a write under way from a leftover. On
// any failure the old file stays as it was, the temporary file is removed, the reason is logged
// and false is returned. A folder that cannot be flushed after the rename is said in its own line
// (see syncFolder); the new file is in place then, and the write returns true.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode);

// The mode a new file of `mode` gets under the process's umask. The umask is read from /proc,
// which leaves it alone; only without /proc is it set and put straight back, which a file made
// on another thread in between would get.
unsigned int modeUnderUmask(unsigned int mode);

// Removes the temporary files that writes of path left behind when their process was killed
// before the rename: regular files named exactly as writeFileAtomically names its temporaries,
// whose lock this call takes without waiting. A temporary being written, in this process or in
// another, stays, and so does every other file beside path, whatever its name. Names of the
// form path + ".tmp" + six letters or digits, which earlier builds gave their temporaries, are
// left too: a game's own "shot.png.tmp123456" looks the same, and those builds held no lock.
void removeStaleTemporaryFiles(const std::string& path);

// Flushes a folder's entries to the disk, so that a rename or a removal in it lasts. A failure
// loses nothing that was there before: it is said in one line, and false returned.
bool syncFolder(const std::string& folder);

// What setFileAside keeps of the copies of one path at most: this many names, and this many
// bytes in the copies that are regular files, the one being set aside included.
const unsigned long kMostCopiesSetAside = 100000;
const uint64_t kMostBytesSetAside = 256ull * 1024 * 1024;

// Moves whatever is at path (a damaged file, a pipe, a folder, a link) to path + ".damaged", or
// to the first of ".damaged.1", ".damaged.2", ... that is free: never over an earlier copy. True
// with the new name in *keptAs; false with errno's value in *error, path left where it is:
// EEXIST when every name up to kMostCopiesSetAside is taken, EDQUOT when the copies there and
// this one would hold more than kMostBytesSetAside bytes.
bool setFileAside(const std::string& path, std::string* keptAs, int* error);

} // namespace platform
} // namespace fennec

#endif
