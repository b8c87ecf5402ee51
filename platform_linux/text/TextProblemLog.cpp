// The bounded log of text that cannot be drawn as asked.
#include "platform_linux/text/TextProblemLog.h"

#include "platform/CCCommon.h"
#include "platform_linux/text/EmojiPresentation.h"

#include <cstdio>
#include <string>

namespace fennec {
namespace platform_text {

namespace {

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

void TextProblemLog::report(const char* what, const char* text, size_t start, size_t end, const char* outcome,
                            const char* reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bSilenced || !m_reported.insert(problemKey(text, start, end, reason)).second) {
        return;
    }
    if (m_reported.size() > kMaxReportedProblems) {
        m_bSilenced = true;
        m_reported.clear();
        CCLog("fennec: %s", m_pLastLine);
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
