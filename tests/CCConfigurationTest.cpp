// Engine settings: engine keys and defaults, typed reads, GL facts from the provider, and
// configuration files that extend but never override.
#include "CCConfiguration.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/FileServiceFixture.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/PropertyListFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <iterator>

USING_NS_FN;
using ::testing::HasSubstr;

namespace {

class CCConfigurationTest : public fennec_test::FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        CCConfiguration::purgeConfiguration();
        config = CCConfiguration::sharedConfiguration();
    }

    void TearDown() override
    {
        fennec_test::endSharedDirector();
        CCDirectorCaller::destroy();
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider(nullptr);
        CCConfiguration::setConfigFileLoadedHandler(nullptr);
        FileServiceFixture::TearDown();
    }

    static std::string configText(const std::string& metadata, const std::string& data)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + metadata + data +
               "</dict></plist>";
    }

    void writeConfig(const std::string& name, const std::string& metadata, const std::string& data)
    {
        game.write(name, configText(metadata, data));
    }

    std::string load(const char* name)
    {
        testing::internal::CaptureStdout();
        config->loadConfigFile(name);
        return testing::internal::GetCapturedStdout();
    }

    // A new director and configuration, as a game starts with, for the next file to act on.
    CCDirector* restart()
    {
        CCConfiguration::purgeConfiguration();
        fennec_test::endSharedDirector();
        CCDirector* director = CCDirector::sharedDirector();
        config = CCConfiguration::sharedConfiguration();
        return director;
    }

    CCConfiguration* config = nullptr;
};

const char* kFormat1 = "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>";

using fennec_test::bigEndianBytes;

// A binary configuration file whose data dictionary holds one entry, the value given as its
// object's bytes (marker first), with more objects after it for a value that refers to them
// (numbered from 9): no writer makes integers past 64 bits, nulls or dates out of the years 1
// to 9999, so these files are written object by object.
std::string binaryConfig(const std::string& key, const std::string& value,
                         const std::vector<std::string>& more = std::vector<std::string>())
{
    fennec_test::BinaryPlistWriter writer;
    writer.add(writer.dictionary({ 1, 2 }, { 3, 6 }));
    writer.add(fennec_test::asciiObject("metadata"));
    writer.add(fennec_test::asciiObject("data"));
    writer.add(writer.dictionary({ 4 }, { 5 }));
    writer.add(fennec_test::asciiObject("format"));
    writer.add(fennec_test::integerObject(1, 1));
    writer.add(writer.dictionary({ 7 }, { 8 }));
    writer.add(fennec_test::asciiObject(key));
    writer.add(value);
    for (const std::string& object : more) {
        writer.add(object);
    }
    return writer.bytes();
}

// Binary integer objects: eight bytes hold any signed 64-bit value, sixteen bytes one of 128.
std::string binaryInteger(int64_t value)
{
    return fennec_test::integerObject(8, static_cast<uint64_t>(value));
}

std::string binaryInteger(int64_t high, uint64_t low)
{
    return fennec_test::integerObject(16, low, static_cast<uint64_t>(high));
}

TEST_F(CCConfigurationTest, EngineKeysAndDefaultsBeforeAnyGLFacts)
{
    EXPECT_STREQ("2.2.1", config->getCString("fennec.version"));
    EXPECT_FALSE(config->getBool("fennec.compiled_with_profiler", true));
    EXPECT_TRUE(config->getBool("fennec.compiled_with_gl_state_cache"));

    // The director's defaults apply while nothing sets these keys.
    EXPECT_EQ(60.0, config->getNumber("fennec.fps", 60));
    EXPECT_FALSE(config->getBool("fennec.display_fps", false));
    EXPECT_STREQ("3d", config->getCString("fennec.gl.projection", "3d"));
    EXPECT_STREQ("rgba8888", config->getCString("fennec.texture.pixel_format_for_png", "rgba8888"));
    EXPECT_EQ(nullptr, config->getCString("missing"));

    EXPECT_EQ(0, config->getMaxTextureSize());
    EXPECT_EQ(0, config->getMaxModelviewStackDepth());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_FALSE(config->checkForGLExtension("GL_EXT_discard_framebuffer"));

    testing::internal::CaptureStdout();
    config->gatherGPUInfo();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("no GL context"));
    EXPECT_FALSE(config->supportsNPOT());
}

