// Text drawn with a bitmap font: the parsed font description (glyph and kerning tables, line
// height, page image) shared per file name, and the label that shows one sprite per visible
// character, cut from the font's single page image and drawn in one batch.
#ifndef FENNEC_LABEL_NODES_CCLABELBMFONT_H
#define FENNEC_LABEL_NODES_CCLABELBMFONT_H

#include "CCProtocols.h"
#include "ccFontDefinition.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "sprite_nodes/CCSpriteBatchNode.h"

#include <uthash.h>

#include <set>
#include <string>
#include <vector>

NS_FN_BEGIN

class CCSprite;

// One glyph: its rectangle in pixels of the page image, where it sits and how far it advances.
typedef struct _BMFontDef
{
    unsigned int charID;
    CCRect rect;
    short xOffset;
    short yOffset;
    short xAdvance;
} ccBMFontDef;

typedef struct _BMFontPadding
{
    int left;
    int top;
    int right;
    int bottom;
} ccBMFontPadding;

typedef struct _FontDefHashElement
{
    unsigned int key;
    ccBMFontDef fontDef;
    UT_hash_handle hh;
} tCCFontDefHashElement;

typedef struct _KerningHashElement
{
    int key; // first << 16 | second & 0xffff
    int amount;
    UT_hash_handle hh;
} tCCKerningHashElement;

class CCBMFontConfiguration : public CCObject
{
public:
    CCBMFontConfiguration();
    virtual ~CCBMFontConfiguration();

    // NULL when the file cannot be read.
    static CCBMFontConfiguration* create(const char* FNTfile);
    bool initWithFNTfile(const char* FNTfile);

    std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    const char* getAtlasName() { return m_sAtlasName.c_str(); }
    int getCommonHeight() const { return m_nCommonHeight; }
    const ccBMFontPadding& getPadding() const { return m_tPadding; }
    // The glyph of a character, or NULL.
    const ccBMFontDef* fontDefForCharacter(unsigned int character) const;
    // 0 when the pair has no kerning entry.
    int kerningAmount(unsigned short first, unsigned short second) const;

    tCCFontDefHashElement* m_pFontDefDictionary;
    int m_nCommonHeight;
    ccBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    tCCKerningHashElement* m_pKerningDictionary;

private:
    std::set<unsigned int>* parseConfigFile(const char* controlFile);
    void parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition);
    void parseInfoArguments(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const char* fntFile);
    void parseKerningEntry(const std::string& line);
    void purgeKerningDictionary();
    void purgeFontDefDictionary();

    std::set<unsigned int>* m_pCharacterSet;
};

// The shared configuration of a file name, parsed on first use; NULL when it cannot be read.
CCBMFontConfiguration* FNTConfigLoadFile(const char* file);
// Forgets every shared configuration; labels keep the ones they hold.
void FNTConfigRemoveCache();

#define kCCLabelAutomaticWidth -1

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol
{
public:
    CCLabelBMFont();
    virtual ~CCLabelBMFont();

    static void purgeCachedData();

    static CCLabelBMFont* create();
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width);
    static CCLabelBMFont* create(const char* str, const char* fntFile);

    virtual bool init();
    bool initWithString(const char* theString, const char* fntFile, float width = kCCLabelAutomaticWidth,
                        CCTextAlignment alignment = kCCTextAlignmentLeft, CCPoint imageOffset = CCPointZero);

    // Label protocol: the text as set, before wrapping.
    virtual void setString(const char* newString);
    virtual void setString(const char* newString, bool needUpdateLabel);
    virtual const char* getString(void);
    virtual void setCString(const char* label);
    // Rebuilds the glyphs for the set text, then wraps and aligns them.
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    virtual void setString(unsigned short* newString, bool needUpdateLabel);

    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setAnchorPoint(const CCPoint& var);

    void setFntFile(const char* fntFile);
    const char* getFntFile();
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }

    // The glyph sprite of the displayed text's character at the index, or NULL.
    CCSprite* glyphAt(unsigned int index) const;

    void createFontChars();
    int kerningAmountForFirst(unsigned short first, unsigned short second);
    float getLetterPosXLeft(CCSprite* characterSprite);
    float getLetterPosXRight(CCSprite* characterSprite);

protected:
    void wrapLines();
    void alignLines();
    void hideGlyphs();
    void applyText(const std::vector<unsigned short>& text, bool needUpdateLabel);
    // The reusable glyph sprite of a character index, made and added on first use.
    CCSprite* glyphSpriteFor(unsigned int index, const CCRect& rect);

    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    std::vector<unsigned short> m_sInitialString;
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment;
    float m_fWidth;
    CCBMFontConfiguration* m_pConfiguration;
    bool m_bLineBreakWithoutSpaces;
    CCPoint m_tImageOffset;
    // Glyph sprites by character index of the displayed text (retained; children of the label
    // while they are in use), and which of them the last build showed.
    std::vector<CCSprite*> m_glyphPool;
    std::vector<bool> m_glyphShown;
};

NS_FN_END

#endif
