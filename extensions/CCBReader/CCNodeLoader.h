// Builds one node of a scene file: creates the node for its class, reads each property
// record and applies the value through the handler of its type. Loaders of other
// classes derive from it and fall back to it for every name they do not know.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCNODELOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCNODELOADER_H

#include <string>

#include "CCBOwnerProtocols.h"
#include "ccTypes.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace fennec {

// Pointers to these classes are all the declarations below need, so forward declarations do.
// CCPoint, CCSize and the cc* structs are passed by value and need their full headers.
class CCAnimation;
class CCNode;
class CCSpriteFrame;
class CCTexture2D;

namespace extension {

class CCBReader;

// A resolved callback: the selector and the object to call it on. The struct has no constructor or
// destructor, so its fields start unset and target is neither retained nor released here; a
// handler that keeps the target must see to its lifetime itself.
struct BlockData
{
    SEL_MenuHandler handler;
    CCObject* target;
};

// The counterpart of BlockData for controls. The selector has another type, so the two structs
// cannot stand in for each other. controlEvents is an int here but unsigned int in
// resolveCallback, so the value crosses a sign conversion on its way.
struct BlockCCControlData
{
    SEL_CCControlHandler handler;
    CCObject* target;
    int controlEvents;
};

// A derived loader overrides createCCNode to choose the node class and the onHandle functions for
// the properties that class adds. CCNodeLoaderLibrary returns the same loader for each lookup of a
// name, so a field added here is shared by successive nodes and must not hold state meant for one
// node.
class CCNodeLoader : public CCObject
{
public:
    CCNodeLoader();
    ~CCNodeLoader() override;

    // Static, so it is hidden and not overridden: each derived class has to declare its own
    // loader(), or the call through its name would yield a plain CCNodeLoader.
    static CCNodeLoader* loader();

    virtual CCNode* loadCCNode(CCNode* pParent, CCBReader* pCCBReader);
    // pNode must be of the class this loader's createCCNode makes, because derived handlers
    // static_cast it without a check. Passing another kind of node is undefined behaviour.
    virtual void parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The custom properties of the node whose properties were parsed last.
    virtual CCDictionary* getCustomProperties();

protected:
    // The node class chosen here is a promise to the handlers, which cast to it. A subclass that
    // inherits handlers may return only the class they cast to or one derived from it.
    virtual CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader);

