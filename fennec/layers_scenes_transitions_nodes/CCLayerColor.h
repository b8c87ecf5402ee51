// Layers that fill their content rectangle: with one colour (CCLayerColor) or with a linear
// gradient between two colours and opacities along a direction (CCLayerGradient). Both keep
// every input facility of CCLayer.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYERCOLOR_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYERCOLOR_H

#include "CCProtocols.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_FN_BEGIN

class CCLayerColor : public CCLayer, public CCBlendProtocol
{
public:
    CCLayerColor();
    virtual ~CCLayerColor();

    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    static CCLayerColor* create(const ccColor4B& color);

    // Transparent black over the whole window.
    virtual bool init();
    virtual void setContentSize(const CCSize& size);
    virtual void draw();

    virtual void setColor(const ccColor3B& color);
    virtual void setOpacity(GLubyte opacity);
    // A parent's cascaded colour or opacity reaches the vertices as well.
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    // The vertex colours carry the opacity in alpha; RGB is never modified.
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB();

    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    // Window-sized.
    virtual bool initWithColor(const ccColor4B& color);
    virtual ccBlendFunc getBlendFunc();
    virtual void setBlendFunc(ccBlendFunc blendFunc);

    void changeWidthAndHeight(GLfloat w, GLfloat h);
    void changeWidth(GLfloat w);
    void changeHeight(GLfloat h);

    // The quad as a triangle strip: (0,0), (w,0), (0,h), (w,h), and their colours.
    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    virtual void updateColor();

    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];
    ccBlendFunc m_tBlendFunc;
};

// The start colour is the layer's own colour; the default vector (0, -1) puts it at the top.
class CCLayerGradient : public CCLayerColor
{
public:
    CCLayerGradient();

    static CCLayerGradient* create();
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    // Opaque black to opaque black.
    virtual bool init();
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    virtual const ccColor3B& getStartColor();
    virtual void setStartColor(const ccColor3B& color);
    virtual const ccColor3B& getEndColor();
    virtual void setEndColor(const ccColor3B& color);
    virtual GLubyte getStartOpacity();
    virtual void setStartOpacity(GLubyte o);
    virtual GLubyte getEndOpacity();
    virtual void setEndOpacity(GLubyte o);
    virtual const CCPoint& getVector();
    virtual void setVector(const CCPoint& var);
    // On: the vector is stretched so that a diagonal still reaches the pure colours at the
    // corners; off: the colours are only pure at the ends of the vector's own length.
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation();

    using CCLayerColor::initWithColor;

protected:
    virtual void updateColor();

    ccColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

NS_FN_END

#endif
