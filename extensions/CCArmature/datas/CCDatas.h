// The records that describe a skeletal armature apart from any node: its bones and what each can
// show, the key-framed movements that move them, and the sub-textures that sprite displays are cut
// from. File readers build them, the data manager keeps them by name, the runtime reads them.
//
// Units: positions in points with y up, skews in radians, scales as factors, colour channels as
// signed integers where 255 is full (differences may be negative), durations in whole frames.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DATAS_CCDATAS_H
#define FENNEC_EXTENSIONS_CCARMATURE_DATAS_CCDATAS_H

#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"
#include "extensions/CCArmature/utils/CCArmatureDefine.h"

NS_FN_EXT_BEGIN

// A transform and a colour: a bone's own pose, or one key frame of it.
class CCBaseData : public CCObject
{
public:
    static CCBaseData* create();

    CCBaseData();
    virtual ~CCBaseData();

    virtual void copy(const CCBaseData* node);
    // Makes this record the change from `from` to `to`; skews take the short way round unless the
    // target asks for extra turns through its tweenRotate.
    virtual void subtract(CCBaseData* from, CCBaseData* to);

    float x;
    float y;
    int zOrder;
    float skewX;
    float skewY;
    float scaleX;
    float scaleY;
    float tweenRotate;

    bool isUseColorInfo;
    int a, r, g, b;
};

enum DisplayType
{
    CS_DISPLAY_SPRITE,
    CS_DISPLAY_ARMATURE,
    CS_DISPLAY_PARTICLE,
    CS_DISPLAY_SHADER,
    CS_DISPLAY_MAX
};

class CCDisplayData : public CCObject
{
public:
    static CCDisplayData* create();
    // The texture name a display name stands for: the name without its last extension.
    static const std::string changeDisplayToTexture(const char* displayName);

    CCDisplayData();
    virtual ~CCDisplayData();

    // A kind number as read; files may carry one outside DisplayType.
    unsigned int displayType;
};

class CCSpriteDisplayData : public CCDisplayData
{
public:
    static CCSpriteDisplayData* create();

    CCSpriteDisplayData();
    virtual ~CCSpriteDisplayData();

    void setParam(const char* displayName) { this->displayName = displayName ? displayName : ""; }
    void copy(CCSpriteDisplayData* displayData);

    std::string displayName;
};

class CCArmatureDisplayData : public CCDisplayData
{
public:
    static CCArmatureDisplayData* create();

    CCArmatureDisplayData();
    virtual ~CCArmatureDisplayData();

    void setParam(const char* displayName) { this->displayName = displayName ? displayName : ""; }
    void copy(CCArmatureDisplayData* displayData);

    std::string displayName;
};

class CCParticleDisplayData : public CCDisplayData
{
public:
    static CCParticleDisplayData* create();

    CCParticleDisplayData();
    virtual ~CCParticleDisplayData();

    void setParam(const char* plist) { this->plist = plist ? plist : ""; }
    void copy(CCParticleDisplayData* displayData);

    std::string plist;
};

// Names a shader pair; no display node is made for it.
class CCShaderDisplayData : public CCDisplayData
{
public:
    static CCShaderDisplayData* create();

    CCShaderDisplayData();
    virtual ~CCShaderDisplayData();

    void setParam(const char* vert, const char* frag);
    void copy(CCShaderDisplayData* displayData);

    std::string vert;
    std::string frag;
};

class CCBoneData : public CCBaseData
{
public:
    static CCBoneData* create();

    CCBoneData();
    virtual ~CCBoneData();

    virtual bool init();

    void addDisplayData(CCDisplayData* displayData);
    CCDisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    // A display's position here is its display index.
    CCArray displayDataList;
};

class CCArmatureData : public CCObject
{
public:
    static CCArmatureData* create();

    CCArmatureData();
    ~CCArmatureData();

    bool init();
    // A bone of a name already present replaces it in the dictionary; the list keeps both.
    void addBoneData(CCBoneData* boneData);
    CCBoneData* getBoneData(const char* boneName);

    std::string name;
    CCDictionary boneDataDic;
    CCArray boneList;
};

// One key frame of one bone: the bone's pose from this frame on.
class CCFrameData : public CCBaseData
{
public:
    static CCFrameData* create();

    CCFrameData();
    ~CCFrameData();

    // The pose, duration, display index and easing; the names stay this frame's own.
    virtual void copy(CCFrameData* frameData);
    using CCBaseData::copy;

    int duration;
    CCTweenType tweenEasing;
    // Negative shows nothing.
    int displayIndex;

    std::string m_strMovement;
    std::string m_strEvent;
    std::string m_strSound;
    std::string m_strSoundEffect;
};

// The track of one bone in one movement.
class CCMovementBoneData : public CCObject
{
public:
    static CCMovementBoneData* create();

    CCMovementBoneData();
    ~CCMovementBoneData();

    virtual bool init();

    // Also keeps `duration` the sum of the frames' durations.
    void addFrameData(CCFrameData* frameData);
    CCFrameData* getFrameData(int index);

    float delay;
    float scale;
    float duration;
    std::string name;
    CCArray frameList;
};

// One named movement, such as a walk cycle; a bone without a track here is not animated by it.
class CCMovementData : public CCObject
{
public:
    static CCMovementData* create();

    CCMovementData();
    ~CCMovementData();

    void addMovementBoneData(CCMovementBoneData* movBoneData);
    CCMovementBoneData* getMovementBoneData(const char* boneName);

    std::string name;
    int duration;
    int durationTo;
    int durationTween;
    bool loop;
    CCTweenType tweenEasing;
    CCDictionary movBoneDataDic;
};

// Every movement of one armature, named like the armature.
class CCAnimationData : public CCObject
{
public:
    static CCAnimationData* create();

    CCAnimationData();
    ~CCAnimationData();

    // Each call appends the name to movementNames, also a name already there: play-by-index
    // counts in this order.
    void addMovement(CCMovementData* movData);
    CCMovementData* getMovement(const char* movementName);
    int getMovementCount();

    std::string name;
    CCDictionary movementDataDic;
    std::vector<std::string> movementNames;
};

class CCContourVertex2 : public CCObject
{
public:
    CCContourVertex2(float xx, float yy) : x(xx), y(yy) {}

    float x;
    float y;
};

// An outline of a sub-texture.
class CCContourData : public CCObject
{
public:
    static CCContourData* create();

    CCContourData();
    ~CCContourData();

    virtual bool init();

    CCArray vertexList;
};

// One sub-texture of an armature's sheet; the pivot is the anchor of a sprite display made from
// it, as fractions of its size measured from the bottom left.
class CCTextureData : public CCObject
{
public:
    static CCTextureData* create();

    CCTextureData();
    ~CCTextureData();

    virtual bool init();

    void addContourData(CCContourData* contourData);

    float height;
    float width;
    float pivotX;
    float pivotY;
    std::string name;
    CCArray contourDataList;
};

NS_FN_EXT_END

#endif
