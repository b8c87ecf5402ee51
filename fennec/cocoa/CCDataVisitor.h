// Walking a tree of property-list values (containers, strings, boxed numbers) with one
// overload per value class, and the indented-text renderer built on it.
#ifndef FENNEC_COCOA_CCDATAVISITOR_H
#define FENNEC_COCOA_CCDATAVISITOR_H

#include "platform/CCPlatformMacros.h"

#include <string>

NS_FN_BEGIN

class CCObject;
class CCBool;
class CCInteger;
class CCFloat;
class CCDouble;
class CCString;
class CCArray;
class CCDictionary;
class CCSet;

// Each value class's acceptVisitor picks the overload of its own class; every
// overload falls back to visitObject.
class CCDataVisitor
{
public:
    virtual ~CCDataVisitor() {}

    virtual void visitObject(const CCObject* p) = 0;

    virtual void visit(const CCBool* p);
    virtual void visit(const CCInteger* p);
    virtual void visit(const CCFloat* p);
    virtual void visit(const CCDouble* p);
    virtual void visit(const CCString* p);
    virtual void visit(const CCArray* p);
    virtual void visit(const CCDictionary* p);
    virtual void visit(const CCSet* p);
};

class CCPrettyPrinter : public CCDataVisitor
{
public:
    explicit CCPrettyPrinter(int indentLevel = 0);

    virtual void visitObject(const CCObject* p);
    virtual void visit(const CCBool* p);
    virtual void visit(const CCInteger* p);
    virtual void visit(const CCFloat* p);
    virtual void visit(const CCDouble* p);
    virtual void visit(const CCString* p);
    virtual void visit(const CCArray* p);
    virtual void visit(const CCDictionary* p);
    virtual void visit(const CCSet* p);

    virtual void clear();
    virtual std::string getResult();

    void setIndentLevel(int indentLevel);

private:
    void openContainer(const char* tag);
    void appendRow(bool first, const std::string& prefix, const CCObject* element);
    void closeContainer(const char* tag);

    int _indentLevel;
    std::string _indentStr;
    std::string _result;
};

NS_FN_END

#endif
