// What a reader of outside files must refuse at once, before it reads anything: a pipe
// nobody writes to (a blocking open of it waits for ever), a link to a device that never
// ends, and a folder.
#ifndef FENNEC_TESTS_SUPPORT_NOTREGULARFILES_H
#define FENNEC_TESTS_SUPPORT_NOTREGULARFILES_H

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fennec_test {

struct NotRegularFiles
{
    std::string pipe;
    std::string zero;
    std::string folder;

    std::vector<std::string> all() const { return { pipe, zero, folder }; }
};

// Made in `directory` (ending in '/'), each named by its kind and `extension`.
inline NotRegularFiles makeNotRegularFiles(const std::string& directory, const std::string& extension)
{
    NotRegularFiles files{ directory + "pipe" + extension, directory + "zero" + extension,
                           directory + "folder" + extension };
    EXPECT_EQ(mkfifo(files.pipe.c_str(), 0600), 0) << files.pipe;
    EXPECT_EQ(symlink("/dev/zero", files.zero.c_str()), 0) << files.zero;
    EXPECT_EQ(mkdir(files.folder.c_str(), 0700), 0) << files.folder;
    return files;
}

} // namespace fennec_test

#endif
