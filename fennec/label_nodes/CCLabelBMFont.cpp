// Bitmap fonts: reading the text font description into glyph and kerning tables, the shared
// configurations, and the label's glyph building, wrapping and alignment.
#include "label_nodes/CCLabelBMFont.h"

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds text labels from a bitmap font: a text description is parsed into tables of glyphs and
// kerning pairs, and characters with a glyph become child sprites cut from the page image. Parsed
// fonts are shared through a dictionary keyed by file name. A label stores the text it was given
// and the text it shows. updateLabel lays out the given text unwrapped, measures the sprites to
// insert line feeds, lays out the result and then aligns the lines. Sprites are pooled by
// character position, which is how wrapping and alignment find them.
NS_FN_BEGIN

// ---------------------------------------------------------------- the shared configurations

namespace {

CCDictionary* s_pConfigurations = NULL;

// The text of a "key=value" field from the key up to the next space (or the line's end), or
// an empty text when the line has no such key.
std::string fieldOf(const std::string& line, const char* key)
{
    // The key is matched as plain text at its first occurrence, so it must include the equals
    // sign: in "char id=65 x=10 xoffset=2" the key "x=" yields "x=10".
    const size_t start = line.find(key);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The decimal number after a key, up to the next space; 0 without the key.
long numberAfter(const std::string& line, const char* key)
{
    const size_t start = line.find(key);
    if (start == std::string::npos) {
        return 0;
    }
    return strtol(line.c_str() + start + strlen(key), NULL, 10);
}

// A number after key held to the 16-bit range of the glyph metrics: the label adds these
// up per glyph and per line, and a file's extreme values must not overflow that arithmetic.
int metricAfter(const std::string& line, const char* key)
{
    const long value = numberAfter(line, key);
    // The range is applied to the long before the cast: 40000 becomes 32767. A missing key arrives
    // as 0.
    return static_cast<int>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

// The XML form of the description starts with markup; it has no "page id" line to find.
bool isXmlDescription(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && text[first] == '<';
}

// The format must repeat the key, since the field starts with it, and must match the type behind
// value, which the void pointer hides. If the key is missing or no number follows, the target
// keeps its old value, so callers set defaults first.
void scanField(const std::string& line, const char* key, const char* format, void* value)
{
    const std::string field = fieldOf(line, key);
    if (!field.empty()) {
        sscanf(field.c_str(), format, value);
    }
}

} // namespace

// Looks the font up by the exact name given and parses the file only on a miss. The dictionary
// owns the result, so a caller that keeps it must retain it. A failed load is not stored and is
// tried again on the next request.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile)
{
    if (fntFile == NULL || fntFile[0] == '\0') {
        return NULL;
    }
    if (s_pConfigurations == NULL) {
        s_pConfigurations = new CCDictionary();
    }
    CCBMFontConfiguration* configuration =
        static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(fntFile));
    if (configuration == NULL) {
        configuration = CCBMFontConfiguration::create(fntFile);
        if (configuration) {
            s_pConfigurations->setObject(configuration, fntFile);
        }
    }
    return configuration;
}

// Gives up the dictionary's references only. A font still held by a label lives on with it, while
// the next load of that name parses a separate object.
void FNTConfigRemoveCache()
{
    if (s_pConfigurations) {
        s_pConfigurations->removeAllObjects();
        CC_SAFE_RELEASE_NULL(s_pConfigurations);
    }
}

// ---------------------------------------------------------------- the configuration

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* FNTfile)
{
    CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
    if (configuration->initWithFNTfile(FNTfile)) {
        configuration->autorelease();
        return configuration;
    }
    delete configuration;
    return NULL;
}

CCBMFontConfiguration::CCBMFontConfiguration()
: m_pFontDefDictionary(NULL)
, m_nCommonHeight(0)
, m_pKerningDictionary(NULL)
, m_pCharacterSet(NULL)
{
    m_tPadding.left = m_tPadding.top = m_tPadding.right = m_tPadding.bottom = 0;
}

CCBMFontConfiguration::~CCBMFontConfiguration()
{
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    delete m_pCharacterSet;
}

