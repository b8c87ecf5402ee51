// Text rasterising: split each paragraph into runs of one face and one script (characters
// the chosen face lacks go to a font that has them), shape the runs, wrap them into the box,
// size the bitmap the way the engine expects, then draw fill, stroke and shadow into
// premultiplied RGBA.
#include "platform_linux/text/TextRasterizer.h"

#include "platform_linux/text/FontLibrary.h"

#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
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

int pixelsUp(FT_Pos v)
{
    return static_cast<int>(ceil26(v) >> 6);
}

struct HbBuffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~HbBuffer() { hb_buffer_destroy(buffer); }
};

// The faces one text is drawn with: the chosen face first, then each fallback its runs
// need, all at the text's pixel size, each with its HarfBuzz font.
class FaceSet
{
public:
    // The chosen face's size is already set.
    FaceSet(FT_Face chosen, FT_UInt pixelSize) : m_nPixelSize(pixelSize) { add(chosen); }
    ~FaceSet()
    {
        for (const Entry& entry : m_entries) {
            hb_font_destroy(entry.font);
        }
    }
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    // The face's index, added at the text's size when new; the chosen face's index when the
    // size cannot be set (the character then draws as that face's missing glyph).
    size_t indexOf(FT_Face face)
    {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].face == face) {
                return i;
            }
        }
        if (FT_Set_Pixel_Sizes(face, 0, m_nPixelSize) != 0) {
            return 0;
        }
        add(face);
        return m_entries.size() - 1;
    }

    FT_Face face(size_t index) const { return m_entries[index].face; }
    hb_font_t* font(size_t index) const { return m_entries[index].font; }
    size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        FT_Face face;
        hb_font_t* font;
    };

    void add(FT_Face face)
    {
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_changed(font);
        m_entries.push_back(Entry{face, font});
    }

    FT_UInt m_nPixelSize;
    std::vector<Entry> m_entries;
};

// Bytes [start, end) of the text drawn with one face, in one script.
struct Run {
    size_t start = 0;
    size_t end = 0;
    size_t face = 0;  // index in the FaceSet
};

// The code point at `i` of valid UTF-8, moving `i` past it.
uint32_t nextCodepoint(const char* text, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return cp;
}

// Marks, joiners, variation selectors and skin tones belong to the character before them:
// shaped apart from it they would lose their place or show on their own.
bool attachesToPrevious(hb_unicode_funcs_t* unicode, uint32_t cp)
{
    switch (hb_unicode_general_category(unicode, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return cp >= 0x1F3FB && cp <= 0x1F3FF;
    }
}

bool isNeutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

bool isRightToLeft(hb_script_t script)
{
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
}

// Splits bytes [start, end) of the text (one paragraph) into runs: a run ends where the face
// that has the next character changes, or its script does (each run is shaped in its own
// direction). Spaces and punctuation stay in the run they follow when its face has them,
// except after right-to-left text when no more of it follows: shaped with it they would be
// turned round to its far side.
void itemize(const char* text, size_t start, size_t end, FaceSet& faces, std::vector<Run>& runs)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    FontLibrary& library = FontLibrary::shared();
    const size_t first = runs.size();
    hb_script_t runScript = HB_SCRIPT_COMMON;
    size_t neutralTail = SIZE_MAX;  // where the neutrals ending a right-to-left run begin
    // Gives the neutrals ending a right-to-left run a run of their own.
    auto splitNeutralTail = [&]() {
        if (neutralTail != SIZE_MAX) {
            const Run tail{neutralTail, runs.back().end, runs.back().face};
            runs.back().end = neutralTail;
            runs.push_back(tail);
            runScript = HB_SCRIPT_COMMON;
            neutralTail = SIZE_MAX;
        }
    };
    size_t i = start;
    while (i < end) {
        const size_t at = i;
        const uint32_t cp = nextCodepoint(text, i);
        const bool inRun = runs.size() > first;
        const hb_script_t script = hb_unicode_script(unicode, cp);
        if (inRun && attachesToPrevious(unicode, cp)) {
            runs.back().end = i;
            continue;
        }
        if (inRun && isNeutralScript(script) && FT_Get_Char_Index(faces.face(runs.back().face), cp) != 0) {
            if (neutralTail == SIZE_MAX && isRightToLeft(runScript)) {
                neutralTail = at;
            }
            runs.back().end = i;
            continue;
        }
        size_t face = 0;
        if (FT_Get_Char_Index(faces.face(0), cp) == 0) {
            if (FT_Face fallback = library.fallbackFaceFor(cp)) {
                face = faces.indexOf(fallback);
            }
        }
        auto joinsRun = [&]() {
            return inRun && runs.back().face == face &&
                   (isNeutralScript(script) || isNeutralScript(runScript) || script == runScript);
        };
        // Split off, the neutrals may still join what follows them.
        if (!joinsRun()) {
            splitNeutralTail();
        }
        if (joinsRun()) {
            runs.back().end = i;
        } else {
            runs.push_back(Run{at, i, face});
            runScript = HB_SCRIPT_COMMON;
        }
        if (!isNeutralScript(script)) {
            neutralTail = SIZE_MAX;
        }
        if (isNeutralScript(runScript)) {
            runScript = script;
        }
    }
    if (runs.size() > first) {
        splitNeutralTail();
    }
}

