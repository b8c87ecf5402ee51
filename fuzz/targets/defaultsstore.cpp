// The user-defaults store's own file through one run of a game: loaded, changed, saved and read
// again. Whatever a file that reads held must come back from the save, every value equal; a file
// whose bytes are damaged must be set aside whole; one past a bound of the reader, and a store
// that is not saved, must leave the file as it was. A run that breaks any of these stops with the
// reason, as a crash would.
#include "fuzz/FuzzTarget.h"

#include "platform_linux/plist/PropertyListTree.h"
#include "platform_linux/plist/UserDefaultsStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using fennec::platform::PropertyListOutcome;
using fennec::platform::PropertyListValue;

namespace {

std::string s_path;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void require(bool holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "defaultsstore: %s\n", what);
        abort();
    }
}

// A dictionary's entries by key, the last value of a key written twice.
std::map<std::string, PropertyListValue> entriesOf(const PropertyListValue& dict)
{
    std::map<std::string, PropertyListValue> entries;
    for (size_t i = 0; i < dict.keys.size(); ++i) {
        entries[dict.keys[i]] = dict.items[i];
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    s_path = fennec::fuzz::privateFolder("defaultsstore") + "UserDefaults.plist";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    unlink((s_path + ".damaged").c_str());
    const std::string input(reinterpret_cast<const char*>(data), size);
    fennec::fuzz::writeWholeFile(s_path, data, size);
    PropertyListValue before;
    // A store is a dictionary: a top of another kind is damage, whatever lies under it.
    const PropertyListOutcome outcome = fennec::platform::readPropertyListTree(
        input.data(), input.size(), &before, 0, fennec::platform::PropertyListTop::kDictionary);
    const bool reads = outcome.result == PropertyListOutcome::kRead;
    const bool damaged = !reads && outcome.result != PropertyListOutcome::kPastBound &&
                         outcome.result != PropertyListOutcome::kNoMemory;

    // A control character keeps the XML form from holding the store, so that a store holding an
    // integer past 128 bits cannot be saved in either form.
    const PropertyListValue name = PropertyListValue::makeString("A\x01\xEF\xBF\xBF");
    bool saved = false;
    {
        fennec::platform::UserDefaultsStore store(s_path);
        store.setInteger("fuzz.level", 3);
        store.setString("fuzz.name", name.text());
        saved = store.synchronize();
    }
    if (damaged) {
        require(readWhole(s_path + ".damaged") == input, "a damaged file was not set aside whole");
        require(saved, "a store started without a damaged file was not saved");
    } else if (reads && saved) {
        PropertyListValue after;
        const std::string written = readWhole(s_path);
        require(fennec::platform::readPropertyListTree(written.data(), written.size(), &after).result ==
                    PropertyListOutcome::kRead,
                "the saved store does not read");
        std::map<std::string, PropertyListValue> expected = entriesOf(before);
        expected["fuzz.level"] = PropertyListValue::makeInteger(3);
        expected["fuzz.name"] = name;
        require(entriesOf(after) == expected, "a value of the store did not come back from its save");
    } else {
        require(readWhole(s_path) == input, "a store that was not saved replaced its file");
    }
    fennec::fuzz::endRun();
    return 0;
}