// Both tables are emptied first because parseConfigFile adds to whatever they hold. A NULL
// character set afterwards marks the failure.
bool CCBMFontConfiguration::initWithFNTfile(const char* FNTfile)
{
    purgeKerningDictionary();
    purgeFontDefDictionary();
    delete m_pCharacterSet;
    m_pCharacterSet = parseConfigFile(FNTfile);
    return m_pCharacterSet != NULL;
}

namespace {

// Frees the elements of a uthash table, which come from calloc. The table is taken by reference
// because HASH_DEL moves the head pointer and leaves it NULL after the last element.
template <typename Element>
void purgeTable(Element*& table)
{
    Element* current = NULL;
    Element* tmp = NULL;
    // HASH_ITER remembers the next element in tmp, so the current one can be freed inside the
    // loop.
    HASH_ITER(hh, table, current, tmp)
    {
        HASH_DEL(table, current);
        free(current);
    }
}

} // namespace

void CCBMFontConfiguration::purgeKerningDictionary()
{
    purgeTable(m_pKerningDictionary);
}

void CCBMFontConfiguration::purgeFontDefDictionary()
{
    purgeTable(m_pFontDefDictionary);
}

const ccBMFontDef* CCBMFontConfiguration::fontDefForCharacter(unsigned int character) const
{
    tCCFontDefHashElement* element = NULL;
    HASH_FIND_INT(m_pFontDefDictionary, &character, element);
    return element ? &element->fontDef : NULL;
}

int CCBMFontConfiguration::kerningAmount(unsigned short first, unsigned short second) const
{
    if (m_pKerningDictionary == NULL) {
        return 0;
    }
    // The key must be packed as parseKerningEntry packs it, first in the high 16 bits and second
    // in the low: 65 and 86 give 65 * 65536 + 86 = 4259926. The unsigned cast keeps the shift out
    // of the sign bit.
    const int key = static_cast<int>((static_cast<unsigned int>(first) << 16) | second);
    tCCKerningHashElement* element = NULL;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    return element ? element->amount : 0;
}

// Splits the file into lines and picks a parser by how each line begins, filling the glyph and
// kerning tables on the way. The returned set of character codes belongs to the caller. After a
// NULL result, entries already read stay in the tables until they are purged.
std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile)
{
    if (controlFile == NULL) {
        return NULL;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
    CCString* contents = CCString::createWithContentsOfFile(fullPath.c_str());
    if (contents == NULL) {
        // A missing font is the data's fault, not the script's: the label reports it and
        // creation gives nil.
        CCLog("fennec: Error parsing FNTfile %s", controlFile);
        return NULL;
    }
    const std::string text = contents->getCString();
    if (isXmlDescription(text)) {
        CCLog("fennec: CCLabelBMFont: %s is an XML bitmap font, which is not supported (only the text form is read)",
              controlFile);
        return NULL;
    }
    std::set<unsigned int>* characterSet = new std::set<unsigned int>();
    bool usable = true;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        // The order of the tests matters: "chars count" also begins with "char", so it must be
        // caught before the glyph test. Lines with other beginnings are ignored.
        if (line.compare(0, 9, "info face") == 0) {
            parseInfoArguments(line);
        } else if (line.compare(0, 17, "common lineHeight") == 0) {
            // The parser stands left of the && so that it runs even after an earlier failure, and
            // usable stays false once a line has failed.
            usable = parseCommonArguments(line) && usable;
        } else if (line.compare(0, 7, "page id") == 0) {
            usable = parseImageFileName(line, controlFile) && usable;
        } else if (line.compare(0, 7, "chars c") == 0) {
            // The glyph count: the table grows one glyph line at a time instead.
        } else if (line.compare(0, 4, "char") == 0) {
            tCCFontDefHashElement* element =
                static_cast<tCCFontDefHashElement*>(calloc(1, sizeof(tCCFontDefHashElement)));
            if (element == NULL) {
                usable = false;
                break;
            }
            parseCharacterDefinition(line, &element->fontDef);
            element->key = element->fontDef.charID;
            tCCFontDefHashElement* previous = NULL;
            // HASH_ADD_INT does not look for an existing key, so without this search the table
            // could hold two elements for one character.
            HASH_FIND_INT(m_pFontDefDictionary, &element->key, previous);
            if (previous) {
                // A character defined twice: the later line wins.
                HASH_DEL(m_pFontDefDictionary, previous);
                free(previous);
            }
            HASH_ADD_INT(m_pFontDefDictionary, key, element);
            characterSet->insert(element->fontDef.charID);
        } else if (line.compare(0, 13, "kerning first") == 0) {
            parseKerningEntry(line);
        }
    }
    if (!usable) {
        CCLog("fennec: Error parsing FNTfile %s", controlFile);
        delete characterSet;
        return NULL;
    }
    return characterSet;
}

