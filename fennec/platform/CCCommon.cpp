// Log writers and the message box. Each call formats into its own buffer and
// writes under the stream lock, so lines from several threads never interleave.
#include "platform/CCCommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Both log writers put the same prefix before their text and flush standard output at once.
// Message boxes go through one replaceable function pointer that starts out writing to CCLog, so
// alerts land in the log until a handler is installed.
NS_FN_BEGIN

static const char kLogPrefix[] = "Fennec: ";
static const size_t kLogPrefixLen = sizeof(kLogPrefix) - 1;

void CCLog(const char* pszFormat, ...)
{
    // Prefix, at most kMaxLogLen - 1 message bytes, newline.
    char line[kLogPrefixLen + kMaxLogLen + 1];
    memcpy(line, kLogPrefix, kLogPrefixLen);

    va_list args;
    va_start(args, pszFormat);
    int written = vsnprintf(line + kLogPrefixLen, kMaxLogLen, pszFormat, args);
    va_end(args);

    size_t messageLen = 0;
    // vsnprintf returns the length the whole text would have had, or a negative value on error: a
    // 20000-byte message counts as 16383 here, a failed one as 0.
    if (written > 0)
        messageLen = static_cast<size_t>(written) < static_cast<size_t>(kMaxLogLen) ? static_cast<size_t>(written)
                                                                                    : kMaxLogLen - 1;
    size_t lineLen = kLogPrefixLen + messageLen;
    // The newline overwrites the terminator, since fwrite goes by length.
    line[lineLen++] = '\n';

    flockfile(stdout);
    fwrite(line, 1, lineLen, stdout);
    fflush(stdout);
    funlockfile(stdout);
}

void CCLuaLog(const char* pszText)
{
    if (pszText == NULL)
        pszText = "";
    size_t length = strlen(pszText);

    // Held across all the writes, because prefix, text and newline go out in separate calls; the
    // stream lock is recursive, so those calls can take it again.
    flockfile(stdout);
    if (length > static_cast<size_t>(kMaxLuaLogLen)) {
        fprintf(stdout, "Fennec: [WARNING] log too long, max size is %0.2fKB, actual size is %0.2fKB\n",
                kMaxLogLen / 1024.0, static_cast<double>(static_cast<float>(length) / 1024.0f));
        length = kMaxLogLen;
    }
    fwrite(kLogPrefix, 1, kLogPrefixLen, stdout);
    fwrite(pszText, 1, length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    funlockfile(stdout);
}

static void logMessageBox(const char* pszMsg, const char* pszTitle)
{
    CCLog("%s: %s", pszTitle, pszMsg);
}

static CCMessageBoxHandler s_messageBoxHandler = logMessageBox;

void CCSetMessageBoxHandler(CCMessageBoxHandler handler)
{
    // Never NULL, so CCMessageBox calls it untested.
    s_messageBoxHandler = handler ? handler : logMessageBox;
}

void CCMessageBox(const char* pszMsg, const char* pszTitle)
{
    if (pszMsg == NULL || pszTitle == NULL)
        return;
    s_messageBoxHandler(pszMsg, pszTitle);
}

const char* fennecVersion()
{
    return "2.2.1";
}

NS_FN_END