// Shapes bytes [start, start + length) of a paragraph, the rest of the paragraph serving as
// context so that joining scripts shape across a wrap as they would unbroken.
void shape(hb_font_t* font, hb_buffer_t* buffer, const char* paragraph, size_t paragraphLength, size_t start,
           size_t length)
{
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, paragraph, static_cast<int>(paragraphLength), static_cast<unsigned>(start),
                       static_cast<int>(length));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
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
    std::vector<Line> lines;
    int textWidth = 0;
    int textHeight = 0;
    int lineHeight = 0;
    int ascender = 0;
};

// The advance of each cluster of a paragraph (starting at byte `offset` of the text, covered
// by `runs`), filed under the cluster's first byte; clusterStart marks those bytes and the end.
void clusterAdvances(const FaceSet& faces, const Run* runs, size_t runCount, hb_buffer_t* buffer, const char* text,
                     size_t offset, size_t length, std::vector<FT_Pos>& advance, std::vector<bool>& clusterStart)
{
    advance.assign(length + 1, 0);
    clusterStart.assign(length + 1, false);
    for (size_t r = 0; r < runCount; ++r) {
        const Run& run = runs[r];
        shape(faces.font(run.face), buffer, text + offset, length, run.start - offset, run.end - run.start);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            const size_t cluster = std::min<size_t>(infos[i].cluster, length);
            advance[cluster] += positions[i].x_advance;
            clusterStart[cluster] = true;
        }
    }
    clusterStart[length] = true;
}

// Wraps one paragraph greedily at spaces; a word wider than the limit breaks between clusters
// (grapheme clusters, so a combining mark stays with its base).
class ParagraphWrapper
{
public:
    // `runs` cover the paragraph, which starts at byte `offset` of the text.
    ParagraphWrapper(const FaceSet& faces, const Run* runs, size_t runCount, hb_buffer_t* buffer, const char* text,
                     size_t offset, size_t length, FT_Pos limit)
    : m_pText(text + offset), m_nLength(length), m_nLimit(limit)
    {
        clusterAdvances(faces, runs, runCount, buffer, text, offset, length, m_advance, m_clusterStart);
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

    FT_Pos width(size_t from, size_t to) const
    {
        FT_Pos w = 0;
        for (size_t i = from; i < to; ++i) {
            w += m_advance[i];
        }
        return w;
    }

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
    std::vector<FT_Pos> m_advance;  // per byte: the advance of the cluster starting there
    std::vector<bool> m_clusterStart;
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
        layout.ascender = std::max(layout.ascender, pixelsUp(faces.face(i)->size->metrics.ascender));
    }
    layout.lineHeight = 0;
    for (size_t i = 0; i < faces.count(); ++i) {
        const FT_Size_Metrics& metrics = faces.face(i)->size->metrics;
        layout.lineHeight =
            std::max(layout.lineHeight, pixelsUp(metrics.height) + layout.ascender - pixelsUp(metrics.ascender));
    }
}

