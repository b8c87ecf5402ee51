// The failure path of every misuse check.
#include "ccMacros.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

NS_FN_BEGIN

void ccAssertFailed(const char* checkText, const char* message, const char* function, CCSourceText source, int line)
{
    // A script call in progress turns the check into a script error and does
    // not come back here; the native code after the check must not run.
    bool takenByScript = cc_assert_script_compatible(message);
    if (!takenByScript && message && message[0] != '\0')
        CCLog("Assert failed: %s", message);

    fprintf(stderr, "%.*s:%d: %s: Assertion `%s' failed.\n", static_cast<int>(source.length), source.text, line,
            function, checkText);
    fflush(stderr);
    abort();
}

NS_FN_END
