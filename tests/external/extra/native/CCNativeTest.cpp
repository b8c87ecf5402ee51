// Native device services from Lua: the one alert with its button indices and listeners,
// the activity indicator's log lines, the device identifier file and the device facts.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "external/extra/native/CCNative.h"
#include "lua/LuaEngineFixture.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/native/DeviceServices.h"
#include "support/NoFreeDescriptor.h"
#include "support/TakenCopyNames.h"

using namespace fennec::extra;

namespace fennec_test {
namespace {

// Drives the device services from Lua and checks them from C++ on the same process-wide objects. A
// script creates an alert, adds buttons and shows it; the test then plays the user's press on the
// shared instance and reads script globals to see what the listener received. Since that instance
// outlives a test, TearDown removes a leftover alert before the base class cleans up. The
// identifier tests put a chosen file into a folder, ask for the identifier, and compare the
// answer, the file left behind and the captured log.
class CCNativeTest : public LuaEngineFixture
{
protected:
    void TearDown() override
    {
        // The alert is process-wide: no test leaves one behind for the next.
        if (native()->alertView() != nullptr)
            native()->removeAlertView();
        LuaEngineFixture::TearDown();
    }

    CCNativeIOS* native() { return CCNativeIOS::sharedInstance(); }
};

TEST_F(CCNativeTest, AlertButtonsReachTheScriptCountedFromOne)
{
    // addAlertButton() returns indices counted from zero, with the cancel button, if there is one,
    // as 0. The event adds one: after 'Cancel', 'Later' is returned as 2 and reaches the script as
    // 3. Without a cancel button 'Yes' takes index 0.
    const struct {
        const char* create;
        const char* indices;
        int chosen;
        const char* clicked;
    } cases[] = {
        { "CCNative:createAlert('Quit?', 'Really?', 'Cancel')", "1 2", 0, "clicked 1" },
        { "CCNative:createAlert('Quit?', 'Really?', 'Cancel')", "1 2", 2, "clicked 3" },
        { "CCNative:createAlert('Quit?', 'Really?')", "0 1", 0, "clicked 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.create) + " " + std::to_string(c.chosen));
        // The listener appends to a list instead of setting a value, so a second call for the same
        // press would show up as "clicked 1,clicked 1".
        ASSERT_EQ(runLua(std::string(c.create) +
                         "\nindices = CCNative:addAlertButton('Yes') .. ' ' .. CCNative:addAlertButton('Later')\n"
                         "clicks = {}\n"
                         "CCNative:showAlert(function(e) clicks[#clicks + 1] = e.action .. ' ' .. e.buttonIndex end)"),
                  "");
        EXPECT_EQ(globalString("indices"), c.indices);
        ASSERT_NE(native()->alertView(), nullptr);
        EXPECT_TRUE(native()->alertView()->visible);
        EXPECT_TRUE(native()->alertViewClickedButtonAtIndex(c.chosen));
        engine->executeString("clickText = table.concat(clicks, ',')");
        EXPECT_EQ(globalString("clickText"), c.clicked);
        // A press ends the alert, which also lets the next case create its own.
        EXPECT_EQ(native()->alertView(), nullptr);
    }
}

TEST_F(CCNativeTest, OnlyOneAlertAtATime)
{
    const std::string log = logOf("CCNative:createAlert('First', 'one', 'OK')\n"
                                  "CCNative:createAlert('Second', 'two', 'OK')");
    EXPECT_NE(log.find("[CCNativeIOS] createAlertView() title: First, message: one, cancelButtonTitle: OK"),
              std::string::npos);
    EXPECT_NE(log.find("[CCNativeIOS] ERR, createAlertView() alert view already exists"), std::string::npos);
    ASSERT_NE(native()->alertView(), nullptr);
    // The refused second call must leave the first alert as it was.
    EXPECT_EQ(native()->alertView()->title, "First");
    // Prepared but not shown: nothing can be chosen yet.
    EXPECT_FALSE(native()->alertViewClickedButtonAtIndex(0));
}

TEST_F(CCNativeTest, CancelledAlertCallsNoListenerAndMakesRoomForTheNext)
{
    ASSERT_EQ(runLua("called = 0\n"
                     "CCNative:createAlert('T', 'M', 'Cancel')\n"
                     "CCNative:showAlert(function() called = called + 1 end)\n"
                     "CCNative:cancelAlert()"),
              "");
    EXPECT_EQ(native()->alertView(), nullptr);
    EXPECT_EQ(globalNumber("called"), 0);
    // Cancelling with no alert only logs, so the script runs on and the next alert can be created.
    // The nil button name must not stop it either.
    const std::string log = logOf("CCNative:cancelAlert() CCNative:createAlert('Next', 'M') CCNative:addAlertButton(nil)");
    EXPECT_NE(log.find("[CCNativeIOS] ERR, cancelAlertView() alert view not exists"), std::string::npos);
    ASSERT_NE(native()->alertView(), nullptr);
    EXPECT_EQ(native()->alertView()->title, "Next");
}

// nil is "none" for the texts: an empty title and message, a button called "Button", no URL.
TEST_F(CCNativeTest, NilTextsTakeTheirDefaults)
{
    // The list of opened URLs is shared by the process; entries from an earlier test would spoil
    // the check for emptiness below.
    fennec::platform::clearOpenedURLs();
    ASSERT_EQ(runLua("CCNative:createAlert(nil, nil, 'Stay')\n"
                     "index = CCNative:addAlertButton(nil)\n"
                     "CCNative:openURL(nil)"),
              "");
    ASSERT_NE(native()->alertView(), nullptr);
    EXPECT_EQ(native()->alertView()->title, "");
    EXPECT_EQ(native()->alertView()->message, "");
    EXPECT_EQ(native()->alertView()->buttons, (std::vector<std::string>{ "Stay", "Button" }));
    EXPECT_TRUE(native()->alertView()->hasCancelButton);
    // 'Stay' is the cancel button at 0, so the button without a name gets 1.
    EXPECT_EQ(globalNumber("index"), 1);
    EXPECT_TRUE(fennec::platform::openedURLs().empty());
}

// Keeps each index it is given, in order, so a test sees both the value and the number of calls.
class RecordingAlertDelegate : public CCAlertViewDelegate
{
public:
    void alertViewClickedButtonAtIndex(int buttonIndex) override { chosen.push_back(buttonIndex); }
    std::vector<int> chosen;
};

TEST_F(CCNativeTest, NativeListenerReplacesTheScriptListener)
{
    RecordingAlertDelegate delegate;
    ASSERT_EQ(runLua("called = 0\n"
                     "CCNative:createAlert('T', 'M', 'Cancel')\n"
                     "CCNative:showAlert(function() called = called + 1 end)"),
              "");
    // Showing the alert that is already up again, now with a native listener, drops the Lua
    // function: `called` stays 0.
    CCNative::showAlert(&delegate);
    EXPECT_TRUE(native()->alertViewClickedButtonAtIndex(0));
    // A native listener receives the index counted from zero, without the one added for scripts.
    EXPECT_EQ(delegate.chosen, std::vector<int>{ 0 });
    EXPECT_EQ(globalNumber("called"), 0);
}

TEST_F(CCNativeTest, MisuseOfAlertAndIndicatorIsLoggedAndIgnored)
{
    // The first three calls have nothing to act on, and the second showActivityIndicator() finds
    // the indicator already up. None of them may raise a script error.
    const std::string log = logOf("CCNative:showAlert(function() end)\n"
                                  "CCNative:addAlertButton('x')\n"
                                  "CCNative:hideActivityIndicator()\n"
                                  "CCNative:showActivityIndicator()\n"
                                  "CCNative:showActivityIndicator()\n"
                                  "CCNative:hideActivityIndicator()");
    const char* lines[] = {
        "[CCNativeIOS] ERR, showAlertViewWithLuaListener() alert view not exists",
        "[CCNativeIOS] ERR, addAlertButton() alert view not exists",
        "[CCNativeIOS] ERR, hideActivityIndicator() activity indicator not visible",
        "[CCNativeIOS] showActivityIndicator()",
        "[CCNativeIOS] ERR, showActivityIndicator() activity indicator already visible",
        "[CCNativeIOS] hideActivityIndicator()",
    };
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A plain line cannot match its ERR counterpart, because "ERR, " would stand between
    // the bracket and the function name.
    size_t at = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << log;
    }
    // Shows are not counted: one hide is enough after two shows.
    EXPECT_FALSE(native()->isActivityIndicatorVisible());
}

TEST_F(CCNativeTest, DeviceIdentifierIsRandomStableAndPrivateToItsDirectory)
{
    const std::string first = CCNative::getOpenUDID();
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << first;
    EXPECT_EQ(CCNative::getOpenUDID(), first);
    // The script-facing call and the platform function share one identifier when given the
    // writable path.
    EXPECT_EQ(fennec::platform::deviceIdentifier(files()->getWritablePath()), first);
    struct stat info = {};
    ASSERT_EQ(stat((files()->getWritablePath() + ".fennec-device-id").c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The identifier belongs to the directory, not to the machine: another folder gets its own,
    // which is just as stable.
    TemporaryDirectory other;
    const std::string elsewhere = fennec::platform::deviceIdentifier(other.path());
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(fennec::platform::deviceIdentifier(other.path()), elsewhere);
}

// regex_match() must cover the whole text, so a blank or newline around the identifier fails, as
// does an upper-case letter.
bool isRandomIdentifier(const std::string& text)
{
    return std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
}

// The identifier is kept like a save: blanks around it are read past and left on disk; a file that
// holds no identifier, is past the 4,096 bytes one may take or is no regular file, is set aside
// with a line (never over an earlier copy) before a new identifier takes its place. Nothing hangs
// or reads without end.
TEST_F(CCNativeTest, DeviceIdentifierFileIsKeptLikeASave)
{
    // The final capital D does not fit isRandomIdentifier(), yet an identifier read from a file is
    // accepted with it and returned exactly as written.
    const std::string id = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4D";
    const auto write = [](const std::string& bytes) {
        // The bytes are captured by copy, because the function returned here runs long after the
        // argument is gone. Binary mode keeps "\r\n" as it is.
        return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
    };
    // A null setAside marks a file that is accepted; otherwise it is the reason expected in the
    // log. The identifier has 36 characters, so substr(0, 35) loses the last one. With 4,096
    // blanks behind it the file has 4,132 bytes and is refused for its size, though it starts with
    // a good identifier.
    const struct { const char* name; std::function<void(const std::string&)> make; const char* setAside; } cases[] = {
        {"a trailing newline", write(id + "\n"), nullptr},
        {"CRLF", write(id + "\r\n"), nullptr},
        {"blanks around it", write(" \t" + id + " \n\n"), nullptr},
        {"a cut last character", write(id.substr(0, 35)), "it holds no identifier"},
        {"an empty file", write(""), "it holds no identifier"},
        {"past 4,096 bytes", write(id + std::string(4096, ' ')), "larger than 4096 bytes"},
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const std::string path = folder.path() + ".fennec-device-id";
        // An earlier copy set aside stays as it is.
        std::ofstream(path + ".damaged") << "earlier";
        c.make(path);
        // Only a regular file is read here: a pipe would wait for a writer.
        const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
        // symlink_status() looks at the link itself, so the link to /dev/zero does not count as
        // regular and is not read, which would never end. For such entries `before` stays empty
        // and is not compared.
        const std::string before = regular ? TemporaryDirectory::read(path) : std::string();
        ::testing::internal::CaptureStdout();
        const std::string got = fennec::platform::deviceIdentifier(folder.path());
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The name ".damaged" was taken beforehand, and its contents must survive in every case.
        EXPECT_EQ(TemporaryDirectory::read(path + ".damaged"), "earlier");
        // An accepted file gives the identifier without its blanks, stays the same byte for byte
        // and causes no log line.
        if (c.setAside == nullptr) {
            EXPECT_EQ(got, id);
            EXPECT_EQ(TemporaryDirectory::read(path), before);
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_TRUE(isRandomIdentifier(got)) << got;
        // With ".damaged" taken, the copy gets the next name, ".damaged.1". The newline in the
        // expected text makes sure that the name ends there.
        EXPECT_NE(log.find("the device identifier file " + path + " is not usable (" + c.setAside + "); it is kept as " +
                           path + ".damaged.1\n"),
                  std::string::npos)
            << log;
        // Asks about the entry itself, so a pipe is not opened and a link is not followed.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged.1")));
        if (regular) {
            EXPECT_EQ(TemporaryDirectory::read(path + ".damaged.1"), before);
        }
        // The new file holds the identifier and nothing else, not even a newline.
        EXPECT_EQ(TemporaryDirectory::read(path), got);
        // A second call must agree with the saved identifier and not make another one.
        EXPECT_EQ(fennec::platform::deviceIdentifier(folder.path()), got);
    }
}

// A file that holds no identifier and cannot be set aside (every name of a copy is taken) stays as
// it is, though the folder takes a new file: a new identifier serves the run unsaved.
TEST_F(CCNativeTest, DeviceIdentifierFileThatCannotBeSetAsideIsNeverOverwritten)
{
    TemporaryDirectory folder;
    const std::string path = folder.path() + ".fennec-device-id";
    // Without this the file would simply be moved to a free name, and the branch under test would
    // not be reached.
    ASSERT_TRUE(fennec_test::takeEveryCopyName(path));
    std::ofstream(path) << "not an identifier";
    ::testing::internal::CaptureStdout();
    const std::string got = fennec::platform::deviceIdentifier(folder.path());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(isRandomIdentifier(got)) << got;
    EXPECT_EQ(TemporaryDirectory::read(path), "not an identifier");
    // The text in parentheses is the system's message for a name that already exists.
    EXPECT_NE(log.find("the device identifier file " + path + " is not usable (it holds no identifier) and cannot be set "
                       "aside (File exists); it is left as it is, and a new identifier serves this run unsaved\n"),
              std::string::npos)
        << log;
}

// A file that cannot be read now (no descriptor free, no access) gets no new identifier: the call
// answers what this run already read, or nothing, says why, and leaves the file alone.
TEST_F(CCNativeTest, DeviceIdentifierThatCannotBeReadNowIsLeftAlone)
{
    const std::string id = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    TemporaryDirectory folder;
    const std::string path = folder.path() + ".fennec-device-id";
    std::ofstream(path) << id << "\n";
    // The guard lives only inside this function: it is still in force while the identifier is
    // looked up, and descriptors are free again on return, as the reads of the file below need.
    const auto withNoDescriptor = [&] {
        fennec_test::NoFreeDescriptor noDescriptor;
        // If descriptors were still free, the calls would succeed and the checks below would test
        // nothing.
        EXPECT_TRUE(noDescriptor.active());
        return fennec::platform::deviceIdentifier(folder.path());
    };
    ::testing::internal::CaptureStdout();
    // Nothing has been read from this folder yet, so there is no earlier answer to fall back on.
    EXPECT_EQ(withNoDescriptor(), "");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("the device identifier in " + path + " cannot be read (Too many open files); the file is left as it is"),
              std::string::npos)
        << log;
    EXPECT_EQ(TemporaryDirectory::read(path), id + "\n");
    // Now the read works, and the run remembers the result for the next call without descriptors.
    EXPECT_EQ(fennec::platform::deviceIdentifier(folder.path()), id);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(withNoDescriptor(), id) << "the identifier this run already read";
    ::testing::internal::GetCapturedStdout();

    // Root may read a file whatever its mode, so the refusal can only be provoked as another user.
    if (geteuid() != 0) {
        TemporaryDirectory locked;
        std::ofstream(locked.path() + ".fennec-device-id") << id;
        chmod((locked.path() + ".fennec-device-id").c_str(), 0);
        ::testing::internal::CaptureStdout();
        // The answer is empty although this run knows the first folder's identifier: what is
        // remembered for one folder does not serve another.
        EXPECT_EQ(fennec::platform::deviceIdentifier(locked.path()), "");
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("(Permission denied)"), std::string::npos);
        // With access restored the same identifier comes back, so the failed call did not replace
        // the file.
        chmod((locked.path() + ".fennec-device-id").c_str(), 0600);
        EXPECT_EQ(fennec::platform::deviceIdentifier(locked.path()), id);
    }

    // From a script, a folder at the path gives an identifier, not an error at every call.
    std::filesystem::create_directory(files()->getWritablePath() + ".fennec-device-id");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runLua("first = CCNative:getOpenUDID()\nsecond = CCNative:getOpenUDID()"), "");
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(isRandomIdentifier(globalString("first"))) << globalString("first");
    // The first call sets the folder aside and makes an identifier; the second must return that
    // one.
    EXPECT_EQ(globalString("second"), globalString("first"));
}

TEST_F(CCNativeTest, DeviceFactsAndUnsupportedServices)
{
    char host[256] = {};
    // One byte less than the buffer, which starts out as zeros, keeps the name terminated even if
    // it is cut.
    gethostname(host, sizeof(host) - 1);
    EXPECT_EQ(CCNative::getDeviceName(), host);

    // The count runs on for the whole process, so only the difference is checked.
    const int vibrations = fennec::platform::vibrationCount();
    fennec::platform::clearOpenedURLs();
    const std::string log = logOf("text = CCNative:getInputText('Name', 'Your name?', 'Fox')\n"
                                  "CCNative:vibrate()\n"
                                  "CCNative:openURL('https://example.org/news')\n"
                                  "CCNative:openURL('-x; rm -rf /')");
    EXPECT_NE(log.find("CCNative::getInputText() - not support this platform."), std::string::npos);
    // The unsupported input box returns an empty text, not the default 'Fox' it was given.
    EXPECT_EQ(globalString("text"), "");
    EXPECT_EQ(fennec::platform::vibrationCount(), vibrations + 1);
    EXPECT_NE(log.find("[CCNativeIOS] vibrate()"), std::string::npos);
    // Each request from the script is recorded in order, including the text that is no URL.
    EXPECT_EQ(fennec::platform::openedURLs(),
              (std::vector<std::string>{ "https://example.org/news", "-x; rm -rf /" }));
    // Headless: nothing is handed to the desktop, and text that is no URL never would be.
    EXPECT_FALSE(fennec::platform::runsInWindow());
    // The result tells a URL from other text: it is true for the next line even though nothing is
    // opened.
    EXPECT_FALSE(fennec::platform::openURL("-x; rm -rf /"));
    EXPECT_TRUE(fennec::platform::openURL("https://example.org/"));
}

} // namespace
} // namespace fennec_test
