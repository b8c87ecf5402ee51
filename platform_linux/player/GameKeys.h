// The keys a phone build bakes in, read from files the launcher is given: the script key
// (the file's bytes) and the texture key (four 32-bit numbers).
#ifndef PLATFORM_LINUX_PLAYER_GAMEKEYS_H
#define PLATFORM_LINUX_PLAYER_GAMEKEYS_H

#include <string>

namespace fennec {
namespace player {

// The key is the file's bytes without one final line break; an empty or unreadable file, or
// one over 1024 bytes, is refused with "FILE: what is wrong".
bool readScriptKeyFile(const std::string& path, std::string& key, std::string& error);

// Four unsigned 32-bit numbers, decimal or 0x-hexadecimal, separated by blanks, commas or
// line breaks; anything else is refused.
bool parseTextureKey(const std::string& text, unsigned int key[4], std::string& error);
bool readTextureKeyFile(const std::string& path, unsigned int key[4], std::string& error);

} // namespace player
} // namespace fennec

#endif
