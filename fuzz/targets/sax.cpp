// XML through the SAX parser, with a delegate that reads every name, attribute and text run.
#include "fuzz/FuzzTarget.h"
#include "platform/CCSAXParser.h"

#include <cstring>

namespace {

// Each callback adds string lengths or text bytes to one volatile sum, so the compiler must keep
// the reads, and a missing terminator or a wrong length makes them run past the parser's buffer.
class ReadingDelegate : public fennec::CCSAXDelegator
{
public:
    void startElement(void*, const char* name, const char** atts) override
    {
        m_sum += std::strlen(name);
        // The list ends at a null pointer and may itself be null; names and values are summed
        // alike.
        for (int i = 0; atts != nullptr && atts[i] != nullptr; ++i) {
            m_sum += std::strlen(atts[i]);
        }
    }
    void endElement(void*, const char* name) override { m_sum += std::strlen(name); }
    void textHandler(void*, const char* s, int len) override
    {
        // Text is bounded by len alone, with no terminator expected; a len of 0 reads nothing.
        for (int i = 0; i < len; ++i) {
            m_sum += static_cast<unsigned char>(s[i]);
        }
    }
    volatile size_t m_sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    // Declared before the parser, so it is destroyed after it and the parser's pointer stays
    // valid.
    ReadingDelegate delegate;
    fennec::CCSAXParser parser;
    if (parser.init("UTF-8")) {
        parser.setDelegator(&delegate);
        parser.parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    }
    return 0;
}