// Reads the page number after the first equals sign and the image name between the first two
// quotes, so the name may contain spaces. The line page id=0 file="digits.png" gives 0 and
// digits.png; page 1 is refused.
bool CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile)
{
    const size_t equals = line.find('=');
    if (equals != std::string::npos && strtol(line.c_str() + equals + 1, NULL, 10) != 0) {
        CCLog("fennec: CCLabelBMFont: LabelBMFont file could not be found (only page 0 is read)");
        return false;
    }
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) {
        CCLog("fennec: CCLabelBMFont: the page line of %s names no image", fntFile);
        return false;
    }
    const std::string imageName = line.substr(open + 1, close - open - 1);
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(imageName.c_str(), fntFile);
    return true;
}

void CCBMFontConfiguration::parseInfoArguments(const std::string& line)
{
    const std::string field = fieldOf(line, "padding=");
    if (!field.empty()) {
        // The file lists top, right, bottom, left, while the log starts with left: padding=1,2,3,4
        // stores top 1, right 2, bottom 3 and left 4, and logs 4,1,2,3.
        sscanf(field.c_str(), "padding=%d,%d,%d,%d", &m_tPadding.top, &m_tPadding.right, &m_tPadding.bottom,
               &m_tPadding.left);
    }
    CCLog("fennec: padding: %d,%d,%d,%d", m_tPadding.left, m_tPadding.top, m_tPadding.right, m_tPadding.bottom);
}

bool CCBMFontConfiguration::parseCommonArguments(const std::string& line)
{
    if (line.find("lineHeight=") != std::string::npos) {
        m_nCommonHeight = metricAfter(line, "lineHeight=");
    }
    const long maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    bool usable = true;
    // A maximum of 0 or less turns the size check off. With 2048, scaleW=4096 makes the font
    // unusable; a missing scale reads as 0 and passes.
    if (maxSize > 0 && (numberAfter(line, "scaleW=") > maxSize || numberAfter(line, "scaleH=") > maxSize)) {
        CCLog("fennec: CCLabelBMFont: page can't be larger than supported");
        usable = false;
    }
    if (line.find("pages=") != std::string::npos && numberAfter(line, "pages=") != 1) {
        CCLog("fennec: CCBitfontAtlas: only supports 1 page");
        usable = false;
    }
    return usable;
}

void CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition)
{
    characterDefinition->charID = 0;
    characterDefinition->rect = CCRectZero;
    characterDefinition->xOffset = characterDefinition->yOffset = characterDefinition->xAdvance = 0;
    scanField(line, "id=", "id=%u", &characterDefinition->charID);
    scanField(line, "x=", "x=%f", &characterDefinition->rect.origin.x);
    scanField(line, "y=", "y=%f", &characterDefinition->rect.origin.y);
    scanField(line, "width=", "width=%f", &characterDefinition->rect.size.width);
    scanField(line, "height=", "height=%f", &characterDefinition->rect.size.height);
    scanField(line, "xoffset=", "xoffset=%hd", &characterDefinition->xOffset);
    scanField(line, "yoffset=", "yoffset=%hd", &characterDefinition->yOffset);
    scanField(line, "xadvance=", "xadvance=%hd", &characterDefinition->xAdvance);
}

