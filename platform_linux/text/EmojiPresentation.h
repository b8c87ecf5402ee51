// Which characters ask to be drawn as colour emoji and which as text, by Unicode's emoji
// presentation rules, and the one log line for an emoji sequence that cannot be drawn as asked.
#ifndef PLATFORM_LINUX_TEXT_EMOJIPRESENTATION_H
#define PLATFORM_LINUX_TEXT_EMOJIPRESENTATION_H

#include <cstddef>
#include <cstdint>

namespace fennec {
namespace platform_text {

constexpr uint32_t kTextPresentationSelector = 0xFE0E;
constexpr uint32_t kEmojiPresentationSelector = 0xFE0F;
constexpr uint32_t kCombiningKeycap = 0x20E3;
constexpr uint32_t kZeroWidthJoiner = 0x200D;

// The code point at `i` of valid UTF-8, moving `i` past it.
inline uint32_t nextCodepoint(const char* text, size_t& i)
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

// Whether the character is in the Emoji_Presentation table (see hasEmojiPresentation).
bool inEmojiPresentationTable(uint32_t cp);

// Whether the character is drawn as emoji when nothing follows to say otherwise (Unicode's
// Emoji_Presentation property). Text below U+231A, the first of them (ASCII among it), answers
// without a look at the table.
inline bool hasEmojiPresentation(uint32_t cp)
{
    return cp >= 0x231A && inEmojiPresentationTable(cp);
}

// The characters a keycap sequence (base, U+FE0F, U+20E3) is made on: digits, '#' and '*'.
inline bool isKeycapBase(uint32_t cp)
{
    return (cp >= '0' && cp <= '9') || cp == '#' || cp == '*';
}

// Skin tones: with the emoji before them they make one picture.
inline bool isEmojiModifier(uint32_t cp)
{
    return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

enum class Presentation {
    Default,  // the character's own: text unless it has emoji presentation
    Emoji,    // asked for by U+FE0F, a keycap mark or a skin tone after it
    Text,     // asked for by U+FE0E
};

// How the character `cp` asks to be drawn, given the character after it (0 at the end).
inline Presentation presentationOf(uint32_t cp, uint32_t following)
{
    if (following == kTextPresentationSelector) {
        return Presentation::Text;
    }
    if (following == kEmojiPresentationSelector || isEmojiModifier(following) ||
        (following == kCombiningKeycap && isKeycapBase(cp))) {
        return Presentation::Emoji;
    }
    return Presentation::Default;
}

// Whether the character with that presentation wants a colour face.
inline bool wantsColour(uint32_t cp, Presentation presentation)
{
    return presentation == Presentation::Emoji ||
           (presentation == Presentation::Default && hasEmojiPresentation(cp));
}

// Logs, once per sequence and reason, "fennec: <what> U+XXXX ... <outcome>: <reason>" for the
// code points of UTF-8 bytes [start, end) of `text`. Bounded: after many distinct problems one
// last line says that no more are logged. Safe from any thread.
void reportEmojiProblem(const char* what, const char* text, size_t start, size_t end, const char* outcome,
                        const char* reason);

} // namespace platform_text
} // namespace fennec

#endif
