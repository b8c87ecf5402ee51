// Geometry read from text, the forms property lists (sprite sheets, frame lists) store:
// "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Malformed text yields the zero value, never an error.
#ifndef FENNEC_COCOA_CCNS_H
#define FENNEC_COCOA_CCNS_H

#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

// Each accepts NULL. Numbers are read the C way whatever the process locale is, so a
// file parses the same everywhere.
CCRect CCRectFromString(const char* pszContent);
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);

NS_FN_END

#endif
