// The atomic writer and the writers on it (writeToFile, image saves): what is flushed and when,
// which temporaries a clean-up takes for leftovers, the modes of what they write, and how many
// bytes of damaged copies are kept aside.
#include "platform_linux/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/ios/CCImage.h"
#include "support/FileCallHook.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryDirectory.h"

using fennec_test::FileCallHook;
using fennec_test::TemporaryDirectory;
using ::testing::HasSubstr;

namespace {

bool isFolder(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

ino_t inodeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A writer a game reaches, each writing a file of its own kind to path.
struct Writer
{
    const char* name;
    std::function<bool(const std::string& path)> write;
};

std::vector<Writer> gameWriters()
{
    // Made now: the fixture is written through the writer, which a test may be watching later.
    const fennec_test::Bytes png =
        fennec_test::encodePng(fennec_test::quadrantPixels(4, 4, 3, fennec_test::kFourColours), 4, 4, 3);
    return {
        {"writeToFile",
         [](const std::string& path) {
             fennec::CCDictionary* dict = new fennec::CCDictionary();
             fennec::CCString* text = new fennec::CCString("Fox");
             dict->setObject(text, "name");
             text->release();
             const bool written = dict->writeToFile(path.c_str());
             dict->release();
             return written;
         }},
        {"an image save",
         [png](const std::string& path) {
             fennec::CCImage* image = new fennec::CCImage();
             const bool saved = image->initWithImageData(const_cast<unsigned char*>(png.data()),
                                                         static_cast<int>(png.size()), fennec::CCImage::kFmtPng) &&
                                image->saveToFile(path.c_str());
             image->release();
             return saved;
         }},
    };
}

// A child process that writes path through the real writer and stops inside the write, its
// temporary made, locked and filled, until it is let go on or killed.
class PausedWriter
{
public:
    PausedWriter(const std::string& path, const std::string& bytes)
    {
        int ready[2];
        int proceed[2];
        if (pipe(ready) != 0 || pipe(proceed) != 0) {
            return;
        }
        fflush(stdout);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(proceed[1]);
            FileCallHook hook;
            hook.fsync = [&](int fd) {
                if (!isFolder(fd)) {
                    char name[PATH_MAX];
                    const ssize_t length =
                        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof(name));
                    char go = 0;
                    if (length <= 0 || write(ready[1], name, static_cast<size_t>(length)) != length ||
                        read(proceed[0], &go, 1) != 1) {
                        _exit(3);
                    }
                }
                return 0;
            };
            _exit(fennec::platform::writeFileAtomically(path, bytes.data(), bytes.size(), 0600) ? 0 : 1);
        }
        close(ready[1]);
        close(proceed[0]);
        m_proceed = proceed[1];
        char name[PATH_MAX];
        const ssize_t length = read(ready[0], name, sizeof(name));
        close(ready[0]);
        if (length > 0) {
            m_temporary.assign(name, static_cast<size_t>(length));
        }
    }

    ~PausedWriter()
    {
        if (m_pid > 0) {
            kill(SIGKILL);
        }
    }

    // The temporary it is writing, as its descriptor names it; empty when it did not get there.
    const std::string& temporary() const { return m_temporary; }

    // Lets the write go on; its exit status: 0 when it returned true.
    int finish()
    {
        const char go = 'g';
        if (write(m_proceed, &go, 1) != 1) {
            return -1;
        }
        return wait();
    }

    void kill(int signal)
    {
        ::kill(m_pid, signal);
        wait();
    }

private:
    int wait()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        close(m_proceed);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = -1;
    int m_proceed = -1;
    std::string m_temporary;
};

TEST(AtomicFileTest, TheTemporaryIsFlushedBeforeItsRenameAndTheFolderAfterIt)
{
    TemporaryDirectory dir;
    const std::string path = dir.write("saved", "old");
    struct Flush
    {
        bool folder;
        ino_t file;    // the flushed file's
        ino_t atPath;  // the file at path then
    };
    std::vector<Flush> flushes;
    {
        FileCallHook hook;
        hook.fsync = [&](int fd) {
            struct stat info;
            fstat(fd, &info);
            flushes.push_back(Flush{S_ISDIR(info.st_mode), info.st_ino, inodeOf(path)});
            return 0;
        };
        ASSERT_TRUE(fennec::platform::writeFileAtomically(path, "new", 3, 0600));
    }
    EXPECT_EQ("new", TemporaryDirectory::read(path));
    const ino_t written = inodeOf(path);
    ASSERT_EQ(2u, flushes.size());
    EXPECT_FALSE(flushes[0].folder);
    EXPECT_EQ(written, flushes[0].file) << "the new file is flushed";
    EXPECT_NE(written, flushes[0].atPath) << "before it is renamed over the old one";
    EXPECT_TRUE(flushes[1].folder);
    EXPECT_EQ(inodeOf(dir.path()), flushes[1].file);
    EXPECT_EQ(written, flushes[1].atPath) << "the folder is flushed after the rename";
}

