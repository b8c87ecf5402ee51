// The log writers' exact output and limits, whole lines from concurrent writers, and the message box.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CCCommon.h"

using namespace fennec;

namespace {

// Checks the log functions by capturing standard output around each call and comparing the
// complete text, prefix and newline included. `logged` does this for one call without arguments,
// while splitLines takes the combined output of several threads apart so that each line can be
// checked against the thread that wrote it. The message box test instead installs a handler that
// records into a file-level list, then removes it to reach the log fallback.
std::string logged(void (*write)())
{
    ::testing::internal::CaptureStdout();
    write();
    return ::testing::internal::GetCapturedStdout();
}

// Returns the lines without their newlines. Text after the last newline is not returned but fails
// the expectation: "a\nb" leaves start at 2 while the size is 3. Empty text gives no lines and
// passes.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "output does not end with a newline";
    return lines;
}

} // namespace

TEST(CCLogTest, PrefixesFormatsAndEndsTheLine)
{
    EXPECT_EQ(logged([] { CCLog("%s has %d lives", "fox", 9); }), "Fennec: fox has 9 lives\n");
    EXPECT_EQ(logged([] { CCLog("%s", ""); }), "Fennec: \n");
}

TEST(CCLogTest, MessagesAreCutToTheBufferLessItsTerminator)
{
    // The prefix does not count towards the limit: a message of 16384 characters loses exactly
    // one, and 16383 still fits.
    struct Row { size_t length; size_t printed; };
    const Row rows[] = { {16382, 16382}, {16383, 16383}, {16384, 16383}, {20000, 16383} };
    for (const Row& row : rows) {
        std::string message(row.length, 'x');
        // Marks the head of the message, so output that kept the tail of a cut message would not
        // match.
        message[0] = 'A';
        ::testing::internal::CaptureStdout();
        CCLog("%s", message.c_str());
        std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "Fennec: " + message.substr(0, row.printed) + "\n") << "length " << row.length;
    }
}

TEST(CCLuaLogTest, PrintsTextUpToSixtyFourKilobytesWhole)
{
    // 20000 is beyond what CCLog prints, so this shows that CCLuaLog does not share that limit;
    // 65536 is the largest length printed whole.
    for (size_t length : {size_t(0), size_t(20000), size_t(65536)}) {
        std::string text(length, 'y');
        ::testing::internal::CaptureStdout();
        CCLuaLog(text.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fennec: " + text + "\n") << "length " << length;
    }
}

TEST(CCLuaLogTest, LongerTextIsAnnouncedAndCut)
{
    std::string text(70000, 'z');
    // The two marks sit on either side of the cut: 'L' is the last character kept and 'X' the
    // first one dropped. The announced size is 70000 / 1024 = 68.36.
    text[16383] = 'L';
    text[16384] = 'X';
    ::testing::internal::CaptureStdout();
    CCLuaLog(text.c_str());
    std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(output,
              "Fennec: [WARNING] log too long, max size is 16.00KB, actual size is 68.36KB\n"
              "Fennec: " + text.substr(0, 16384) + "\n");
}

TEST(CCLogTest, ConcurrentWritersProduceWholeLines)
{
    const int kThreads = 8;
    const int kLinesPerThread = 200;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Long lines make a torn write likely if lines were not written whole.
            std::string body(3000 + t * 500, static_cast<char>('a' + t));
            // Alternating the two functions makes them compete with each other as well as across
            // threads. The longest body is 3000 + 7 * 500 = 6500 characters, so neither function
            // cuts it.
            for (int i = 0; i < kLinesPerThread; ++i) {
                if (i % 2 == 0)
                    CCLog("%d:%s", t, body.c_str());
                else
                    CCLuaLog((std::to_string(t) + ":" + body).c_str());
            }
        });
    }
    // All writers must finish before the capture is read, or their last lines would be missing
    // from it.
    for (std::thread& writer : writers)
        writer.join();
    std::vector<std::string> lines = splitLines(::testing::internal::GetCapturedStdout());

    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
    std::vector<int> perThread(kThreads, 0);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.compare(0, 8, "Fennec: "), 0) << line.substr(0, 40);
        // One digit is enough because kThreads is below ten. The range check has to stop the test
        // before t indexes perThread.
        int t = line[8] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 40);
        EXPECT_EQ(line, "Fennec: " + std::to_string(t) + ":" + std::string(3000 + t * 500, static_cast<char>('a' + t)));
        ++perThread[t];
    }
    for (int count : perThread)
        EXPECT_EQ(count, kLinesPerThread);
}

namespace {

std::vector<std::string> s_boxes;

void recordBox(const char* pszMsg, const char* pszTitle)
{
    // Title first, the reverse of the parameter order. A null text would be undefined behaviour
    // here, so the calls with NULL must be dropped before they reach the handler.
    s_boxes.push_back(std::string(pszTitle) + "|" + pszMsg);
}

} // namespace

TEST(CCMessageBoxTest, ShowsThroughThePlatformHandlerAndIgnoresMissingTexts)
{
    s_boxes.clear();
    CCSetMessageBoxHandler(recordBox);
    CCMessageBox("Saved", "Game");
    CCMessageBox(NULL, "Game");
    CCMessageBox("Saved", NULL);
    // With the handler still set, the last call below would be recorded instead of logged.
    CCSetMessageBoxHandler(NULL);
    EXPECT_EQ(s_boxes, std::vector<std::string>({"Game|Saved"}));

    // Without a platform handler the alert goes to the log.
    ::testing::internal::CaptureStdout();
    CCMessageBox("Saved", "Game");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fennec: Game: Saved\n");
}

TEST(CCCommonTest, VersionText)
{
    EXPECT_STREQ(fennecVersion(), "2.2.1");
}