void CCBMFontConfiguration::parseKerningEntry(const std::string& line)
{
    int first = 0;
    int second = 0;
    scanField(line, "first=", "first=%d", &first);
    scanField(line, "second=", "second=%d", &second);
    const int amount = metricAfter(line, "amount=");
    tCCKerningHashElement* element = static_cast<tCCKerningHashElement*>(calloc(1, sizeof(tCCKerningHashElement)));
    if (element == NULL) {
        return;
    }
    element->amount = amount;
    // Only the low 16 bits of second are used, so it cannot spill into the half that holds first.
    element->key = static_cast<int>((static_cast<unsigned int>(first) << 16) | (static_cast<unsigned int>(second) & 0xffff));
    HASH_ADD_INT(m_pKerningDictionary, key, element);
}

// ---------------------------------------------------------------- the label

namespace {

const unsigned short kLineFeed = '\n';


std::vector<unsigned short> utf16Of(const char* text)
{
    // The converter hands over an array that has to be freed here with delete[]; NULL becomes an
    // empty text.
    unsigned short* units = cc_utf8_to_utf16(text ? text : "");
    std::vector<unsigned short> result;
    if (units) {
        result.assign(units, units + cc_wcslen(units));
        delete[] units;
    }
    return result;
}

// Removes trailing white space but never a line feed: every line feed stays a break.
void trimTrailingSpace(std::vector<unsigned short>* text)
{
    while (!text->empty() && text->back() != kLineFeed && isspace_unicode(text->back())) {
        text->pop_back();
    }
}

float contentScale()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

} // namespace

void CCLabelBMFont::purgeCachedData()
{
    FNTConfigRemoveCache();
}

// Labels are autoreleased before they are initialised: a misuse check that a script turns into
// an error then leaves nothing behind, and a label that fails goes with the pool.
CCLabelBMFont* CCLabelBMFont::create()
{
    CCLabelBMFont* label = new CCLabelBMFont();
    label->autorelease();
    return label->init() ? label : NULL;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     CCPoint imageOffset)
{
    CCLabelBMFont* label = new CCLabelBMFont();
    label->autorelease();
    return label->initWithString(str, fntFile, width, alignment, imageOffset) ? label : NULL;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment)
{
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width)
{
    return create(str, fntFile, width, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile)
{
    return create(str, fntFile, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont::CCLabelBMFont()
: m_pAlignment(kCCTextAlignmentCenter)
, m_fWidth(-1.0f)
, m_pConfiguration(NULL)
, m_bLineBreakWithoutSpaces(false)
, m_tImageOffset(CCPointZero)
{
}

CCLabelBMFont::~CCLabelBMFont()
{
    for (CCSprite* sprite : m_glyphPool) {
        CC_SAFE_RELEASE(sprite);
    }
    CC_SAFE_RELEASE(m_pConfiguration);
}

bool CCLabelBMFont::init()
{
    return initWithString(NULL, NULL, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero);
}

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width,
                                   CCTextAlignment alignment, CCPoint imageOffset)
{
    CCAssert(m_pConfiguration == NULL, "re-init is no longer supported");
    CCAssert((theString && fntFile) || (theString == NULL && fntFile == NULL), "Invalid params for CCLabelBMFont");

    CCTexture2D* texture = NULL;
    if (fntFile) {
        CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
        if (newConf == NULL) {
            CCLog("fennec: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'", fntFile);
            return false;
        }
        texture = newConf->m_sAtlasName.empty()
                      ? NULL
                      : CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
        if (texture == NULL) {
            CCLog("fennec: WARNING. CCLabelBMFont: the page image '%s' of '%s' could not be loaded",
                  newConf->getAtlasName(), fntFile);
            return false;
        }
        // The label's own reference keeps the font alive when the shared dictionary is cleared;
        // the destructor gives it back.
        newConf->retain();
        CC_SAFE_RELEASE(m_pConfiguration);
        m_pConfiguration = newConf;
        m_sFntFile = fntFile;
    } else {
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (theString == NULL) {
        theString = "";
    }
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(strlen(theString)))) {
        return false;
    }
    // These settings must come before the text: updateLabel reads the width and alignment,
    // createFontChars the image offset, and glyphSpriteFor copies the colour and opacity state to
    // new sprites.
    m_fWidth = width;
    m_pAlignment = alignment;
    _displayedOpacity = _realOpacity = 255;
    _displayedColor = _realColor = ccWHITE;
    _cascadeOpacityEnabled = true;
    _cascadeColorEnabled = true;
    m_obContentSize = CCSizeZero;
    _isOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    m_obAnchorPoint = ccp(0.5f, 0.5f);
    m_tImageOffset = imageOffset;
    setString(theString, true);
    return true;
}

// ---------------------------------------------------------------- text

void CCLabelBMFont::setString(const char* newString)
{
    setString(newString, true);
}

void CCLabelBMFont::setCString(const char* label)
{
    setString(label);
}

const char* CCLabelBMFont::getString(void)
{
    return m_sInitialStringUTF8.c_str();
}

// With needUpdateLabel the string becomes the given text, kept for getString and for later
// layouts. Without it only the shown text changes, and getString still returns the earlier string.
void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel)
{
    if (newString == NULL) {
        newString = "";
    }
    if (needUpdateLabel) {
        m_sInitialStringUTF8 = newString;
    }
    std::vector<unsigned short> units = utf16Of(newString);
    // The next overload measures its input with cc_wcslen, so the buffer needs a closing zero.
    units.push_back(0);
    setString(units.data(), needUpdateLabel);
}

void CCLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel)
{
    std::vector<unsigned short> text;
    if (newString) {
        text.assign(newString, newString + cc_wcslen(newString));
    }
    applyText(text, needUpdateLabel);
}

// A given text is stored and passed to updateLabel, which calls back here with needUpdateLabel
// false. That call stores the shown text and builds its sprites without reaching updateLabel
// again, which ends the recursion.
void CCLabelBMFont::applyText(const std::vector<unsigned short>& text, bool needUpdateLabel)
{
    if (needUpdateLabel) {
        m_sInitialString = text;
    } else {
        m_sString = text;
    }
    // createFontChars shows only the positions it fills, so without this a shorter text would keep
    // the tail of a longer one visible.
    hideGlyphs();
    if (needUpdateLabel) {
        updateLabel();
    } else {
        createFontChars();
    }
}

void CCLabelBMFont::hideGlyphs()
{
    for (size_t i = 0; i < m_glyphPool.size(); ++i) {
        if (m_glyphPool[i]) {
            m_glyphPool[i]->setVisible(false);
        }
        m_glyphShown[i] = false;
    }
}

CCSprite* CCLabelBMFont::glyphAt(unsigned int index) const
{
    // Gives NULL for a position past the pool and for a character that was given no glyph, such as
    // a line feed.
    return index < m_glyphShown.size() && m_glyphShown[index] ? m_glyphPool[index] : NULL;
}

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second)
{
    return m_pConfiguration ? m_pConfiguration->kerningAmount(first, second) : 0;
}

CCSprite* CCLabelBMFont::glyphSpriteFor(unsigned int index, const CCRect& rect)
{
    if (index >= m_glyphPool.size()) {
        m_glyphPool.resize(index + 1, NULL);
        m_glyphShown.resize(index + 1, false);
    }
    CCSprite* sprite = m_glyphPool[index];
    // A glyph someone took out of the label is replaced, not put back.
    if (sprite && sprite->getParent() != this) {
        // The pool has its own reference, so the pointer is still valid after the sprite left the
        // label; that reference ends here.
        sprite->release();
        sprite = m_glyphPool[index] = NULL;
    }
    if (sprite == NULL) {
        // The reference from new stays with the pool until the destructor. The character position
        // serves as both draw order and tag.
        sprite = new CCSprite();
        sprite->initWithTexture(m_pobTextureAtlas->getTexture(), rect);
        addChild(sprite, static_cast<int>(index), static_cast<int>(index));
        m_glyphPool[index] = sprite;
        // A new sprite is given the label's current colour and opacity here, as it was not a child
        // when they were set.
        sprite->setOpacityModifyRGB(_isOpacityModifyRGB);
        sprite->updateDisplayedColor(_displayedColor);
        sprite->updateDisplayedOpacity(_displayedOpacity);
    } else {
        sprite->setVisible(true);
    }
    m_glyphShown[index] = true;
    return sprite;
}