    // Each parse function has an onHandle function of the same suffix that takes the type returned
    // here. Overriding a parse function changes the value its handler sees; overriding the handler
    // changes only what is done with it. A new property type needs both.
    virtual CCPoint parsePropTypePosition(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual CCPoint parsePropTypePoint(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCPoint parsePropTypePointLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCSize parsePropTypeSize(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float* parsePropTypeScaleLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual float parsePropTypeFloat(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float parsePropTypeDegrees(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual float parsePropTypeFloatScale(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual int parsePropTypeInteger(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual int parsePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The bare pointer carries no length. The particle loader reads element 0 as the value and
    // element 1 as the variance, so at least two floats must stand behind it: {2.0, 0.5} for
    // "life" becomes setLife(2.0) and setLifeVar(0.5).
    virtual float* parsePropTypeFloatVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual bool parsePropTypeCheck(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual CCSpriteFrame* parsePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                                    const char* pPropertyName);
    virtual CCAnimation* parsePropTypeAnimation(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCTexture2D* parsePropTypeTexture(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual unsigned char parsePropTypeByte(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual ccColor3B parsePropTypeColor3(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    // Two colours in a row, the base colour and then its variance, as the particle loader's
    // handler indexes them.
    virtual ccColor4F* parsePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual bool* parsePropTypeFlip(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual ccBlendFunc parsePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The text functions return a std::string by value while their handlers take a const char*. A
    // pointer taken from such a string is good only as long as the string lives, so a handler that
    // keeps the text must copy it.
    virtual std::string parsePropTypeFntFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeString(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeText(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeFontTTF(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual BlockData* parsePropTypeBlock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual BlockCCControlData* parsePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCNode* parsePropTypeCCBFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Shares float* with the ScaleLock and FloatVar functions, so the compiler will not notice
    // when the result of one is handed to the handler of another.
    virtual float* parsePropTypeFloatXY(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);

    // An override compares pPropertyName with the names it knows, applies the value on a match and
    // otherwise calls the base version of the same function with unchanged arguments. Without that
    // last call the properties handled further up the chain would be lost for the derived class.
    virtual void onHandlePropTypePosition(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPosition,
                                          CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPoint,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypePointLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPointLock,
                                           CCBReader* pCCBReader);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeScaleLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* pScaleLock,
                                           CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloat,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeDegrees(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pDegrees,
                                         CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloatScale,
                                            CCBReader* pCCBReader);
    virtual void onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int pInteger,
                                         CCBReader* pCCBReader);
    // The record's type picks the handler before its name is looked at. The particle loader
    // matches "emitterMode" here and not in the plain integer handler, so the same name stored as
    // an Integer record would fall through to the base class.
    virtual void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                int pIntegerLabeled, CCBReader* pCCBReader);
    // The array is borrowed: the particle loader's override copies its two elements into setters
    // and neither keeps nor frees the pointer.
    virtual void onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* pFoatVar,
                                          CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatXY(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* pFoatVar,
                                         CCBReader* pCCBReader);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    // The frame can be NULL. An override should test for that after matching the name, as
    // CCScale9SpriteLoader does, so that the node keeps what it has.
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    virtual void onHandlePropTypeAnimation(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCAnimation* pCCAnimation, CCBReader* pCCBReader);
    virtual void onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCTexture2D* pCCTexture2D, CCBReader* pCCBReader);
    virtual void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B,
                                        CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* pFlip,
                                      CCBReader* pCCBReader);
    // Matching a name and doing nothing is also a valid answer: CCScale9SpriteLoader does so for
    // "blendFunc" to keep the record from reaching the base handler.
    virtual void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFntFile,
                                         CCBReader* pCCBReader);
    virtual void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pString,
                                        CCBReader* pCCBReader);
    virtual void onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontTTF,
                                         CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName, BlockData* pBlockData,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                BlockCCControlData* pBlockCCControlData, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pCCBFileNode,
                                         CCBReader* pCCBReader);

    // Logs the name nobody knows; the property is skipped.
    void unexpectedProperty(const char* pPropertyName);
    // Stores a value the node's class has no property for; an empty name cannot be a key.
    void addCustomProperty(const char* pPropertyName, CCBValue* pValue);

private:
    // Reads one property record's value and hands it to its handler when it applies.
    // False when the file is damaged and the read must end.
    bool parseProperty(int type, const char* pPropertyName, bool setProp, CCNode* pNode, CCNode* pParent,
                       CCBReader* pCCBReader);
    // The callback named by a Block or BlockCCControl record, resolved on its target.
    bool resolveCallback(CCNode* pNode, CCBReader* pCCBReader, const std::string& selectorName, int selectorTarget,
                         unsigned int controlEvents, bool forControl, CCObject** target, SEL_MenuHandler* menuHandler,
                         SEL_CCControlHandler* controlHandler);

    // Belongs to the loader and not to a node, so read it before the same loader parses its next
    // node.
    CCDictionary* m_pCustomProperties = NULL;
};

// The static factory every loader class offers: a new autoreleased loader of that class.
template <typename T>
T* newAutoreleasedLoader()
{
    // The creator's reference is handed to the autorelease pool, so a caller that wants to keep
    // the loader must retain it, as registerCCNodeLoader does. T needs a default constructor that
    // is accessible from here.
    T* loader = new T();
    loader->autorelease();
    return loader;
}

} // namespace extension
} // namespace fennec

#endif
