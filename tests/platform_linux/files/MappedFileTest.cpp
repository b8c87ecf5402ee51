// Outside files read whole through a mapping (the updater's package and its signature check)
// are opened once, without blocking, and mapped only when they are regular files.
#include "platform_linux/files/MappedFile.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/NotRegularFiles.h"
#include "support/PipeWatch.h"
#include "support/TemporaryDirectory.h"

using fennec::platform::MappedFile;

namespace {

// One table drives the test: each row maps a path, then compares openness, the data pointer and
// the contents with what the row expects. Regular files, the empty one included, must open; a
// missing path, a pipe, a folder and the other irregular entry must not. The pipe watch is stepped
// after each mapping and asked once at the end.
TEST(MappedFileTest, MapsARegularFileWholeAndRefusesEverythingElseWithoutWaiting)
{
    fennec_test::TemporaryDirectory dir;
    // The explicit length keeps the embedded zero: 3 + 1 + 5 = 9 bytes, where a plain C string
    // would stop after "zip".
    const std::string bytes("zip\0bytes", 9);
    const std::string plain = dir.write("package.zip", bytes);
    const std::string empty = dir.write("empty.zip", "");
    const fennec_test::NotRegularFiles others = fennec_test::makeNotRegularFiles(dir.path(), ".zip");
    const struct {
        std::string path;
        bool open;
        std::string contents;
    } rows[] = {
        { plain, true, bytes },
        { empty, true, "" },
        { dir.path() + "missing.zip", false, "" },
        { others.pipe, false, "" },
        { others.zero, false, "" },
        { others.folder, false, "" },
    };
    fennec_test::PipeWatch watch({ others.pipe }, dir.path() + "watch");
    for (const auto& row : rows) {
        const MappedFile file(row.path);
        watch.step();
        EXPECT_EQ(file.isOpen(), row.open) << row.path;
        // An empty file is open yet has null data, so only isOpen() tells it from a refusal.
        EXPECT_EQ(file.data() == nullptr, row.contents.empty()) << row.path;
        const char* data = reinterpret_cast<const char*>(file.data());
        EXPECT_EQ(data != nullptr ? std::string(data, file.size()) : std::string(), row.contents) << row.path;
    }
    EXPECT_FALSE(watch.waited()) << "a mapping waited on a pipe";
}

} // namespace
