// Fonts for the text rasteriser: fontconfig look-ups, the FreeType face cache and the faces at
// their pixel sizes with their HarfBuzz fonts.
#include "platform_linux/text/FontLibrary.h"

#include "platform_linux/text/TextRasterizer.h"

#include FT_SIZES_H
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <tuple>
#include <type_traits>

#include "platform/CCCommon.h"
#include "platform_linux/files/RegularFile.h"

namespace fennec {
namespace platform_text {

const char* const kSystemFontFamily = "DejaVu Sans";

namespace {

constexpr size_t kMaxRememberedMisses = 65536;
// Font files refused and remembered: a game names a handful of fonts, hostile text none.
constexpr size_t kMaxRememberedRefusals = 4096;
// Faces at a size kept for later texts. A HarfBuzz font with its shaping plans costs far more to
// make than a label's text costs to shape; a game uses a handful of fonts and sizes.
constexpr size_t kMaxSizedFaces = 32;

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// A colour bitmap glyph's extents come from its picture, which FreeType decompresses to read
// them; shaping asks for them for every emoji followed by U+FE0F. A font with these functions
// keeps what its parent font answers, per glyph.
hb_bool_t keptExtents(hb_font_t* font, void* fontData, hb_codepoint_t glyph, hb_glyph_extents_t* extents, void*)
{
    std::unordered_map<hb_codepoint_t, SizedFace::KeptExtents>& kept = static_cast<SizedFace*>(fontData)->extents;
    auto it = kept.find(glyph);
    if (it == kept.end()) {
        SizedFace::KeptExtents read{};
        read.found = hb_font_get_glyph_extents(hb_font_get_parent(font), glyph, &read.extents);
        it = kept.emplace(glyph, read).first;
    }
    *extents = it->second.extents;
    return it->second.found;
}

hb_font_funcs_t* extentsKeepingFuncs()
{
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_glyph_extents_func(made, keptExtents, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

const FcChar8* fcText(const std::string& s)
{
    return reinterpret_cast<const FcChar8*>(s.c_str());
}

bool patternFile(FcPattern* pattern, std::string& path, int& index)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return false;
    }
    path = reinterpret_cast<const char*>(file);
    index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return true;
}

// Family names compare the way fontconfig itself compares them: ignoring case and blanks.
std::string foldedName(const char* name)
{
    std::string folded;
    for (const char* p = name; *p; ++p) {
        if (*p != ' ') {
            folded += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
    }
    return folded;
}

bool hasFamily(FcPattern* pattern, const std::string& family)
{
    const std::string wanted = foldedName(family.c_str());
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (foldedName(reinterpret_cast<const char*>(value)) == wanted) {
            return true;
        }
    }
    return false;
}

// The strike of a bitmap-only face to scale from: the smallest at least as large as the pixel
// size (scaled down, a bitmap stays sharp), else the largest.
int strikeFor(FT_Face face, unsigned pixelSize)
{
    int best = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Pos ppem = face->available_sizes[i].y_ppem;
        if (best < 0) {
            best = i;
            continue;
        }
        const FT_Pos bestPpem = face->available_sizes[best].y_ppem;
        const FT_Pos wanted = FT_Pos(pixelSize) * 64;
        const bool fits = ppem >= wanted;
        const bool bestFits = bestPpem >= wanted;
        if ((fits && (!bestFits || ppem < bestPpem)) || (!fits && !bestFits && ppem > bestPpem)) {
            best = i;
        }
    }
    return best;
}

bool serves(FT_Face face, uint32_t codepoint, FaceKind kind)
{
    return FT_Get_Char_Index(face, codepoint) != 0 &&
           (kind == FaceKind::Any || drawsInColour(face) == (kind == FaceKind::Colour));
}

// FreeType's words for its errors, from its own list of them.
const char* freeTypeErrorText(FT_Error error)
{
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) { e, s },
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST { 0, nullptr } };
    static const struct {
        int code;
        const char* text;
    } texts[] =
#include FT_ERRORS_H
    for (const auto& known : texts) {
        if (known.text != nullptr && known.code == FT_ERROR_BASE(error)) {
            return known.text;
        }
    }
    return "unknown error";
}

} // namespace

