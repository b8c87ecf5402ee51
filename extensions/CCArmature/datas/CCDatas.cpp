// The armature records: defaults, copies, differences and the containers they keep.
#include "extensions/CCArmature/datas/CCDatas.h"

#include <cmath>
#include <cstdint>

#include "ccMacros.h"

// Builds the tree of plain records that describes an armature and finds its parts again. The
// factories return autoreleased objects, so a caller that wants one for longer must retain it or
// add it to a parent record. Records with an array go through init before a caller sees them.
// Where children are filed in a dictionary, the key is the name they carry at that moment, so
// names have to be set before adding. Poses have their own path: copy duplicates one, and subtract
// turns two key frames into the change between them.
NS_FN_EXT_BEGIN

namespace {

// Records without an init step.
template <class Record>
Record* createRecord()
{
    Record* record = new Record();
    record->autorelease();
    return record;
}

// Records whose init readies their containers; a failed init frees the record.
template <class Record>
Record* createInitialisedRecord()
{
    Record* record = new Record();
    if (!record->init()) {
        delete record;
        return nullptr;
    }
    // Comes after init has succeeded, because a record already in the autorelease pool would be
    // released again later if it were deleted above.
    record->autorelease();
    return record;
}

// Channels set by scripts may hold any integer; the difference wraps instead of overflowing.
int channelDifference(int to, int from)
{
    // The 64-bit subtraction is exact and the unsigned cast keeps its low 32 bits. From 255 to 0
    // gives -255; from -1 to 2147483647 gives 2147483648, which wraps to -2147483648.
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(to) - static_cast<int64_t>(from)));
}

// One correction toward [-pi, pi], not a loop: a tween is never asked to turn further than that
// by its frames alone.
float shortTurn(float angle)
{
    // A skew going from -3.0 to 3.0 differs by 6.0, which becomes about -0.28: the same final
    // angle, reached by the small turn instead of almost a full one.
    if (angle > M_PI)
        return static_cast<float>(angle - 2 * M_PI);
    if (angle < -M_PI)
        return static_cast<float>(angle + 2 * M_PI);
    return angle;
}

} // namespace

// ---------------------------------------------------------------- CCBaseData

CCBaseData* CCBaseData::create()
{
    return createRecord<CCBaseData>();
}

// The defaults form a neutral pose: no offset or skew, scale 1, and full colour that is marked as
// not used.
CCBaseData::CCBaseData()
: x(0.0f)
, y(0.0f)
, zOrder(0)
, skewX(0.0f)
, skewY(0.0f)
, scaleX(1.0f)
, scaleY(1.0f)
, tweenRotate(0.0f)
, isUseColorInfo(false)
, a(255)
, r(255)
, g(255)
, b(255)
{
}

CCBaseData::~CCBaseData()
{
}

