// Text rasterising: split each paragraph into runs of one face and one script (characters
// the chosen face lacks go to a font that has them), shape the runs, wrap them into the box,
// size the bitmap the way the engine expects, then draw fill, stroke, colour glyphs (emoji)
// and shadow into premultiplied RGBA. Labels change their text every frame: the faces at
// their sizes, the drawn glyphs and every working buffer are kept from one text to the next,
// and a line of plain text (digits, say) is placed from its characters' kept advances.
#include "platform_linux/text/TextRasterizer.h"

#include "platform_linux/text/EmojiPresentation.h"
#include "platform_linux/text/FontLibrary.h"
#include "platform_linux/text/PlainTextShaper.h"
#include "platform_linux/text/ShapedText.h"
#include "platform_linux/text/TextCaches.h"
#include "platform_linux/text/TextItemizer.h"

#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace fennec {
namespace platform_text {

namespace {

// Shadows in the platform's default colour: black at one-third opacity.
constexpr float kShadowAlpha = 1.0f / 3.0f;
// Wider blurs cost more than they show; the platform's own stop well before this.
constexpr float kMaxShadowSigma = 16.0f;

// The length of the UTF-8 sequence at `s` (of `n` bytes left), or 0 when it is not one.
// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t sequenceLength(const unsigned char* s, size_t n)
{
    const unsigned char c = s[0];
    if (c < 0x80) {
        return 1;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > n) {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

bool isValidUtf8(const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n;) {
        const size_t len = sequenceLength(s + i, n - i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

FT_Pos ceil26(FT_Pos v)
{
    return (v + 63) & ~FT_Pos(63);
}

// Whole pixels, rounded up; text too long for an int measures as the largest one (and is
// refused for its size).
int pixelsUp(FT_Pos v)
{
    return static_cast<int>(std::min<FT_Pos>(ceil26(v) >> 6, INT_MAX));
}

// A value of the sized face's strike at the text's size (colour bitmap faces); others as they are.
FT_Pos atTextSize(const SizedFace& face, FT_Pos v)
{
    return face.colourBitmap ? static_cast<FT_Pos>(std::lround(double(v) * face.scale)) : v;
}

struct Line {
    size_t paragraph = 0;  // offset of the paragraph in the text
    size_t paragraphLength = 0;
    size_t start = 0;  // offsets within the paragraph, trailing spaces excluded
    size_t end = 0;
    FT_Pos width = 0;  // 26.6
};

struct Layout {
    std::vector<Run> runs;  // in text order, covering every paragraph
    std::vector<ShapedGlyph> glyphs;
    std::vector<Line> lines;
    int textWidth = 0;
    int textHeight = 0;
    int lineHeight = 0;
    int ascender = 0;

    void clear()
    {
        runs.clear();
        glyphs.clear();
        lines.clear();
        textWidth = textHeight = lineHeight = ascender = 0;
    }
};

unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The premultiplied pixel of each coverage value of text in one colour, without a stroke.
struct FillTable {
    float color[3] = {-1.0f, -1.0f, -1.0f};
    unsigned char pixel[256][4];

    void prepare(const float (&fillColor)[3])
    {
        if (std::equal(fillColor, fillColor + 3, color)) {
            return;
        }
        std::copy(fillColor, fillColor + 3, color);
        for (int coverage = 0; coverage < 256; ++coverage) {
            // The same arithmetic as with a stroke of no coverage, so the bytes are the same.
            const float fa = coverage / 255.0f;
            const float sa = 0.0f;
            for (int c = 0; c < 3; ++c) {
                pixel[coverage][c] = toByte(0.0f * sa + fillColor[c] * fa * (1.0f - sa));
            }
            pixel[coverage][3] = toByte(sa + fa * (1.0f - sa));
        }
    }
};

// Everything one text needs besides its output, kept for the next text. Used with the font
// library's lock held.
struct Scratch {
    Scratch() : buffer(hb_buffer_create()) {}
    ~Scratch() { hb_buffer_destroy(buffer); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    TextStyle style;
    std::string kept;  // the text without the characters attached to one past the limit
    std::vector<float> keptStops;
    hb_buffer_t* buffer;
    std::vector<SizedFace*> faces;
    Layout layout;
    std::vector<Line> paragraphLines;
    std::vector<FT_Pos> advance;
    std::vector<FT_Pos> prefix;
    std::vector<unsigned char> clusterStart;
    std::vector<ShapedGlyph> lineGlyphs;
    std::vector<unsigned char> fill;
    std::vector<unsigned char> stroke;
    std::vector<unsigned char> colour;
    std::vector<float> shadow;
    std::vector<float> blurred;
    std::vector<float> kernel;
    GlyphCache glyphs;
    GlyphImage oversized;  // a glyph too large to keep, for the time it is drawn
    FillTable fillTable;
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

// Shapes bytes [start, start + length) of a paragraph, the rest of the paragraph serving as
// context so that joining scripts shape across a wrap as they would unbroken; appends the
// glyphs, positioned at the text's size.
void shape(const SizedFace& face, hb_buffer_t* buffer, const char* paragraph, size_t paragraphLength, size_t start,
           size_t length, std::vector<ShapedGlyph>& glyphs)
{
    // Only a whole paragraph is kept: a part of one is shaped with the rest as context.
    static ShapeCache shapes;
    const bool whole = start == 0 && length == paragraphLength;
    if (whole && shapes.find(face.serial, paragraph, length, glyphs)) {
        return;
    }
    const size_t first = glyphs.size();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, paragraph, static_cast<int>(paragraphLength), static_cast<unsigned>(start),
                       static_cast<int>(length));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        glyphs.push_back(ShapedGlyph{infos[i].codepoint, infos[i].cluster, atTextSize(face, positions[i].x_advance),
                                     atTextSize(face, positions[i].x_offset),
                                     atTextSize(face, positions[i].y_offset)});
    }
    if (whole) {
        shapes.keep(face.serial, paragraph, length, glyphs, first);
    }
}

// Whether the cluster at byte `at` starts right after a joiner, as each part of an emoji
// sequence too long to shape whole does after the first (see itemize).
bool continuesCutSequence(const char* paragraph, size_t at)
{
    return at >= 3 && memcmp(paragraph + at - 3, "\xE2\x80\x8D", 3) == 0;  // U+200D
}

// Each cluster of a colour run is one emoji sequence, which the colour face should have made
// one picture of: a sequence it has no picture for (a joiner or flag sequence it doesn't know)
// comes out as several, and a character it lacks as its missing glyph. Either is logged once,
// and a sequence drawn in parts by its first part.
void reportBrokenEmoji(const FaceSet& faces, const Run* runs, size_t runCount, const std::vector<ShapedGlyph>& glyphs,
                       const char* paragraph, size_t length, const std::vector<unsigned char>& clusterStart)
{
    for (size_t r = 0; r < runCount; ++r) {
        const Run& run = runs[r];
        const SizedFace& face = faces.sized(run.face);
        if (!face.colourBitmap) {
            continue;
        }
        const size_t last = run.firstGlyph + run.glyphCount;
        for (size_t g = run.firstGlyph; g < last;) {
            const unsigned cluster = glyphs[g].cluster;
            unsigned pictures = 0;
            bool missing = false;
            for (; g < last && glyphs[g].cluster == cluster; ++g) {
                pictures += glyphs[g].xAdvance != 0;
                missing = missing || glyphs[g].glyph == 0;
            }
            if ((!missing && pictures <= 1) || continuesCutSequence(paragraph, std::min<size_t>(cluster, length))) {
                continue;
            }
            size_t clusterEnd = std::min<size_t>(cluster, length) + 1;
            while (clusterEnd < length && !clusterStart[clusterEnd]) {
                ++clusterEnd;
            }
            char outcome[48] = "is drawn with a missing glyph";
            if (!missing) {
                snprintf(outcome, sizeof(outcome), "is drawn as %u pictures", pictures);
            }
            char reason[160];
            snprintf(reason, sizeof(reason), "%s has no picture of %s",
                     face.face->family_name ? face.face->family_name : "the colour font",
                     missing ? "part of it" : "the whole sequence");
            reportEmojiProblem("emoji", paragraph, std::min<size_t>(cluster, length), std::min(clusterEnd, length),
                               outcome, reason);
        }
    }
}

// Shapes each run of a paragraph (starting at byte `offset` of the text) whole, keeping the
// glyphs in `glyphs`; the advance of each cluster is filed under the cluster's first byte, and
// clusterStart marks those bytes and the end.
void shapeParagraph(const FaceSet& faces, Run* runs, size_t runCount, hb_buffer_t* buffer, const char* text,
                    size_t offset, size_t length, std::vector<ShapedGlyph>& glyphs, std::vector<FT_Pos>& advance,
                    std::vector<unsigned char>& clusterStart)
{
    advance.assign(length + 1, 0);
    clusterStart.assign(length + 1, 0);
    for (size_t r = 0; r < runCount; ++r) {
        Run& run = runs[r];
        run.firstGlyph = glyphs.size();
        shape(faces.sized(run.face), buffer, text + offset, length, run.start - offset, run.end - run.start, glyphs);
        run.glyphCount = glyphs.size() - run.firstGlyph;
        for (size_t g = run.firstGlyph; g < glyphs.size(); ++g) {
            const size_t cluster = std::min<size_t>(glyphs[g].cluster, length);
            advance[cluster] += glyphs[g].xAdvance;
            clusterStart[cluster] = 1;
        }
    }
    clusterStart[length] = 1;
    reportBrokenEmoji(faces, runs, runCount, glyphs, text + offset, length, clusterStart);
}

// Wraps one paragraph greedily at spaces; a word wider than the limit breaks between clusters
// (grapheme clusters, so a combining mark stays with its base).
class ParagraphWrapper
{
public:
    // `advance` and `clusterStart` as shapeParagraph leaves them; `prefix` is working storage.
    ParagraphWrapper(const char* paragraph, size_t length, FT_Pos limit, const std::vector<FT_Pos>& advance,
                     const std::vector<unsigned char>& clusterStart, std::vector<FT_Pos>& prefix)
    : m_pText(paragraph), m_nLength(length), m_nLimit(limit), m_clusterStart(clusterStart), m_prefix(prefix)
    {
        // Widths of any stretch are differences of these sums: a long text wraps in linear time.
        m_prefix.resize(length + 1);
        m_prefix[0] = 0;
        for (size_t i = 0; i < length; ++i) {
            m_prefix[i + 1] = m_prefix[i] + advance[i];
        }
    }

    void wrap(size_t paragraphOffset, std::vector<Line>& out) const
    {
        size_t lineStart = 0;
        size_t pos = 0;
        size_t lineEnd = 0;  // end of the last word on the line
        while (true) {
            const size_t wordStart = skipSpaces(pos);
            const size_t wordEnd = wordEndFrom(wordStart);
            if (wordStart >= m_nLength) {
                break;
            }
            const bool lineEmpty = lineEnd == lineStart;
            if (lineEmpty) {
                lineStart = wordStart;
            }
            if (width(lineStart, wordEnd) <= m_nLimit) {
                lineEnd = wordEnd;
                pos = wordEnd;
                continue;
            }
            if (!lineEmpty) {
                out.push_back(makeLine(paragraphOffset, lineStart, lineEnd));
                lineStart = lineEnd = wordStart;
                pos = wordStart;
                continue;
            }
            // A word wider than the whole line: as many clusters as fit, at least one.
            const size_t cut = clustersThatFit(wordStart, wordEnd);
            out.push_back(makeLine(paragraphOffset, wordStart, cut));
            lineStart = lineEnd = cut;
            pos = cut;
        }
        if (lineEnd > lineStart || out.empty() || out.back().paragraph != paragraphOffset) {
            out.push_back(makeLine(paragraphOffset, lineStart, std::max(lineStart, lineEnd)));
        }
    }

private:
    size_t skipSpaces(size_t pos) const
    {
        while (pos < m_nLength && m_pText[pos] == ' ') {
            ++pos;
        }
        return pos;
    }

    size_t wordEndFrom(size_t pos) const
    {
        while (pos < m_nLength && m_pText[pos] != ' ') {
            ++pos;
        }
        return pos;
    }

    FT_Pos width(size_t from, size_t to) const { return to > from ? m_prefix[to] - m_prefix[from] : 0; }

    size_t clustersThatFit(size_t from, size_t to) const
    {
        size_t cut = nextCluster(from, to);
        while (cut < to) {
            const size_t next = nextCluster(cut, to);
            if (width(from, next) > m_nLimit) {
                break;
            }
            cut = next;
        }
        return cut;
    }

    size_t nextCluster(size_t pos, size_t limit) const
    {
        ++pos;
        while (pos < limit && !m_clusterStart[pos]) {
            ++pos;
        }
        return pos;
    }

    Line makeLine(size_t paragraphOffset, size_t start, size_t end) const
    {
        Line line;
        line.paragraph = paragraphOffset;
        line.paragraphLength = m_nLength;
        line.start = start;
        line.end = end;
        line.width = width(start, end);
        return line;
    }

    const char* m_pText;
    size_t m_nLength;
    FT_Pos m_nLimit;
    const std::vector<unsigned char>& m_clusterStart;
    std::vector<FT_Pos>& m_prefix;  // m_prefix[i]: the advances of bytes [0, i)
};

// The end of the paragraph starting at `start`: the next "\n" or the end of the text.
size_t paragraphEnd(const char* text, size_t start, size_t length)
{
    const char* newline = static_cast<const char*>(memchr(text + start, '\n', length - start));
    return newline ? size_t(newline - text) : length;
}

// One line holds every face's ascent above a shared baseline and every face's line below it;
// text in the chosen face alone keeps that face's own metrics.
void setLineMetrics(const FaceSet& faces, Layout& layout)
{
    layout.ascender = 0;
    for (size_t i = 0; i < faces.count(); ++i) {
        const SizedFace& face = faces.sized(i);
        layout.ascender = std::max(layout.ascender, pixelsUp(atTextSize(face, face.size->metrics.ascender)));
    }
    layout.lineHeight = 0;
    for (size_t i = 0; i < faces.count(); ++i) {
        const SizedFace& face = faces.sized(i);
        const FT_Size_Metrics& metrics = face.size->metrics;
        layout.lineHeight =
            std::max(layout.lineHeight, pixelsUp(atTextSize(face, metrics.height)) + layout.ascender -
                                            pixelsUp(atTextSize(face, metrics.ascender)));
    }
}

// Splits at every "\n"; each paragraph wraps within the box width and, like the platform's
// constrained measuring, shows no more whole lines than fit the box height (at least one).
void layoutText(FaceSet& faces, const char* text, size_t length, const TextStyle& style, Scratch& work)
{
    Layout& layout = work.layout;
    layout.clear();
    for (size_t start = 0; start < length;) {
        const size_t end = paragraphEnd(text, start, length);
        itemize(text, start, end, faces, layout.runs);
        start = end + 1;
    }
    setLineMetrics(faces, layout);
    if (length == 0) {
        return;
    }
    const FT_Pos limit = style.boxWidth > 0 ? FT_Pos(style.boxWidth) * 64 : FT_Pos(1) << 50;
    const size_t maxLines =
        style.boxHeight > 0 && layout.lineHeight > 0 ? std::max(1, style.boxHeight / layout.lineHeight) : SIZE_MAX;
    size_t start = 0;
    size_t firstRun = 0;
    while (start <= length) {
        const size_t end = paragraphEnd(text, start, length);
        size_t runEnd = firstRun;
        while (runEnd < layout.runs.size() && layout.runs[runEnd].start < end) {
            ++runEnd;
        }
        shapeParagraph(faces, layout.runs.data() + firstRun, runEnd - firstRun, work.buffer, text, start, end - start,
                       layout.glyphs, work.advance, work.clusterStart);
        std::vector<Line>& lines = work.paragraphLines;
        lines.clear();
        ParagraphWrapper(text + start, end - start, limit, work.advance, work.clusterStart, work.prefix)
            .wrap(start, lines);
        firstRun = runEnd;
        if (lines.size() > maxLines) {
            lines.resize(maxLines);
        }
        for (const Line& line : lines) {
            layout.textWidth = std::max(layout.textWidth, pixelsUp(line.width));
        }
        layout.lines.insert(layout.lines.end(), lines.begin(), lines.end());
        if (end == length) {
            break;
        }
        start = end + 1;
    }
    layout.textHeight =
        static_cast<int>(std::min<int64_t>(int64_t(layout.lines.size()) * layout.lineHeight, INT_MAX));
}

// Where everything goes in the bitmap, following the platform's rules: the box or the text,
// made even plus 2, plus the padding of stroke and shadow. 64-bit: a box or a text too large
// for a bitmap is measured before it is refused.
struct Frame {
    int64_t width = 0;
    int64_t height = 0;
    int64_t drawLeft = 0;  // the drawing rectangle in bitmap pixels
    int64_t drawTop = 0;
    int64_t drawWidth = 0;
    int64_t verticalStart = 0;
};

int64_t evenPlusTwo(int64_t v)
{
    return (v / 2) * 2 + 2;
}

Frame frameFor(const Layout& layout, const TextStyle& style)
{
    Frame frame;
    const unsigned vertical = (style.alignment >> 4) & 0xF;
    if (layout.textHeight < style.boxHeight) {
        const int64_t spare = int64_t(style.boxHeight) - layout.textHeight;
        frame.verticalStart = vertical == 1 ? 0 : vertical == 3 ? spare / 2 : spare;
    }
    int64_t w = style.boxWidth > 0 && style.boxWidth > layout.textWidth ? style.boxWidth : layout.textWidth;
    int64_t h = style.boxHeight > 0 && style.boxHeight > layout.textHeight ? style.boxHeight : layout.textHeight;
    w = evenPlusTwo(w);
    h = evenPlusTwo(h);

    int padX = 0;
    int padY = 0;
    if (style.stroke) {
        padX = padY = static_cast<int>(std::ceil(style.strokeSize));
    }
    const float offX = style.shadow ? style.shadowOffsetX : 0.0f;
    const float offY = style.shadow ? style.shadowOffsetY : 0.0f;
    if (style.shadow) {
        padX = std::max(padX, std::abs(static_cast<int>(offX)));
        padY = std::max(padY, std::abs(static_cast<int>(offY)));
    }
    frame.width = w + padX;
    frame.height = h + padY;
    frame.drawLeft = offX < 0 ? padX : 0;
    frame.drawWidth = frame.width - padX;
    // A shadow cast upward needs room above the text; otherwise the text starts at the top.
    frame.drawTop = offY > 0 ? frame.verticalStart + padY : frame.verticalStart;
    return frame;
}

// 8-bit coverage, painted glyph over glyph.
class Coverage
{
public:
    Coverage(std::vector<unsigned char>& storage, int width, int height)
    : m_nWidth(width), m_nHeight(height), m_data(storage)
    {
        m_data.assign(size_t(width) * height, 0);
    }

    void paint(const unsigned char* buffer, unsigned width, unsigned rows, ptrdiff_t pitch, int left, int top)
    {
        for (unsigned row = 0; row < rows; ++row) {
            const int y = top + int(row);
            if (y < 0 || y >= m_nHeight) {
                continue;
            }
            const unsigned char* src = buffer + ptrdiff_t(row) * pitch;
            for (unsigned col = 0; col < width; ++col) {
                const int x = left + int(col);
                if (x < 0 || x >= m_nWidth || src[col] == 0) {
                    continue;
                }
                unsigned char& dst = m_data[size_t(y) * m_nWidth + x];
                dst = static_cast<unsigned char>(dst + src[col] - (dst * src[col] + 127) / 255);
            }
        }
    }

    unsigned char at(size_t i) const { return m_data[i]; }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<unsigned char>& m_data;
};

// Colour glyphs in their own colours, premultiplied RGBA, laid over the tinted text. Takes
// memory only once a colour glyph is drawn.
class ColourLayer
{
public:
    ColourLayer(std::vector<unsigned char>& storage, int width, int height)
    : m_nWidth(width), m_nHeight(height), m_data(storage)
    {
    }

    void paint(const GlyphImage& image, int left, int top)
    {
        if (!m_bUsed) {
            m_data.assign(size_t(m_nWidth) * m_nHeight * 4, 0);
            m_bUsed = true;
        }
        for (unsigned row = 0; row < image.rows; ++row) {
            const int y = top + int(row);
            if (y < 0 || y >= m_nHeight) {
                continue;
            }
            for (unsigned col = 0; col < image.width; ++col) {
                const int x = left + int(col);
                const unsigned char* src = &image.pixels[(size_t(row) * image.width + col) * 4];
                if (x < 0 || x >= m_nWidth || src[3] == 0) {
                    continue;
                }
                over(src, &m_data[(size_t(y) * m_nWidth + x) * 4]);
            }
        }
    }

    // Lays the colour glyphs over the composed text.
    void composeOver(unsigned char* rgba, size_t pixels) const
    {
        if (!m_bUsed) {
            return;
        }
        for (size_t i = 0; i < pixels; ++i) {
            if (m_data[i * 4 + 3] != 0) {
                over(&m_data[i * 4], rgba + i * 4);
            }
        }
    }

private:
    // Premultiplied "over": every colour byte stays at most the alpha byte.
    static void over(const unsigned char* src, unsigned char* dst)
    {
        const unsigned keep = 255 - src[3];
        for (int c = 0; c < 4; ++c) {
            dst[c] = static_cast<unsigned char>(src[c] + (dst[c] * keep + 127) / 255);
        }
    }

    int m_nWidth;
    int m_nHeight;
    std::vector<unsigned char>& m_data;
    bool m_bUsed = false;
};

// The source pixels that make each destination pixel when `source` pixels shrink (or grow) to
// `target`: each destination pixel averages what its footprint covers, in proportion.
struct Footprints {
    std::vector<unsigned> first;
    std::vector<unsigned> count;
    std::vector<float> weights;  // count[d] weights for destination pixel d, in order

    Footprints(unsigned source, unsigned target) : first(target), count(target)
    {
        const double ratio = double(source) / double(target);
        for (unsigned d = 0; d < target; ++d) {
            const double from = d * ratio;
            const double to = std::min(double(source), (d + 1) * ratio);
            const unsigned a = std::min(source - 1, static_cast<unsigned>(from));
            const unsigned b = std::max(a + 1, std::min(source, static_cast<unsigned>(std::ceil(to))));
            first[d] = a;
            count[d] = b - a;
            for (unsigned s = a; s < b; ++s) {
                const double overlap = std::min(double(s + 1), to) - std::max(double(s), from);
                weights.push_back(static_cast<float>(std::max(0.0, overlap) / (to - from)));
            }
        }
    }
};

// A colour bitmap (premultiplied BGRA, as FreeType gives it) scaled to width x rows, as
// premultiplied RGBA.
void scaleColourBitmap(const FT_Bitmap& bitmap, GlyphImage& image)
{
    const Footprints across(bitmap.width, image.width);
    const Footprints down(bitmap.rows, image.rows);
    static const int kFromBgra[4] = {2, 1, 0, 3};
    std::vector<float> rows(size_t(bitmap.rows) * image.width * 4, 0.0f);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* src = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        const float* weight = across.weights.data();
        for (unsigned x = 0; x < image.width; ++x) {
            float* dst = &rows[(size_t(y) * image.width + x) * 4];
            for (unsigned k = 0; k < across.count[x]; ++k, ++weight) {
                const unsigned char* px = src + size_t(across.first[x] + k) * 4;
                for (int c = 0; c < 4; ++c) {
                    dst[c] += *weight * px[kFromBgra[c]];
                }
            }
        }
    }
    const float* weight = down.weights.data();
    for (unsigned y = 0; y < image.rows; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (unsigned k = 0; k < down.count[y]; ++k) {
                const float* px = &rows[(size_t(down.first[y] + k) * image.width + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += weight[k] * px[c];
                }
            }
            unsigned char* dst = &image.pixels[(size_t(y) * image.width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                // The same rounding of sums no larger than the alpha's keeps colour <= alpha.
                dst[c] = static_cast<unsigned char>(std::lround(std::clamp(sum[c], 0.0f, 255.0f)));
            }
        }
        weight += down.count[y];
    }
}

const GlyphImage* drawOutline(Scratch& work, FT_Face face, unsigned glyphIndex, const GlyphName& key)
{
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) {
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return nullptr;
    }
    FT_Vector origin = {key.originX, key.originY};
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    const FT_BitmapGlyph drawn = reinterpret_cast<FT_BitmapGlyph>(glyph);
    GlyphImage& image = work.oversized;
    image.left = drawn->left;
    image.top = drawn->top;
    image.width = drawn->bitmap.width;
    image.rows = drawn->bitmap.rows;
    image.colour = false;
    image.pixels.reset(new unsigned char[std::max<size_t>(image.bytes(), 1)]);
    for (unsigned row = 0; row < image.rows; ++row) {
        memcpy(&image.pixels[size_t(row) * image.width], drawn->bitmap.buffer + ptrdiff_t(row) * drawn->bitmap.pitch,
               image.width);
    }
    FT_Done_Glyph(glyph);
    return work.glyphs.keep(key, image);
}

// The glyph's coverage drawn with its origin at penX's fraction of a pixel, moved up by
// offsetY (both 26.6), from the cache when it was drawn before.
const GlyphImage* outlineImage(Scratch& work, const SizedFace& face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY)
{
    const GlyphName key{face.serial, glyphIndex, penX & 63, offsetY};
    const GlyphImage* image = work.glyphs.find(key);
    return image != nullptr ? image : drawOutline(work, face.face, glyphIndex, key);
}

class GlyphPainter
{
public:
    GlyphPainter(Scratch& work, FT_Stroker stroker, Coverage& fill, Coverage* stroke, ColourLayer& colour)
    : m_work(work), m_stroker(stroker), m_fill(fill), m_stroke(stroke), m_colour(colour)
    {
    }

    // Draws a glyph of the face whose origin is at (penX in 26.6, baseline in whole pixels),
    // moved up by offsetY (26.6).
    void paint(const SizedFace& face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY, int baseline)
    {
        if (face.colourBitmap) {
            paintColour(face, glyphIndex, penX, offsetY, baseline);
        } else if (m_stroke && m_stroker) {
            paintStroked(face.face, glyphIndex, penX, offsetY, baseline);
        } else {
            paintFill(face, glyphIndex, penX, offsetY, baseline);
        }
    }

private:
    void paintFill(const SizedFace& face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY, int baseline)
    {
        const GlyphImage* image = outlineImage(m_work, face, glyphIndex, penX, offsetY);
        if (image != nullptr) {
            m_fill.paint(image->pixels.get(), image->width, image->rows, image->width,
                         int(penX >> 6) + image->left, baseline - image->top);
        }
    }

    void paintStroked(FT_Face face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY, int baseline)
    {
        if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) {
            return;
        }
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
            return;
        }
        const FT_Vector origin = {penX & 63, offsetY};
        const int left = static_cast<int>(penX >> 6);
        FT_Glyph border = nullptr;
        if (FT_Glyph_Copy(glyph, &border) == 0) {
            if (FT_Glyph_Stroke(&border, m_stroker, 1) == 0) {
                render(border, origin, left, baseline, *m_stroke);
            }
            FT_Done_Glyph(border);
        }
        render(glyph, origin, left, baseline, m_fill);
        FT_Done_Glyph(glyph);
    }

    static void render(FT_Glyph glyph, FT_Vector origin, int left, int baseline, Coverage& into)
    {
        FT_Glyph image = glyph;
        if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 0) != 0) {
            return;
        }
        const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        into.paint(bitmap.buffer, bitmap.width, bitmap.rows, bitmap.pitch, left + bitmapGlyph->left,
                   baseline - bitmapGlyph->top);
        FT_Done_Glyph(image);
    }

