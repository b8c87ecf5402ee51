// Fonts for the text rasteriser: names resolved through fontconfig (the system font when no
// installed font has the name), font files the game ships, and the FreeType faces, loaded
// once per file and kept for the life of the process.
#ifndef PLATFORM_LINUX_TEXT_FONTLIBRARY_H
#define PLATFORM_LINUX_TEXT_FONTLIBRARY_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace fennec {
namespace platform_text {

class FontLibrary
{
public:
    static FontLibrary& shared();

    // Every use of a face (sizing, shaping, rendering) happens under this lock.
    std::mutex& mutex() { return m_mutex; }

    // The face for a font file, when it loads (registered with fontconfig so that its family
    // is found by name afterwards), else the face for the name, else the system font's face.
    // NULL when not even the system font exists. Call with the lock held.
    FT_Face faceFor(const std::string& fontName, const std::string& fontFile);

    FT_Library library() const { return m_library; }

    // A face that has a glyph for `codepoint`, for text the chosen face lacks: a face already
    // used that way when it has the character (so a run stays in one font), else the first
    // scalable font fontconfig ranks for it. NULL when no installed font has it. Call with
    // the lock held.
    FT_Face fallbackFaceFor(uint32_t codepoint);

    // Whether an installed (or shipped and loaded) font answers to the name, without falling
    // back to the system font. Call with the lock held.
    bool hasFontNamed(const std::string& fontName);

private:
    struct FontLocation {
        std::string path;
        int index = 0;
        bool found = false;
    };

    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    FT_Face loadFace(const std::string& path, int index);
    FontLocation locateByName(const std::string& name);
    FontLocation locateSystemFont();
    FT_Face searchFallback(uint32_t codepoint);
    bool anyFontHas(uint32_t codepoint);
    void forgetCoverage();

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;           // "path#index"
    std::map<std::string, FontLocation> m_locations;  // font name as asked
    std::set<std::string> m_registeredFiles;
    std::vector<FT_Face> m_fallbackFaces;           // in the order they were first needed
    std::unordered_set<uint32_t> m_uncoveredCodepoints;  // asked for and found nowhere
    FcCharSet* m_pCoverage = nullptr;                     // every installed font's characters
};

// The bare name of a font given as a path: its last component without the extension.
std::string bareFontName(const std::string& fontName);

} // namespace platform_text
} // namespace fennec

#endif
