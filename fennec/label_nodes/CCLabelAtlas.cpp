// Character-map labels: one quad per byte, cells counted left to right, then top to bottom.
#include "label_nodes/CCLabelAtlas.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <cstring>
#include <memory>

// Draws a line of text from an image of equal-sized cells by writing one textured quad per byte
// into the node's atlas. Each creation path ends in the initialiser that takes a texture, which
// sets up the atlas node, stores the first character's code and then sets the string. Setting a
// string makes room in the atlas, rewrites the quads and updates the content size and the number
// of quads to draw. Cell sizes are kept in points and scaled to pixels only for texture
// coordinates.
NS_FN_BEGIN

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap)
{
    CCLabelAtlas* label = new CCLabelAtlas();
    if (label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    // The label has not joined the autorelease pool on this path, so it is deleted directly.
    delete label;
    return NULL;
}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* fntFile)
{
    // Held so that a misuse check the file reaches, which unwinds as a script error from a
    // script call, frees the half-made label on the way out.
    std::unique_ptr<CCLabelAtlas> label(new CCLabelAtlas());
    if (!label->initWithString(string, fntFile)) {
        return NULL;
    }
    label->autorelease();
    // The pool owns the label from the line above on, so the holder lets go without deleting it.
    return label.release();
}

bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool CCLabelAtlas::initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    CCAssert(string != NULL, "");
    if (!CCAtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<unsigned int>(strlen(string)))) {
        return false;
    }
    // Must be set before setString, which computes each cell from it.
    m_uMapStartChar = startCharMap;
    setString(string);
    return true;
}

namespace {

// A key the description must have; NULL (and a log line) when it is missing.
const CCString* requiredValue(CCDictionary* dict, const char* key, const char* file)
{
    // A missing key and a value that is not a string both come out of the cast as NULL and are
    // reported alike.
    const CCString* value = dynamic_cast<const CCString*>(dict->objectForKey(key));
    if (value == NULL) {
        CCLog("fennec: CCLabelAtlas: \"%s\" has no \"%s\"", file, key);
    }
    return value;
}

} // namespace

bool CCLabelAtlas::initWithString(const char* theString, const char* fntFile)
{
    if (theString == NULL || fntFile == NULL) {
        return false;
    }
    const std::string pathStr = CCFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    const size_t slash = pathStr.find_last_of('/');
    // Keeps the folder with its slash, so the image is looked for beside the description:
    // "fonts/digits.plist" gives "fonts/", and a bare file name gives an empty prefix.
    const std::string relPathStr = slash == std::string::npos ? std::string() : pathStr.substr(0, slash) + "/";

    CCDictionary* dict = CCDictionary::createWithContentsOfFile(pathStr.c_str());
    if (dict == NULL || dict->count() == 0) {
        CCLog("fennec: CCLabelAtlas: can not read \"%s\"", fntFile);
        return false;
    }
    const CCString* version = requiredValue(dict, "version", fntFile);
    if (version == NULL) {
        return false;
    }
    CCAssert(version->intValue() == 1, "Unsupported version. Upgrade fennec version");

    // The four keys are read before they are tested, so each missing one gets its own log line.
    const CCString* textureFilename = requiredValue(dict, "textureFilename", fntFile);
    const CCString* itemWidthValue = requiredValue(dict, "itemWidth", fntFile);
    const CCString* itemHeightValue = requiredValue(dict, "itemHeight", fntFile);
    const CCString* firstChar = requiredValue(dict, "firstChar", fntFile);
    if (!textureFilename || !itemWidthValue || !itemHeightValue || !firstChar) {
        return false;
    }
    const std::string texturePath = relPathStr + textureFilename->getCString();
    // A negative cell size has no unsigned form; it is a damaged file, not a huge cell.
    if (itemWidthValue->intValue() <= 0 || itemHeightValue->intValue() <= 0) {
        CCLog("fennec: CCLabelAtlas: \"%s\" has no usable item size", fntFile);
        return false;
    }
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The file gives pixels and the node wants points. At scale 2 a cell of 32 becomes 16, and
    // updateAtlasValues multiplies it back to 32; a fraction is dropped.
    const unsigned int width = static_cast<unsigned int>(itemWidthValue->intValue() / scale);
    const unsigned int height = static_cast<unsigned int>(itemHeightValue->intValue() / scale);
    const unsigned int startChar = static_cast<unsigned int>(firstChar->intValue());
    return initWithString(theString, texturePath.c_str(), width, height, startChar);
}