    // A colour glyph keeps its own colours: neither the fill colour nor the stroke touches it.
    void paintColour(const SizedFace& face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY, int baseline)
    {
        const GlyphName key{face.serial, glyphIndex, 0, 0};
        const GlyphImage* image = m_work.glyphs.find(key);
        if (image == nullptr) {
            image = drawColour(face, glyphIndex, key);
        }
        if (image != nullptr && image->width != 0) {
            m_colour.paint(*image, int((penX + 32) >> 6) + image->left,
                           baseline - image->top - int((offsetY + 32) >> 6));
        }
    }

    // The glyph's picture from the face's strike, scaled to the text's size; an empty image for
    // a glyph without one (a space, a joiner), kept too so that it is not loaded again.
    const GlyphImage* drawColour(const SizedFace& face, unsigned glyphIndex, const GlyphName& key)
    {
        GlyphImage& image = m_work.oversized;
        image = GlyphImage{};
        image.colour = true;
        const FT_GlyphSlot slot = face.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (FT_Load_Glyph(face.face, glyphIndex, FT_LOAD_COLOR) != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP ||
            bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0) {
            return m_work.glyphs.keep(key, image);
        }
        image.left = static_cast<int>(std::lround(slot->bitmap_left * face.scale));
        image.top = static_cast<int>(std::lround(slot->bitmap_top * face.scale));
        image.width = std::max(1u, static_cast<unsigned>(std::lround(bitmap.width * face.scale)));
        image.rows = std::max(1u, static_cast<unsigned>(std::lround(bitmap.rows * face.scale)));
        image.pixels.reset(new (std::nothrow) unsigned char[image.bytes()]);
        if (!image.pixels) {
            return nullptr;
        }
        scaleColourBitmap(bitmap, image);
        return m_work.glyphs.keep(key, image);
    }