bool FontLibrary::FileStamp::operator==(const FileStamp& other) const
{
    const auto fields = [](const FileStamp& s) {
        return std::tie(s.device, s.inode, s.size, s.modifiedSeconds, s.modifiedNanoseconds, s.changedSeconds,
                        s.changedNanoseconds);
    };
    return fields(*this) == fields(other);
}

FontLibrary::FileStamp FontLibrary::stampOf(const struct stat& status)
{
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSeconds = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = status.st_mtim.tv_nsec;
    stamp.changedSeconds = status.st_ctim.tv_sec;
    stamp.changedNanoseconds = status.st_ctim.tv_nsec;
    // The file's times come from the clock's coarse tick (or a finer reading of it); a change
    // time not before the current tick may be shared by a change still to come.
    struct timespec tick;
    clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    stamp.settled = status.st_ctim.tv_sec < tick.tv_sec ||
                    (status.st_ctim.tv_sec == tick.tv_sec && status.st_ctim.tv_nsec < tick.tv_nsec);
    return stamp;
}

bool drawsInColour(FT_Face face)
{
    return FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face);
}

std::string bareFontName(const std::string& fontName)
{
    std::string name = fontName;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return name;
}

// FreeType reads a face through the descriptor that was opened and checked once, a piece at a
// time with pread: nothing is mapped, so a file cut short meanwhile reads short instead of
// faulting. A read of no bytes is a seek.
unsigned long FontLibrary::readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                        unsigned long count)
{
    static_assert(std::is_standard_layout<FontFile>::value && offsetof(FontFile, stream) == 0,
                  "FreeType's stream is where its font file starts");
    if (count == 0) {
        return offset <= stream->size ? 0 : 1;
    }
    size_t done = 0;
    if (!platform::readAt(static_cast<int>(stream->descriptor.value), offset, buffer, count, &done)) {
        // The stream is the first member of the file it is read for.
        reinterpret_cast<FontFile*>(stream)->readError = errno;
    }
    return static_cast<unsigned long>(done);
}

FontLibrary& FontLibrary::shared()
{
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary()
{
    FcInit();
    m_pShippedFonts = FcFontSetCreate();
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
    }
}

int FontLibrary::fontSets(FcFontSet* sets[2])
{
    int count = 0;
    if (FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem)) {
        sets[count++] = installed;
    }
    if (m_pShippedFonts) {
        sets[count++] = m_pShippedFonts;
    }
    return count;
}

// Among the fonts whose `property` (full or PostScript name) equals the name, the first one.
bool FontLibrary::listByProperty(const char* property, const std::string& name, std::string& path, int& index)
{
    PatternPtr pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), property, fcText(name))) {
        return false;
    }
    ObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_INDEX, static_cast<char*>(nullptr)));
    FcFontSet* sets[2];
    FontSetPtr fonts(FcFontSetList(nullptr, sets, fontSets(sets), pattern.get(), objects.get()));
    if (!fonts) {
        return false;
    }
    for (int i = 0; i < fonts->nfont; ++i) {
        if (patternFile(fonts->fonts[i], path, index)) {
            return true;
        }
    }
    return false;
}

// fontconfig always matches something; only a match that carries the family asked for counts
// (or any match at all when `anyFont` is set, the last resort).
bool FontLibrary::matchFamily(const std::string& family, bool anyFont, std::string& path, int& index)
{
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return false;
    }
    if (!family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY, fcText(family));
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* sets[2];
    PatternPtr match(FcFontSetMatch(nullptr, sets, fontSets(sets), pattern.get(), &result));
    if (!match || result != FcResultMatch) {
        return false;
    }
    if (!anyFont && !hasFamily(match.get(), family)) {
        return false;
    }
    return patternFile(match.get(), path, index);
}