// Places the glyphs of the shown text, starting each line at x 0. The cursor runs in font pixels,
// and the results are divided by the content scale to get points.
void CCLabelBMFont::createFontChars()
{
    const unsigned int length = static_cast<unsigned int>(m_sString.size());
    if (length == 0 || m_pConfiguration == NULL) {
        return;
    }
    const float scale = contentScale();
    const int commonHeight = m_pConfiguration->getCommonHeight();
    unsigned int quantityOfLines = 1;
    for (unsigned int i = 0; i + 1 < length; ++i) {
        if (m_sString[i] == kLineFeed) {
            ++quantityOfLines;
        }
    }
    const float totalHeight = static_cast<float>(commonHeight * static_cast<int>(quantityOfLines));
    // The first line sits highest and the last at 0: three lines of height 32 start at 64, then
    // 32, then 0, with a total height of 96.
    int nextFontPositionY = commonHeight * static_cast<int>(quantityOfLines - 1);
    int nextFontPositionX = 0;
    unsigned short prev = 0xffff;
    int longestLine = 0;
    const ccBMFontDef* lastPlaced = NULL;
    std::set<unsigned int>* characterSet = m_pConfiguration->getCharacterSet();

    for (unsigned int i = 0; i < length; ++i) {
        const unsigned short c = m_sString[i];
        if (c == kLineFeed) {
            nextFontPositionX = 0;
            nextFontPositionY -= commonHeight;
            continue;
        }
        // A character the font lacks takes no room and leaves prev alone, so the next glyph is
        // kerned against the last one placed.
        if (characterSet->find(c) == characterSet->end()) {
            CCLog("%s : %s", "createFontChars",
                  CCString::createWithFormat(
                      "fennec::CCLabelBMFont: Attempted to use character not defined in this bitmap: %d", c)
                      ->getCString());
            continue;
        }
        const int kerningAmount = kerningAmountForFirst(prev, c);
        const ccBMFontDef* fontDef = m_pConfiguration->fontDefForCharacter(c);
        if (fontDef == NULL) {
            CCLog("%s : %s", "createFontChars",
                  CCString::createWithFormat("fennec::CCLabelBMFont: characer not found %d", c)->getCString());
            continue;
        }
        CCRect rect = fontDef->rect;
        rect = CCRectMake(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale,
                          rect.size.height / scale);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        // The pool position is the index in the text, so skipped characters leave gaps. wrapLines
        // and alignLines depend on this match.
        CCSprite* fontChar = glyphSpriteFor(i, rect);
        fontChar->setTextureRect(rect, false, rect.size);

        // Positions are glyph centres, hence the half sizes. On a single line of height 32, a
        // first glyph of 20 by 20 with offsets 2 and 4 and no kerning gets x = 0 + 2 + 10 = 12 and
        // y = 0 + (32 - 4) - 10 = 18, which is the point (6, 9) at scale 2. The height in rect is
        // already scaled and is multiplied back.
        const float x = nextFontPositionX + fontDef->xOffset + fontDef->rect.size.width * 0.5f + kerningAmount;
        const float y = nextFontPositionY + (commonHeight - fontDef->yOffset) - rect.size.height * 0.5f * scale;
        fontChar->setPosition(ccp(x / scale, y / scale));

        nextFontPositionX += fontDef->xAdvance + kerningAmount;
        prev = c;
        longestLine = std::max(longestLine, nextFontPositionX);
        lastPlaced = fontDef;
    }

    float width = static_cast<float>(longestLine);
    // The cursor moves by the advance, which can be less than the glyph's width. The difference is
    // added so the last glyph fits: a longest line of 100 with advance 18 and width 20 gives 102.
    if (lastPlaced && lastPlaced->xAdvance < lastPlaced->rect.size.width) {
        width = longestLine + lastPlaced->rect.size.width - lastPlaced->xAdvance;
    }
    setContentSize(CCSizeMake(width / scale, totalHeight / scale));
}

