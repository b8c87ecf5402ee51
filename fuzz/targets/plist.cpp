// Property lists, XML and binary, read into dictionaries as every plist-driven loader does.
#include "fuzz/FuzzTarget.h"
#include "cocoa/CCDictionary.h"
#include "platform_linux/plist/PropertyListFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    fennec::CCDictionary* dict =
        fennec::platform::readPropertyListDictionary(reinterpret_cast<const char*>(data), size);
    if (dict != nullptr) {
        dict->release();
    }
    fennec::fuzz::endRun();
    return 0;
}
