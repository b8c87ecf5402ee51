// Decoding of ".ccbi" scene files: the bit-packed integers, compact floats, strings,
// header, string cache, sequences and keyframes. The bytes come from outside the
// program, so every read is checked against the end of the data: a file that is cut
// short, names a cache entry it does not have or carries an over-long integer code
// marks the reader failed, and from then on reads give zero values and the read
// yields nothing.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBREADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBREADER_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CCBOwnerProtocols.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

namespace fennec {

class CCData;
class CCScene;
class CCSpriteFrame;

namespace extension {

class CCBAnimationManager;
class CCNodeLoader;
class CCNodeLoaderLibrary;
class CCBKeyframe;
class CCBSequence;
class CCBSequenceProperty;

enum
{
    kCCBVersion = 5
};

enum
{
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize,
    kCCBPropTypePoint,
    kCCBPropTypePointLock,
    kCCBPropTypeScaleLock,
    kCCBPropTypeDegrees,
    kCCBPropTypeInteger,
    kCCBPropTypeFloat,
    kCCBPropTypeFloatVar,
    kCCBPropTypeCheck,
    kCCBPropTypeSpriteFrame,
    kCCBPropTypeTexture,
    kCCBPropTypeByte,
    kCCBPropTypeColor3,
    kCCBPropTypeColor4FVar,
    kCCBPropTypeFlip,
    kCCBPropTypeBlendmode,
    kCCBPropTypeFntFile,
    kCCBPropTypeText,
    kCCBPropTypeFontTTF,
    kCCBPropTypeIntegerLabeled,
    kCCBPropTypeBlock,
    kCCBPropTypeAnimation,
    kCCBPropTypeCCBFile,
    kCCBPropTypeString,
    kCCBPropTypeBlockCCControl,
    kCCBPropTypeFloatScale,
    kCCBPropTypeFloatXY
};

enum
{
    kCCBSizeTypeAbsolute = 0,
    kCCBSizeTypePercent,
    kCCBSizeTypeRelativeContainer,
    kCCBSizeTypeHorizontalPercent,
    kCCBSizeTypeVerticalPercent,
    kCCBSizeTypeMultiplyResolution
};

// Which platforms a property applies to; values for others are read and dropped.
enum
{
    kCCBPlatformAll = 0,
    kCCBPlatformIOS,
    kCCBPlatformMac
};

enum
{
    kCCBTargetTypeNone = 0,
    kCCBTargetTypeDocumentRoot = 1,
    kCCBTargetTypeOwner = 2
};

enum
{
    kCCBFloat0 = 0,
    kCCBFloat1,
    kCCBFloatMinus1,
    kCCBFloat05,
    kCCBFloatInteger,
    kCCBFloatFull
};

enum
{
    kCCBKeyframeEasingInstant = 0,
    kCCBKeyframeEasingLinear,
    kCCBKeyframeEasingCubicIn,
    kCCBKeyframeEasingCubicOut,
    kCCBKeyframeEasingCubicInOut,
    kCCBKeyframeEasingElasticIn,
    kCCBKeyframeEasingElasticOut,
    kCCBKeyframeEasingElasticInOut,
    kCCBKeyframeEasingBounceIn,
    kCCBKeyframeEasingBounceOut,
    kCCBKeyframeEasingBounceInOut,
    kCCBKeyframeEasingBackIn,
    kCCBKeyframeEasingBackOut,
    kCCBKeyframeEasingBackInOut
};

// The placeholder of a nested scene file; the reader puts the file's root in its place.
class CCBFile : public CCNode
{
public:
    ~CCBFile() override;
    static CCBFile* create();
    CCNode* getCCBFileNode() const { return m_pCCBFileNode; }
    void setCCBFileNode(CCNode* pNode);

private:
    CCNode* m_pCCBFileNode = NULL;
};

class CCBReader : public CCObject
{
public:
    CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary, CCBMemberVariableAssigner* pCCBMemberVariableAssigner = NULL,
              CCBSelectorResolver* pCCBSelectorResolver = NULL, CCNodeLoaderListener* pCCNodeLoaderListener = NULL);
    // For a nested file: shares the library, callbacks, root path and loaded sheets of the outer reader.
    explicit CCBReader(CCBReader* pCCBReader);
    // Without a library of its own the reader uses the shared one.
    CCBReader();
    ~CCBReader() override;

