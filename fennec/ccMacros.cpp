// The failure path of every misuse check.
#include "ccMacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

NS_FN_BEGIN

namespace {

// "CCSpeed::initWithAction" out of "virtual bool fennec::CCSpeed::initWithAction(fennec::CCActionInterval*, float)":
// the name before the parameter list, without its return type and without the namespaces in
// front of it (they begin in lower case, or are anonymous; classes do not).
void shortFunctionName(const char* function, const char** start, size_t* length)
{
    const char* open = function;
    int depth = 0;
    for (; *open != '\0'; ++open) {
        if (*open == '<')
            ++depth;
        else if (*open == '>' && depth > 0)
            --depth;
        else if (*open == '(' && depth == 0)
            break;
    }
    const char* begin = open;
    depth = 0;
    while (begin > function) {
        const char c = begin[-1];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            break;
        --begin;
    }
    for (;;) {
        const char* scope = strstr(begin, "::");
        if (scope == NULL || scope >= open)
            break;
        const bool isNamespace = (*begin >= 'a' && *begin <= 'z') || *begin == '{' || *begin == '(';
        if (!isNamespace)
            break;
        begin = scope + 2;
    }
    *start = begin;
    *length = static_cast<size_t>(open - begin);
}

} // namespace

void ccAssertFailed(const char* checkText, const char* message, const char* function, CCSourceText source, int line)
{
    const bool hasMessage = message != NULL && message[0] != '\0';
    // A check without a message still tells a script which function refused it and why.
    char fallback[512];
    if (!hasMessage) {
        const char* name = NULL;
        size_t nameLength = 0;
        shortFunctionName(function, &name, &nameLength);
        snprintf(fallback, sizeof(fallback), "%.*s: check '%s' failed at %.*s:%d", static_cast<int>(nameLength), name,
                 checkText, static_cast<int>(source.length), source.text, line);
    }

    // A script call in progress turns the check into a script error and does
    // not come back here; the native code after the check must not run.
    bool takenByScript = cc_assert_script_compatible(hasMessage ? message : fallback);
    if (!takenByScript && hasMessage)
        CCLog("Assert failed: %s", message);

    fprintf(stderr, "%.*s:%d: %s: Assertion `%s' failed.\n", static_cast<int>(source.length), source.text, line,
            function, checkText);
    fflush(stderr);
    abort();
}

NS_FN_END