// Splits at every "\n"; each paragraph wraps within the box width and, like the platform's
// constrained measuring, shows no more whole lines than fit the box height (at least one).
Layout layoutText(FaceSet& faces, const char* text, size_t length, const TextStyle& style)
{
    Layout layout;
    for (size_t start = 0; start < length;) {
        const size_t end = paragraphEnd(text, start, length);
        itemize(text, start, end, faces, layout.runs);
        start = end + 1;
    }
    setLineMetrics(faces, layout);
    if (length == 0) {
        return layout;
    }
    const FT_Pos limit = style.boxWidth > 0 ? FT_Pos(style.boxWidth) * 64 : FT_Pos(1) << 50;
    const size_t maxLines =
        style.boxHeight > 0 && layout.lineHeight > 0 ? std::max(1, style.boxHeight / layout.lineHeight) : SIZE_MAX;
    HbBuffer buffer;
    size_t start = 0;
    size_t firstRun = 0;
    while (start <= length) {
        const size_t end = paragraphEnd(text, start, length);
        size_t runEnd = firstRun;
        while (runEnd < layout.runs.size() && layout.runs[runEnd].start < end) {
            ++runEnd;
        }
        std::vector<Line> lines;
        ParagraphWrapper(faces, layout.runs.data() + firstRun, runEnd - firstRun, buffer.buffer, text, start,
                         end - start, limit)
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
    layout.textHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

// Where everything goes in the bitmap, following the platform's rules: the box or the text,
// made even plus 2, plus the padding of stroke and shadow.
struct Frame {
    int width = 0;
    int height = 0;
    int drawLeft = 0;  // the drawing rectangle in bitmap pixels
    int drawTop = 0;
    int drawWidth = 0;
    int verticalStart = 0;
};

int evenPlusTwo(int v)
{
    return (v / 2) * 2 + 2;
}

Frame frameFor(const Layout& layout, const TextStyle& style)
{
    Frame frame;
    const unsigned vertical = (style.alignment >> 4) & 0xF;
    if (layout.textHeight < style.boxHeight) {
        const int spare = style.boxHeight - layout.textHeight;
        frame.verticalStart = vertical == 1 ? 0 : vertical == 3 ? spare / 2 : spare;
    }
    int w = style.boxWidth > 0 && style.boxWidth > layout.textWidth ? style.boxWidth : layout.textWidth;
    int h = style.boxHeight > 0 && style.boxHeight > layout.textHeight ? style.boxHeight : layout.textHeight;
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
    Coverage(int width, int height) : m_nWidth(width), m_nHeight(height), m_data(size_t(width) * height, 0) {}

    void paint(const FT_Bitmap& bitmap, int left, int top)
    {
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = top + int(row);
            if (y < 0 || y >= m_nHeight) {
                continue;
            }
            const unsigned char* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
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
    bool empty() const { return m_data.empty(); }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<unsigned char> m_data;
};

class GlyphPainter
{
public:
    GlyphPainter(FT_Stroker stroker, Coverage& fill, Coverage* stroke)
    : m_stroker(stroker), m_fill(fill), m_stroke(stroke)
    {
    }

    // Draws a glyph of the face whose origin is at (penX in 26.6, baseline in whole pixels).
    void paint(FT_Face face, unsigned glyphIndex, FT_Pos penX, FT_Pos offsetY, int baseline)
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
        if (m_stroke && m_stroker) {
            FT_Glyph border = nullptr;
            if (FT_Glyph_Copy(glyph, &border) == 0) {
                if (FT_Glyph_Stroke(&border, m_stroker, 1) == 0) {
                    render(border, origin, left, baseline, *m_stroke);
                }
                FT_Done_Glyph(border);
            }
        }
        render(glyph, origin, left, baseline, m_fill);
        FT_Done_Glyph(glyph);
    }

private:
    static void render(FT_Glyph glyph, FT_Vector origin, int left, int baseline, Coverage& into)
    {
        FT_Glyph image = glyph;
        if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 0) != 0) {
            return;
        }
        const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
        into.paint(bitmapGlyph->bitmap, left + bitmapGlyph->left, baseline - bitmapGlyph->top);
        FT_Done_Glyph(image);
    }

    FT_Stroker m_stroker;
    Coverage& m_fill;
    Coverage* m_stroke;
};