    Scratch& m_work;
    FT_Stroker m_stroker;
    Coverage& m_fill;
    Coverage* m_stroke;
    ColourLayer& m_colour;
};

// Where the pen starts a line of the given width (26.6), aligned in the drawing rectangle.
FT_Pos lineStart(const Frame& frame, const TextStyle& style, FT_Pos lineWidth)
{
    const unsigned horizontal = style.alignment & 0xF;
    const FT_Pos room = FT_Pos(frame.drawWidth) * 64 - lineWidth;
    const FT_Pos left = FT_Pos(frame.drawLeft) * 64;
    return horizontal == 2 ? left + room : horizontal == 3 ? left + room / 2 : left;
}

// Calls paint(face, glyph, penX, offsetY, baseline) for each glyph of the laid-out lines, in
// drawing order, with the pen where the glyph's origin goes.
template <class Paint>
void walkGlyphs(const FaceSet& faces, const char* text, const Frame& frame, const TextStyle& style, Scratch& work,
                Paint&& paint)
{
    const Layout& layout = work.layout;
    int top = int(frame.drawTop);
    for (const Line& line : layout.lines) {
        const int baseline = top + layout.ascender;
        top += layout.lineHeight;
        if (line.end <= line.start) {
            continue;
        }
        FT_Pos pen = lineStart(frame, style, line.width);
        const size_t from = line.paragraph + line.start;
        const size_t to = line.paragraph + line.end;
        auto run = std::upper_bound(layout.runs.begin(), layout.runs.end(), from,
                                    [](size_t pos, const Run& r) { return pos < r.end; });
        for (; run != layout.runs.end() && run->start < to; ++run) {
            const size_t start = std::max(from, run->start);
            const size_t end = std::min(to, run->end);
            const SizedFace& face = faces.sized(run->face);
            // A line that holds the whole run draws the glyphs the layout shaped; part of a
            // run (wrapped, or without its trailing spaces) is shaped on its own.
            const ShapedGlyph* glyphs = layout.glyphs.data() + run->firstGlyph;
            size_t count = run->glyphCount;
            if (start != run->start || end != run->end) {
                work.lineGlyphs.clear();
                shape(face, work.buffer, text + line.paragraph, line.paragraphLength, start - line.paragraph,
                      end - start, work.lineGlyphs);
                glyphs = work.lineGlyphs.data();
                count = work.lineGlyphs.size();
            }
            for (size_t i = 0; i < count; ++i) {
                paint(face, glyphs[i].glyph, pen + glyphs[i].xOffset, glyphs[i].yOffset, baseline);
                pen += glyphs[i].xAdvance;
            }
        }
    }
}

void drawLines(const FaceSet& faces, const char* text, const Frame& frame, const TextStyle& style, Scratch& work,
               Coverage& fill, Coverage* stroke, ColourLayer& colour)
{
    FT_Stroker stroker = nullptr;
    if (stroke && FT_Stroker_New(faces.face(0)->glyph->library, &stroker) == 0) {
        // The platform strokes a line of the given width centred on the outline.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    GlyphPainter painter(work, stroker, fill, stroker ? stroke : nullptr, colour);
    walkGlyphs(faces, text, frame, style, work,
               [&](const SizedFace& face, unsigned glyph, FT_Pos penX, FT_Pos offsetY, int baseline) {
                   painter.paint(face, glyph, penX, offsetY, baseline);
               });
    if (stroker) {
        FT_Stroker_Done(stroker);
    }
}

// Fill, then the stroke over it, premultiplied.
void composeText(const Coverage& fill, const Coverage* stroke, const TextStyle& style, unsigned char* out,
                 size_t pixels, FillTable& table)
{
    float fillColor[3];
    float strokeColor[3];
    for (int c = 0; c < 3; ++c) {
        fillColor[c] = std::clamp(style.fillColor[c], 0.0f, 1.0f);
        strokeColor[c] = std::clamp(style.strokeColor[c], 0.0f, 1.0f);
    }
    if (stroke == nullptr) {
        table.prepare(fillColor);
        for (size_t i = 0; i < pixels; ++i) {
            const unsigned char coverage = fill.at(i);
            if (coverage != 0) {
                memcpy(out + i * 4, table.pixel[coverage], 4);
            }
        }
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        const float fa = fill.at(i) / 255.0f;
        const float sa = stroke ? stroke->at(i) / 255.0f : 0.0f;
        if (fa == 0.0f && sa == 0.0f) {
            continue;
        }
        unsigned char* px = out + i * 4;
        const float a = sa + fa * (1.0f - sa);
        for (int c = 0; c < 3; ++c) {
            // Rounding a value never above the alpha keeps every colour byte <= the alpha byte.
            px[c] = toByte(strokeColor[c] * sa + fillColor[c] * fa * (1.0f - sa));
        }
        px[3] = toByte(a);
    }
}

void gaussianKernel(float sigma, std::vector<float>& kernel)
{
    const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
    kernel.assign(size_t(radius) * 2 + 1, 0.0f);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float v = std::exp(-(i * i) / (2.0f * sigma * sigma));
        kernel[size_t(i + radius)] = v;
        sum += v;
    }
    for (float& v : kernel) {
        v /= sum;
    }
}

// Separable Gaussian blur of one float channel; the platform's blur value is about two sigma.
void blur(std::vector<float>& channel, int width, int height, float blurRadius, Scratch& work)
{
    const float sigma = std::min(blurRadius * 0.5f, kMaxShadowSigma);
    if (sigma < 0.25f) {
        return;
    }
    std::vector<float>& kernel = work.kernel;
    gaussianKernel(sigma, kernel);
    const int radius = static_cast<int>(kernel.size() / 2);
    std::vector<float>& tmp = work.blurred;
    tmp.assign(channel.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = x + k;
                if (sx >= 0 && sx < width) {
                    acc += channel[size_t(y) * width + sx] * kernel[size_t(k + radius)];
                }
            }
            tmp[size_t(y) * width + x] = acc;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int k = -radius; k <= radius; ++k) {
                const int sy = y + k;
                if (sy >= 0 && sy < height) {
                    acc += tmp[size_t(sy) * width + x] * kernel[size_t(k + radius)];
                }
            }
            channel[size_t(y) * width + x] = acc;
        }
    }
}

