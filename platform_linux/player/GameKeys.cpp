// Key files of the player.
#include "platform_linux/player/GameKeys.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fennec {
namespace player {

namespace {

const size_t kMaxScriptKeyBytes = 1024;

// Reads in binary mode, so the bytes arrive unchanged. An empty file succeeds with empty bytes;
// the callers decide whether that is an error.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return true;
}

} // namespace

bool readScriptKeyFile(const std::string& path, std::string& key, std::string& error)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, error)) {
        return false;
    }
    // At most one line break goes: "ab\r\n" becomes "ab", "ab\n\n" keeps one "\n", and a final
    // "\r" without "\n" stays part of the key.
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') {
            bytes.pop_back();
        }
    }
    // Tested after the strip, so a file holding just a line break is refused too.
    if (bytes.empty()) {
        error = path + ": the key is empty";
        return false;
    }
    // The limit applies to the stripped key; the message repeats the number, so both change
    // together.
    if (bytes.size() > kMaxScriptKeyBytes) {
        error = path + ": the key is longer than 1024 bytes";
        return false;
    }
    key = bytes;
    return true;
}

bool parseTextureKey(const std::string& text, unsigned int key[4], std::string& error)
{
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == ',') {
            c = ' ';
        }
    }
    std::istringstream words(spaced);
    std::string word;
    unsigned int parts[4] = { 0, 0, 0, 0 };
    int count = 0;
    // Testing the count before the word is parsed keeps parts[count++] inside the array.
    while (words >> word) {
        if (count == 4) {
            error = "more than four key parts";
            return false;
        }
        char* end = nullptr;
        // strtoull sets errno on overflow but never clears it, so an old ERANGE would refuse a
        // good number.
        errno = 0;
        // Base 10 unless written in hexadecimal: a leading zero is no octal here.
        const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        const unsigned long long value = std::strtoull(word.c_str(), &end, hex ? 16 : 10);
        // strtoull accepts a minus sign and wraps the value, hence the separate test for it.
        if (word[0] == '-' || errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) {
            error = "'" + word + "' is not a 32-bit unsigned number";
            return false;
        }
        parts[count++] = static_cast<unsigned int>(value);
    }
    if (count != 4) {
        error = "four key parts are needed, found " + std::to_string(count);
        return false;
    }
    // Copied once all four parts are good, so a refused text leaves the caller's key untouched.
    for (int i = 0; i < 4; ++i) {
        key[i] = parts[i];
    }
    return true;
}

bool readTextureKeyFile(const std::string& path, unsigned int key[4], std::string& error)
{
    std::string text;
    if (!readWholeFile(path, text, error)) {
        return false;
    }
    std::string what;
    if (!parseTextureKey(text, key, what)) {
        error = path + ": " + what;
        return false;
    }
    return true;
}

} // namespace player
} // namespace fennec