void drawLines(const FaceSet& faces, const char* text, const Layout& layout, const Frame& frame,
               const TextStyle& style, Coverage& fill, Coverage* stroke)
{
    FT_Stroker stroker = nullptr;
    if (stroke && FT_Stroker_New(faces.face(0)->glyph->library, &stroker) == 0) {
        // The platform strokes a line of the given width centred on the outline.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    GlyphPainter painter(stroker, fill, stroker ? stroke : nullptr);
    const unsigned horizontal = style.alignment & 0xF;
    HbBuffer buffer;
    int top = frame.drawTop;
    for (const Line& line : layout.lines) {
        const int baseline = top + layout.ascender;
        top += layout.lineHeight;
        if (line.end <= line.start) {
            continue;
        }
        const FT_Pos room = FT_Pos(frame.drawWidth) * 64 - line.width;
        FT_Pos pen = FT_Pos(frame.drawLeft) * 64;
        if (horizontal == 2) {
            pen += room;
        } else if (horizontal == 3) {
            pen += room / 2;
        }
        const size_t from = line.paragraph + line.start;
        const size_t to = line.paragraph + line.end;
        auto run = std::upper_bound(layout.runs.begin(), layout.runs.end(), from,
                                    [](size_t pos, const Run& r) { return pos < r.end; });
        for (; run != layout.runs.end() && run->start < to; ++run) {
            const size_t start = std::max(from, run->start);
            const size_t end = std::min(to, run->end);
            shape(faces.font(run->face), buffer.buffer, text + line.paragraph, line.paragraphLength,
                  start - line.paragraph, end - start);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                painter.paint(faces.face(run->face), infos[i].codepoint, pen + positions[i].x_offset,
                              positions[i].y_offset, baseline);
                pen += positions[i].x_advance;
            }
        }
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }
}

unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Fill, then the stroke over it, premultiplied.
void composeText(const Coverage& fill, const Coverage* stroke, const TextStyle& style, unsigned char* out,
                 size_t pixels)
{
    float fillColor[3];
    float strokeColor[3];
    for (int c = 0; c < 3; ++c) {
        fillColor[c] = std::clamp(style.fillColor[c], 0.0f, 1.0f);
        strokeColor[c] = std::clamp(style.strokeColor[c], 0.0f, 1.0f);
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

std::vector<float> gaussianKernel(float sigma)
{
    const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(size_t(radius) * 2 + 1);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float v = std::exp(-(i * i) / (2.0f * sigma * sigma));
        kernel[size_t(i + radius)] = v;
        sum += v;
    }
    for (float& v : kernel) {
        v /= sum;
    }
    return kernel;
}

// Separable Gaussian blur of one float channel; the platform's blur value is about two sigma.
void blur(std::vector<float>& channel, int width, int height, float blurRadius)
{
    const float sigma = std::min(blurRadius * 0.5f, kMaxShadowSigma);
    if (sigma < 0.25f) {
        return;
    }
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = static_cast<int>(kernel.size() / 2);
    std::vector<float> tmp(channel.size(), 0.0f);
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
void addShadow(unsigned char* pixels, int width, int height, const TextStyle& style)
{
    const int dx = static_cast<int>(std::lround(style.shadowOffsetX));
    const int dy = -static_cast<int>(std::lround(style.shadowOffsetY));
    std::vector<float> shadow(size_t(width) * height, 0.0f);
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
    blur(shadow, width, height, style.shadowBlur);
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
TextStyle heldToRange(const TextStyle& requested)
{
    const float side = static_cast<float>(kMaxTextBitmapSide);
    TextStyle style = requested;
    for (int c = 0; c < 3; ++c) {
        style.fillColor[c] = heldTo(requested.fillColor[c], 0.0f, 1.0f);
        style.strokeColor[c] = heldTo(requested.strokeColor[c], 0.0f, 1.0f);
    }
    style.shadowOffsetX = heldTo(requested.shadowOffsetX, -side, side);
    style.shadowOffsetY = heldTo(requested.shadowOffsetY, -side, side);
    style.shadowBlur = heldTo(requested.shadowBlur, 0.0f, side);
    style.shadowOpacity = heldTo(requested.shadowOpacity, 0.0f, 1.0f);
    style.strokeSize = heldTo(requested.strokeSize, 0.0f, side);
    return style;
}

bool acceptableSize(int width, int height)
{
    return width > 0 && height > 0 && uint32_t(width) <= kMaxTextBitmapSide && uint32_t(height) <= kMaxTextBitmapSide &&
           uint64_t(width) * uint64_t(height) <= kMaxTextBitmapPixels;
}

FT_UInt pixelSize(const TextStyle& style)
{
    return FT_UInt(std::clamp(style.fontSize > 0 ? style.fontSize : 12, 1, int(kMaxTextBitmapSide)));
}

// The chosen face at the style's pixel size; NULL when there is no font or no such size.
FT_Face sizedFace(FontLibrary& fonts, const TextStyle& style)
{
    FT_Face face = fonts.faceFor(style.fontName, style.fontFile);
    if (face == nullptr) {
        return nullptr;
    }
    return FT_Set_Pixel_Sizes(face, 0, pixelSize(style)) == 0 ? face : nullptr;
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
    FT_Face face = sizedFace(fonts, style);
    if (face == nullptr) {
        return false;
    }
    size_t length = 0;
    if (!validText(utf8, length)) {
        return true;
    }
    FaceSet faces(face, pixelSize(style));
    std::vector<Run> runs;
    itemize(utf8, 0, length, faces, runs);
    HbBuffer buffer;
    std::vector<FT_Pos> advance;
    std::vector<bool> clusterStart;
    clusterAdvances(faces, runs.data(), runs.size(), buffer.buffer, utf8, 0, length, advance, clusterStart);
    stops.clear();
    FT_Pos pen = 0;
    FT_Pos clusterLeft = 0;
    for (size_t i = 0; i < length; ++i) {
        if (clusterStart[i]) {
            clusterLeft = pen;
        }
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            stops.push_back(clusterLeft / 64.0f);
        }
        pen += advance[i];
    }
    stops.push_back(pen / 64.0f);
    return true;
}

bool rasterizeText(const char* utf8, const TextStyle& requestedStyle, TextBitmap& out)
{
    const TextStyle style = heldToRange(requestedStyle);
    if (utf8 == nullptr) {
        return false;
    }
    // A box beyond the bitmap limits can never be drawn: refuse it before anything is measured.
    if (uint32_t(std::max(style.boxWidth, 0)) > kMaxTextBitmapSide ||
        uint32_t(std::max(style.boxHeight, 0)) > kMaxTextBitmapSide) {
        return false;
    }
    size_t length = 0;
    validText(utf8, length);

    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    FT_Face face = sizedFace(fonts, style);
    if (face == nullptr) {
        return false;
    }
    FaceSet faces(face, pixelSize(style));
    const Layout layout = layoutText(faces, utf8, length, style);
    const Frame frame = frameFor(layout, style);
    if (!acceptableSize(frame.width, frame.height) || layout.textHeight > int(kMaxTextBitmapSide)) {
        return false;
    }

    const size_t pixels = size_t(frame.width) * frame.height;
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[pixels * 4]);
    if (!rgba) {
        return false;
    }
    memset(rgba.get(), 0, pixels * 4);
    if (!layout.lines.empty()) {
        Coverage fill(frame.width, frame.height);
        std::unique_ptr<Coverage> stroke;
        if (style.stroke && style.strokeSize > 0.0f) {
            stroke.reset(new Coverage(frame.width, frame.height));
        }
        drawLines(faces, utf8, layout, frame, style, fill, stroke.get());
        composeText(fill, stroke.get(), style, rgba.get(), pixels);
        if (style.shadow) {
            addShadow(rgba.get(), frame.width, frame.height, style);
        }
    }

    out.width = uint32_t(frame.width);
    out.height = uint32_t(frame.height);
    out.pixels = std::move(rgba);
    out.textWidth = layout.textWidth;
    out.textHeight = layout.textHeight;
    out.lineHeight = layout.lineHeight;
    out.verticalStart = frame.verticalStart;
    out.family = face->family_name ? face->family_name : "";
    return true;
}

} // namespace platform_text
} // namespace fennec