TEST_F(CCConfigurationTest, GLFactsComeFromTheProvider)
{
    CCConfiguration::setGLFactsProvider([](CCGLFacts& facts) {
        facts.vendor = "Mesa";
        facts.renderer = "llvmpipe";
        facts.version = "OpenGL ES 3.2";
        facts.extensions = "GL_OES_vertex_array_object GL_EXT_texture_format_BGRA8888 GL_EXT_discard_framebuffer";
        facts.maxTextureSize = 16384;
        facts.maxTextureUnits = 32;
        return true;
    });
    config->gatherGPUInfo();

    EXPECT_STREQ("llvmpipe", config->getCString("gl.renderer"));
    EXPECT_EQ(16384, config->getMaxTextureSize());
    EXPECT_EQ(16384.0, config->getNumber("gl.max_texture_size"));
    EXPECT_EQ(32, config->getMaxTextureUnits());
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_TRUE(config->supportsBGRA8888()) << "the EXT name offers the same uploads as the IMG one";
    EXPECT_TRUE(config->supportsDiscardFramebuffer());
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_TRUE(config->getBool("gl.supports_vertex_array_object"));

    testing::internal::CaptureStdout();
    config->dumpInfo();
    std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_THAT(dump, HasSubstr("gl.renderer"));
    EXPECT_THAT(dump, HasSubstr("llvmpipe"));
}

// A file may write a GL fact the configuration learns later: the fact's value then stands under
// the key, and what the file wrote is not quoted for it as though it were still that string.
TEST_F(CCConfigurationTest, AFactTheGLReplacesIsNotQuotedAsTheFileWroteIt)
{
    writeConfig("facts.plist", kFormat1,
                "<key>data</key><dict><key>gl.max_texture_size</key><string>huge</string></dict>");
    load("facts.plist");
    CCConfiguration::setGLFactsProvider([](CCGLFacts& facts) {
        facts.maxTextureSize = 4096;
        return true;
    });
    config->gatherGPUInfo();

    EXPECT_EQ(4096.0, config->getNumber("gl.max_texture_size"));
    std::string element;
    std::string text = "not asked";
    config->getWrittenValue("gl.max_texture_size", &element, &text);
    EXPECT_EQ("", text);
}

TEST_F(CCConfigurationTest, ConfigFileExtendsButNeverOverrides)
{
    int reloads = 0;
    std::vector<std::string> added;
    CCConfiguration::setConfigFileLoadedHandler([&](const char*, const std::vector<std::string>& keys) {
        ++reloads;
        added = keys;
    });
    writeConfig("config.plist", kFormat1,
                "<key>data</key><dict><key>fennec.fps</key><integer>30</integer>"
                "<key>fennec.display_fps</key><true/><key>fennec.version</key><string>9.9</string>"
                "<key>game.title</key><string>Fox</string></dict>");

    std::string log = load("config.plist");
    EXPECT_THAT(log, HasSubstr("Key already present. Ignoring 'fennec.version'"));
    EXPECT_STREQ("2.2.1", config->getCString("fennec.version"));
    EXPECT_EQ(30.0, config->getNumber("fennec.fps", 60));
    EXPECT_TRUE(config->getBool("fennec.display_fps"));
    EXPECT_STREQ("Fox", config->getCString("game.title"));
    EXPECT_EQ(1, reloads);
    EXPECT_THAT(added, ::testing::UnorderedElementsAre("fennec.fps", "fennec.display_fps", "game.title"));

    // Loading again adds nothing new: every key is now present.
    log = load("config.plist");
    EXPECT_THAT(log, HasSubstr("Key already present. Ignoring 'fennec.fps'"));
    EXPECT_EQ(2, reloads);
    EXPECT_TRUE(added.empty());
}