// The text's own alpha, blurred and moved by the offset (y up), black, under the text.
void addShadow(unsigned char* pixels, int width, int height, const TextStyle& style, Scratch& work)
{
    const int dx = static_cast<int>(std::lround(style.shadowOffsetX));
    const int dy = -static_cast<int>(std::lround(style.shadowOffsetY));
    std::vector<float>& shadow = work.shadow;
    shadow.assign(size_t(width) * height, 0.0f);
    for (int y = 0; y < height; ++y) {
        const int sy = y - dy;
        if (sy < 0 || sy >= height) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const int sx = x - dx;
            if (sx >= 0 && sx < width) {
                shadow[size_t(y) * width + x] = pixels[(size_t(sy) * width + sx) * 4 + 3] / 255.0f;
            }
        }
    }
    blur(shadow, width, height, style.shadowBlur, work);
    for (size_t i = 0; i < shadow.size(); ++i) {
        const float sa = std::clamp(shadow[i], 0.0f, 1.0f) * kShadowAlpha;
        if (sa <= 0.0f) {
            continue;
        }
        unsigned char* px = pixels + i * 4;
        const float ta = px[3] / 255.0f;
        // A black shadow adds alpha only; the colour bytes stay below the alpha.
        px[3] = toByte(ta + sa * (1.0f - ta));
    }
}

