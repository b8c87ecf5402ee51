// TinyXML-2 parses the whole text into a document; a visitor then walks it and turns each
// element and text node into the matching delegate event.
#include "platform/CCSAXParser.h"

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <vector>

// Parses XML held in memory or in a file and reports it to a delegate as start, end and text
// events. The file overload reads the bytes and passes them to the memory overload, which builds
// the whole document before a visitor walks it. The visitor calls the parser's static handlers
// with the parser as context, and these forward to the delegator. A delegator must therefore be
// set before parsing.
NS_FN_BEGIN

class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    XmlSaxHander()
        : m_ccsaxParserImp(nullptr)
    {
    }

    virtual bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    virtual bool VisitExit(const tinyxml2::XMLElement& element) override;
    virtual bool Visit(const tinyxml2::XMLText& text) override;
    virtual bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

    void setCCSAXParserImp(CCSAXParser* parser) { m_ccsaxParserImp = parser; }

private:
    CCSAXParser* m_ccsaxParserImp;
    // Reused across elements: one parse allocates the attribute list once per depth peak.
    std::vector<const char*> m_attributes;
};

// Flattens the attributes into name and value pairs closed by a null: x="1" gives {"x", "1",
// null}, and no attributes give {null}. The array is overwritten by the next element and its
// strings belong to the document, so a delegate must copy what it keeps.
bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute)
{
    m_attributes.clear();
    for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute != nullptr; attribute = attribute->Next()) {
        m_attributes.push_back(attribute->Name());
        m_attributes.push_back(attribute->Value());
    }
    m_attributes.push_back(nullptr);
    CCSAXParser::startElement(m_ccsaxParserImp, reinterpret_cast<const CC_XML_CHAR*>(element.Value()),
                              reinterpret_cast<const CC_XML_CHAR**>(m_attributes.data()));
    // Returning true lets the walk go on into the children and siblings.
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element)
{
    CCSAXParser::endElement(m_ccsaxParserImp, reinterpret_cast<const CC_XML_CHAR*>(element.Value()));
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLText& text)
{
    const char* value = text.Value();
    // The length is in bytes, without the terminator.
    CCSAXParser::textHandler(m_ccsaxParserImp, reinterpret_cast<const CC_XML_CHAR*>(value),
                             static_cast<int>(strlen(value)));
    return true;
}

CCSAXParser::CCSAXParser()
    : m_pDelegator(nullptr)
{
}

CCSAXParser::~CCSAXParser()
{
}

// The encoding is ignored and the call always succeeds.
bool CCSAXParser::init(const char* pszEncoding)
{
    CC_UNUSED_PARAM(pszEncoding);
    return true;
}

bool CCSAXParser::parse(const char* pXMLData, unsigned int uDataLength)
{
    if (m_pDelegator == nullptr || pXMLData == nullptr) {
        CCLog("fennec: CCSAXParser: nothing to parse, or no delegator to receive the events");
        return false;
    }
    // The first argument has entities translated. Whitespace is preserved, so delegates get text
    // with its line breaks and indentation intact.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(pXMLData, uDataLength) != tinyxml2::XML_SUCCESS) {
        // Half a document would hand the delegate a truncated map; report it instead.
        CCLog("fennec: CCSAXParser: malformed XML: %s", document.ErrorStr());
        return false;
    }
    XmlSaxHander handler;
    handler.setCCSAXParserImp(this);
    // The walk is synchronous: the events have been delivered when Accept returns, so handler and
    // document can live on the stack.
    return document.Accept(&handler);
}

bool CCSAXParser::parse(const char* pszFile)
{
    unsigned long size = 0;
    // Owned here even when a delegate's misuse check unwinds the parse as a script error.
    std::unique_ptr<unsigned char[]> buffer(CCFileUtils::sharedFileUtils()->getFileData(pszFile, "rt", &size));
    // An unreadable file and an empty one both end here, with no events sent.
    if (buffer == nullptr || size == 0) {
        return false;
    }
    return parse(reinterpret_cast<const char*>(buffer.get()), static_cast<unsigned int>(size));
}

// The delegator is not owned: the destructor leaves it alone, and it must outlive any parse that
// uses it.
void CCSAXParser::setDelegator(CCSAXDelegator* pDelegator)
{
    m_pDelegator = pDelegator;
}

// ctx is the CCSAXParser set in setCCSAXParserImp, and the delegate receives the same pointer. The
// delegator is not checked here because parse has already refused a null one.
void CCSAXParser::startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts)
{
    CCSAXParser* parser = static_cast<CCSAXParser*>(ctx);
    parser->m_pDelegator->startElement(ctx, reinterpret_cast<const char*>(name), reinterpret_cast<const char**>(atts));
}

void CCSAXParser::endElement(void* ctx, const CC_XML_CHAR* name)
{
    CCSAXParser* parser = static_cast<CCSAXParser*>(ctx);
    parser->m_pDelegator->endElement(ctx, reinterpret_cast<const char*>(name));
}

void CCSAXParser::textHandler(void* ctx, const CC_XML_CHAR* name, int len)
{
    CCSAXParser* parser = static_cast<CCSAXParser*>(ctx);
    parser->m_pDelegator->textHandler(ctx, reinterpret_cast<const char*>(name), len);
}

NS_FN_END