void CCLabelAtlas::updateAtlasValues()
{
    const unsigned int n = static_cast<unsigned int>(m_sString.length());
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    float itemWidthInPixels = static_cast<float>(m_uItemWidth);
    float itemHeightInPixels = static_cast<float>(m_uItemHeight);
    if (!m_bIgnoreContentScaleFactor) {
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }
    CCAssert(n <= m_pTextureAtlas->getCapacity(), "updateAtlasValues: Invalid String length");
    // More quads than the capacity would be written past the array, and zero cells per row would
    // divide by zero below.
    if (n > m_pTextureAtlas->getCapacity() || m_uItemsPerRow == 0) {
        return;
    }

    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(m_sString.c_str());
    const ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    for (unsigned int i = 0; i < n; i++) {
        // The subtraction is cut to 8 bits, so a byte below the first character wraps: 32 - 48
        // gives 240. With first character 48 and 4 cells per row, byte 55 is cell 7. Here row is
        // the position across, 7 % 4 = 3, and col the line down, 7 / 4 = 1.
        const unsigned char a = static_cast<unsigned char>(s[i] - m_uMapStartChar);
        const float row = static_cast<float>(a % m_uItemsPerRow);
        const float col = static_cast<float>(a / m_uItemsPerRow);

        // Texture coordinates run from 0 to 1. Cell 7 above, with 16-pixel cells in a 64 by 32
        // image, spans 0.75 to 1 across and 0.5 to 1 down.
        const float left = row * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = col * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        ccV3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = tex2(left, top);
        quad.tr.texCoords = tex2(right, top);
        quad.bl.texCoords = tex2(left, bottom);
        quad.br.texCoords = tex2(right, bottom);

        // Positions are in points, with the text's lower left corner at 0: byte 2 in cells 16 wide
        // covers x 32 to 48.
        const float x0 = static_cast<float>(i * m_uItemWidth);
        const float x1 = static_cast<float>((i + 1) * m_uItemWidth);
        const float h = static_cast<float>(m_uItemHeight);
        quad.bl.vertices = vertex3(x0, 0, 0);
        quad.br.vertices = vertex3(x1, 0, 0);
        quad.tl.vertices = vertex3(x0, h, 0);
        quad.tr.vertices = vertex3(x1, h, 0);
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    if (n > 0) {
        m_pTextureAtlas->setDirty(true);
        const unsigned int totalQuads = m_pTextureAtlas->getTotalQuads();
        // The total only grows here. After a shorter text the old quads stay in the atlas, and
        // m_uQuadsToDraw, set by setString, is what leaves them out.
        if (n > totalQuads) {
            m_pTextureAtlas->increaseTotalQuadsWith(n - totalQuads);
        }
    }
}

void CCLabelAtlas::setString(const char* label)
{
    CCAssert(label != NULL, "Invalid string");
    if (label == NULL) {
        return;
    }
    const unsigned int len = static_cast<unsigned int>(strlen(label));
    // Room has to be made before updateAtlasValues runs, because that method gives up when the
    // text exceeds the capacity.
    if (len > m_pTextureAtlas->getTotalQuads()) {
        m_pTextureAtlas->resizeCapacity(len);
    }
    m_sString = label;
    updateAtlasValues();
    setContentSize(CCSizeMake(static_cast<float>(len * m_uItemWidth), static_cast<float>(m_uItemHeight)));
    m_uQuadsToDraw = len;
}

const char* CCLabelAtlas::getString(void)
{
    return m_sString.c_str();
}

NS_FN_END
