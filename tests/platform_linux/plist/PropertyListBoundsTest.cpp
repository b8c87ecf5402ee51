// Hostile property lists on every route a game reads one by: a script's CCDictionary and
// CCArray, the configuration, a sprite-frame sheet, a particle file and the user-defaults store,
// which then saves what it read too.
// Each read runs in a child process, whose peak resident memory is measured around it and held
// to the stated budget (1 MiB + 256 x the file's size, at most 1 GiB), and whose CPU time is
// held to a ratio of an ordinary list of the same size read the same way, in interleaved rounds;
// a list within its budget is read, one past it refused with the line that names the budget.
#include "CCConfiguration.h"
#include "lua/LuaEngineFixture.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform_linux/plist/PropertyListFile.h"
#include "platform_linux/plist/PropertyListReader.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/ProcessMemory.h"
#include "support/PropertyListFixture.h"
#include "textures/CCTexture2D.h"

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace fennec;
using fennec_test::BinaryPlistWriter;
using fennec_test::asciiObject;
using fennec_test::countedMarker;
using fennec_test::statusKilobytes;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

struct Measured
{
    bool ran = false;      // the child ended by itself
    double seconds = 0;
    long peakKilobytes = 0; // growth of the peak over what the child held before the read
    std::string log;
};

// The CPU time this process has taken, its page faults included: unlike the wall clock, it does
// not grow when a busy machine leaves the process waiting.
double processSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `read` in a child process: how much CPU time it took and how far it raised the peak of resident
// memory; what it logged. A sanitizer keeps freed memory back, so its peaks say nothing.
Measured inChild(const std::function<void()>& work)
{
    int logPipe[2];
    int resultPipe[2];
    if (pipe(logPipe) != 0 || pipe(resultPipe) != 0) {
        return Measured();
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(logPipe[1], STDOUT_FILENO);
        close(logPipe[0]);
        close(resultPipe[0]);
        const long before = statusKilobytes("VmRSS:");
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const double start = processSeconds();
        work();
        const double seconds = processSeconds() - start;
        const long peak = statusKilobytes("VmHWM:") - before;
        fflush(stdout);
        char result[64];
        const int length = snprintf(result, sizeof(result), "%.6f %ld", seconds, peak);
        if (write(resultPipe[1], result, static_cast<size_t>(length)) != length) {
            _exit(2);
        }
        _exit(0);
    }
    close(logPipe[1]);
    close(resultPipe[1]);
    Measured measured;
    char buffer[4096];
    for (ssize_t got; (got = ::read(logPipe[0], buffer, sizeof(buffer))) > 0;) {
        measured.log.append(buffer, static_cast<size_t>(got));
    }
    std::string result;
    for (ssize_t got; (got = ::read(resultPipe[0], buffer, sizeof(buffer))) > 0;) {
        result.append(buffer, static_cast<size_t>(got));
    }
    close(logPipe[0]);
    close(resultPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    measured.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                   sscanf(result.c_str(), "%lf %ld", &measured.seconds, &measured.peakKilobytes) == 2;
    return measured;
}

// A binary list whose top dictionary holds a configuration's metadata and a "data" section of
// `keys` entries; `value` is added by the caller and given to every key, and `list` to "list".
std::string configurationShaped(BinaryPlistWriter& writer, uint64_t value, uint64_t list, size_t keys)
{
    const uint64_t one = writer.add(fennec_test::integerObject(1, 1));
    const uint64_t formatKey = writer.add(asciiObject("format"));
    const uint64_t metadata = writer.add(writer.dictionary({ formatKey }, { one }));
    std::vector<uint64_t> names;
    for (size_t i = 0; i < keys; ++i) {
        names.push_back(writer.add(asciiObject("k" + std::to_string(i))));
    }
    const uint64_t section = writer.add(writer.dictionary(names, std::vector<uint64_t>(keys, value)));
    const uint64_t metadataKey = writer.add(asciiObject("metadata"));
    const uint64_t dataKey = writer.add(asciiObject("data"));
    const uint64_t listKey = writer.add(asciiObject("list"));
    const uint64_t top = writer.add(writer.dictionary({ metadataKey, dataKey, listKey }, { metadata, section, list }));
    return writer.bytes(top);
}

std::string dataObject(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    return countedMarker(0x40, size, size < 15 ? 0 : 4) + bytes;
}

// `references` places that all give one object of `object`'s bytes: in the list's "list" array
// and under `keys` keys of its data section.
std::string sharedObject(const std::string& object, size_t references, size_t keys)
{
    BinaryPlistWriter writer(references > 60000 || keys > 60000 ? 4 : 2, 4);
    const uint64_t shared = writer.add(object);
    const uint64_t list = writer.add(writer.array(std::vector<uint64_t>(references, shared), 4));
    return configurationShaped(writer, shared, list, keys);
}

// A top dictionary of `keys` keys that all give one object of `object`'s bytes: the store keeps
// its entries at the top.
std::string sharedUnderTopKeys(const std::string& object, size_t keys)
{
    BinaryPlistWriter writer(keys > 60000 ? 4 : 2, 4);
    const uint64_t shared = writer.add(object);
    std::vector<uint64_t> names;
    for (size_t i = 0; i < keys; ++i) {
        names.push_back(writer.add(asciiObject("k" + std::to_string(i))));
    }
    return writer.bytes(writer.add(writer.dictionary(names, std::vector<uint64_t>(keys, shared))));
}

// A binary list of `keys` short keys ("k0", "k1", ...) that all give one string: at its top, or
// in a configuration's data section. Put together byte by byte: the generic writer takes
// seconds over millions of objects, on a loaded machine tens of seconds.
std::string shortKeys(uint32_t keys, bool atTop)
{
    std::string bytes = "bplist00";
    std::vector<uint32_t> offsets;
    const auto add = [&](const std::string& object) {
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
        bytes += object;
    };
    const auto ref = [](uint32_t object) { return fennec_test::bigEndianBytes(object, 4); };
    bytes.reserve(size_t(keys) * 24 + 4096);
    add(asciiObject("v"));
    for (uint32_t i = 0; i < keys; ++i) {
        add(asciiObject("k" + std::to_string(i)));
    }
    const uint32_t section = keys + 1;
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
    bytes += countedMarker(0xD0, keys, 4);
    for (uint32_t i = 1; i <= keys; ++i) {
        bytes += ref(i);
    }
    for (uint32_t i = 1; i <= keys; ++i) {
        bytes += ref(0);
    }
    uint32_t top = section;
    if (!atTop) {
        add(fennec_test::integerObject(1, 1));                       // section + 1
        add(asciiObject("format"));                                   // section + 2
        add(countedMarker(0xD0, 1) + ref(section + 2) + ref(section + 1)); // the metadata
        add(asciiObject("metadata"));                                 // section + 4
        add(asciiObject("data"));                                     // section + 5
        add(countedMarker(0xD0, 2) + ref(section + 4) + ref(section + 5) + ref(section + 3) + ref(section));
        top = section + 6;
    }
    const uint64_t table = bytes.size();
    for (uint32_t offset : offsets) {
        bytes += fennec_test::bigEndianBytes(offset, 4);
    }
    bytes.append(6, '\0');
    bytes += "\x04\x04";
    return bytes + fennec_test::bigEndianBytes(offsets.size(), 8) + fennec_test::bigEndianBytes(top, 8) +
           fennec_test::bigEndianBytes(table, 8);
}

// An ordinary list of at least `size` bytes: a sheet's frames, each its own strings, in a
// configuration's shape.
std::string ordinaryList(size_t size)
{
    std::string text = "<?xml version=\"1.0\"?><plist><dict><key>metadata</key><dict><key>format</key>"
                       "<integer>1</integer></dict><key>data</key><dict>";
    for (int i = 0; text.size() < size / 2; ++i) {
        text += "<key>game.k" + std::to_string(i) + "</key><string>{{" + std::to_string(i) + ",0},{32,32}}</string>";
    }
    text += "</dict><key>list</key><array>";
    for (int i = 0; text.size() < size; ++i) {
        text += "<dict><key>frame</key><string>{{" + std::to_string(i) + ",0},{32,32}}</string></dict>";
    }
    return text + "</array></dict></plist>";
}

// The routes a game reads a list by.
enum Route { kScriptDictionary, kScriptArray, kConfiguration, kSpriteSheet, kParticleFile, kStore, kStoreSave };
const std::vector<Route> kRoutes = { kScriptDictionary, kScriptArray, kConfiguration, kSpriteSheet,
                                     kParticleFile,     kStore,       kStoreSave };
const char* const kRouteNames[] = { "a script's CCDictionary", "a script's CCArray", "the configuration",
                                    "a sprite-frame sheet", "a particle file", "the user-defaults store",
                                    "the user-defaults store, read and saved" };
const char* const kRouteTestNames[] = { "ScriptDictionary", "ScriptArray", "Configuration",
                                        "SpriteSheet", "ParticleFile", "Store", "StoreSave" };

// The hostile shapes, each at the smallest size that shows its fault: a value encoded at each
// place costs seconds at 20,000 places, and a text held, or counted, at each of 400 keys that
// give one 256 KB object takes the read past its budget, which the peak or the refusal shows
// (180 keys took the 4 MB filed past it, but stay under it at 256 KB). Past 4 MiB the budget
// stops growing with the file, and only there do the records kept of each short key beside the
// containers take a read past it: left uncounted, 2,600,000 keys peak at 1.5 GB (1,500,000
// stay under the budget). Those shapes are read by the routes that keep such records alone,
// the configuration of its data section's entries and the store of its top's, in release
// builds, and measure memory alone: a per-key cost in time shows at 40,000 keys.
struct Shape
{
    const char* name;
    const char* what;
    std::function<std::string()> bytes;
    bool releaseOnly = false;
    bool timed = true;
    std::vector<Route> routes = kRoutes;
    // In the log of every route, when the shape is refused for its memory.
    const char* refusal = nullptr;
};

const char* const kPastABudget = "its values would take more than ";
const char* const kPastTheCappedBudget = "its values would take more than 1073741824 bytes";

const Shape kShapes[] = {
    { "SharedData20000Places", "20,000 references to one 100 KB data object",
      [] { return sharedObject(dataObject(100000), 20000, 0); } },
    { "SharedDataUnder400Keys", "400 keys that give one 256 KB data object",
      [] { return sharedObject(dataObject(256 << 10), 0, 400); } },
    { "SharedStringUnder400Keys", "400 keys that give one 256 KB string",
      [] { return sharedObject(asciiObject(std::string(256 << 10, 's')), 0, 400); } },
    { "ShortKeys40000", "40,000 short keys that give one string",
      [] { return sharedObject(asciiObject("v"), 0, 40000); } },
    { "TopKeysSharedData20000", "20,000 keys at the top that give one 100 KB data object",
      [] { return sharedUnderTopKeys(dataObject(100000), 20000); } },
    { "ShortKeys2600000", "2,600,000 short keys", [] { return shortKeys(2600000, false); }, true, false,
      { kConfiguration }, kPastTheCappedBudget },
    { "TopShortKeys2600000", "2,600,000 short keys at the top", [] { return shortKeys(2600000, true); }, true, false,
      { kStore, kStoreSave }, kPastTheCappedBudget },
};

// Each shape with each of its routes.
std::vector<std::tuple<size_t, Route>> shapeRoutes()
{
    std::vector<std::tuple<size_t, Route>> pairs;
    for (size_t shape = 0; shape < sizeof(kShapes) / sizeof(kShapes[0]); ++shape) {
        for (Route route : kShapes[shape].routes) {
            pairs.emplace_back(shape, route);
        }
    }
    return pairs;
}

class PropertyListBoundsTest : public fennec_test::LuaEngineFixture
{
protected:
    // Reads the file of that name in the game folder by the route.
    void read(Route route, const std::string& name)
    {
        switch (route) {
        case kScriptDictionary:
            runLua("local d = CCDictionary:createWithContentsOfFile('" + name + "')");
            return;
        case kScriptArray:
            runLua("local a = CCArray:createWithContentsOfFile('" + name + "')");
            return;
        case kConfiguration:
            CCConfiguration::sharedConfiguration()->loadConfigFile(name.c_str());
            return;
        case kSpriteSheet: {
            CCTexture2D* texture = new CCTexture2D();
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name.c_str(), texture);
            texture->release();
            return;
        }
        case kParticleFile: {
            CCParticleSystem* system = new CCParticleSystem();
            system->initWithFile(name.c_str());
            system->release();
            return;
        }
        case kStore: {
            // The store, not changed here, as the game's first use of it reads the file: a
            // report for the store's handler.
            platform::UserDefaultsStore store(game.path() + name);
            store.hasObject("k0");
            return;
        }
        case kStoreSave: {
            // A copy, so that every round reads the list as written, not the store's save of it.
            const std::string copy = game.path() + "saved-" + name;
            std::filesystem::copy_file(game.path() + name, copy, std::filesystem::copy_options::overwrite_existing);
            platform::UserDefaultsStore store(copy);
            store.setInteger("k0", 1);
            store.synchronize();
            return;
        }
        }
    }
};