// NaN gives 0; infinities and values beyond the bounds give the nearest bound.
float heldTo(float value, float lowest, float highest)
{
    if (std::isnan(value)) {
        return 0.0f;
    }
    return std::clamp(value, lowest, highest);
}

// Scripts hand over any number: the sizes, offsets and colours are held to what a bitmap can
// show before they size buffers or are converted to integers.
void holdToRange(const TextStyle& requested, TextStyle& style)
{
    const float side = static_cast<float>(kMaxTextBitmapSide);
    style = requested;
    for (int c = 0; c < 3; ++c) {
        style.fillColor[c] = heldTo(requested.fillColor[c], 0.0f, 1.0f);
        style.strokeColor[c] = heldTo(requested.strokeColor[c], 0.0f, 1.0f);
    }
    style.shadowOffsetX = heldTo(requested.shadowOffsetX, -side, side);
    style.shadowOffsetY = heldTo(requested.shadowOffsetY, -side, side);
    style.shadowBlur = heldTo(requested.shadowBlur, 0.0f, side);
    style.shadowOpacity = heldTo(requested.shadowOpacity, 0.0f, 1.0f);
    style.strokeSize = heldTo(requested.strokeSize, 0.0f, side);
}

// The largest side a bitmap may have for this style.
uint32_t sideLimit(const TextStyle& style)
{
    return style.maxSide > 0 ? std::min(style.maxSide, kMaxTextBitmapSide) : kMaxTextBitmapSide;
}