void FontLibrary::forgetCoverage()
{
    if (m_pCoverage) {
        FcCharSetDestroy(m_pCoverage);
        m_pCoverage = nullptr;
    }
}

FontLibrary::~FontLibrary()
{
    forgetCoverage();
    for (auto& sized : m_sizedFaces) {
        destroy(*sized);
    }
    m_sizedFaces.clear();
    for (auto& entry : m_faces) {
        FT_Done_Face(entry.second);
    }
    for (FontFile& file : m_fontFiles) {
        close(static_cast<int>(file.stream.descriptor.value));
    }
    if (m_library) {
        FT_Done_FreeType(m_library);
    }
    if (m_pShippedFonts) {
        FcFontSetDestroy(m_pShippedFonts);
    }
    // fontconfig keeps its configuration for the process; give it back so that leak checks
    // see only the engine's own allocations.
    FcFini();
}

FT_Face FontLibrary::loadFace(const std::string& path, int index)
{
    const std::string key = path + "#" + std::to_string(index);
    auto it = m_faces.find(key);
    if (it != m_faces.end()) {
        return it->second;
    }
    if (m_library == nullptr) {
        return nullptr;
    }
    // Opened once, without blocking, and checked to be a regular file: FreeType's own open of
    // the name would wait for ever on a pipe a game's font path names. A file that does not
    // open is not remembered: the open is what would tell it changed.
    platform::RegularFile opened;
    if (!opened.open(path)) {
        switch (opened.problem()) {
        case platform::RegularFile::kMissing:
            refuse(key, path, FileStamp(), "no such file", Fault::Path);
            break;
        case platform::RegularFile::kNotRegular:
            refuse(key, path, FileStamp(), "not a file", Fault::Path);
            break;
        default:
            refuse(key, path, FileStamp(), "it cannot be read (" + opened.reason() + ")", Fault::Passing);
            break;
        }
        return nullptr;
    }
    const FileStamp stamp = stampOf(opened.status());
    const auto refused = m_refusals.find(key);
    if (refused != m_refusals.end() && refused->second.vouched && refused->second.stamp == stamp) {
        ++m_nRefusals;
        return nullptr;
    }
    ++m_nFilesRead;
    m_fontFiles.emplace_back();
    FontFile& file = m_fontFiles.back();
    FT_StreamRec& stream = file.stream;
    stream.size = static_cast<unsigned long>(opened.status().st_size);
    stream.descriptor.value = opened.release();
    stream.read = readFontFile;
    FT_Open_Args source = {};
    source.flags = FT_OPEN_STREAM;
    source.stream = &stream;
    FT_Face face = nullptr;
    // FreeType takes a failed allocation for some tables as the table's absence and reports
    // the font as lacking it; errno still tells.
    errno = 0;
    const FT_Error error = FT_Open_Face(m_library, &source, index, &face);
    const bool noMemory = FT_ERROR_BASE(error) == FT_Err_Out_Of_Memory || (error != 0 && errno == ENOMEM);
    if (error != 0) {
        face = nullptr;
    }
    // Monochrome bitmap-only faces cannot be drawn at an arbitrary size or stroked. Colour
    // bitmap faces (emoji) can: their pictures are scaled from a strike.
    const bool bitmapsOnly =
        face != nullptr && !FT_IS_SCALABLE(face) && !(FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face));
    if (bitmapsOnly) {
        FT_Done_Face(face);
        face = nullptr;
    }
    if (face != nullptr) {
        m_faces[key] = face;
        m_refusals.erase(key);
        return face;
    }
    // Why, told apart while the descriptor is still open: what the file is now against what
    // was read.
    const int fd = static_cast<int>(stream.descriptor.value);
    struct stat now;
    const bool changed = fstat(fd, &now) != 0 || !(stampOf(now) == stamp);
    const int readError = file.readError;
    close(fd);
    m_fontFiles.pop_back();
    if (readError != 0) {
        refuse(key, path, stamp, std::string("it cannot be read (") + strerror(readError) + ")", Fault::Passing);
    } else if (changed) {
        refuse(key, path, stamp, "it changed while it was read", Fault::Passing);
    } else if (noMemory) {
        refuse(key, path, stamp, "not enough memory to read it", Fault::Passing);
    } else if (bitmapsOnly) {
        refuse(key, path, stamp, "it holds one-colour bitmaps only", Fault::BitmapsOnly);
    } else {
        refuse(key, path, stamp, std::string("not a font FreeType can read (") + freeTypeErrorText(error) + ")",
               Fault::Bytes);
    }
    return nullptr;
}

