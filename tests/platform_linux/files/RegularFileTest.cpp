// Outside files are opened once, without blocking, and only a regular file is read: a pipe,
// a device or a folder at the path is refused at once with its reason.
#include "platform_linux/files/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "support/NoFreeDescriptor.h"
#include "support/TemporaryDirectory.h"

using fennec::platform::RegularFile;
using fennec_test::TemporaryDirectory;

namespace {

// Two tests drive RegularFile through open() and then readAll(), checking the problem, the reason
// and the bytes after each attempt. The first walks a table of paths and size limits; the second
// provokes system errors, then uses descriptor numbers to show that a file gives its descriptor
// back when it goes out of scope.
TEST(RegularFileTest, ReadsARegularFileWholeAndRefusesEverythingElseWithItsReason)
{
    TemporaryDirectory dir;
    const std::string plain = dir.path() + "plain";
    // The temporary stream closes at the end of the statement, so all 5 bytes, the zero among
    // them, are on disk before anything reads them.
    std::ofstream(plain, std::ios::binary) << std::string("a\0b\nc", 5);
    const std::string fifo = dir.path() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.path() + "zero";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder = dir.path() + "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    struct Row
    {
        std::string path;
        size_t limit;
        RegularFile::Problem problem;
        const char* reason;
    };
    // The limit is inclusive: the 5-byte file passes with 5 and is refused with 4. A path below a
    // plain file counts as missing, just like an absent folder.
    const Row rows[] = {
        {plain, 5, RegularFile::kNone, ""},
        {dir.path() + "absent", 5, RegularFile::kMissing, "no such file"},
        {dir.path() + "absent/below", 5, RegularFile::kMissing, "no such file"},
        {plain + "/below", 5, RegularFile::kMissing, "no such file"},
        {folder, 5, RegularFile::kNotRegular, "not a regular file"},
        // A pipe nobody writes to: a blocking open would wait for ever.
        {fifo, 5, RegularFile::kNotRegular, "not a regular file"},
        {zero, 5, RegularFile::kNotRegular, "not a regular file"},
        {plain, 4, RegularFile::kTooLarge, "larger than 4 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " limit " + std::to_string(row.limit));
        RegularFile file;
        std::vector<char> bytes;
        // The limit reaches only readAll(), which runs only after a successful open, so the
        // too-large row passes open() and fails here.
        const bool read = file.open(row.path) && file.readAll(row.limit, &bytes);
        EXPECT_EQ(read, row.problem == RegularFile::kNone);
        EXPECT_EQ(file.problem(), row.problem);
        EXPECT_EQ(file.reason(), row.reason);
        // A refused read must leave the vector empty, with no partial bytes.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), read ? std::string("a\0b\nc", 5) : "");
    }
}

TEST(RegularFileTest, SystemFailuresKeepTheirErrorAndTheDescriptorIsClosedAfterwards)
{
    TemporaryDirectory dir;
    const std::string plain = dir.path() + "plain";
    std::ofstream(plain) << "saved";
    {
        // The inner scope ends the shortage before the later steps, which need descriptors again.
        fennec_test::NoFreeDescriptor exhausted;
        ASSERT_TRUE(exhausted.active());
        RegularFile file;
        EXPECT_FALSE(file.open(plain));
        EXPECT_EQ(file.problem(), RegularFile::kSystem);
        EXPECT_EQ(file.systemError(), EMFILE);
        EXPECT_EQ(file.reason(), strerror(EMFILE));
    }
    if (geteuid() != 0) {
        // Root reads whatever the mode says.
        ASSERT_EQ(chmod(plain.c_str(), 0), 0);
        RegularFile file;
        EXPECT_FALSE(file.open(plain));
        EXPECT_EQ(file.systemError(), EACCES);
        // The mode is put back because the last part opens the same file again.
        chmod(plain.c_str(), 0600);
    }
    // dup() returns the lowest free number, so closing it at once predicts what the next open
    // gets: with 0, 1 and 2 taken, that is 3.
    const int before = dup(0);
    close(before);
    {
        RegularFile file;
        ASSERT_TRUE(file.open(plain));
        EXPECT_EQ(file.descriptor(), before);
        std::vector<char> bytes;
        ASSERT_TRUE(file.readAll(100, &bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "saved");
    }
    // The same probe after the file's scope: a descriptor still open at 3 would push this one to a
    // higher number.
    const int after = dup(0);
    close(after);
    EXPECT_EQ(after, before) << "the descriptor outlived its file";
}

} // namespace