// Starts again from the given text, which drops line feeds put in by an earlier wrap. The
// unwrapped layout must exist before wrapLines can measure it, and alignment comes last because it
// needs the final lines and content size. Left-aligned lines already start at x 0.
void CCLabelBMFont::updateLabel()
{
    applyText(m_sInitialString, false);
    if (m_fWidth > 0) {
        wrapLines();
    }
    if (m_pAlignment != kCCTextAlignmentLeft) {
        alignLines();
    }
}

void CCLabelBMFont::wrapLines()
{
    // Walks the characters themselves, so line feeds in a row and characters without a glyph
    // keep their places; glyph edges come from the sprites the unwrapped text just built.
    const std::vector<unsigned short> text = m_sString;
    // result collects finished words and breaks, and word the characters since the last break or
    // white space. Edges come from the unwrapped layout, where a later line does not begin at x 0,
    // so its start is remembered.
    std::vector<unsigned short> result;
    std::vector<unsigned short> word;
    result.reserve(text.size() * 2);
    word.reserve(text.size());
    bool lineStarted = false;
    bool wordStarted = false;
    float startOfLine = -1;
    float startOfWord = -1;

    // Ends the current word and its line: the word moves to the result, closed by a line feed.
    const auto endLine = [&]() {
        // White space in front of the break is dropped, so it does not count in the line's width
        // when it is aligned.
        trimTrailingSpace(&word);
        word.push_back(kLineFeed);
        result.insert(result.end(), word.begin(), word.end());
        word.clear();
        wordStarted = lineStarted = false;
        startOfWord = startOfLine = -1;
    };

    size_t i = 0;
    while (i < text.size()) {
        const unsigned short c = text[i];
        if (c == kLineFeed) {
            endLine();
            ++i;
            continue;
        }
        if (isspace_unicode(c)) {
            word.push_back(c);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = false;
            startOfWord = -1;
            ++i;
            continue;
        }
        CCSprite* characterSprite = glyphAt(static_cast<unsigned int>(i));
        if (characterSprite == NULL) {
            // No glyph, no room taken: the character stays with its word.
            word.push_back(c);
            ++i;
            continue;
        }
        if (!wordStarted) {
            startOfWord = getLetterPosXLeft(characterSprite);
            wordStarted = true;
        }
        if (!lineStarted) {
            // After a break in front of the current word, the new line starts at that word's first
            // glyph, which may lie several characters back.
            startOfLine = startOfWord;
            lineStarted = true;
        }
        // The span from the line's start counts, not the position: with a width of 80, a start of
        // 60 and a right edge of 150, the span of 90 is beyond.
        const bool beyond = getLetterPosXRight(characterSprite) - startOfLine > m_fWidth;
        // The current word stays whole and the break goes in front of it. When a glyph of "big" in
        // "hello big" passes the width, the finished "hello " becomes "hello" plus a line feed,
        // and "big" opens the next line.
        if (beyond && !m_bLineBreakWithoutSpaces) {
            word.push_back(c);
            const bool onlySpaces =
                std::find_if(result.begin(), result.end(), [](unsigned short u) { return u != ' '; }) == result.end();
            if (onlySpaces) {
                result.clear();
            } else {
                trimTrailingSpace(&result);
            }
            // With no text before the word, or a break already there, none is added, so a word
            // wider than the label stays in one piece and runs over.
            if (!result.empty() && result.back() != kLineFeed) {
                result.push_back(kLineFeed);
            }
            lineStarted = false;
            startOfLine = -1;
            ++i;
            continue;
        }
        // A glyph wider than the whole width that starts its line stays on it: breaking
        // before it again would never end.
        const bool startsTheLine = word.empty() && startOfLine == getLetterPosXLeft(characterSprite);
        // The character is not consumed: the loop meets it again as the first glyph of the new
        // line, where startsTheLine lets it pass.
        if (beyond && !startsTheLine) {
            endLine();
            continue;
        }
        word.push_back(c);
        ++i;
    }
    result.insert(result.end(), word.begin(), word.end());
    // Laying the text out again is needed because the added line feeds shift the later indexes and
    // the sprites are found by index.
    applyText(result, false);
}