bool acceptableSize(int64_t width, int64_t height, uint32_t limit)
{
    return width > 0 && height > 0 && width <= int64_t(limit) && height <= int64_t(limit) &&
           uint64_t(width) * uint64_t(height) <= kMaxTextBitmapPixels;
}

unsigned pixelSize(const TextStyle& style)
{
    return unsigned(std::clamp(style.fontSize > 0 ? style.fontSize : 12, 1, int(kMaxTextBitmapSide)));
}

// The chosen face at the style's pixel size; NULL when there is no font or no such size.
SizedFace* chosenFace(FontLibrary& fonts, const TextStyle& style)
{
    FT_Face face = fonts.faceFor(style.fontName, style.fontFile);
    return face == nullptr ? nullptr : fonts.sized(face, pixelSize(style));
}

// The text to lay out: `utf8` (of `length` bytes), or a copy without the characters attached
// to one past the limit, whose length `length` then becomes.
const char* withinAttachmentLimit(const char* utf8, size_t& length, Scratch& work)
{
    if (dropExcessAttachments(utf8, length, work.kept) == 0) {
        return utf8;
    }
    length = work.kept.size();
    return work.kept.c_str();
}

bool validText(const char* utf8, size_t& length)
{
    length = strlen(utf8);
    if (!isValidUtf8(reinterpret_cast<const unsigned char*>(utf8), length)) {
        length = 0;
    }
    return length > 0;
}

} // namespace

