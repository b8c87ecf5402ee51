// A fresh directory under the system's temporary folder, removed with everything in it
// when the test ends; helpers write fixture files into it.
#ifndef FENNEC_TESTS_SUPPORT_TEMPORARYDIRECTORY_H
#define FENNEC_TESTS_SUPPORT_TEMPORARYDIRECTORY_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fennec_test {

class TemporaryDirectory
{
public:
    TemporaryDirectory()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/fennec-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) {
            m_path = std::string(name.data()) + "/";
        }
    }

    ~TemporaryDirectory()
    {
        std::error_code ignored;
        // Tests may take permissions away; give them back so everything can go.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
        }
        std::filesystem::remove_all(m_path, ignored);
    }

    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The directory's absolute path, ending in "/".
    const std::string& path() const { return m_path; }

    // Writes bytes to a file below the directory, creating missing folders; returns its path.
    std::string write(const std::string& relativePath, const std::string& bytes) const
    {
        std::string full = m_path + relativePath;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

    std::string makeDirectory(const std::string& relativePath) const
    {
        std::string full = m_path + relativePath;
        std::filesystem::create_directories(full);
        return full;
    }

    static std::string read(const std::string& fullPath)
    {
        std::ifstream in(fullPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

} // namespace fennec_test

#endif