void FontLibrary::refuse(const std::string& key, const std::string& path, const FileStamp& stamp,
                         const std::string& reason, Fault fault)
{
    const bool ownFault = fault == Fault::Bytes || fault == Fault::BitmapsOnly;
    // A file that changed within the current tick may still be being written.
    const bool vouched = ownFault && stamp.settled;
    bool said = fault != Fault::BitmapsOnly;
    ++m_nRefusals;
    if (fault == Fault::Passing || (ownFault && !vouched)) {
        ++m_nPassingRefusals;
    }
    auto it = m_refusals.find(key);
    if (it == m_refusals.end()) {
        if (m_refusals.size() >= kMaxRememberedRefusals) {
            m_refusals.clear();
        }
        it = m_refusals.emplace(key, Refusal()).first;
    } else if (it->second.reason == reason) {
        said = false;
    }
    it->second.stamp = stamp;
    it->second.reason = reason;
    it->second.vouched = vouched;
    if (said) {
        CCLog("fennec: font file %s is not loaded: %s", path.c_str(), reason.c_str());
    }
}

// The face's description as fontconfig makes it of a file, from the face already read: asked
// to add the file itself, fontconfig would open it again by name.
bool FontLibrary::describeShippedFont(FT_Face face, const std::string& path)
{
    FcPattern* described = FcFreeTypeQueryFace(face, fcText(path), 0, nullptr);
    if (!described) {
        return false;
    }
    FcConfigSubstitute(nullptr, described, FcMatchScan);
    if (!m_pShippedFonts || !FcFontSetAdd(m_pShippedFonts, described)) {
        FcPatternDestroy(described);
        return false;
    }
    return true;
}

FontLibrary::FontLocation FontLibrary::locateByName(const std::string& name)
{
    auto it = m_locations.find(name);
    if (it != m_locations.end()) {
        return it->second;
    }
    FontLocation location;
    if (!name.empty()) {
        location.found = listByProperty(FC_FULLNAME, name, location.path, location.index) ||
                         listByProperty(FC_POSTSCRIPT_NAME, name, location.path, location.index) ||
                         matchFamily(name, false, location.path, location.index);
    }
    m_locations[name] = location;
    return location;
}

FontLibrary::FontLocation FontLibrary::locateSystemFont()
{
    FontLocation location = locateByName(kSystemFontFamily);
    if (!location.found) {
        location.found = matchFamily("", true, location.path, location.index);
    }
    return location;
}

FT_Face FontLibrary::faceFor(const std::string& fontName, const std::string& fontFile)
{
    if (m_lastFace && fontName == m_lastFontName && fontFile == m_lastFontFile) {
        return m_lastFace;
    }
    const uint64_t refusals = m_nRefusals;
    FT_Face face = lookUpFace(fontName, fontFile);
    m_lastFontName = fontName;
    m_lastFontFile = fontFile;
    // A font file refused on the way is looked at again at the next text: it may load by then.
    m_lastFace = m_nRefusals == refusals ? face : nullptr;
    return face;
}

