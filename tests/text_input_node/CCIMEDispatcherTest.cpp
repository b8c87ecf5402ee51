// Keyboard text: attach and detach agreement, text to the attached receiver only, and
// keyboard notifications to every receiver, newest first.
#include "text_input_node/CCIMEDispatcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Writes each callback as "name:event" into a log that several receivers can share, so one vector
// comparison checks who was called, with what and in which order. The log is held by raw pointer
// and must outlive the receiver. Both agreement flags start as true, so a test sets just the
// refusals it needs.
class TextReceiver : public CCIMEDelegate
{
public:
    TextReceiver(const std::string& name, Log* log) : name(name), log(log) {}

    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { log->push_back(name + ":didAttach"); }
    void didDetachWithIME() override { log->push_back(name + ":didDetach"); }
    void insertText(const char* text, int len) override
    {
        // The string is built from len rather than from a terminating zero, so the log shows
        // exactly the bytes that were handed over.
        log->push_back(name + ":insert:" + std::string(text, len));
    }
    void deleteBackward() override { log->push_back(name + ":delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override
    {
        // The cast to int makes a height of 216 print as "216" instead of "216.000000".
        log->push_back(name + ":willShow:" + std::to_string(static_cast<int>(info.end.size.height)));
    }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { log->push_back(name + ":didHide"); }

    std::string name;
    Log* log;
    bool canAttach = true;
    bool canDetach = true;
};

CCIMEDispatcher* ime()
{
    return CCIMEDispatcher::sharedDispatcher();
}

TEST(IMEDispatcherTest, AttachNeedsBothAgreements)
{
    Log log;
    TextReceiver a("A", &log), b("B", &log);
    b.canAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);

    EXPECT_TRUE(a.attachWithIME());
    a.canDetach = false;
    b.canAttach = true;
    // B is willing now, but A refuses to let go, so A stays attached. The refused attempts leave
    // no entry, which the log comparison further down confirms.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), &a);

    a.canDetach = true;
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(log, (Log{ "A:didAttach", "A:didDetach", "B:didAttach" }));

    // The attached one again: detached, then attached.
    log.clear();
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(log, (Log{ "B:didDetach", "B:didAttach" }));

    // Only the attached delegate can detach.
    log.clear();
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
}

TEST(IMEDispatcherTest, TypedTextReachesOnlyTheAttachedReceiver)
{
    Log log;
    TextReceiver a("A", &log), b("B", &log);
    // Nobody is attached yet, so this call just has to return normally.
    ime()->dispatchInsertText("x", 1);
    ASSERT_TRUE(b.attachWithIME());
    log.clear();

    // The length counts bytes, not characters: two for the first letter, one for the t and two for
    // the last letter make 5.
    ime()->dispatchInsertText("\xc3\xa9t\xc3\xa9", 5);
    ime()->dispatchInsertText("ignored", 0);
    ime()->dispatchInsertText(NULL, 3);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(log, (Log{ "B:insert:\xc3\xa9t\xc3\xa9", "B:delete" }));
}

TEST(IMEDispatcherTest, DestroyingTheAttachedReceiverDropsLaterText)
{
    Log log;
    {
        TextReceiver gone("G", &log);
        ASSERT_TRUE(gone.attachWithIME());
    }
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    ime()->dispatchInsertText("x", 1);
    // Destruction clears the attachment without a "G:didDetach" entry.
    EXPECT_EQ(log, (Log{ "G:didAttach" }));
}

TEST(IMEDispatcherTest, KeyboardNotificationsReachEveryReceiverNewestFirst)
{
    Log log;
    TextReceiver a("A", &log), b("B", &log), c("C", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();

    CCIMEKeyboardNotificationInfo info;
    info.end = CCRectMake(0, 0, 320, 216);
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);

    // A is the attached receiver and is still called last: attachment neither limits keyboard
    // notifications nor changes their order, which is the reverse of construction.
    EXPECT_EQ(log, (Log{ "C:willShow:216", "B:willShow:216", "A:willShow:216",
                         "C:didHide", "B:didHide", "A:didHide" }));
    a.detachWithIME();
}

TEST(IMEDispatcherTest, AReceiverLeavingDuringANotificationIsNotCalledAfterwards)
{
    Log log;
    TextReceiver* a = new TextReceiver("A", &log);
    // Deletes another receiver from inside its own callback, so the list of receivers changes
    // while the dispatcher is walking it.
    class Remover : public TextReceiver
    {
    public:
        using TextReceiver::TextReceiver;
        void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override
        {
            TextReceiver::keyboardDidHide(info);
            delete victim;
            // With the pointer cleared, a second notification would delete null, which does
            // nothing.
            victim = nullptr;
        }
        TextReceiver* victim = nullptr;
    } remover("R", &log);
    remover.victim = a;
    // Registered after a, so heard first.
    CCIMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log{ "R:didHide" }));
}

} // namespace