// A folder whose flush fails after the rename: the new file is in place, and every writer says
// in one line that a crash may undo it.
TEST(AtomicFileTest, EveryWriterSaysAFolderItCouldNotFlush)
{
    std::vector<Writer> writers = gameWriters();
    writers.push_back({"the atomic writer", [](const std::string& path) {
                           return fennec::platform::writeFileAtomically(path, "new", 3, 0600);
                       }});
    writers.push_back({"a file set aside", [](const std::string& path) {
                           std::ofstream(path) << "damaged";
                           std::string kept;
                           int error = 0;
                           return fennec::platform::setFileAside(path, &kept, &error);
                       }});
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        TemporaryDirectory dir;
        const std::string folder = dir.makeDirectory("saves");
        FileCallHook hook;
        hook.fsync = [](int fd) { return isFolder(fd) ? EIO : 0; };
        testing::internal::CaptureStdout();
        EXPECT_TRUE(writer.write(folder + "/file"));
        EXPECT_EQ("Fennec: fennec: cannot flush the folder " + folder +
                      " to the disk: Input/output error; a crash may undo its last change\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(1u, namesIn(folder).size());
    }
}

// Another process's temporary, mid-write, stays: its lock is held. A killed writer's goes, and
// so does the leftover of each game writer's own target when it saves.
TEST(AtomicFileTest, OnlyATemporaryNoProcessIsWritingIsRemoved)
{
    TemporaryDirectory dir;
    const std::string path = dir.path() + "UserDefaults.plist";
    PausedWriter writing(path, "the running write");
    PausedWriter killed(path, "a killed write");
    ASSERT_FALSE(writing.temporary().empty());
    ASSERT_FALSE(killed.temporary().empty());
    killed.kill(SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(killed.temporary()));

    testing::internal::CaptureStdout();
    fennec::platform::removeStaleTemporaryFiles(path);
    EXPECT_EQ("Fennec: fennec: removed " + killed.temporary() + ", left by an interrupted write\n",
              testing::internal::GetCapturedStdout());
    EXPECT_FALSE(std::filesystem::exists(killed.temporary()));
    EXPECT_TRUE(std::filesystem::exists(writing.temporary()));

    EXPECT_EQ(0, writing.finish());
    EXPECT_EQ("the running write", TemporaryDirectory::read(path));
    EXPECT_EQ(std::set<std::string>{"UserDefaults.plist"}, namesIn(dir.path()));

    for (const Writer& writer : gameWriters()) {
        SCOPED_TRACE(writer.name);
        const std::string target = dir.path() + "saved";
        const std::string leftover = target + ".tmp.fennec-x1Y2z3";
        dir.write("saved.tmp.fennec-x1Y2z3", "half a file");
        testing::internal::CaptureStdout();
        EXPECT_TRUE(writer.write(target));
        EXPECT_EQ("Fennec: fennec: removed " + leftover + ", left by an interrupted write\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_FALSE(std::filesystem::exists(leftover));
    }
}

// Only the names the writer makes are taken: a game's file that merely looks like a temporary,
// an earlier build's name (which a game's file shares), a longer or shorter name, and whatever is
// no regular file stay. A pipe so named is not waited on.
TEST(AtomicFileTest, FilesNamedLikeATemporaryButNotMadeByTheWriterStay)
{
    TemporaryDirectory dir;
    const std::string path = dir.path() + "UserDefaults.plist";
    const char* stale[] = {"UserDefaults.plist.tmp.fennec-A1b2C3", "UserDefaults.plist.tmp.fennec-zzzzzz"};
    const char* kept[] = {
        "UserDefaults.plist.tmp123456",
        "UserDefaults.plist.tmpA1b2C3",
        "UserDefaults.plist.tmpBackup2024",
        "UserDefaults.plist.tmp.fennec-Backup2024",
        "UserDefaults.plist.tmp.fennec-A1b2C3D",
        "UserDefaults.plist.tmp.fennec-A1b2C",
        "UserDefaults.plist.tmp.fennec-A1b-C3",
        "UserDefaults.plist.tmp.fennec-A1b2C3.txt",
        "Other.plist.tmp.fennec-A1b2C3",
        "UserDefaults.plist.fennec-A1b2C3",
    };
    for (const char* name : stale) {
        dir.write(name, "half a store");
    }
    for (const char* name : kept) {
        dir.write(name, "keep");
    }
    const std::string folder = dir.makeDirectory("UserDefaults.plist.tmp.fennec-FOLDER");
    const std::string pipe = dir.path() + "UserDefaults.plist.tmp.fennec-PIPE00";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string link = dir.path() + "UserDefaults.plist.tmp.fennec-LINK00";
    ASSERT_EQ(0, symlink((dir.path() + "UserDefaults.plist.tmp123456").c_str(), link.c_str()));

    testing::internal::CaptureStdout();
    fennec::platform::removeStaleTemporaryFiles(path);
    const std::string log = testing::internal::GetCapturedStdout();
    for (const char* name : stale) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() + name)) << name;
        EXPECT_THAT(log, HasSubstr(dir.path() + name + ", left by an interrupted write"));
    }
    for (const char* name : kept) {
        EXPECT_EQ("keep", TemporaryDirectory::read(dir.path() + name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(2u, static_cast<size_t>(std::count(log.begin(), log.end(), '\n'))) << log;
}

// A writer that could not lock its temporary (the kernel out of lock records) is still safe from
// this process's own clean-up, run here in the middle of the save.
TEST(AtomicFileTest, ACleanUpDuringASaveLeavesThatSavesTemporary)
{
    TemporaryDirectory dir;
    const std::string path = dir.path() + "saved";
    FileCallHook hook;
    int locks = 0;
    hook.flock = [&](int, int) { return ++locks == 1 ? ENOLCK : 0; };
    hook.fsync = [&](int fd) {
        if (!isFolder(fd)) {
            fennec::platform::removeStaleTemporaryFiles(path);
        }
        return 0;
    };
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fennec::platform::writeFileAtomically(path, "whole", 5, 0600));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("whole", TemporaryDirectory::read(path));
}

// A file the game writes gets 0666 less the umask, as any new file of the process does.
TEST(AtomicFileTest, GameWritersFollowTheUmask)
{
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(027)}) {
        for (const Writer& writer : gameWriters()) {
            SCOPED_TRACE(std::string(writer.name) + ", umask " + std::to_string(mask));
            TemporaryDirectory dir;
            const mode_t previous = umask(mask);
            const bool written = writer.write(dir.path() + "file");
            EXPECT_EQ(0666u & ~mask, fennec::platform::modeUnderUmask(0666));
            const mode_t after = umask(previous);
            EXPECT_EQ(mask, after) << "the umask is left as it was";
            ASSERT_TRUE(written);
            struct stat info;
            ASSERT_EQ(0, stat((dir.path() + "file").c_str(), &info));
            EXPECT_EQ(0666u & ~mask, info.st_mode & 0777u);
        }
    }
}