FT_Face FontLibrary::lookUpFace(const std::string& fontName, const std::string& fontFile)
{
    if (!fontFile.empty()) {
        FT_Face face = loadFace(fontFile, 0);
        if (face) {
            // Later look-ups by family name (without the file) find the shipped font too.
            if (m_registeredFiles.insert(fontFile).second && describeShippedFont(face, fontFile)) {
                m_locations.clear();
                m_uncoveredCodepoints.clear();
                forgetCoverage();
            }
            return face;
        }
    }
    const FontLocation named = locateByName(bareFontName(fontName));
    if (named.found) {
        if (FT_Face face = loadFace(named.path, named.index)) {
            return face;
        }
    }
    const FontLocation system = locateSystemFont();
    return system.found ? loadFace(system.path, system.index) : nullptr;
}

SizedFace* FontLibrary::sized(FT_Face face, unsigned pixelSize)
{
    for (auto& sized : m_sizedFaces) {
        if (sized->face == face && sized->pixelSize == pixelSize) {
            sized->lastUse = m_nTextStamp;
            FT_Activate_Size(sized->size);
            return sized.get();
        }
    }
    if (m_sizedFaces.size() >= kMaxSizedFaces) {
        dropLeastRecentlyUsed();
    }
    std::unique_ptr<SizedFace> made = makeSized(face, pixelSize);
    if (!made) {
        return nullptr;
    }
    made->serial = ++m_nSizedSerial;
    made->lastUse = m_nTextStamp;
    m_sizedFaces.push_back(std::move(made));
    return m_sizedFaces.back().get();
}

std::unique_ptr<SizedFace> FontLibrary::makeSized(FT_Face face, unsigned pixelSize)
{
    auto sized = std::make_unique<SizedFace>();
    sized->face = face;
    sized->pixelSize = pixelSize;
    if (FT_New_Size(face, &sized->size) != 0) {
        return nullptr;
    }
    FT_Activate_Size(sized->size);
    bool ready = false;
    if (FT_IS_SCALABLE(face)) {
        ready = FT_Set_Pixel_Sizes(face, 0, pixelSize) == 0;
    } else {
        const int strike = strikeFor(face, pixelSize);
        if (strike >= 0 && FT_Select_Size(face, strike) == 0 && face->available_sizes[strike].y_ppem > 0) {
            sized->colourBitmap = true;
            sized->scale = float(pixelSize) * 64.0f / float(face->available_sizes[strike].y_ppem);
            ready = true;
        }
    }
    if (!ready) {
        FT_Done_Size(sized->size);
        return nullptr;
    }
    // Made while this size is current: the font measures at it.
    sized->font = hb_ft_font_create(face, nullptr);
    if (sized->colourBitmap) {
        hb_font_t* keeping = hb_font_create_sub_font(sized->font);
        hb_font_destroy(sized->font);
        hb_font_set_funcs(keeping, extentsKeepingFuncs(), sized.get(), nullptr);
        sized->font = keeping;
    }
    return sized;
}

void FontLibrary::dropLeastRecentlyUsed()
{
    auto oldest = m_sizedFaces.end();
    for (auto it = m_sizedFaces.begin(); it != m_sizedFaces.end(); ++it) {
        // The faces of the text being drawn stay, however many it uses.
        if ((*it)->lastUse != m_nTextStamp && (oldest == m_sizedFaces.end() || (*it)->lastUse < (*oldest)->lastUse)) {
            oldest = it;
        }
    }
    if (oldest != m_sizedFaces.end()) {
        destroy(**oldest);
        m_sizedFaces.erase(oldest);
    }
}

void FontLibrary::destroy(SizedFace& sized)
{
    hb_font_destroy(sized.font);
    sized.font = nullptr;
    FT_Done_Size(sized.size);
    sized.size = nullptr;
}

