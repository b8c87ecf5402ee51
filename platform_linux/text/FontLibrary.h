// Fonts for the text rasteriser: names resolved through fontconfig (the system font when no
// installed font has the name), font files the game ships, the FreeType faces, loaded once per
// file and kept for the life of the process, and each face at the pixel sizes text asks for,
// with the HarfBuzz font that shapes it, kept while in use.
#ifndef PLATFORM_LINUX_TEXT_FONTLIBRARY_H
#define PLATFORM_LINUX_TEXT_FONTLIBRARY_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fennec {
namespace platform_text {

// The faces a fallback may be: any, only those drawn in their own colours (colour emoji), or
// only those drawn in the text's one colour.
enum class FaceKind { Any, Colour, Text };

// Whether the face's glyphs are pictures in their own colours. A scalable face with colour
// layers is drawn from its outlines, in one colour, and does not count.
bool drawsInColour(FT_Face face);

// A face at one pixel size with its HarfBuzz font. The size object is its own: FontLibrary::sized
// makes it the face's current one, for the text that asked.
struct SizedFace {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    hb_font_t* font = nullptr;
    unsigned pixelSize = 0;
    // A colour bitmap face (emoji) has fixed strikes only: it measures and draws at the strike
    // nearest the pixel size, and everything the strike gives (advances, offsets, metrics,
    // bitmaps) is multiplied by `scale` to reach the pixel size.
    bool colourBitmap = false;
    float scale = 1.0f;
    // Never reused: tells apart glyphs cached for a sized face that has since been dropped.
    uint64_t serial = 0;
    // A colour bitmap face's glyph extents, as its HarfBuzz font has read them.
    struct KeptExtents {
        hb_glyph_extents_t extents;
        bool found;
    };
    std::unordered_map<hb_codepoint_t, KeptExtents> extents;
    uint64_t lastUse = 0;
};

class FontLibrary
{
public:
    static FontLibrary& shared();

    // Every use of a face (sizing, shaping, rendering) happens under this lock.
    std::mutex& mutex() { return m_mutex; }

    // The face for a font file, when it loads (described to fontconfig so that its family is
    // found by name afterwards), else the face for the name, else the system font's face.
    // NULL when not even the system font exists. Call with the lock held.
    FT_Face faceFor(const std::string& fontName, const std::string& fontFile);

    FT_Library library() const { return m_library; }

    // A face of the kind asked for that has a glyph for `codepoint`, for text the chosen face
    // lacks or should draw another way: a face already used that way when it has the character
    // (so a run stays in one font), else the first font fontconfig ranks for it (scalable
    // fonts ranked first).
    // NULL when no installed font of that kind has it. Call with the lock held.
    FT_Face fallbackFaceFor(uint32_t codepoint, FaceKind kind = FaceKind::Any);

    // Whether an installed (or shipped and loaded) font answers to the name, without falling
    // back to the system font. Call with the lock held.
    bool hasFontNamed(const std::string& fontName);

    // Starts the use of faces for one text: the sized faces it takes until the next call stay
    // alive however many it takes.
    void beginText() { ++m_nTextStamp; }

    // The face at the pixel size, made current (its size object activated); NULL when the face
    // has no such size. Kept for later texts, the least recently used dropped beyond a bound.
    // Call with the lock held; valid until the next beginText.
    SizedFace* sized(FT_Face face, unsigned pixelSize);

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
    bool describeShippedFont(FT_Face face, const std::string& path);
    FT_Face lookUpFace(const std::string& fontName, const std::string& fontFile);
    std::unique_ptr<SizedFace> makeSized(FT_Face face, unsigned pixelSize);
    void dropLeastRecentlyUsed();
    static void destroy(SizedFace& sized);
    FontLocation locateByName(const std::string& name);
    FontLocation locateSystemFont();
    // The font sets looked through: the installed fonts and those the game shipped; the count.
    int fontSets(FcFontSet* sets[2]);
    bool listByProperty(const char* property, const std::string& name, std::string& path, int& index);
    bool matchFamily(const std::string& family, bool anyFont, std::string& path, int& index);
    FT_Face searchFallback(uint32_t codepoint, FaceKind kind);
    bool anyFontHas(uint32_t codepoint);
    void forgetCoverage();

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;           // "path#index"
    std::map<std::string, FontLocation> m_locations;  // font name as asked
    std::set<std::string> m_registeredFiles;
    // The game's font files that loaded, described from their faces, so that their families
    // are found by name afterwards (fontconfig would open them again by name).
    FcFontSet* m_pShippedFonts = nullptr;
    // What FreeType reads each face through: the descriptor opened and checked once, closed
    // with the face. Kept (their places fixed) as long as the faces.
    std::list<FT_StreamRec> m_fontStreams;
    std::vector<FT_Face> m_fallbackFaces;           // in the order they were first needed
    std::unordered_set<uint64_t> m_uncoveredCodepoints;  // asked for and found nowhere, by kind
    FcCharSet* m_pCoverage = nullptr;                     // every installed font's characters
    std::vector<std::unique_ptr<SizedFace>> m_sizedFaces;
    uint64_t m_nTextStamp = 1;
    uint64_t m_nSizedSerial = 0;
    // The last font asked for by name and file, and its face: labels ask for the same one text
    // after text.
    std::string m_lastFontName;
    std::string m_lastFontFile;
    FT_Face m_lastFace = nullptr;
};

// The bare name of a font given as a path: its last component without the extension.
std::string bareFontName(const std::string& fontName);

} // namespace platform_text
} // namespace fennec

#endif
