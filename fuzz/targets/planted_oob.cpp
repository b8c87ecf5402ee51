// Test-only: proves the harness reports what it should. An input starting "FUZ!" reads one
// byte past a heap copy of itself; the CI check expects this target to be reported.
#include "fuzz/FuzzTarget.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || std::memcmp(data, "FUZ", 3) != 0 || data[3] != '!') {
        return 0;
    }
    char* copy = new char[size];
    std::memcpy(copy, data, size);
    volatile char past = copy[size];
    (void)past;
    delete[] copy;
    return 0;
}