bool FontLibrary::hasFontNamed(const std::string& fontName)
{
    return locateByName(bareFontName(fontName)).found;
}

FT_Face FontLibrary::fallbackFaceFor(uint32_t codepoint, FaceKind kind)
{
    for (FT_Face face : m_fallbackFaces) {
        if (serves(face, codepoint, kind)) {
            return face;
        }
    }
    const uint64_t miss = uint64_t(codepoint) | uint64_t(kind) << 32;
    if (m_uncoveredCodepoints.count(miss) != 0 || !anyFontHas(codepoint)) {
        return nullptr;
    }
    const uint64_t passingRefusals = m_nPassingRefusals;
    FT_Face face = searchFallback(codepoint, kind);
    // What a search found, or that it found nothing, is kept only when no font file was
    // refused on the way for a reason that may pass: the font it would have chosen may load.
    const bool lasting = m_nPassingRefusals == passingRefusals;
    if (face) {
        if (lasting) {
            m_fallbackFaces.push_back(face);
        }
        return face;
    }
    if (!lasting) {
        return nullptr;
    }
    // Hostile text may name every code point there is: the memory of misses stays bounded,
    // at the price of asking fontconfig again after a while.
    if (m_uncoveredCodepoints.size() >= kMaxRememberedMisses) {
        m_uncoveredCodepoints.clear();
    }
    m_uncoveredCodepoints.insert(miss);
    return nullptr;
}

bool FontLibrary::anyFontHas(uint32_t codepoint)
{
    // One union of every installed font's characters answers a miss without ranking every
    // font for it: text of code points no font has costs no more than any other.
    if (!m_pCoverage) {
        m_pCoverage = FcCharSetCreate();
        ObjectSetPtr objects(FcObjectSetBuild(FC_CHARSET, static_cast<char*>(nullptr)));
        PatternPtr all(FcPatternCreate());
        FcFontSet* sets[2];
        const int count = fontSets(sets);
        FontSetPtr fonts(all && objects ? FcFontSetList(nullptr, sets, count, all.get(), objects.get()) : nullptr);
        for (int i = 0; fonts && m_pCoverage && i < fonts->nfont; ++i) {
            FcCharSet* covered = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &covered) == FcResultMatch) {
                FcCharSetMerge(m_pCoverage, covered, nullptr);
            }
        }
    }
    return m_pCoverage && FcCharSetHasChar(m_pCoverage, codepoint);
}

FT_Face FontLibrary::searchFallback(uint32_t codepoint, FaceKind kind)
{
    PatternPtr pattern(FcPatternCreate());
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted) {
        if (wanted) {
            FcCharSetDestroy(wanted);
        }
        return nullptr;
    }
    FcCharSetAddChar(wanted, codepoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);  // the pattern holds its own reference
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* sets[2];
    FontSetPtr ranked(FcFontSetSort(nullptr, sets, fontSets(sets), pattern.get(), FcTrue, nullptr, &result));
    if (!ranked) {
        return nullptr;
    }
    // The ranking puts coverage first, but a font that covers nothing asked still closes the
    // list: only a face whose own cmap has the character serves.
    for (int i = 0; i < ranked->nfont; ++i) {
        FcCharSet* covered = nullptr;
        if (FcPatternGetCharSet(ranked->fonts[i], FC_CHARSET, 0, &covered) != FcResultMatch ||
            !FcCharSetHasChar(covered, codepoint)) {
            continue;
        }
        std::string path;
        int index = 0;
        if (!patternFile(ranked->fonts[i], path, index)) {
            continue;
        }
        FT_Face face = loadFace(path, index);
        if (face && serves(face, codepoint, kind)) {
            return face;
        }
    }
    return nullptr;
}

std::string resolveFontFamily(const std::string& fontName)
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    FT_Face face = fonts.faceFor(fontName, "");
    return face && face->family_name ? face->family_name : "";
}

} // namespace platform_text
} // namespace fennec
