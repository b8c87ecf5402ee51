// The itemizer: runs of one face and one script, each character in a face that draws it as its
// emoji presentation asks, with one log line for a presentation no installed font can give.
#include "platform_linux/text/TextItemizer.h"

#include "platform_linux/text/EmojiPresentation.h"
#include "platform_linux/text/TextProblemLog.h"

#include <cstdint>
#include <cstdio>

namespace fennec {
namespace platform_text {

namespace {

// The pictures one emoji sequence joins: the longest emoji (a family) joins four.
constexpr size_t kMaxJoinedPictures = 16;

bool isRightToLeft(hb_script_t script)
{
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
}

bool hasGlyph(FT_Face face, uint32_t cp)
{
    return FT_Get_Char_Index(face, cp) != 0;
}

// The end of the sequence whose first character ends at `i`: the marks, selectors, skin tones
// and tags attached to it, and each character a joiner joins to it.
size_t sequenceEnd(const char* text, size_t i, size_t end)
{
    bool joins = false;
    while (i < end) {
        size_t next = i;
        const uint32_t cp = nextCodepoint(text, next);
        if (!joins && !attachesToPrevious(cp)) {
            break;
        }
        joins = cp == kZeroWidthJoiner;
        i = next;
    }
    return i;
}

} // namespace

bool isNeutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Marks, joiners, variation selectors and skin tones belong to the character before them:
// shaped apart from it they would lose their place or show on their own.
bool attachesToPrevious(uint32_t cp)
{
    // No ASCII character attaches: most text is answered without a look at the tables.
    if (cp < 0x80) {
        return false;
    }
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return isEmojiModifier(cp);
    }
}

size_t dropExcessAttachments(const char* text, size_t length, std::string& kept)
{
    static TextProblemLog log("more text carries too many marks; no more of it is logged");
    AttachmentLimit limit;
    size_t dropped = 0;
    size_t base = 0;  // where the character the ones after it attach to starts
    size_t namedStart = 0;
    size_t namedEnd = 0;
    for (size_t i = 0; i < length;) {
        const size_t at = i;
        const bool attaches = attachesToPrevious(nextCodepoint(text, i));
        if (!attaches) {
            base = at;
        }
        if (limit.keeps(attaches)) {
            if (dropped != 0) {
                kept.append(text + at, i - at);
            }
            continue;
        }
        // The first character that carries too many is named, with all it carries.
        if (dropped++ == 0) {
            kept.assign(text, at);
            namedStart = base;
        }
        if (base == namedStart) {
            namedEnd = i;
        }
    }
    if (dropped != 0) {
        char outcome[64];
        snprintf(outcome, sizeof(outcome), "is drawn without %zu mark%s", dropped, dropped == 1 ? "" : "s");
        char reason[64];
        snprintf(reason, sizeof(reason), "a character carries at most %zu", kMaxAttached);
        log.report("text", text, namedStart, namedEnd, outcome, reason);
    }
    return dropped;
}

void itemize(const char* text, size_t start, size_t end, FaceSet& faces, std::vector<Run>& runs)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    FontLibrary& library = FontLibrary::shared();
    const size_t first = runs.size();
    hb_script_t runScript = HB_SCRIPT_COMMON;
    size_t neutralTail = SIZE_MAX;  // where the neutrals ending a right-to-left run begin
    bool joined = false;            // a joiner ended the colour run last extended
    bool afterJoiner = false;       // the character before was a joiner
    size_t joinedPictures = 0;      // the characters of no script a joiner joined in a row, the first too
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
    // A sequence is named once, by the first of its characters that cannot be drawn as asked:
    // looking for its end from each of them would take time quadratic in a long one.
    size_t namedUpTo = start;
    auto report = [&](size_t at, size_t next, const char* what, const char* outcome, const char* reason) {
        if (at >= namedUpTo) {
            namedUpTo = sequenceEnd(text, next, end);
            reportEmojiProblem(what, text, at, namedUpTo, outcome, reason);
        }
    };
    size_t i = start;
    while (i < end) {
        const size_t at = i;
        const uint32_t cp = nextCodepoint(text, i);
        const bool inRun = runs.size() > first;
        const hb_script_t script = hb_unicode_script(unicode, cp);
        if (inRun && attachesToPrevious(cp)) {
            runs.back().end = i;
            afterJoiner = cp == kZeroWidthJoiner;
            joined = afterJoiner && faces.sized(runs.back().face).colourBitmap;
            continue;
        }
        // Shaping makes one cluster of an emoji sequence, in time that grows with the square of
        // its length: a sequence longer than any emoji is drawn in parts, each shaped alone.
        joinedPictures = afterJoiner && isNeutralScript(script) ? joinedPictures + 1 : 1;
        afterJoiner = false;
        const bool cut = joinedPictures > kMaxJoinedPictures;
        if (cut) {
            joinedPictures = 1;
            joined = false;
        }
        size_t after = i;
        const uint32_t following = i < end ? nextCodepoint(text, after) : 0;
        const bool modified = isEmojiModifier(following);
        // Whether the face draws the character (with the skin tone that follows it).
        auto draws = [&](FT_Face face) { return hasGlyph(face, cp) && (!modified || hasGlyph(face, following)); };
        // The next picture of an emoji sequence stays in its picture's face when it has it.
        if (joined && draws(faces.face(runs.back().face))) {
            joined = false;
            runs.back().end = i;
            continue;
        }
        joined = false;
        const Presentation presentation = presentationOf(cp, following);
        const bool colourWanted = wantsColour(cp, presentation);
        const bool textWanted = presentation == Presentation::Text;
        if (inRun && !cut && !colourWanted && isNeutralScript(script) && draws(faces.face(runs.back().face)) &&
            !(faces.sized(runs.back().face).colourBitmap && (textWanted || hasGlyph(faces.face(0), cp)))) {
            if (neutralTail == SIZE_MAX && isRightToLeft(runScript)) {
                neutralTail = at;
            }
            runs.back().end = i;
            continue;
        }
        size_t face = SIZE_MAX;
        if (colourWanted) {
            // A chosen face that is a colour face comes back from the search too: faces load once.
            if (FT_Face colour = library.fallbackFaceFor(cp, FaceKind::Colour)) {
                face = faces.indexOf(colour);
            }
        }
        if (face == SIZE_MAX) {
            face = 0;
            if (!draws(faces.face(0)) || (textWanted && drawsInColour(faces.face(0)))) {
                FT_Face fallback = nullptr;
                if (modified) {
                    fallback = library.fallbackFaceFor(following);
                    if (fallback && !hasGlyph(fallback, cp)) {
                        fallback = nullptr;
                    }
                }
                if (fallback == nullptr && textWanted) {
                    fallback = library.fallbackFaceFor(cp, FaceKind::Text);
                }
                if (fallback == nullptr && !hasGlyph(faces.face(0), cp)) {
                    fallback = library.fallbackFaceFor(cp);
                }
                if (fallback) {
                    face = faces.indexOf(fallback);
                }
            }
            const FT_Face drawnWith = faces.face(face);
            if (colourWanted && !hasGlyph(drawnWith, cp)) {
                report(at, i, "emoji", "is drawn as a missing-glyph box", "no installed font has it");
            } else if (colourWanted && !drawsInColour(drawnWith)) {
                report(at, i, "emoji", "is drawn in one colour", "no colour emoji font has it");
            } else if (textWanted && drawsInColour(drawnWith)) {
                report(at, i, "text-style", "is drawn in colour", "no text font has it");
            }
        }
        auto joinsRun = [&]() {
            return inRun && !cut && runs.back().face == face &&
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

} // namespace platform_text
} // namespace fennec
