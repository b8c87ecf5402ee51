// A single line of text drawn with a fixed-width character map: one image of equally sized
// glyph cells, the first cell being a given character and the following cells the following
// codes. Each byte of the text is one quad of the atlas node, so the label draws in one call.
#ifndef FENNEC_LABEL_NODES_CCLABELATLAS_H
#define FENNEC_LABEL_NODES_CCLABELATLAS_H

#include "CCProtocols.h"
#include "base_nodes/CCAtlasNode.h"

#include <string>

NS_FN_BEGIN

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol
{
public:
    CCLabelAtlas() : m_uMapStartChar(0) {}
    virtual ~CCLabelAtlas() {}

    static CCLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);
    static CCLabelAtlas* create(const char* string, const char* fntFile);

    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    bool initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    // From a character-map description file (a property list beside its image).
    bool initWithString(const char* string, const char* fntFile);

    virtual void updateAtlasValues();
    virtual void setString(const char* label);
    virtual const char* getString(void);

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar;
};

NS_FN_END

#endif