    CCNode* readNodeGraphFromFile(const char* pCCBFileName);
    CCNode* readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner);
    CCNode* readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize);
    CCNode* readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize);
    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName);
    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner);
    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize);
    static CCScene* createScene(CCNode* pNode);

    CCNode* readFileWithCleanUp(bool bCleanUp, CCDictionary* am);
    CCNode* readNodeGraph(CCNode* pParent);
    void cleanUpNodeGraph(CCNode* pNode);
    // Reads the nested file a placeholder names; NULL when it is missing, damaged, refers
    // back to a file being read, or nests too deep.
    CCNode* readNestedFile(const std::string& ccbFileName, CCNode* pParent);

    CCObject* getOwner() const { return m_pOwner; }
    CCDictionary* getAnimationManagers() const { return m_pAnimationManagers; }
    void setAnimationManagers(CCDictionary* x) { m_pAnimationManagers = x; }
    CCBSelectorResolver* getCCBSelectorResolver() const { return m_pCCBSelectorResolver; }
    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return m_pCCBMemberVariableAssigner; }
    CCNodeLoaderLibrary* getCCNodeLoaderLibrary() const { return m_pCCNodeLoaderLibrary; }
    // Names of the current node's properties that have keyframes; empty between nodes.
    const std::set<std::string>& getAnimatedProperties() const { return m_animatedProps; }

    void addOwnerOutletName(std::string name);
    void addOwnerOutletNode(CCNode* node);
    void addOwnerCallbackName(std::string name);
    void addOwnerCallbackNode(CCNode* node);
    void addOwnerCallbackControlEvents(unsigned int type);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackNode(CCNode* node);
    void addDocumentCallbackControlEvents(unsigned int eventType);
    CCArray* getOwnerOutletNames();
    CCArray* getOwnerOutletNodes() const { return m_pOwnerOutletNodes; }
    CCArray* getOwnerCallbackNames();
    CCArray* getOwnerCallbackNodes() const { return m_pOwnerCallbackNodes; }
    CCArray* getOwnerCallbackControlEvents() const { return m_pOwnerCallbackControlEvents; }
    CCArray* getNodesWithAnimationManagers() const { return m_pNodesWithAnimationManagers; }
    CCArray* getAnimationManagersForNodes() const { return m_pAnimationManagersForNodes; }

    // Nested files deeper than this are refused.
    static const int kMaxNestingDepth = 16;
    // One read with all its nested files builds at most this many nodes, nested at most this
    // deep: the reader recurses once per level, and a few small files that each name the next
    // several times would otherwise ask for nodes without end.
    static const int kMaxNodeDepth = 256;
    static const unsigned int kMaxNodesPerRead = 65536;

    // Starts reading these bytes from the front (the data is retained).
    void setData(CCData* pData);
    bool isFailed() const { return m_bFailed; }
    int getCurrentByte() const { return m_nCurrentByte; }

    bool getBit();
    void alignBits();
    int readInt(bool pSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    std::string readUTF8();
    std::string readCachedString();

    bool readHeader();
    bool readStringCache();
    bool readSequences();
    CCBKeyframe* readKeyframe(int type);
    // A frame of a sheet (loaded once per reader) or, with no sheet, a whole image; NULL
    // when neither can be found.
    CCSpriteFrame* loadSpriteFrame(const std::string& sheet, const std::string& spriteFile);
    bool readCallbackKeyframesForSeq(CCBSequence* seq);
    bool readSoundKeyframesForSeq(CCBSequence* seq);

    CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }
    void setAnimationManager(CCBAnimationManager* pManager);
    const std::string& getCCBRootPath() const { return m_rootPath; }
    void setCCBRootPath(const char* pRootPath);
    const std::set<std::string>& getLoadedSpriteSheet() const { return m_loadedSpriteSheets; }
    const std::vector<std::string>& getStringCache() const { return m_stringCache; }
    bool isJSControlled() const { return m_bJSControlled; }

    // One scale for the whole process: positions, sizes and scales whose type asks for it
    // are multiplied by it.
    static float getResolutionScale();
    static void setResolutionScale(float scale);

    static bool endsWith(const std::string& text, const std::string& ending);
    // The text after the last "/", or all of it.
    static std::string lastPathComponent(const std::string& path);
    // The text before the last ".", or all of it.
    static std::string deletePathExtension(const std::string& path);

    // Marks the file malformed; always answers false so callers can return it.
    bool fail(const char* why);