// Copies set aside are bounded in bytes as well as in names: past the bound the damaged file
// stays where it is, and the refusal is EDQUOT.
TEST(AtomicFileTest, CopiesSetAsideAreBoundedInBytes)
{
    TemporaryDirectory dir;
    const std::string path = dir.write("store", "damaged");
    // A sparse earlier copy stands for a large one without filling the disk.
    const std::string earlier = dir.write("store.damaged", "");
    ASSERT_EQ(0, truncate(earlier.c_str(), static_cast<off_t>(fennec::platform::kMostBytesSetAside - 100)));
    std::string kept;
    int error = 0;
    ASSERT_TRUE(fennec::platform::setFileAside(path, &kept, &error));
    EXPECT_EQ(path + ".damaged.1", kept);

    const std::string larger(94, 'd');
    dir.write("store", larger);
    kept.clear();
    EXPECT_FALSE(fennec::platform::setFileAside(path, &kept, &error));
    EXPECT_EQ(EDQUOT, error);
    EXPECT_EQ("", kept);
    EXPECT_EQ(larger, TemporaryDirectory::read(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged.2"));

    // A smaller one still fits beside them.
    dir.write("store", "dam");
    EXPECT_TRUE(fennec::platform::setFileAside(path, &kept, &error));
    EXPECT_EQ(path + ".damaged.2", kept);
}

} // namespace
