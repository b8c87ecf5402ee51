// Runs a fuzz target without libFuzzer: every file named (directories are walked) goes once
// through the same entry points, so seeds and regression inputs stay tested in builds made
// with any compiler. Exits non-zero when a path cannot be read; a reader fault is reported by
// the sanitizers, which end the process.
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, as libFuzzer gives it, so a read past the end is caught.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    std::printf("replay: %s (%zu bytes)\n", path.c_str(), data.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else if (std::filesystem::exists(root, ec)) {
            files.push_back(root);
        } else {
            std::fprintf(stderr, "replay: no such input %s\n", argv[i]);
            ok = false;
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        ok = runFile(file) && ok;
    }
    std::printf("replay: %zu inputs\n", files.size());
    return ok ? 0 : 1;
}