private:
    void init();
    // Reads the whole file into a new data object; NULL when it cannot be read.
    static CCData* readFileData(const std::string& path);
    void assignOutlet(int memberVarAssignmentType, const std::string& memberVarAssignmentName, CCNode* node);
    void assignCustomProperties(CCNode* node, CCNodeLoader* loader);
    bool readSequenceBlocks(CCNode* node);
    bool hasBytes(unsigned long count);
    // A count field: negative values are malformed.
    int readCount();
    // A callback or sound channel: the count, then per keyframe its time and the value
    // the given reader makes. NULL when the count is 0 or the data is damaged.
    CCBSequenceProperty* readChannel(const std::function<CCArray*()>& readValue);
    // The file being read, for log lines.
    std::string fileName() const;
    // True once this read, or the whole read it is part of, has failed; the failure is this
    // reader's too from then on.
    bool stopped();

    // Shared by a read and all its nested reads: the nodes built so far, how deep the node
    // being read lies (counted across files), and whether the node budget ran out.
    struct ReadBudget
    {
        unsigned int nodes = 0;
        int depth = 0;
        bool exceeded = false;
    };

    CCData* m_pData = NULL;
    const unsigned char* m_pBytes = NULL;
    unsigned long m_nSize = 0;
    int m_nCurrentByte = -1;
    int m_nCurrentBit = -1;
    bool m_bFailed = false;
    std::vector<std::string> m_stringCache;
    std::set<std::string> m_loadedSpriteSheets;
    CCBAnimationManager* m_pAnimationManager = NULL;
    std::string m_rootPath;
    bool m_bJSControlled = false;

    CCObject* m_pOwner = NULL;
    CCDictionary* m_pAnimationManagers = NULL;
    std::set<std::string> m_animatedProps;
    CCNodeLoaderLibrary* m_pCCNodeLoaderLibrary = NULL;
    CCNodeLoaderListener* m_pCCNodeLoaderListener = NULL;
    CCBMemberVariableAssigner* m_pCCBMemberVariableAssigner = NULL;
    CCBSelectorResolver* m_pCCBSelectorResolver = NULL;
    std::vector<std::string> m_OwnerOutletNames;
    CCArray* m_pOwnerOutletNodes = NULL;
    CCArray* m_pNodesWithAnimationManagers = NULL;
    CCArray* m_pAnimationManagersForNodes = NULL;
    std::vector<std::string> m_OwnerCallbackNames;
    CCArray* m_pOwnerCallbackNodes = NULL;
    CCArray* m_pOwnerCallbackControlEvents = NULL;
    // The full paths of the files being read, outermost first: a file found here again
    // would include itself.
    std::vector<std::string> m_fileChain;
    ReadBudget m_budget;
    // The outermost reader's budget.
    ReadBudget* m_pBudget = &m_budget;
};

} // namespace extension
} // namespace fennec

#endif