void CCLabelBMFont::alignLines()
{
    // Lines are aligned within the content width from createFontChars, not within the width limit.
    const float labelWidth = m_obContentSize.width;
    const size_t length = m_sString.size();
    size_t lineStart = 0;
    while (lineStart <= length) {
        size_t lineEnd = lineStart;
        while (lineEnd < length && m_sString[lineEnd] != kLineFeed) {
            ++lineEnd;
        }
        CCSprite* lastGlyph = NULL;
        // A line can end in characters without a sprite, so the search runs backwards to the last
        // one that has it. A line with none is left alone.
        for (size_t p = lineEnd; p > lineStart && lastGlyph == NULL; --p) {
            lastGlyph = glyphAt(static_cast<unsigned int>(p - 1));
        }
        if (lastGlyph) {
            // Centre plus half the width is the right edge, and lines start at 0, so this is the
            // line's width. In a label 200 wide, a line of 120 moves by 100 - 60 = 40 when centred
            // and by 80 when right-aligned.
            const float lineWidth = lastGlyph->getPosition().x + lastGlyph->getContentSize().width / 2.0f;
            float shift = 0;
            if (m_pAlignment == kCCTextAlignmentCenter) {
                shift = labelWidth / 2.0f - lineWidth / 2.0f;
            } else if (m_pAlignment == kCCTextAlignmentRight) {
                shift = labelWidth - lineWidth;
            }
            if (shift != 0) {
                for (size_t p = lineStart; p < lineEnd; ++p) {
                    if (CCSprite* glyph = glyphAt(static_cast<unsigned int>(p))) {
                        glyph->setPosition(ccpAdd(glyph->getPosition(), ccp(shift, 0)));
                    }
                }
            }
        }
        lineStart = lineEnd + 1;
    }
}

float CCLabelBMFont::getLetterPosXLeft(CCSprite* sp)
{
    // The label's horizontal scale is included because the edges are compared with the width
    // limit. With a centred anchor, a sprite 20 wide at x 12 starts at 2, or at 18 - 15 = 3 with
    // scale 1.5.
    return sp->getPosition().x * m_fScaleX - (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

float CCLabelBMFont::getLetterPosXRight(CCSprite* sp)
{
    return sp->getPosition().x * m_fScaleX + (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

// ---------------------------------------------------------------- layout settings

void CCLabelBMFont::setAlignment(CCTextAlignment alignment)
{
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width)
{
    // Wrapping starts over from the given text, so a wider limit joins lines that a narrower one
    // had broken.
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale)
{
    // The scale changes the measured edges but not the width limit, so the lines must be broken
    // anew: at scale 2 about half as much text fits.
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX)
{
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY)
{
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point)
{
    if (point.equals(m_obAnchorPoint)) {
        return;
    }
    CCSpriteBatchNode::setAnchorPoint(point);
    updateLabel();
}

void CCLabelBMFont::setFntFile(const char* fntFile)
{
    if (fntFile == NULL || m_sFntFile == fntFile) {
        return;
    }
    // Font and image are both fetched before a member changes, so a check that unwinds here leaves
    // the old font in place.
    CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
    CCAssert(newConf, "CCLabelBMFont: Impossible to create font. Please check file");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
    CCAssert(texture, "CCLabelBMFont: Impossible to create font. Please check file");
    m_sFntFile = fntFile;
    // Retaining before releasing keeps the object alive even if old and new are the same.
    newConf->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = newConf;
    // The texture is replaced before the layout, as new sprites are cut from the atlas texture.
    setTexture(texture);
    createFontChars();
}

const char* CCLabelBMFont::getFntFile()
{
    return m_sFntFile.c_str();
}

NS_FN_END