std::string validUtf8(const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (isValidUtf8(bytes, text.size())) {
        return text;
    }
    std::string repaired;
    repaired.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const size_t len = sequenceLength(bytes + i, text.size() - i);
        if (len == 0) {
            repaired += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
        } else {
            repaired.append(text, i, len);
            i += len;
        }
    }
    return repaired;
}

bool measureCaretStops(const char* utf8, const TextStyle& style, std::vector<float>& stops)
{
    stops.assign(1, 0.0f);
    if (utf8 == nullptr) {
        return false;
    }
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    fonts.beginText();
    SizedFace* chosen = chosenFace(fonts, style);
    if (chosen == nullptr) {
        return false;
    }
    size_t length = 0;
    if (!validText(utf8, length)) {
        return true;
    }
    Scratch& work = scratch();
    const size_t givenLength = length;
    const char* text = withinAttachmentLimit(utf8, length, work);
    FaceSet faces(fonts, chosen, work.faces);
    Layout& layout = work.layout;
    layout.clear();
    itemize(text, 0, length, faces, layout.runs);
    std::vector<FT_Pos>& advance = work.advance;
    std::vector<unsigned char>& clusterStart = work.clusterStart;
    shapeParagraph(faces, layout.runs.data(), layout.runs.size(), work.buffer, text, 0, length, layout.glyphs, advance,
                   clusterStart);
    stops.clear();
    FT_Pos pen = 0;
    FT_Pos clusterLeft = 0;
    for (size_t i = 0; i < length; ++i) {
        if (clusterStart[i]) {
            clusterLeft = pen;
        }
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            stops.push_back(clusterLeft / 64.0f);
        }
        pen += advance[i];
    }
    stops.push_back(pen / 64.0f);
    if (text != utf8) {
        // A character left out stands where the one before it does.
        std::vector<float>& kept = work.keptStops;
        kept.swap(stops);
        stops.clear();
        AttachmentLimit limit;
        size_t next = 0;
        for (size_t i = 0; i < givenLength;) {
            stops.push_back(limit.keeps(attachesToPrevious(nextCodepoint(utf8, i))) ? kept[next++] : stops.back());
        }
        stops.push_back(kept.back());
    }
    return true;
}

namespace {

// Lays `utf8` out in the style, with the font library locked, and hands the layout to
// draw(text, faces, frame, style, work, chosen face), whose answer it returns; `text` is what
// was laid out, `utf8` without the characters attached to one past the limit. False without
// drawing when no font can be found or the bitmap would exceed the limits: `refused` then
// holds the size it would need (see TextBitmap). Before the layout, lookUp(chosen face, style,
// length) may answer for the text without it (text laid out before, or text simple enough to
// place at once): it returns the answer then, and nothing otherwise.
template <class LookUp, class Draw>
bool laidOut(const char* utf8, const TextStyle& requestedStyle, uint64_t (&refused)[2], LookUp&& lookUp, Draw&& draw)
{
    refused[0] = refused[1] = 0;
    if (utf8 == nullptr) {
        return false;
    }
    const uint32_t limit = sideLimit(requestedStyle);
    size_t length = 0;
    // A line of a font larger than the limit can never be drawn: it is refused before anything
    // is measured (or drawn at that size).
    if (validText(utf8, length) && requestedStyle.fontSize > int64_t(limit)) {
        refused[1] = uint64_t(requestedStyle.fontSize);
        return false;
    }

    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    fonts.beginText();
    Scratch& work = scratch();
    TextStyle& style = work.style;
    holdToRange(requestedStyle, style);
    SizedFace* chosen = chosenFace(fonts, style);
    if (chosen == nullptr) {
        return false;
    }
    if (const std::optional<bool> answer = lookUp(*chosen, style, length)) {
        return *answer;
    }
    const char* text = withinAttachmentLimit(utf8, length, work);
    FaceSet faces(fonts, chosen, work.faces);
    layoutText(faces, text, length, style, work);
    const Frame frame = frameFor(work.layout, style);
    if (!acceptableSize(frame.width, frame.height, limit) || work.layout.textHeight > int(limit)) {
        refused[0] = uint64_t(std::max<int64_t>(frame.width, 0));
        refused[1] = uint64_t(std::max<int64_t>(frame.height, 0));
        return false;
    }
    return draw(text, faces, frame, style, work, chosen);
}

} // namespace

bool rasterizeText(const char* utf8, const TextStyle& requestedStyle, TextBitmap& out)
{
    uint64_t refused[2];
    auto noLookUp = [](const SizedFace&, const TextStyle&, size_t) { return std::optional<bool>(); };
    const bool drawn = laidOut(utf8, requestedStyle, refused, noLookUp,
                               [&](const char* text, const FaceSet& faces, const Frame& frame, const TextStyle& style,
                                   Scratch& work, const SizedFace* chosen) {
        const Layout& layout = work.layout;
        const int width = int(frame.width);
        const int height = int(frame.height);
        const size_t pixels = size_t(width) * height;
        if (!out.pixels || out.pixelCapacity < pixels * 4) {
            std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[pixels * 4]);
            if (!rgba) {
                return false;
            }
            out.pixels = std::move(rgba);
            out.pixelCapacity = pixels * 4;
        }
        memset(out.pixels.get(), 0, pixels * 4);
        if (!layout.lines.empty()) {
            Coverage fill(work.fill, width, height);
            std::optional<Coverage> stroke;
            if (style.stroke && style.strokeSize > 0.0f) {
                stroke.emplace(work.stroke, width, height);
            }
            Coverage* strokeCoverage = stroke ? &*stroke : nullptr;
            ColourLayer colour(work.colour, width, height);
            drawLines(faces, text, frame, style, work, fill, strokeCoverage, colour);
            composeText(fill, strokeCoverage, style, out.pixels.get(), pixels, work.fillTable);
            colour.composeOver(out.pixels.get(), pixels);
            if (style.shadow) {
                addShadow(out.pixels.get(), width, height, style, work);
            }
        }

        out.width = uint32_t(width);
        out.height = uint32_t(height);
        out.textWidth = layout.textWidth;
        out.textHeight = layout.textHeight;
        out.lineHeight = layout.lineHeight;
        out.verticalStart = int(frame.verticalStart);
        out.family = chosen->face->family_name ? chosen->face->family_name : "";
        return true;
    });
    out.refusedWidth = refused[0];
    out.refusedHeight = refused[1];
    return drawn;
}

