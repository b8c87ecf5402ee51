// A label drawn with a font of the platform: the whole text is rendered into one texture
// that the label shows as a sprite, rendered anew whenever a setting that changes the
// picture changes. Plain text (no stroke, shadow or colour glyphs) is drawn instead glyph by
// glyph from glyphs kept in a shared texture, the same picture without rendering the text.
#ifndef FENNEC_LABEL_NODES_CCLABELTTF_H
#define FENNEC_LABEL_NODES_CCLABELTTF_H

#include "CCProtocols.h"
#include "ccFontDefinition.h"
#include "label_nodes/CCLabelTextPages.h"
#include "sprite_nodes/CCSprite.h"

#include <string>
#include <vector>

NS_FN_BEGIN

class CCLabelTTF : public CCSprite, public CCLabelProtocol
{
public:
    CCLabelTTF();
    virtual ~CCLabelTTF();

    static CCLabelTTF* create();
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    static CCLabelTTF* createWithFontDefinition(const char* string, ccFontDefinition& textDefinition);

    virtual bool init();
    virtual void draw() override;
    // The label's text is drawn from a slot of a texture shared with other labels (so labels
    // drawn one after another make one draw) until someone asks for its texture, frame,
    // rectangle or quad, or sets a rectangle of its own: from then on the label has a texture
    // holding its text alone, as a sprite's texture holds its picture, and whatever reads the
    // label's texture coordinates reads them in the texture it draws with.
    virtual CCTexture2D* getTexture() override;
    virtual CCSpriteFrame* displayFrame() override;
    virtual const CCRect& getTextureRect() override;
    virtual ccV3F_C4B_T2F_Quad getQuad() override;
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) override;
    using CCSprite::setTextureRect;
    // A texture given from outside (a frame shown on the label, say) replaces the text until
    // the label renders again.
    virtual void setTexture(CCTexture2D* texture) override;
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    bool initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition);

    void setTextDefinition(ccFontDefinition* theDefinition);
    // A new definition the caller owns, in points.
    ccFontDefinition* getTextDefinition();

    void enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const ccColor3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const ccColor3B& tintColor, bool mustUpdateTexture = true);

    virtual void setString(const char* label);
    virtual const char* getString(void);

    CCTextAlignment getHorizontalAlignment() { return m_hAlignment; }
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment() { return m_vAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    CCSize getDimensions() { return m_tDimensions; }
    void setDimensions(const CCSize& dim);
    float getFontSize() { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() { return m_pFontName ? m_pFontName->c_str() : ""; }
    void setFontName(const char* fontName);

    bool updateTexture();

protected:
    void _updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture = true);
    ccFontDefinition _prepareTextDefinition(bool adjustForResolution = false);

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment;
    CCVerticalTextAlignment m_vAlignment;
    std::string* m_pFontName;
    float m_fFontSize;
    std::string m_string;
    bool m_shadowEnabled;
    CCSize m_shadowOffset;
    float m_shadowOpacity;
    float m_shadowBlur;
    bool m_strokeEnabled;
    ccColor3B m_strokeColor;
    float m_strokeSize;
    ccColor3B m_textFillColor;

private:
    // Moves the text out of its page into a texture of the label's own, for good.
    void keepOwnTexture();
    // Gives up the text's place in the shared texture: its slot, or its glyphs.
    void leaveSharedTexture();
    void dropGlyphs();
    // Shows the texture that holds the label's text (its own, or a shared page).
    void showTextTexture(CCTexture2D* texture);
    // Lays the text out glyph by glyph from the label glyphs; false where it needs a bitmap.
    bool placeGlyphs(ccFontDefinition& definition);
    // Draws the placed glyphs; false where the label must be drawn as a sprite.
    bool drawGlyphs();
    // Makes the glyphs' quads, with a pixel of margin on the sides `margins` names.
    void buildGlyphQuads(unsigned int margins);

    CCLabelTextSlot m_tTextSlot;
    bool m_bOwnTexture;
    bool m_bSettingTextRect;
    // A glyph of the text, in pixels: its picture's top-left corner and size in the text's
    // bitmap, and its first texel in the page.
    struct GlyphBox {
        int x;
        int y;
        int width;
        int rows;
        int texelX;
        int texelY;
    };
    static constexpr unsigned int kGlyphMarginsX = 1;
    static constexpr unsigned int kGlyphMarginsY = 2;
    static constexpr unsigned int kNoGlyphQuads = 4;
    // The text drawn from one page of the label glyphs (not retained here: the label's texture
    // holds it) while m_bGlyphs is set: its glyphs, the size of its bitmap in pixels, and a
    // quad a glyph in the label's own space, made for the margins m_uGlyphMargins names (none
    // made yet: kNoGlyphQuads).
    std::vector<GlyphBox> m_glyphBoxes;
    CCSize m_tGlyphBitmap;
    std::vector<ccV3F_C4B_T2F_Quad> m_glyphQuads;
    unsigned int m_uGlyphMargins;
    CCTexture2D* m_pGlyphPage;
    unsigned int m_uGlyphGeneration;
    bool m_bGlyphs;
    // A texture of the text has been shown: later ones keep the blend function it had.
    bool m_bShowsText;
    // The label itself is setting the texture that holds its text.
    bool m_bSettingTextTexture;
};

NS_FN_END

#endif
