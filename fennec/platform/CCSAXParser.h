// Event-driven XML reading: element starts with their attributes, texts and element ends
// delivered to a delegate in document order (tile maps are read this way).
#ifndef FENNEC_PLATFORM_CCSAXPARSER_H
#define FENNEC_PLATFORM_CCSAXPARSER_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

typedef unsigned char CC_XML_CHAR;

class CCSAXDelegator
{
public:
    // atts: name, value, name, value, ..., NULL; valid only during the call.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;

protected:
    ~CCSAXDelegator() {}
};

class CCSAXParser
{
public:
    CCSAXParser();
    ~CCSAXParser();

    // Any encoding is accepted: the text is read as UTF-8.
    bool init(const char* pszEncoding);

    // Reads the file whole through the file service. False when it is missing, empty or
    // not well-formed XML; a malformed document delivers no events.
    bool parse(const char* pszFile);
    bool parse(const char* pXMLData, unsigned int uDataLength);

    void setDelegator(CCSAXDelegator* pDelegator);

    static void startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts);
    static void endElement(void* ctx, const CC_XML_CHAR* name);
    static void textHandler(void* ctx, const CC_XML_CHAR* name, int len);

private:
    CCSAXDelegator* m_pDelegator;
};

NS_FN_END

#endif