size_t GlyphNameHash::operator()(const GlyphName& name) const
{
    uint64_t h = name.face * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(name.glyph) << 20) ^ (uint64_t(name.originX) << 8) ^ uint64_t(name.originY) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

namespace {

// Whether the layout drew every character with the chosen face's own glyphs.
bool allInChosenFace(const FaceSet& faces, const Layout& layout)
{
    if (faces.count() != 1) {
        return false;
    }
    for (const ShapedGlyph& glyph : layout.glyphs) {
        if (glyph.glyph == 0) {
            return false;
        }
    }
    return true;
}

// Whether plain text is placed from kept advances, and how many texts were; under the font
// library's lock.
bool g_bPlainTextPlacement = true;
uint64_t g_nPlainTextsPlaced = 0;

// Places text that PlainTextShaper shapes, where its layout is one line that holds the whole
// text: no line break, no space at either end (lines leave them out) and no wider than the
// box. The same placement as the whole layout gives, or nothing where it does not apply.
template <class PlaceGlyph>
std::optional<bool> placePlainText(const char* utf8, size_t length, SizedFace& chosen, const TextStyle& style,
                                   GlyphLayout& out, PlaceGlyph&& placeGlyph)
{
    static PlainTextShaper shaper;
    if (!g_bPlainTextPlacement || length == 0 || utf8[0] == ' ' || utf8[length - 1] == ' ') {
        return std::nullopt;
    }
    Scratch& work = scratch();
    Layout& layout = work.layout;
    layout.clear();
    FT_Pos width = 0;
    if (!shaper.shape(FontLibrary::shared(), chosen, utf8, length, work.buffer, work.faces, layout.runs, layout.glyphs,
                      width)) {
        return std::nullopt;
    }
    if (style.boxWidth > 0 && width > FT_Pos(style.boxWidth) * 64) {
        return std::nullopt;
    }
    FaceSet faces(FontLibrary::shared(), &chosen, work.faces);
    setLineMetrics(faces, layout);
    layout.textWidth = pixelsUp(width);
    layout.textHeight = layout.lineHeight;
    const Frame frame = frameFor(layout, style);
    if (!acceptableSize(frame.width, frame.height, sideLimit(style)) || layout.textHeight > int(sideLimit(style))) {
        return std::nullopt;
    }
    FT_Pos pen = lineStart(frame, style, width);
    const int baseline = int(frame.drawTop) + layout.ascender;
    for (const ShapedGlyph& glyph : layout.glyphs) {
        if (!placeGlyph(chosen, glyph.glyph, pen + glyph.xOffset, glyph.yOffset, baseline)) {
            out.glyphs.clear();
            return false;
        }
        pen += glyph.xAdvance;
    }
    out.width = uint32_t(frame.width);
    out.height = uint32_t(frame.height);
    ++g_nPlainTextsPlaced;
    return true;
}

std::atomic<uint64_t> g_nextStoreSerial{1};

} // namespace

GlyphStore::GlyphStore() : m_nSerial(g_nextStoreSerial++) {}

void setPlainTextPlacement(bool enabled)
{
    std::lock_guard<std::mutex> lock(FontLibrary::shared().mutex());
    g_bPlainTextPlacement = enabled;
}

uint64_t plainTextsPlaced()
{
    std::lock_guard<std::mutex> lock(FontLibrary::shared().mutex());
    return g_nPlainTextsPlaced;
}

bool placeGlyphs(const char* utf8, const TextStyle& requestedStyle, GlyphStore& store, GlyphLayout& out)
{
    out.glyphs.clear();
    // A stroke or a shadow is drawn around or behind the whole text: only a bitmap has it.
    if (requestedStyle.stroke || requestedStyle.shadow) {
        return false;
    }
    // Places a glyph of the face whose origin is at (penX in 26.6, baseline in whole pixels),
    // moved up by offsetY (26.6), keeping its picture in the store first when the store has
    // none; false when the text needs the bitmap.
    auto placeGlyph = [&](const SizedFace& face, unsigned glyph, FT_Pos penX, FT_Pos offsetY, int baseline) {
        if (face.colourBitmap) {
            return false;
        }
        const GlyphName name{face.serial, glyph, penX & 63, offsetY};
        const StoredGlyph* stored = store.find(name);
        if (stored == nullptr) {
            const GlyphImage* image = outlineImage(scratch(), face, glyph, penX, offsetY);
            // A glyph the font can't draw draws nothing, as in the bitmap.
            if (image == nullptr) {
                return true;
            }
            stored = store.keep(name, image->pixels.get(), ptrdiff_t(image->width), image->left, image->top,
                                image->width, image->rows);
            if (stored == nullptr) {
                return false;
            }
        }
        if (stored->width != 0 && stored->rows != 0) {
            out.glyphs.push_back(PlacedGlyph{stored, int(penX >> 6) + stored->left, baseline - stored->top});
        }
        return true;
    };
    static PlacementCache placements;
    PlacementCache::Key key{};
    size_t laidLength = 0;  // the text's bytes as laid out: none when it is not UTF-8
    uint64_t refused[2];
    auto lookUp = [&](SizedFace& chosen, const TextStyle& style, size_t length) -> std::optional<bool> {
        if (chosen.colourBitmap) {
            return std::nullopt;
        }
        if (const std::optional<bool> placed = placePlainText(utf8, length, chosen, style, out, placeGlyph)) {
            return placed;
        }
        key = PlacementCache::keyFor(store, chosen, style);
        laidLength = length;
        if (placements.find(key, utf8, length, out)) {
            return true;
        }
        return std::nullopt;
    };
    return laidOut(utf8, requestedStyle, refused, lookUp,
                   [&](const char* text, const FaceSet& faces, const Frame& frame, const TextStyle& style,
                       Scratch& work, const SizedFace*) {
        bool placed = true;
        walkGlyphs(faces, text, frame, style, work,
                   [&](const SizedFace& face, unsigned glyph, FT_Pos penX, FT_Pos offsetY, int baseline) {
                       placed = placed && placeGlyph(face, glyph, penX, offsetY, baseline);
                   });
        if (!placed) {
            out.glyphs.clear();
            return false;
        }
        out.width = uint32_t(frame.width);
        out.height = uint32_t(frame.height);
        // Keeping glyphs may have let earlier ones go: the key takes the generation they are in.
        if (allInChosenFace(faces, work.layout) && store.generation() == key.generation) {
            placements.keep(key, utf8, laidLength, out);
        }
        return true;
    });
}

} // namespace platform_text
} // namespace fennec
