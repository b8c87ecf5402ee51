// Fonts for the text rasteriser: names resolved through fontconfig (the system font when no
// installed font has the name), font files the game ships, the FreeType faces, loaded once per
// file and kept for the life of the process, and each face at the pixel sizes text asks for,
// with the HarfBuzz font that shapes it, kept while in use. A font file that does not load is
// said in one line; it is not read again while it stays as it was if its own bytes were at
// fault, and is tried again at its next use if what stood in the way may pass.
#ifndef PLATFORM_LINUX_TEXT_FONTLIBRARY_H
#define PLATFORM_LINUX_TEXT_FONTLIBRARY_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <sys/stat.h>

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

    // Font files handed to FreeType so far, whether it took them or not (tests count how often
    // a file is read). Call with the lock held.
    uint64_t filesRead() const { return m_nFilesRead; }

private:
    struct FontLocation {
        std::string path;
        int index = 0;
        bool found = false;
    };

    // What a font file was on disk, from the descriptor that is read: a file replaced (device
    // and inode) or rewritten (size, times to the nanosecond) has another.
    struct FileStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        int64_t changedSeconds = 0;
        int64_t changedNanoseconds = 0;
        // False when the file changed within the clock's current tick: a further change in
        // that tick could leave every field as it is, so such a stamp vouches for nothing.
        bool settled = true;

        bool operator==(const FileStamp& other) const;
    };

    // A font file that did not load: the reason last said, and whether the file keeps its
    // refusal while its stamp stays as it is (its own bytes were at fault).
    struct Refusal {
        FileStamp stamp;
        std::string reason;
        bool vouched = false;
    };

    // What FreeType reads a face through: the descriptor opened and checked once, read with
    // pread. FreeType is handed no close: the library closes it, once, when the face is
    // done with or did not load.
    struct FontFile {
        FT_StreamRec stream = {}; // first: FreeType hands its address to the callbacks
        int readError = 0;        // errno of a read that failed
    };

    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    FT_Face loadFace(const std::string& path, int index);
    static FileStamp stampOf(const struct stat& status);
    static unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                      unsigned long count);
    // What kept a font file from loading.
    enum class Fault {
        Passing,     // what may pass while the file stays as it is: no descriptor or memory, a change
        Path,        // nothing to read at the path: no file, or not a regular file
        Bytes,       // the file's own bytes
        BitmapsOnly, // a font that cannot be drawn at any size, not said: installed ones meet the fallback search
    };
    // Keeps the refusal, and says its reason unless it was the last said for the file.
    void refuse(const std::string& key, const std::string& path, const FileStamp& stamp, const std::string& reason,
                Fault fault);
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
    // Kept (their places fixed) as long as the faces they are read for.
    std::list<FontFile> m_fontFiles;
    std::map<std::string, Refusal> m_refusals; // "path#index"
    uint64_t m_nFilesRead = 0;
    // Counted so that a look-up knows whether a file it met was refused, and whether for a
    // reason that may pass: what it found then is not kept for the next.
    uint64_t m_nRefusals = 0;
    uint64_t m_nPassingRefusals = 0;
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