TEST_F(CCConfigurationTest, BadConfigFilesAreLoggedAndAddNothing)
{
    writeConfig("format2.plist", "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>",
                "<key>data</key><dict><key>a</key><string>x</string></dict>");
    writeConfig("nodata.plist", kFormat1, "<key>other</key><string>x</string>");
    game.write("broken.plist", "<plist><dict><key>data</key>");
    game.write("list.plist", "<plist><array><string>a</string></array></plist>");
    game.write("empty.plist", "");
    std::string deep = "<plist><dict><key>data</key><dict><key>a</key>";
    for (int i = 0; i < 600; ++i) {
        deep += "<array>";
    }
    game.write("deep.plist", deep);
    std::string truncated = fennec_test::binaryPropertyList(configText(kFormat1, "<key>data</key><dict/>"));
    truncated.resize(truncated.size() - 4);
    game.write("truncated.plist", truncated);
    game.write("zero.plist", binaryConfig(std::string("game\0x", 6), "\x09"));
    // Not well-formed XML, which an XML reader refuses whole.
    game.write("trailing.plist", configText(kFormat1, "<key>data</key><dict/>") + "\nsaved by the level editor\n");
    game.write("attribute.plist", configText(kFormat1, "<key>data</key><dict><key>game.subtitle</key>"
                                                       "<string lang=en>Owl</string></dict>"));
    // Expat skips an entity that only the DTD would declare: the text would lose it.
    game.write("entity.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
                               "<plist version=\"1.0\"><dict>" + std::string(kFormat1) +
                                   "<key>data</key><dict><key>game.title</key><string>R&eacute;sum&eacute;</string>"
                                   "</dict></dict></plist>");
    // A number that does not read outside the data dictionary is the file's damage.
    writeConfig("metadata.plist", "<key>metadata</key><dict><key>format</key><integer>one</integer></dict>",
                "<key>data</key><dict><key>a</key><string>x</string></dict>");

    // One line each, naming the file and what is wrong with it.
    const std::pair<const char*, const char*> cases[] = {
        { "format2.plist", "Invalid config format for file: format2.plist\n" },
        { "nodata.plist", "Expected 'data' dict, but not found. Config file: nodata.plist\n" },
        { "broken.plist", "cannot create dictionary from config file: broken.plist (it is not a well-formed "
                          "property list: no element found at line 1)\n" },
        { "list.plist", "config file: list.plist (it holds no dictionary at its top)\n" },
        { "empty.plist", "config file: empty.plist (it is empty)\n" },
        { "deep.plist", "config file: deep.plist (it nests deeper than 512 levels)\n" },
        { "truncated.plist", "config file: truncated.plist (its trailer gives offsets or references no width)\n" },
        { "zero.plist", "config file: zero.plist (a dictionary key holds a zero character)\n" },
        { "trailing.plist", "config file: trailing.plist (it is not a well-formed property list: junk after "
                            "document element at line 3)\n" },
        { "attribute.plist", "config file: attribute.plist (it is not a well-formed property list: not "
                             "well-formed (invalid token) at line 2)\n" },
        { "metadata.plist", "config file: metadata.plist (an integer does not read: 'one')\n" },
        { "missing.plist", "config file: missing.plist (there is no such file)\n" },
        { "entity.plist", "config file: entity.plist (it uses an XML entity it does not declare, &eacute;, at line 3)\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string log = load(c.first);
        EXPECT_THAT(log, HasSubstr(c.second));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    EXPECT_EQ(nullptr, config->getObject("a"));
    EXPECT_STREQ("2.2.1", config->getCString("fennec.version"));
}

TEST_F(CCConfigurationTest, EngineSettingsFromAFileMustBeSingleValues)
{
    // The director reads these natively at start-up: a list there would stop the game.
    writeConfig("lists.plist", kFormat1,
                "<key>data</key><dict><key>fennec.fps</key><array><integer>30</integer></array>"
                "<key>fennec.display_fps</key><dict/><key>game.levels</key><array><string>a</string></array>"
                "</dict>");

    const std::string log = load("lists.plist");
    EXPECT_THAT(log, HasSubstr("'fennec.fps' must be a single value; ignored. Config file: lists.plist"));
    EXPECT_THAT(log, HasSubstr("'fennec.display_fps' must be a single value; ignored"));
    EXPECT_EQ(60.0, config->getNumber("fennec.fps", 60));
    EXPECT_FALSE(config->getBool("fennec.display_fps"));
    EXPECT_NE(nullptr, dynamic_cast<CCArray*>(config->getObject("game.levels"))) << "a game's own keys keep lists";
}

// A game's own keys, and engine keys no reader takes up, get the configuration's own line for
// what it cannot keep as written: libplist would hand the game -1 for the integer, and nothing,
// without a word, for the date and the data.
TEST_F(CCConfigurationTest, ValuesTheConfigurationCannotKeepAsWrittenAreNamedAndLeftOut)
{
    std::vector<std::string> handed;
    CCConfiguration::setConfigFileLoadedHandler(
        [&](const char*, const std::vector<std::string>& keys) { handed = keys; });
    writeConfig("kinds.plist", kFormat1,
                "<key>data</key><dict>"
                "<key>game.best</key><integer>99999999999999999999</integer>"
                "<key>game.lowest</key><integer>-9223372036854775808</integer>"
                "<key>game.launch</key><date>2024-01-01T00:00:00Z</date>"
                "<key>game.blob</key><data>\n  AAEC\n  AwQ=\n</data>"
                "<key>fennec.updater.public_key</key><date>2024-01-01T00:00:00Z</date>"
                "<key>fennec.version</key><data>AAEC</data>"
                "<key>game.title</key><string>Fox</string>"
                "</dict>");

    const std::string log = load("kinds.plist");
    const char* lines[] = {
        "fennec: CCConfiguration: 'game.best' in kinds.plist must be an integer from -9223372036854775808 to "
        "9223372036854775807: '99999999999999999999' refused\n",
        "fennec: CCConfiguration: 'game.launch' in kinds.plist is a date, which the configuration does not hold: "
        "'2024-01-01T00:00:00Z' left out\n",
        "fennec: CCConfiguration: 'game.blob' in kinds.plist is data, which the configuration does not hold: "
        "'AAECAwQ=' left out\n",
        "fennec: CCConfiguration: 'fennec.updater.public_key' in kinds.plist is a date",
        "Key already present. Ignoring 'fennec.version'",
    };
    for (const char* line : lines) {
        EXPECT_THAT(log, HasSubstr(line));
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    // Readers hear of every key the file added, dates and data included, before they go.
    EXPECT_THAT(handed, ::testing::UnorderedElementsAre("game.best", "game.lowest", "game.launch", "game.blob",
                                                        "fennec.updater.public_key", "game.title"));
    for (const char* gone : { "game.best", "game.launch", "game.blob", "fennec.updater.public_key" }) {
        EXPECT_EQ(nullptr, config->getObject(gone)) << gone;
        EXPECT_FALSE(config->getWrittenValue(gone, nullptr, nullptr)) << gone;
    }
    EXPECT_STREQ("-9223372036854775808", config->getCString("game.lowest"));
    EXPECT_STREQ("Fox", config->getCString("game.title"));
    std::string element, text;
    ASSERT_TRUE(config->getWrittenValue("game.title", &element, &text));
    EXPECT_EQ("string", element);
    EXPECT_EQ("Fox", text);
    // A script's value is its own: nothing a file wrote is quoted for it.
    config->setObject("game.title", CCString::create("Owl"));
    EXPECT_FALSE(config->getWrittenValue("game.title", nullptr, nullptr));
}

// Files of either form: what a key was written as comes from the reading that gave its value,
// so each file is judged the same way. <true/> reads as 1 and would have set one frame a second; the date would have
// gone without a word.
TEST_F(CCConfigurationTest, EveryFileTheReaderReadsIsJudgedAsItWasRead)
{
    const std::string values = "<key>fennec.fps</key><true/>"
                               "<key>game.launch</key><date>2024-01-01T00:00:00Z</date>"
                               "<key>game.best</key><integer>99999999999999999999</integer>"
                               "<key>game.title</key><string>Fox</string>";
    const auto shape = [&values](const std::string& extra, const std::string& after) {
        return configText(kFormat1, "<key>data</key><dict>" + values + extra + "</dict>") + after;
    };
    std::string deep = "<key>game.deep</key>";
    for (int i = 0; i < 100; ++i) {
        deep += "<array>";
    }
    deep += "<string>x</string>";
    for (int i = 0; i < 100; ++i) {
        deep += "</array>";
    }
    struct File
    {
        const char* name;
        std::string bytes;
        // XML files are quoted as written; the binary form holds the largest unsigned integer.
        const char* best;
    };
    const File files[] = {
        { "plain.plist", shape("", ""), "99999999999999999999" },
        { "deep.plist", shape(deep, ""), "99999999999999999999" },
        { "binary.plist", fennec_test::binaryPropertyList(shape("", "")), "18446744073709551615" },
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        CCDirector* director = restart();
        game.write(file.name, file.bytes);

        const std::string log = load(file.name);
        const std::string name = file.name;
        const std::string lines[] = {
            "fennec: CCDirector: 'fennec.fps' in " + name +
                " must be a number of frames a second from 1 to 240: 'true' refused, 60 kept\n",
            "fennec: CCConfiguration: 'game.launch' in " + name +
                " is a date, which the configuration does not hold: '2024-01-01T00:00:00Z' left out\n",
            "fennec: CCConfiguration: 'game.best' in " + name +
                " must be an integer from -9223372036854775808 to 9223372036854775807: '" + file.best +
                "' refused\n",
        };
        for (const std::string& line : lines) {
            EXPECT_THAT(log, HasSubstr(line));
        }
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
        for (const char* gone : { "fennec.fps", "game.launch", "game.best" }) {
            EXPECT_EQ(nullptr, config->getObject(gone)) << gone;
        }
        EXPECT_STREQ("Fox", config->getCString("game.title"));
    }
}

// Which entries are judged, and by which value, when a file names a dictionary or a key
// twice: always those the configuration goes on to hold, so that a game never reads a value
// that was judged as another.
TEST_F(CCConfigurationTest, EachKeyIsJudgedByTheValueTheConfigurationHolds)
{
    const std::string past64 = "<key>game.best</key><integer>99999999999999999999</integer>";
    const std::string five = "<key>game.best</key><integer>5</integer>";
    const std::string tooBig = "'game.best' in twice.plist must be an integer from -9223372036854775808 to "
                               "9223372036854775807: '";
    const std::string date = "<date>2024-01-01T00:00:00Z</date>";
    const std::string dateLine = "'game.title' in twice.plist is a date, which the configuration does not hold: "
                                 "'2024-01-01T00:00:00Z' left out";
    // Keys the engine's dictionary keeps as one: it keeps a key's last 256 bytes.
    const std::string tail(256, 't');
    const std::string longFirst = "game.first-" + tail;
    const std::string longSecond = "game.second-" + tail;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* key;
        const char* held;  // NULL for none
        std::string line;  // empty for none
        int lines = 1;     // when there is a line
    };
    const auto xml = [](const std::string& data) { return configText(kFormat1, data); };
    const auto binary = [](const std::string& data, const char* alias, const char* key) {
        return fennec_test::binaryPropertyList(configText(kFormat1, data), alias, key);
    };
    const Case cases[] = {
        // A dictionary names "data" exactly; another spelling is a key of its own.
        { "'data' before 'Data'", xml("<key>data</key><dict>" + past64 + "</dict><key>Data</key><dict>" + five + "</dict>"),
          "game.best", nullptr, tooBig + "99999999999999999999' refused" },
        { "'Data' before 'data'", xml("<key>Data</key><dict>" + five + "</dict><key>data</key><dict>" + past64 + "</dict>"),
          "game.best", nullptr, tooBig + "99999999999999999999' refused" },
        // Only the top dictionary's "data" is the section, not one inside an entry, which would
        // leave the section's own entries undescribed.
        { "'data' inside an entry",
          xml("<key>data</key><dict><key>game.best</key><string>Fox</string><key>game.nest</key><dict>"
              "<key>data</key><dict><key>game.other</key><integer>5</integer></dict></dict></dict>"),
          "game.best", "Fox", "" },
        { "'data' twice, binary",
          binary("<key>dat#</key><dict>" + five + "</dict><key>data</key><dict>"
                 "<key>game.best</key><integer>9223372036854775808</integer></dict>", "dat#", "data"),
          "game.best", nullptr, tooBig + "9223372036854775808' refused" },
        // A key written twice holds its last value.
        { "XML, past 64 bits then a string",
          xml("<key>data</key><dict>" + past64 + "<key>game.best</key><string>Fox</string></dict>"), "game.best",
          "Fox", "" },
        { "binary, 5 then past 64 bits",
          binary("<key>data</key><dict><key>game.bes#</key><integer>5</integer>"
                 "<key>game.best</key><integer>9223372036854775808</integer></dict>", "game.bes#", "game.best"),
          "game.best", nullptr, tooBig + "9223372036854775808' refused" },
        { "binary, a date then a string",
          binary("<key>data</key><dict><key>game.titl#</key>" + date + "<key>game.title</key><string>Fox</string></dict>",
                 "game.titl#", "game.title"),
          "game.title", "Fox", "" },
        { "binary, a string then a date",
          binary("<key>data</key><dict><key>game.titl#</key><string>Fox</string><key>game.title</key>" + date + "</dict>",
                 "game.titl#", "game.title"),
          "game.title", nullptr, dateLine },
        // An entry without a key name is left out; it describes no other entry.
        { "XML, past 64 bits then an empty key",
          xml("<key>data</key><dict>" + past64 + "<key></key><integer>5</integer></dict>"), "game.best", nullptr,
          tooBig + "99999999999999999999' refused", 2 },
        // The later of two keys the dictionary keeps as one is held, judged by its own value; the
        // earlier one's value is lost with a line, and judged by nothing.
        { "two keys that end in the same 256 bytes",
          xml("<key>data</key><dict><key>" + longFirst + "</key><integer>99999999999999999999</integer><key>" +
              longSecond + "</key><string>Fox</string></dict>"),
          longSecond.c_str(), "Fox",
          "fennec: CCConfiguration: twice.plist: key 'game.second-" + tail.substr(0, 52) +
              "...' ends in the same 256 bytes as an earlier key of its dictionary, the most of a key a dictionary "
              "keeps: the earlier key's value is lost\n" },
        // libplist read no character references in numbers and held 0; the number is the one
        // the file spells.
        { "XML, a number spelled with a reference",
          xml("<key>data</key><dict><key>game.best</key><integer>&#57;9999999999999999999</integer></dict>"),
          "game.best", nullptr, tooBig + "99999999999999999999' refused" },
        { "XML, a small number spelled with a reference in range",
          xml("<key>data</key><dict><key>game.best</key><integer>&#52;5</integer></dict>"), "game.best", "45", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCConfiguration::purgeConfiguration();
        config = CCConfiguration::sharedConfiguration();
        game.write("twice.plist", c.bytes);

        const std::string log = load("twice.plist");
        if (c.line.empty()) {
            EXPECT_EQ("", log);
        } else {
            EXPECT_THAT(log, HasSubstr(c.line));
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.lines) << log;
        }
        if (c.held != nullptr) {
            EXPECT_STREQ(c.held, config->getCString(c.key));
        } else {
            EXPECT_EQ(nullptr, config->getObject(c.key));
        }
    }
}

// libplist read an integer's text as C does (0170 as octal 120, 2e1 as 2, 30.9 as 30) while
// the director read it as a real, and kept only the low 64 bits of a binary integer: the file
// held one number and the game ran at another. Each number is read once, by the file's reader
// (an integer in decimal, or 0x and hexadecimal digits), and the number the configuration holds
// is the one the director runs at; anything else is refused.
TEST_F(CCConfigurationTest, ANumberIsReadOnceForTheConfigurationAndTheDirector)
{
    struct Row
    {
        const char* element;
        const char* written; // in an XML file, and as a line quotes it
        const char* held;    // by the configuration; NULL when refused
        std::string binary;  // the same number as a binary object; empty for none
    };
    const Row rows[] = {
        { "integer", "30", "30", binaryInteger(30) },
        { "integer", "0170", "170", "" },
        { "integer", "030", "30", "" },
        { "integer", " 45 ", "45", "" },
        { "integer", "+30", "30", "" },
        // In sixteen bytes -5 has its high half all ones, which libplist drops.
        { "integer", "-5", "-5", binaryInteger(-1, static_cast<uint64_t>(-5)) },
        { "integer", "9223372036854775807", "9223372036854775807", binaryInteger(INT64_MAX) },
        { "integer", "-9223372036854775808", "-9223372036854775808", binaryInteger(INT64_MIN) },
        { "integer", "2e1", nullptr, "" },
        { "integer", "30.9", nullptr, "" },
        { "integer", "0x1E", "30", "" },
        { "integer", "-0", "0", "" },
        { "integer", "", nullptr, "" },
        { "integer", "- 5", nullptr, "" },
        { "integer", "9223372036854775808", nullptr, binaryInteger(0, 1ull << 63) },
        // 2^64 + 30 and -(2^64) + 30: libplist keeps 30 of both.
        { "integer", "18446744073709551646", nullptr, binaryInteger(1, 30) },
        { "integer", "-18446744073709551586", nullptr, binaryInteger(-1, 30) },
        { "real", "0170", "170", "" },
        { "real", "2.5e1", "25", "" },
        { "real", "30abc", nullptr, "" },
        { "real", "0x1E", nullptr, "" },
        { "real", "1e400", nullptr, "" },
    };
    struct Form
    {
        const char* name;
        bool binary;
    };
    for (const Row& row : rows) {
        for (const Form& form : { Form{ "xml.plist", false }, Form{ "binary.plist", true } }) {
            if (form.binary && row.binary.empty()) {
                continue;
            }
            for (const std::string key : { "fennec.fps", "game.count" }) {
                SCOPED_TRACE(std::string(form.name) + ", " + key + " = " + row.element + " '" + row.written + "'");
                CCDirector* director = restart();
                const std::string element = row.element;
                game.write(form.name, form.binary ? binaryConfig(key, row.binary)
                                                  : configText(kFormat1, "<key>data</key><dict><key>" + key + "</key><" +
                                                                             element + ">" + row.written + "</" +
                                                                             element + "></dict>"));
                const std::string log = load(form.name);

                const std::string file = form.name;
                const std::string quoted = row.written;
                const double number = row.held != nullptr ? strtod(row.held, nullptr) : 0;
                const bool isRate = key == "fennec.fps";
                std::string line;
                if (isRate && (row.held == nullptr || number < 1 || number > 240)) {
                    line = "fennec: CCDirector: 'fennec.fps' in " + file +
                           " must be a number of frames a second from 1 to 240: '" + quoted + "' refused, 60 kept\n";
                } else if (row.held == nullptr) {
                    line = "fennec: CCConfiguration: 'game.count' in " + file + " must be " +
                           (element == "integer" ? "an integer from -9223372036854775808 to 9223372036854775807"
                                                 : "a decimal number within a double's range") +
                           ": '" + quoted + "' refused\n";
                }
                EXPECT_EQ(log, line.empty() ? "" : "Fennec: " + line);
                if (line.empty()) {
                    EXPECT_STREQ(row.held, config->getCString(key.c_str()));
                    EXPECT_EQ(number, config->getNumber(key.c_str()));
                } else {
                    EXPECT_EQ(nullptr, config->getObject(key.c_str()));
                }
                EXPECT_DOUBLE_EQ(director->getAnimationInterval(), isRate && line.empty() ? 1 / number : 1.0 / 60);
            }
        }
    }
}

// Inside a game key's array or dictionary, numbers skipped the configuration's reading: 0170
// gave 120, 2^64 + 30 gave 30, 2e1 gave 2, ten gave 0. They are read the one way wherever they
// stand; an entry holding one that does not read, or an integer the configuration does not
// hold, is left out whole with one line quoting it as written, and the rest of the file loads.
TEST_F(CCConfigurationTest, NumbersInsideAnEntryAreReadTheOneWay)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        const char* held;  // the items of game.levels, NULL when it is left out
        std::string line;  // empty for none
    };
    const auto xml = [](const std::string& levels) {
        return configText(kFormat1, "<key>data</key><dict><key>game.levels</key>" + levels +
                                        "<key>game.title</key><string>Fox</string></dict>");
    };
    const std::string refused = "fennec: CCConfiguration: 'game.levels' in levels.plist holds ";
    const std::string integerRule = "a number that must be an integer from -9223372036854775808 to 9223372036854775807";
    const Row rows[] = {
        { "read as at the top", xml("<array><integer>0170</integer><integer>0x1E</integer><real>2.5e1</real>"
                                    "<integer>-0</integer></array>"),
          "170,30,25,0", "" },
        { "a word", xml("<array><dict><key>n</key><integer>ten</integer></dict></array>"), nullptr,
          refused + integerRule + ": 'ten' refused\n" },
        { "past 64 bits", xml("<array><integer>1</integer><integer>18446744073709551646</integer></array>"), nullptr,
          refused + integerRule + ": '18446744073709551646' refused\n" },
        { "a real past a double", xml("<dict><key>a</key><array><real>1e400</real></array></dict>"), nullptr,
          refused + "a number that must be a decimal number within a double's range: '1e400' refused\n" },
        { "no such day", xml("<array><date>2023-02-29T00:00:00Z</date></array>"), nullptr,
          refused + "a date that does not read: '2023-02-29T00:00:00Z' refused\n" },
        { "binary, 2^64 + 30", binaryConfig("game.levels", "\xA1\x09", { binaryInteger(1, 30) }), nullptr,
          refused + integerRule + ": '18446744073709551646' refused\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        game.write("levels.plist", row.bytes);
        const std::string log = load("levels.plist");
        EXPECT_EQ(log, row.line.empty() ? "" : "Fennec: " + row.line);
        if (row.bytes.compare(0, 8, "bplist00") != 0) {
            EXPECT_STREQ("Fox", config->getCString("game.title")) << "the rest of the file loads";
        }
        CCArray* levels = dynamic_cast<CCArray*>(config->getObject("game.levels"));
        if (row.held == nullptr) {
            EXPECT_EQ(nullptr, config->getObject("game.levels"));
            continue;
        }
        ASSERT_NE(nullptr, levels);
        std::string items;
        for (unsigned int i = 0; i < levels->count(); ++i) {
            items += (i ? "," : "") + std::string(static_cast<CCString*>(levels->objectAtIndex(i))->getCString());
        }
        EXPECT_EQ(row.held, items);
    }
}

// libplist 2.2 hands out a date's seconds in 32 bits, so every date after 2038-01-19 or before
// 1901-12-13 was quoted as 1932-12-13T20:45:52Z. A line quotes the date the file holds: as an
// XML file writes it, and from a binary file's full double, as the seconds it holds where the
// year is outside 1 to 9999 or there is no time at all.
TEST_F(CCConfigurationTest, ADateIsQuotedAsTheFileHoldsIt)
{
    struct Row
    {
        const char* xml; // NULL for a binary file's seconds
        double seconds;  // since 2001-01-01T00:00:00Z
        const char* quoted;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        { "2100-01-01T00:00:00Z", 0, "2100-01-01T00:00:00Z" },
        { "1900-01-01T00:00:00Z", 0, "1900-01-01T00:00:00Z" },
        { nullptr, 3124137600, "2100-01-01T00:00:00Z" },
        { nullptr, -3187296000, "1900-01-01T00:00:00Z" },
        { nullptr, 730902896, "2024-02-29T12:34:56Z" },
        { nullptr, -26481600, "2000-02-29T12:00:00Z" },
        { nullptr, -3182198401, "1900-02-28T23:59:59Z" },
        { nullptr, -978307201, "1969-12-31T23:59:59Z" },
        { nullptr, -0.5, "2000-12-31T23:59:59Z" },
        { nullptr, -63113904000, "0001-01-01T00:00:00Z" },
        { nullptr, 252423993599, "9999-12-31T23:59:59Z" },
        { nullptr, 252423993600, "252423993600 seconds from 2001-01-01T00:00:00Z" },
        { nullptr, -63113904001, "-63113904001 seconds from 2001-01-01T00:00:00Z" },
        { nullptr, 1e300, "1e+300 seconds from 2001-01-01T00:00:00Z" },
        { nullptr, -infinity, "-inf seconds from 2001-01-01T00:00:00Z" },
        { nullptr, std::numeric_limits<double>::quiet_NaN(), "nan seconds from 2001-01-01T00:00:00Z" },
    };
    for (const Row& row : rows) {
        for (const std::string key : { "fennec.fps", "game.launch" }) {
            SCOPED_TRACE(key + " = " + row.quoted);
            const std::string file = row.xml != nullptr ? "xml.plist" : "binary.plist";
            uint64_t bits = 0;
            std::memcpy(&bits, &row.seconds, sizeof(bits));
            restart();
            game.write(file, row.xml != nullptr ? configText(kFormat1, "<key>data</key><dict><key>" + key +
                                                                           "</key><date>" + row.xml + "</date></dict>")
                                                : binaryConfig(key, "\x33" + bigEndianBytes(bits, 8)));
            const std::string log = load(file.c_str());
            const std::string quoted = row.quoted;
            EXPECT_EQ(log, key == "fennec.fps"
                               ? "Fennec: fennec: CCDirector: 'fennec.fps' in " + file +
                                     " must be a number of frames a second from 1 to 240: '" + quoted +
                                     "' refused, 60 kept\n"
                               : "Fennec: fennec: CCConfiguration: 'game.launch' in " + file +
                                     " is a date, which the configuration does not hold: '" + quoted + "' left out\n");
            EXPECT_EQ(nullptr, config->getObject(key.c_str()));
        }
    }
}

// The deepest nesting the reader takes is 512 levels (counting the plist element in XML and the
// top dictionary in binary); and a UID or a null, which only the binary form writes and the
// configuration cannot hold, is named and left out like a date.
TEST_F(CCConfigurationTest, NestingAndKindsAtTheirBounds)
{
    // The deepest element is `levels` down: plist, dict, dict and the arrays in XML; one fewer
    // above the arrays in binary.
    const auto nested = [](int levels, bool binary) {
        const int arrays = levels - (binary ? 2 : 3);
        std::string deep;
        for (int i = 0; i < arrays; ++i) {
            deep += "<array>";
        }
        for (int i = 0; i < arrays; ++i) {
            deep += "</array>";
        }
        const std::string xml = configText(kFormat1, "<key>data</key><dict><key>game.deep</key>" + deep + "</dict>");
        return binary ? fennec_test::binaryPropertyList(xml) : xml;
    };
    const std::string tooDeep = " (it nests deeper than 512 levels)\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* key;
        bool held;
        std::string line; // empty for none
    };
    const Case cases[] = {
        { "xml512.plist", nested(512, false), "game.deep", true, "" },
        { "xml513.plist", nested(513, false), "game.deep", false,
          "fennec: CCConfiguration: cannot create dictionary from config file: xml513.plist" + tooDeep },
        { "binary512.plist", nested(512, true), "game.deep", true, "" },
        { "binary513.plist", nested(513, true), "game.deep", false,
          "fennec: CCConfiguration: cannot create dictionary from config file: binary513.plist" + tooDeep },
        { "uid.plist", binaryConfig("game.player", "\x80\x03"), "game.player", false,
          "fennec: CCConfiguration: 'game.player' in uid.plist is a UID, which the configuration does not hold: "
          "'3' left out\n" },
        { "uid.plist", binaryConfig("fennec.fps", "\x80\x03"), "fennec.fps", false,
          "fennec: CCDirector: 'fennec.fps' in uid.plist must be a number of frames a second from 1 to 240: '3' "
          "refused, 60 kept\n" },
        // Python's plistlib writes UIDs of 2^32 and more in eight bytes.
        { "uid8.plist", binaryConfig("game.player", "\x87" + bigEndianBytes(1ull << 32, 8)), "game.player", false,
          "fennec: CCConfiguration: 'game.player' in uid8.plist is a UID, which the configuration does not hold: "
          "'4294967296' left out\n" },
        { "null.plist", binaryConfig("game.none", std::string(1, '\0')), "game.none", false,
          "fennec: CCConfiguration: 'game.none' in null.plist is a null object, which the configuration does not "
          "hold: 'null' left out\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.key);
        CCDirector* director = restart();
        game.write(c.name, c.bytes);
        const std::string log = load(c.name);
        EXPECT_EQ(log, c.line.empty() ? "" : "Fennec: " + c.line);
        if (c.held) {
            EXPECT_NE(nullptr, dynamic_cast<CCArray*>(config->getObject(c.key)));
        } else {
            EXPECT_EQ(nullptr, config->getObject(c.key));
        }
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    }
}

TEST_F(CCConfigurationTest, TypedReadsOfTheWrongKindAreMisuse)
{
    config->setObject("float", CCFloat::create(1.5f));
    config->setObject("list", CCArray::create());
    config->setObject("int", CCInteger::create(4));
    config->setObject("one", CCString::create("1"));
    EXPECT_TRUE(config->getBool("one"));
    EXPECT_EQ(4.0, config->getNumber("int"));

    EXPECT_MISUSE(config->getCString("int"), "Key found, but from different type");
    EXPECT_MISUSE(config->getNumber("float"), "Key found, but from different type");
    EXPECT_MISUSE(config->getBool("list"), "Key found, but from different type");
}

} // namespace