// The first lines of a log, for the report of a row.
std::string firstLines(const std::string& log, int lines)
{
    size_t end = 0;
    for (int i = 0; i < lines; ++i) {
        end = log.find('\n', end);
        if (end == std::string::npos) {
            return log;
        }
        ++end;
    }
    return log.substr(0, end);
}

class HostileShape : public PropertyListBoundsTest,
                     public ::testing::WithParamInterface<std::tuple<size_t, Route>>
{
};

TEST_P(HostileShape, HoldsItsTimeAndMemory)
{
    const Shape& shape = kShapes[std::get<0>(GetParam())];
    const Route route = std::get<1>(GetParam());
    if (kSanitized && shape.releaseOnly) {
        GTEST_SKIP() << (shape.timed ? "read in release builds: its fault shows in a smaller shape of every build"
                                     : "measures memory alone, which the sanitizer's own heap hides");
    }
    const std::string bytes = shape.bytes();
    const char* const kFile = "hostile.plist";
    const char* const kControl = "ordinary.plist";
    game.write(kFile, bytes);
    if (shape.timed) {
        game.write(kControl, ordinaryList(bytes.size()));
    }
    const long budgetKilobytes = static_cast<long>(platform::propertyListMemoryBudget(bytes.size()) / 1024);
    double hostile = 1e9;
    double control = 1e9;
    for (int round = 0; round < (shape.timed ? 3 : 1); ++round) {
        Measured ordinary;
        if (shape.timed) {
            ordinary = inChild([&] { read(route, kControl); });
            ASSERT_TRUE(ordinary.ran) << ordinary.log;
            control = std::min(control, ordinary.seconds);
        }
        const Measured measured = inChild([&] { read(route, kFile); });
        ASSERT_TRUE(measured.ran) << measured.log;
        // The store saves whatever it holds after the read: a text written at each place that
        // held it would be past the size of a store. A list past the read's bounds is not read,
        // and no save replaces it.
        if (measured.log.find("cannot be read (") == std::string::npos) {
            EXPECT_THAT(measured.log, ::testing::Not(::testing::HasSubstr("are not saved"))) << firstLines(measured.log, 3);
        }
        // A shape within its budget is read, not refused for a cost counted at every place.
        if (shape.refusal != nullptr) {
            EXPECT_THAT(measured.log, ::testing::HasSubstr(shape.refusal));
        } else {
            EXPECT_THAT(measured.log, ::testing::Not(::testing::HasSubstr(kPastABudget)))
                << firstLines(measured.log, 3);
        }
        hostile = std::min(hostile, measured.seconds);
        // A sanitizer keeps freed memory back, and its shadow grows with the heap: its peaks
        // say nothing of the engine's.
        if (!kSanitized) {
            EXPECT_LE(measured.peakKilobytes, budgetKilobytes) << "kB at the peak\n" << firstLines(measured.log, 3);
        }
        if (round == 0) {
            const std::string against =
                shape.timed ? " (an ordinary list " + std::to_string(ordinary.seconds) + " s)" : std::string();
            printf("%s, %s: %.4f s%s, %ld kB at the peak (%ld kB allowed)\n%s", shape.what, kRouteNames[route],
                   measured.seconds, against.c_str(), measured.peakKilobytes, budgetKilobytes,
                   firstLines(measured.log, 3).c_str());
        }
    }
    if (shape.timed) {
        // Before, a shared data object was encoded at every place: hundreds of times as long.
        // The configuration's 40,000 short keys take 6 to 7 times their control (each key is an
        // entry record of its own), so the bound leaves room above that for a loaded machine.
        EXPECT_LT(hostile, 20 * control) << "an ordinary list of the same size: " << control << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(PropertyListBoundsTest, HostileShape, ::testing::ValuesIn(shapeRoutes()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, Route>>& info) {
                             return std::string(kShapes[std::get<0>(info.param)].name) + "_" +
                                    kRouteTestNames[std::get<1>(info.param)];
                         });

} // namespace

namespace {

// A list whose top (an array, or a dictionary holding it under "list") holds one dictionary of
// 100 entries `places` times: the engine builds a copy for each place, far more memory than the
// list's bytes, which an unused string of `padding` bytes brings within the budget.
std::string expandingList(bool dictionaryTop, size_t places, size_t padding)
{
    BinaryPlistWriter writer(4, 4);
    const uint64_t value = writer.add(asciiObject("v"));
    std::vector<uint64_t> keys;
    for (int i = 0; i < 100; ++i) {
        keys.push_back(writer.add(asciiObject("key" + std::to_string(i))));
    }
    const uint64_t shared = writer.add(writer.dictionary(keys, std::vector<uint64_t>(keys.size(), value)));
    const uint64_t array = writer.add(writer.array(std::vector<uint64_t>(places, shared), 4));
    writer.add(countedMarker(0x50, padding, 4) + std::string(padding, 'p'));
    if (!dictionaryTop) {
        return writer.bytes(array);
    }
    const uint64_t listKey = writer.add(asciiObject("list"));
    return writer.bytes(writer.add(writer.dictionary({ listKey }, { array })));
}

// A process that runs out of address space during a read refuses the list with one line and
// goes on: the script gets nil, the next read works. Before, a table that could not grow ended
// the process (exit status 255, no word), and the script got the error "std::bad_alloc"; a
// string whose text could not grow came back cut, 2 MB of 12.
TEST_F(PropertyListBoundsTest, RunningOutOfMemoryDuringAReadIsARefusalAndTheGameGoesOn)
{
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizer reserves its shadow memory in the address space a limit would cut";
    }
    game.write("small.plist", "<plist><array><string>small</string></array></plist>");
    struct Row
    {
        const char* what;
        const char* form;
        std::string bytes;
        rlim_t room; // past what the process holds before the read
    };
    // About 500 MB of containers from a list of 3 MB, within its budget: more than the heap
    // earlier tests left free in the process can hold. Room for the file and a little more;
    // not for its containers, nor for the text of the string beside the file.
    const Row rows[] = {
        { "an array's containers", "CCArray", expandingList(false, 40000, 3000000), 24u << 20 },
        { "a dictionary's containers", "CCDictionary", expandingList(true, 40000, 3000000), 24u << 20 },
        { "a 12 MB XML string", "CCArray",
          "<plist><array><string>" + std::string(12 << 20, 's') + "</string></array></plist>", 20u << 20 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string form = row.form;
        game.write("large.plist", row.bytes);
        std::string error = "not run";
        const Measured measured = inChild([&] {
            const rlim_t size = static_cast<rlim_t>(statusKilobytes("VmSize:")) * 1024;
            const rlimit limit = { size + row.room, size + row.room };
            setrlimit(RLIMIT_AS, &limit);
            error = runLua("local large = " + form + ":createWithContentsOfFile('large.plist')\n"
                           "print('large: ' .. (large == nil and 'nil' or large:count()))\n"
                           "local small = CCArray:createWithContentsOfFile('small.plist')\n"
                           "print('small: ' .. small:count())\n");
            printf("error: [%s]\n", error.c_str());
        });
        ASSERT_TRUE(measured.ran) << measured.log;
        EXPECT_THAT(measured.log, ::testing::HasSubstr("error: []"));
        // A script's array of a list that cannot be read is an empty one.
        EXPECT_THAT(measured.log, ::testing::HasSubstr(form == "CCArray" ? "large: 0" : "large: nil"));
        EXPECT_THAT(measured.log, ::testing::HasSubstr("small: 1"));
        EXPECT_THAT(measured.log, ::testing::HasSubstr("fennec: property list " + game.path() +
                                                       "large.plist cannot be read: there is no memory to read it; "
                                                       "not read"));
    }
}

// An array of `count` dictionaries of one entry, each its own container in the engine: in XML,
// at the list's top or under a key of a dictionary there; in the binary form, one object at
// every place.
std::string smallDictionaries(size_t count, bool binary, bool dictionaryTop = false)
{
    if (binary) {
        BinaryPlistWriter writer(4, 4);
        const uint64_t key = writer.add(asciiObject("a"));
        const uint64_t value = writer.add("\x09");
        const uint64_t dictionary = writer.add(writer.dictionary({ key }, { value }));
        return writer.bytes(writer.add(writer.array(std::vector<uint64_t>(count, dictionary), 4)));
    }
    std::string text = dictionaryTop ? "<plist><dict><key>list</key><array>" : "<plist><array>";
    for (size_t i = 0; i < count; ++i) {
        text += "<dict><key>a</key><true/></dict>";
    }
    return text + (dictionaryTop ? "</array></dict></plist>" : "</array></plist>");
}

// What a read of list bytes in memory takes the top as.
enum class Asked { kDictionary, kArray, kConfiguration, kStore };

// Where a row read as the user-defaults store is written before each read.
std::string s_storePath;

// Reads the bytes as asked and logs why they were refused, as the engine does. The store reads
// its file, which the caller wrote.
void readAs(Asked asked, const std::string& bytes)
{
    CCObject* read = nullptr;
    if (asked == Asked::kStore) {
        platform::UserDefaultsStore store(s_storePath);
        store.hasObject("score");
    } else if (asked == Asked::kConfiguration) {
        std::vector<platform::PropertyListEntry> entries;
        std::string damage;
        read = platform::readPropertyListDictionary(bytes.data(), bytes.size(), "data", &entries, &damage);
        printf("configuration: %s\n", damage.c_str());
    } else if (asked == Asked::kDictionary) {
        read = platform::readPropertyListDictionary(bytes.data(), bytes.size());
    } else {
        read = platform::readPropertyListArray(bytes.data(), bytes.size());
    }
    CC_SAFE_RELEASE(read);
}

// A list whose top is not of the kind asked for is refused at its top object, before anything
// under it is read: a large array read where a dictionary is asked was built whole (7 s and
// 720 MB for the largest) only to be refused. Its refusal takes a small part of the CPU time and
// memory that reading the same list as what it is takes, in the same run.
TEST_F(PropertyListBoundsTest, AListOfAnotherKindAtItsTopIsRefusedAtOnce)
{
    const std::string xmlArray = smallDictionaries(60000, false);
    const std::string binaryArray = smallDictionaries(60000, true);
    const std::string xmlDictionary = smallDictionaries(60000, false, true);
    struct Row
    {
        const char* what;
        const std::string& bytes;
        Asked asked;
        Asked control; // that reads the list as what it is
        const char* line;
        // How many times as fast as the control the refusal is at least: the store reads its file
        // whole and sets it aside, where the others are handed the bytes.
        double faster = 20;
    };
    const char* const noDictionary = "fennec: property list (in memory) holds no dictionary at its top; not read";
    const Row rows[] = {
        { "an XML array as a dictionary", xmlArray, Asked::kDictionary, Asked::kArray, noDictionary },
        { "a binary array as a dictionary", binaryArray, Asked::kDictionary, Asked::kArray, noDictionary },
        { "an XML array as the configuration", xmlArray, Asked::kConfiguration, Asked::kArray,
          "configuration: it holds no dictionary at its top" },
        { "a binary array as the configuration", binaryArray, Asked::kConfiguration, Asked::kArray,
          "configuration: it holds no dictionary at its top" },
        { "an XML dictionary as an array", xmlDictionary, Asked::kArray, Asked::kDictionary,
          "fennec: property list (in memory) holds no array at its top; not read" },
        { "a binary array as the user-defaults store", binaryArray, Asked::kStore, Asked::kArray,
          "are damaged; starting without them (it holds no dictionary at its top)", 5 },
    };
    s_storePath = game.path() + "UserDefaults.plist";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Measured refused;
        Measured control;
        refused.seconds = control.seconds = 1e9;
        for (int round = 0; round < 3; ++round) {
            const Measured asIs = inChild([&] { readAs(row.control, row.bytes); });
            if (row.asked == Asked::kStore) {
                game.write("UserDefaults.plist", row.bytes);
            }
            const Measured asked = inChild([&] { readAs(row.asked, row.bytes); });
            ASSERT_TRUE(asIs.ran && asked.ran) << asked.log;
            EXPECT_THAT(asked.log, ::testing::HasSubstr(row.line));
            refused = asked.seconds < refused.seconds ? asked : refused;
            control = asIs.seconds < control.seconds ? asIs : control;
        }
        printf("%s: refused in %.4f s and %ld kB, read as what it is in %.4f s and %ld kB\n", row.what,
               refused.seconds, refused.peakKilobytes, control.seconds, control.peakKilobytes);
        EXPECT_LT(refused.seconds, control.seconds / row.faster) << "read as what it is: " << control.seconds << " s";
        // A refusal at once takes a megabyte or two, whatever the list's size.
        if (!kSanitized) {
            EXPECT_LT(refused.peakKilobytes, std::min(4096L, control.peakKilobytes / 4))
                << "kB at the peak, read as what it is: " << control.peakKilobytes << " kB";
        }
    }
}

// An XML list holds one value for true and one for false, as the binary form does: a string
// made for each boolean took 364 MB for a list plistlib reads in 31 MB. A million of them take
// the file twice (the bytes read and the parser's copy), the array's slot and the builder's
// (which grow by doubling) for each, and little more; a string each took some 80 MB more.
TEST_F(PropertyListBoundsTest, XmlBooleansAreTwoValuesHoweverMany)
{
    if (kSanitized) {
        GTEST_SKIP() << "measures memory alone, which the sanitizer's own heap hides";
    }
    const int kBooleans = 1000000;
    std::string text = "<plist><array>";
    for (int i = 0; i < kBooleans; ++i) {
        text += i % 3 == 0 ? "<false/>" : "<true/>";
    }
    text += "</array></plist>";
    game.write("booleans.plist", text);
    const Measured measured = inChild([&] {
        const std::string error =
            runLua("local booleans = CCArray:createWithContentsOfFile('booleans.plist')\n"
                   "print('booleans: ' .. booleans:count() .. ', ' ..\n"
                   "      tolua.cast(booleans:objectAtIndex(0), 'CCString'):getCString() ..\n"
                   "      tolua.cast(booleans:objectAtIndex(1), 'CCString'):getCString())\n");
        printf("error: [%s]\n", error.c_str());
    });
    ASSERT_TRUE(measured.ran) << measured.log;
    EXPECT_THAT(measured.log, ::testing::HasSubstr("booleans: 1000000, 01"));
    EXPECT_THAT(measured.log, ::testing::HasSubstr("error: []"));
    const long slotsKilobytes = 3 * static_cast<long>(sizeof(void*)) * kBooleans / 1024;
    const long allowed = 2 * static_cast<long>(text.size() / 1024) + slotsKilobytes + 8 * 1024;
    EXPECT_LE(measured.peakKilobytes, allowed) << "kB at the peak";
    printf("%ld kB at the peak (%ld kB allowed)\n", measured.peakKilobytes, allowed);
}

} // namespace
