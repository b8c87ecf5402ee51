// The default visit overloads and the indented-text renderer. Row prefixes are built in
// growable strings, so neither nesting depth nor key length is bounded.
#include "cocoa/CCDataVisitor.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"

#include <cstdarg>
#include <cstdio>

// Renders a tree of values as tab-indented text. A value's acceptVisitor calls back the overload
// for its class: the base overloads forward to visitObject, while the printer's overrides append
// to _result. A container visit opens a tag, adds one row per element and closes the tag, and the
// open and close calls must pair up because they raise and lower the shared indent level. Text
// accumulates over successive visits until it is cleared.
NS_FN_BEGIN

void CCDataVisitor::visit(const CCBool* value) { visitObject(value); }
void CCDataVisitor::visit(const CCInteger* value) { visitObject(value); }
void CCDataVisitor::visit(const CCFloat* value) { visitObject(value); }
void CCDataVisitor::visit(const CCDouble* value) { visitObject(value); }
void CCDataVisitor::visit(const CCString* value) { visitObject(value); }
void CCDataVisitor::visit(const CCArray* value) { visitObject(value); }
void CCDataVisitor::visit(const CCDictionary* value) { visitObject(value); }
void CCDataVisitor::visit(const CCSet* value) { visitObject(value); }

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Measures first, then writes into a string of exactly that length. The first vsnprintf consumes
// its argument list, so the copy has to be taken before it. An empty result or a formatting error
// gives an empty string.
std::string format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list apCopy;
    va_copy(apCopy, ap);
    const int length = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte is for the terminator, which lands on the string's own closing null.
        vsnprintf(&text[0], text.size() + 1, fmt, apCopy);
    }
    va_end(apCopy);
    return text;
}

} // namespace

CCPrettyPrinter::CCPrettyPrinter(int indentLevel)
{
    setIndentLevel(indentLevel);
}

void CCPrettyPrinter::clear()
{
    _result.clear();
}

std::string CCPrettyPrinter::getResult()
{
    return _result;
}

void CCPrettyPrinter::setIndentLevel(int indentLevel)
{
    _indentLevel = indentLevel;
    // A negative level is stored as given but indents like 0, so raising and lowering it still
    // balance.
    _indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}

void CCPrettyPrinter::visitObject(const CCObject* p)
{
    _result += format("%p", static_cast<const void*>(p));
}

void CCPrettyPrinter::visit(const CCBool* p)
{
    _result += p->getValue() ? "true" : "false";
}

void CCPrettyPrinter::visit(const CCInteger* p)
{
    _result += format("%d", p->getValue());
}

void CCPrettyPrinter::visit(const CCFloat* p)
{
    _result += format("%f", p->getValue());
}

void CCPrettyPrinter::visit(const CCDouble* p)
{
    _result += format("%lf", p->getValue());
}

void CCPrettyPrinter::visit(const CCString* p)
{
    // Appended directly rather than through format, so percent signs in the text stay literal.
    _result += p->m_sString;
}

void CCPrettyPrinter::openContainer(const char* tag)
{
    _result += "\n";
    _result += _indentStr;
    _result += tag;
    // Raised after the tag is written, so the rows sit one tab deeper than the tag.
    setIndentLevel(_indentLevel + 1);
}

// Each element is rendered by its own printer one level deeper, so nested containers
// indent relative to this one.
void CCPrettyPrinter::appendRow(bool first, const std::string& prefix, const CCObject* element)
{
    if (!first) {
        _result += "\n";
    }
    _result += prefix;
    CCPrettyPrinter printer(_indentLevel);
    const_cast<CCObject*>(element)->acceptVisitor(printer);
    _result += printer.getResult();
}

void CCPrettyPrinter::closeContainer(const char* tag)
{
    setIndentLevel(_indentLevel - 1);
    _result += "\n";
    _result += _indentStr;
    _result += tag;
}

void CCPrettyPrinter::visit(const CCArray* p)
{
    openContainer("<array>\n");
    const ccArray* data = p->data;
    for (unsigned int i = 0; i < data->num; ++i) {
        // At level 0, an array holding one true CCBool gives a newline, "<array>", a newline, a
        // tab, "00: true", a newline and "</array>". The index is padded to two digits, so 7
        // prints as 07 and 100 stays 100.
        appendRow(i == 0, _indentStr + format("%02u: ", i), data->arr[i]);
    }
    closeContainer("</array>");
}

void CCPrettyPrinter::visit(const CCDictionary* p)
{
    openContainer("<dict>\n");
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    bool first = true;
    HASH_ITER(hh, p->m_pElements, pElement, pTmp) {
        appendRow(first, _indentStr + pElement->getStrKey() + ": ", pElement->getObject());
        first = false;
    }
    closeContainer("</dict>");
}

void CCPrettyPrinter::visit(const CCSet* p)
{
    openContainer("<set>\n");
    CCSet* pSet = const_cast<CCSet*>(p);
    bool first = true;
    for (CCSetIterator it = pSet->begin(); it != pSet->end(); ++it) {
        appendRow(first, _indentStr, *it);
        first = false;
    }
    closeContainer("</set>\n");
}

NS_FN_END
