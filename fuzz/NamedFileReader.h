// Targets whose reader opens its input by name and runs inside a script call, as a game's
// script calls it (whole-engine targets: see WholeEngine.h).
#ifndef FENNEC_FUZZ_NAMEDFILEREADER_H
#define FENNEC_FUZZ_NAMEDFILEREADER_H

#include <functional>
#include <initializer_list>

#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

namespace fennec {
namespace fuzz {

// Set-up: the pool and the in-memory file source.
inline void initialiseNamedFileReader()
{
    initialiseEngine();
    useMemoryFiles();
}

// One run: the input under each name given, the reader inside a script call, then the run's
// pool drained. False when the input is over the limit.
inline bool readNamedFile(const uint8_t* data, size_t size, size_t limit, std::initializer_list<const char*> names,
                          const std::function<void()>& reader)
{
    if (tooLarge(size, limit))
        return false;
    for (const char* name : names)
        setMemoryFile(name, data, size);
    runInScriptCall(reader);
    endRun();
    return true;
}

} // namespace fuzz
} // namespace fennec

#endif