// Takes over the pose, stacking order and colour but nothing a derived record adds, so copying
// into a bone record leaves its name, parent and displays alone.
void CCBaseData::copy(const CCBaseData* node)
{
    CCAssert(node != nullptr, "CCBaseData::copy() - no record to copy");
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotate = node->tweenRotate;
    isUseColorInfo = node->isUseColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// Each difference is target minus start, so adding all of it to the start gives the target: x
// going from 10 to 4 yields -6. zOrder and tweenRotate of this record are not written.
void CCBaseData::subtract(CCBaseData* from, CCBaseData* to)
{
    CCAssert(from != nullptr && to != nullptr, "CCBaseData::subtract() - needs two records");
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // One side using colour is enough. The other side then counts with the channels it holds, 255
    // by default, so a fade from a plain frame to alpha 55 gives -200.
    if (from->isUseColorInfo || to->isUseColorInfo) {
        a = channelDifference(to->a, from->a);
        r = channelDifference(to->r, from->r);
        g = channelDifference(to->g, from->g);
        b = channelDifference(to->b, from->b);
        isUseColorInfo = true;
    }

    skewX = shortTurn(skewX);
    skewY = shortTurn(skewY);

    // Added after the short-way correction, so a tween can turn more than half a revolution.
    if (to->tweenRotate != 0.0f) {
        // The extra turn enters the two skews with opposite signs. With equal start and target
        // skews and a tweenRotate of 6.28, skewX changes by 6.28 and skewY by -6.28, about one
        // whole revolution.
        skewX += to->tweenRotate;
        skewY -= to->tweenRotate;
    }
}

// ---------------------------------------------------------------- displays

CCDisplayData* CCDisplayData::create()
{
    return createRecord<CCDisplayData>();
}

// Cuts from the last dot on: "arm.left.png" gives "arm.left", and "arm" stays as it is. Null gives
// an empty name.
const std::string CCDisplayData::changeDisplayToTexture(const char* displayName)
{
    std::string textureName = displayName ? displayName : "";
    const size_t dot = textureName.find_last_of('.');
    if (dot != std::string::npos)
        textureName.erase(dot);
    return textureName;
}

CCDisplayData::CCDisplayData()
: displayType(CS_DISPLAY_SPRITE)
{
}

CCDisplayData::~CCDisplayData()
{
}

CCSpriteDisplayData* CCSpriteDisplayData::create()
{
    return createRecord<CCSpriteDisplayData>();
}

CCSpriteDisplayData::CCSpriteDisplayData()
{
    displayType = CS_DISPLAY_SPRITE;
}

CCSpriteDisplayData::~CCSpriteDisplayData()
{
}

// The kind number travels with the name, so the copy keeps what its source was read with, even if
// that differs from the constructor's value.
void CCSpriteDisplayData::copy(CCSpriteDisplayData* displayData)
{
    CCAssert(displayData != nullptr, "CCSpriteDisplayData::copy() - no record to copy");
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

CCArmatureDisplayData* CCArmatureDisplayData::create()
{
    return createRecord<CCArmatureDisplayData>();
}

CCArmatureDisplayData::CCArmatureDisplayData()
{
    // Assigned in the body because the field belongs to the base class, whose constructor has
    // already set it to the sprite kind.
    displayType = CS_DISPLAY_ARMATURE;
}

CCArmatureDisplayData::~CCArmatureDisplayData()
{
}

void CCArmatureDisplayData::copy(CCArmatureDisplayData* displayData)
{
    CCAssert(displayData != nullptr, "CCArmatureDisplayData::copy() - no record to copy");
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

CCParticleDisplayData* CCParticleDisplayData::create()
{
    return createRecord<CCParticleDisplayData>();
}

CCParticleDisplayData::CCParticleDisplayData()
{
    displayType = CS_DISPLAY_PARTICLE;
}

CCParticleDisplayData::~CCParticleDisplayData()
{
}

void CCParticleDisplayData::copy(CCParticleDisplayData* displayData)
{
    CCAssert(displayData != nullptr, "CCParticleDisplayData::copy() - no record to copy");
    plist = displayData->plist;
    displayType = displayData->displayType;
}

CCShaderDisplayData* CCShaderDisplayData::create()
{
    return createRecord<CCShaderDisplayData>();
}

CCShaderDisplayData::CCShaderDisplayData()
{
    displayType = CS_DISPLAY_SHADER;
}

CCShaderDisplayData::~CCShaderDisplayData()
{
}

void CCShaderDisplayData::setParam(const char* vertexShader, const char* fragmentShader)
{
    // Null has to be replaced first, since a std::string cannot be assigned from a null pointer.
    vert = vertexShader ? vertexShader : "";
    frag = fragmentShader ? fragmentShader : "";
}

void CCShaderDisplayData::copy(CCShaderDisplayData* displayData)
{
    CCAssert(displayData != nullptr, "CCShaderDisplayData::copy() - no record to copy");
    vert = displayData->vert;
    frag = displayData->frag;
    displayType = displayData->displayType;
}

// ---------------------------------------------------------------- bones and armatures

CCBoneData* CCBoneData::create()
{
    return createInitialisedRecord<CCBoneData>();
}

CCBoneData::CCBoneData()
{
}

CCBoneData::~CCBoneData()
{
}

bool CCBoneData::init()
{
    return displayDataList.init();
}

void CCBoneData::addDisplayData(CCDisplayData* displayData)
{
    displayDataList.addObject(displayData);
}

CCDisplayData* CCBoneData::getDisplayData(int index)
{
    // A negative index becomes a huge one, which the array's own range check refuses.
    return static_cast<CCDisplayData*>(displayDataList.objectAtIndex(static_cast<unsigned int>(index)));
}

CCArmatureData* CCArmatureData::create()
{
    return createInitialisedRecord<CCArmatureData>();
}

CCArmatureData::CCArmatureData()
{
}

CCArmatureData::~CCArmatureData()
{
}

bool CCArmatureData::init()
{
    return boneList.init();
}

// Files the bone twice: under its name for getBoneData, and in boneList in order of adding.
// Renaming the bone later does not move it to a new key.
void CCArmatureData::addBoneData(CCBoneData* boneData)
{
    CCAssert(boneData != nullptr, "Invalid Argument!");
    boneDataDic.setObject(boneData, boneData->name);
    boneList.addObject(boneData);
}

CCBoneData* CCArmatureData::getBoneData(const char* boneName)
{
    // An empty name is answered like null, so a bone added without a name is not found here
    // although boneList has it.
    if (boneName == nullptr || boneName[0] == '\0')
        return nullptr;
    return static_cast<CCBoneData*>(boneDataDic.objectForKey(boneName));
}

// ---------------------------------------------------------------- frames and movements

CCFrameData* CCFrameData::create()
{
    return createRecord<CCFrameData>();
}

// A fresh frame lasts one frame, shows the display at index 0 and eases linearly.
CCFrameData::CCFrameData()
: duration(1)
, tweenEasing(TWEEN_EASING_LINEAR)
, displayIndex(0)
{
}

CCFrameData::~CCFrameData()
{
}

void CCFrameData::copy(CCFrameData* frameData)
{
    CCAssert(frameData != nullptr, "CCFrameData::copy() - no record to copy");
    // The qualified call picks the base version; an unqualified one would choose this overload
    // again and never end. A call made through a CCBaseData pointer copies the base fields alone.
    CCBaseData::copy(frameData);
    duration = frameData->duration;
    displayIndex = frameData->displayIndex;
    tweenEasing = frameData->tweenEasing;
}

CCMovementBoneData* CCMovementBoneData::create()
{
    return createInitialisedRecord<CCMovementBoneData>();
}

CCMovementBoneData::CCMovementBoneData()
: delay(0.0f)
, scale(1.0f)
, duration(0.0f)
{
}

CCMovementBoneData::~CCMovementBoneData()
{
}

bool CCMovementBoneData::init()
{
    return frameList.init();
}

void CCMovementBoneData::addFrameData(CCFrameData* frameData)
{
    CCAssert(frameData != nullptr, "Invalid parameter!");
    frameList.addObject(frameData);
    // Durations of 5 and 3 add up to 8. The value is read once, here, so a frame's duration must
    // be final before the frame is added.
    duration += static_cast<float>(frameData->duration);
}

CCFrameData* CCMovementBoneData::getFrameData(int index)
{
    // The index counts key frames in order of adding, not time: with durations 5 and 3, index 1 is
    // the key frame that starts at 5.
    return static_cast<CCFrameData*>(frameList.objectAtIndex(static_cast<unsigned int>(index)));
}

CCMovementData* CCMovementData::create()
{
    return createRecord<CCMovementData>();
}

CCMovementData::CCMovementData()
: duration(0)
, durationTo(0)
, durationTween(0)
, loop(true)
, tweenEasing(TWEEN_EASING_LINEAR)
{
}

CCMovementData::~CCMovementData()
{
}

// The track is keyed by its own name, which must equal the bone's name for getMovementBoneData to
// find it when asked with that name.
void CCMovementData::addMovementBoneData(CCMovementBoneData* movBoneData)
{
    CCAssert(movBoneData != nullptr, "Invalid Argument!");
    movBoneDataDic.setObject(movBoneData, movBoneData->name);
}

CCMovementBoneData* CCMovementData::getMovementBoneData(const char* boneName)
{
    if (boneName == nullptr || boneName[0] == '\0')
        return nullptr;
    return static_cast<CCMovementBoneData*>(movBoneDataDic.objectForKey(boneName));
}

CCAnimationData* CCAnimationData::create()
{
    return createRecord<CCAnimationData>();
}

CCAnimationData::CCAnimationData()
{
}

CCAnimationData::~CCAnimationData()
{
}

void CCAnimationData::addMovement(CCMovementData* movData)
{
    CCAssert(movData != nullptr, "Invalid Argument!");
    movementDataDic.setObject(movData, movData->name);
    movementNames.push_back(movData->name);
}

CCMovementData* CCAnimationData::getMovement(const char* movementName)
{
    if (movementName == nullptr || movementName[0] == '\0')
        return nullptr;
    return static_cast<CCMovementData*>(movementDataDic.objectForKey(movementName));
}

int CCAnimationData::getMovementCount()
{
    // Counts different names, not calls to addMovement: after two movements called "walk" this is
    // 1 while movementNames has two entries.
    return static_cast<int>(movementDataDic.count());
}

// ---------------------------------------------------------------- textures

CCContourData* CCContourData::create()
{
    return createInitialisedRecord<CCContourData>();
}

CCContourData::CCContourData()
{
}

CCContourData::~CCContourData()
{
}

bool CCContourData::init()
{
    return vertexList.init();
}

CCTextureData* CCTextureData::create()
{
    return createInitialisedRecord<CCTextureData>();
}

// Without a pivot from the data the anchor is the middle of the sub-texture; the size is zero
// until it is filled in.
CCTextureData::CCTextureData()
: height(0.0f)
, width(0.0f)
, pivotX(0.5f)
, pivotY(0.5f)
{
}

CCTextureData::~CCTextureData()
{
}

bool CCTextureData::init()
{
    return contourDataList.init();
}

void CCTextureData::addContourData(CCContourData* contourData)
{
    contourDataList.addObject(contourData);
}

NS_FN_EXT_END
