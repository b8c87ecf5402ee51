// A log of text that cannot be drawn as asked: one line per problem, naming the code points
// it is about, and bounded, since hostile text may hold any number of problems.
#ifndef PLATFORM_LINUX_TEXT_TEXTPROBLEMLOG_H
#define PLATFORM_LINUX_TEXT_TEXTPROBLEMLOG_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace fennec {
namespace platform_text {

class TextProblemLog
{
public:
    // `lastLine` is what the log says when it stops.
    explicit TextProblemLog(const char* lastLine) : m_pLastLine(lastLine) {}
    TextProblemLog(const TextProblemLog&) = delete;
    TextProblemLog& operator=(const TextProblemLog&) = delete;

    // Logs, once per sequence and reason, "fennec: <what> U+XXXX ... <outcome>: <reason>" for
    // the code points of UTF-8 bytes [start, end) of `text`. After many distinct problems one
    // last line says that no more are logged. Safe from any thread.
    void report(const char* what, const char* text, size_t start, size_t end, const char* outcome,
                const char* reason);

private:
    std::mutex m_mutex;
    std::unordered_set<uint64_t> m_reported;
    bool m_bSilenced = false;
    const char* m_pLastLine;
};

} // namespace platform_text
} // namespace fennec

#endif
