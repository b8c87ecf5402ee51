// What Python's plistlib reads in a property-list file the engine wrote, as the canonical line
// of tests/platform_linux/plist/plistlib_dump.py, and the same text built from the values a
// test expects, so that one comparison shows any value plistlib reads differently.
#ifndef FENNEC_TESTS_SUPPORT_PLISTLIBDUMP_H
#define FENNEC_TESTS_SUPPORT_PLISTLIBDUMP_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace fennec_test {

// What a shell command printed, its last line break left out.
inline std::string outputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// The interpreter "python3" names, found once: a version manager's shim in front of it costs a
// second a call.
inline const std::string& python()
{
    static const std::string program = [] {
        const std::string found = outputOf("python3 -c 'import sys; print(sys.executable)' 2>/dev/null");
        return found.empty() ? std::string("python3") : "'" + found + "'";
    }();
    return program;
}

// The line plistlib_dump.py prints for the file: "xml {...}", "binary {...}" or "error ...".
inline std::string plistlibDump(const std::string& path)
{
    return outputOf(python() + " '" + std::string(FENNEC_TEST_SOURCE_DIR) + "/platform_linux/plist/plistlib_dump.py' '" +
                    path + "' 2>&1");
}

inline std::string hexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

// The dump of a string value.
inline std::string dumpedString(const std::string& text)
{
    return "s" + hexOf(text);
}

// The dump of a dictionary of values already dumped, keys as the test gives them.
inline std::string dumpedDictionary(const std::map<std::string, std::string>& entries)
{
    std::map<std::string, std::string> byHexKey;
    for (const auto& entry : entries) {
        byHexKey[hexOf(entry.first)] = entry.second;
    }
    std::string out = "{";
    for (const auto& entry : byHexKey) {
        out += (out.size() > 1 ? "," : "") + entry.first + ":" + entry.second;
    }
    return out + "}";
}

} // namespace fennec_test

#endif
