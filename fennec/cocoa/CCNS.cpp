// Parsers of the brace forms. The acceptance rules are lenient in exactly the ways
// existing files depend on: text around the braces is ignored, a number part that is not
// a number reads as 0, and only the brace and comma structure can refuse a text.
#include "cocoa/CCNS.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

NS_FN_BEGIN

namespace {

typedef std::vector<std::string> Pieces;

// atof as the "C" locale reads it: a decimal point, never a comma, whatever
// setlocale the game or a library chose for LC_NUMERIC.
float parseNumber(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) {
        return static_cast<float>(std::strtod(text.c_str(), nullptr));
    }
    return static_cast<float>(strtod_l(text.c_str(), nullptr, cLocale));
}

// Every piece between separators, including an empty last one after a trailing
// separator; text without the separator is one piece.
void split(const std::string& text, char separator, Pieces& pieces)
{
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Accepts "{first,second}" (anything before the first "{" and after the first "}" is
// ignored) and leaves the two non-empty parts in `pieces`.
bool splitWithForm(const std::string& text, Pieces& pieces)
{
    if (text.empty()) {
        return false;
    }
    std::string::size_type open = text.find('{');
    std::string::size_type close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) {
        return false;
    }
    split(inner, ',', pieces);
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

bool parsePair(const char* text, float& first, float& second)
{
    if (text == nullptr) {
        return false;
    }
    Pieces pieces;
    if (!splitWithForm(text, pieces)) {
        return false;
    }
    first = parseNumber(pieces[0]);
    second = parseNumber(pieces[1]);
    return true;
}

} // namespace

CCRect CCRectFromString(const char* pszContent)
{
    if (pszContent == nullptr) {
        return CCRectZero;
    }
    const std::string text = pszContent;

    // The rectangle ends at the third "}": the point's, the size's and the outer one.
    std::string::size_type open = text.find('{');
    std::string::size_type close = text.find('}');
    for (int step = 0; step < 2 && close != std::string::npos; ++step) {
        close = text.find('}', close + 1);
    }
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return CCRectZero;
    }
    const std::string content = text.substr(open + 1, close - open - 1);

    std::string::size_type pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return CCRectZero;
    }
    std::string::size_type comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return CCRectZero;
    }

    Pieces point;
    Pieces size;
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size)) {
        return CCRectZero;
    }
    return CCRect(parseNumber(point[0]), parseNumber(point[1]), parseNumber(size[0]), parseNumber(size[1]));
}

CCPoint CCPointFromString(const char* pszContent)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!parsePair(pszContent, x, y)) {
        return CCPointZero;
    }
    return CCPoint(x, y);
}

CCSize CCSizeFromString(const char* pszContent)
{
    float width = 0.0f;
    float height = 0.0f;
    if (!parsePair(pszContent, width, height)) {
        return CCSizeZero;
    }
    return CCSize(width, height);
}

NS_FN_END
