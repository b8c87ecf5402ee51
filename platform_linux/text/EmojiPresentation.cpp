// Emoji presentation: the Emoji_Presentation ranges, the presentation a character asks for,
// and the bounded log of emoji sequences that cannot be drawn as asked.
#include "platform_linux/text/EmojiPresentation.h"

#include "platform/CCCommon.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace fennec {
namespace platform_text {

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

// The code points with Emoji_Presentation=Yes, from the Unicode Character Database's
// emoji-data.txt (Unicode 16.0), adjacent ranges merged. A character a newer Unicode adds is
// drawn as text by default until it is added here; with U+FE0F it is emoji all the same.
constexpr Range kEmojiPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA89}, {0x1FA8F, 0x1FAC6}, {0x1FACE, 0x1FADC}, {0x1FADF, 0x1FAE9}, {0x1FAF0, 0x1FAF8},
};

static_assert(kEmojiPresentation[0].first == 0x231A, "hasEmojiPresentation answers below the first range itself");

// Distinct problems logged before the log of them stops: hostile text may hold any number.
constexpr size_t kMaxReportedProblems = 256;
// Code points a log line names before it cuts the sequence short.
constexpr size_t kMaxNamedCodepoints = 16;

// FNV-1a over the bytes and the reason: what tells one problem from another.
uint64_t problemKey(const char* text, size_t start, size_t end, const char* reason)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = start; i < end; ++i) {
        h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    }
    for (const char* p = reason; *p; ++p) {
        h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    }
    return h;
}

} // namespace

bool inEmojiPresentationTable(uint32_t cp)
{
    const Range* end = std::end(kEmojiPresentation);
    const Range* range =
        std::upper_bound(std::begin(kEmojiPresentation), end, cp, [](uint32_t c, const Range& r) { return c < r.first; });
    return range != std::begin(kEmojiPresentation) && cp <= (range - 1)->last;
}

void reportEmojiProblem(const char* what, const char* text, size_t start, size_t end, const char* outcome,
                        const char* reason)
{
    static std::mutex mutex;
    static std::unordered_set<uint64_t> reported;
    static bool silenced = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (silenced || !reported.insert(problemKey(text, start, end, reason)).second) {
        return;
    }
    if (reported.size() > kMaxReportedProblems) {
        silenced = true;
        reported.clear();
        CCLog("fennec: more emoji cannot be drawn as asked; no more of them are logged");
        return;
    }
    std::string named;
    size_t count = 0;
    for (size_t i = start; i < end; ++count) {
        if (count == kMaxNamedCodepoints) {
            named += " ...";
            break;
        }
        char one[16];
        snprintf(one, sizeof(one), count == 0 ? "U+%04X" : " U+%04X", nextCodepoint(text, i));
        named += one;
    }
    CCLog("fennec: %s %s %s: %s", what, named.c_str(), outcome, reason);
}

} // namespace platform_text
} // namespace fennec
