// The armature data readers: which file is read (once), the XML format with its conversions, and
// the JSON format.
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCTransformHelp.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Turns exported armature data into records and hands them to the shared CCArmatureDataManager
// under their own names. A path goes in at addDataFromFile, which picks XML or JSON by extension.
// The file's bytes then reach addDataFromCache or addDataFromJsonCache, where nested decode
// methods build each record from the outside in. Armatures are registered before animations,
// because XML animations look up their armature to find bone parents. The seen-file list, position
// scale, tool version and current file name are static state shared by all reads. Broken data
// throws a DataFileRefusal, which readRefusable catches and reports.
NS_FN_EXT_BEGIN

std::vector<std::string> CCDataReaderHelper::s_arrConfigFileList;
// Multiplies the x and y of XML frames and of JSON bones and frames while they are read. Texture
// sizes, pivots and contour points are not scaled, and a change does not touch records that are
// already built.
float CCDataReaderHelper::s_PositionReadScale = 1.0f;
// Decides which attribute names the XML frames and textures are read by. A root element with a
// readable version overwrites it, and the value then holds for later files that carry none.
float CCDataReaderHelper::s_FlashToolVersion = VERSION_2_0;

namespace {

// Degrees to radians in single precision, as the exporter's angles have always been read.
const float kDegreesToRadians = 0.017453292f;

const char* const kXmlUnreadable = "XML error  or  XML is empty.";
// What the registry's dictionaries say to a record without a name.
const char* const kNamelessRecord = "Invalid Argument!";
// Used by the XML bone reader only; a nameless JSON bone is refused with kNamelessRecord.
const char* const kNamelessBone = "CCDataReaderHelper::decodeBone() - a bone needs a non-empty name";

// Stops reading a file. Caught where the file's reading began, and reported there as a misuse
// check once nothing of the reader is left on the stack.
struct DataFileRefusal
{
    // An owned copy, because the text may be built in a local string that is gone by the time the
    // handler reads it.
    std::string message;
};

// Leaves by exception, so callers need no error return and may use what they have just tested
// without a further check. Call it only beneath readRefusable, since nothing else here catches the
// exception.
[[noreturn]] void refuse(const char* message)
{
    throw DataFileRefusal{ message };
}

// Runs after a record is decoded and before it is added to its container, so a nameless one ends
// the reading without being stored.
void requireName(const std::string& name)
{
    if (name.empty())
        refuse(kNamelessRecord);
}

// The file being read, for the messages of refusals; empty for data handed over in memory.
std::string s_readingFile;

// Ties the file name to the length of one read, so that it is cleared on a refusal too. The
// destructor empties the name instead of restoring an earlier one, so scopes must not be nested.
class ReadingFileScope
{
public:
    explicit ReadingFileScope(const char* path) { s_readingFile = path; }
    ~ReadingFileScope() { s_readingFile.clear(); }
};

// A bone whose parents lead back to it would have the armature make its parent first, without
// end. Each bone names one parent, so following the parents from every bone, and marking the
// bones whose chain is known to end, finds every loop in time linear in the bones.
void refuseBoneLoops(CCArmatureData* armatureData)
{
    // kUnseen has to be 0, because marks[name] creates a missing entry with the value 0.
    enum Mark { kUnseen = 0, kFollowing, kEnds };
    std::map<std::string, int> marks;
    CCDictionary* bones = &armatureData->boneDataDic;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(bones, element)
    {
        // Only the walk under way marks bones as followed: meeting one is meeting the walk itself.
        std::vector<std::string> followed;
        // A copy, since the walk below moves it from bone to parent. With a under b and b under c,
        // the walk from a follows a, b, c and stops at c, which has no parent. The later walks
        // from b and c stop at once on kEnds. With a under b and b under a, the third step meets a
        // again while it is still marked kFollowing, and the armature is refused.
        std::string name = element->getStrKey();
        for (;;) {
            int& mark = marks[name];
            if (mark == kEnds)
                break;
            if (mark == kFollowing) {
                const std::string message = "bone '" + name + "' of armature '" + armatureData->name +
                                            "' is its own ancestor" +
                                            (s_readingFile.empty() ? std::string() : " in " + s_readingFile);
                refuse(message.c_str());
            }
            mark = kFollowing;
            followed.push_back(name);
            // A parent the data does not describe, or the bone itself, is no parent.
            const std::string& parent = armatureData->getBoneData(name.c_str())->parentName;
            // The lookup of the parent also guards the next round, which uses getBoneData(name)
            // without a null check.
            if (parent.empty() || parent == name || armatureData->getBoneData(parent.c_str()) == nullptr)
                break;
            name = parent;
        }
        // Reached only when the walk found an end, so each bone on it is known to end as well and
        // later walks may stop there.
        for (const std::string& walked : followed)
            marks[walked] = kEnds;
    }
}

// Reads what `read` registers; a refusal ends the reading where it was. Inside a script call the
// script gets the message as an error, outside one it is logged.
template <class Read>
void readRefusable(const char* source, Read read)
{
    std::string refusal;
    // What was registered before a refusal stays registered. If the second of three armatures has
    // no name, the first is kept, while the second, the third and the file's animations and
    // textures are not added.
    try {
        read();
        return;
    } catch (const DataFileRefusal& failure) {
        refusal = failure.message;
    }
    if (!cc_assert_script_compatible(refusal.c_str()))
        CCLog("fennec: CCDataReaderHelper: %s (%s read no further)", refusal.c_str(), source);
}

// Holds a file's bytes as the file service hands them over.
std::unique_ptr<unsigned char[]> readWholeFile(const char* path, unsigned long* size)
{
    // Resolves the name through the search paths first. The caller owns the returned buffer and
    // must test it for null before using size.
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    return std::unique_ptr<unsigned char[]>(CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "r", size));
}

// Data files may hold numbers no float field can; they become infinities instead of overflowing.
float saturatedFloat(double number)
{
    // Converting a double outside the float range is undefined behaviour, so both ends are tested
    // before the cast. 1e39 becomes infinity; NaN fails both comparisons and passes through as
    // NaN.
    if (number > FLT_MAX)
        return HUGE_VALF;
    if (number < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(number);
}

// ---------------------------------------------------------------- XML attributes

std::string textOf(const XMLElement* element, const char* name)
{
    // A missing attribute and an empty one both come back as an empty string. The text is copied,
    // so records don't depend on the document's memory.
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// On a missing or unparsable attribute it returns false and leaves value alone. Callers rely on
// this to keep a record's default, by passing the field itself or by assigning only on true.
bool readFloat(const XMLElement* element, const char* name, float& value)
{
    return element->QueryFloatAttribute(name, &value) == tinyxml2::XML_SUCCESS;
}

bool readInt(const XMLElement* element, const char* name, int& value)
{
    return element->QueryIntAttribute(name, &value) == tinyxml2::XML_SUCCESS;
}

// Leaves easing as it was when the attribute is missing or is not a number. The FL_NAN text is
// tested before the integer parse, because it is a valid entry that means no easing.
void readEasing(const XMLElement* element, CCTweenType& easing)
{
    const char* text = element->Attribute(A_TWEEN_EASING);
    if (text == nullptr)
        return;
    if (std::string(text) == FL_NAN) {
        easing = NO_TWEEN_EASING;
        return;
    }
    int value = 0;
    if (readInt(element, A_TWEEN_EASING, value))
        easing = static_cast<CCTweenType>(value);
}

// Evaluated at each call, so the root's version must be stored before the first frame or texture
// is decoded.
bool readsVersion2()
{
    return CCDataReaderHelper::getFlashToolVersion() >= VERSION_2_0;
}

// A multiplier in percent and an offset, as the exporter writes a colour transform; 2.55 x 100 lies
// just under 255, so a full multiplier alone gives 254.
int colourChannel(const XMLElement* transform, const char* offsetKey, const char* multiplierKey)
{
    // Both start at the values that change nothing, so a transform may give just one of the two.
    int offset = 0;
    int multiplier = 100;
    readInt(transform, offsetKey, offset);
    readInt(transform, multiplierKey, multiplier);
    // The result is not clamped to 0..255. A multiplier of 50 with an offset of 20 gives 127.5 +
    // 20 = 147.5, stored as 147, while the same multiplier with an offset of 200 gives 327. The
    // sum is made in double, so large file values cannot overflow an int.
    return ccArmatureSaturatedInt(2.55 * multiplier + offset);
}

// The first "b" child of the movement whose name is the given one.
XMLElement* trackNamed(XMLElement* movementXML, const std::string& name)
{
    // Taking the first match agrees with decodeMovement, which also lets the first track of a name
    // count.
    for (XMLElement* track = movementXML->FirstChildElement(BONE); track; track = track->NextSiblingElement(BONE)) {
        if (textOf(track, A_NAME) == name)
            return track;
    }
    return nullptr;
}

// ---------------------------------------------------------------- JSON arrays

// Visits the objects (and arrays) of an array member in index order; other elements are skipped.
template <class Visit>
void forEachItem(cs::CSJsonDictionary& json, const char* key, Visit visit)
{
    const int count = json.getArrayItemCount(key);
    // The item is owned here and deleted after its visit, so a visitor must copy what it wants to
    // keep. An element that yields no item is passed over without shifting the indices of the
    // others.
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<cs::CSJsonDictionary> item(json.getSubItemFromArray(key, i));
        if (item)
            visit(*item);
    }
}

// A null string leaves the field as it was, so a record keeps its own default for an absent key.
void readString(cs::CSJsonDictionary& json, const char* key, std::string& field)
{
    if (const char* text = json.getItemStringValue(key))
        field = text;
}

} // namespace

// ---------------------------------------------------------------- files

void CCDataReaderHelper::addDataFromFile(const char* filePath)
{
    if (filePath == nullptr)
        return;
    const std::string path = filePath;
    // Paths are compared as given, before any search path is applied, so two spellings of one file
    // count as two files and are both read.
    if (std::find(s_arrConfigFileList.begin(), s_arrConfigFileList.end(), path) != s_arrConfigFileList.end())
        return;
    // Recorded before reading, so a missing or broken file is not tried again until clear.
    s_arrConfigFileList.push_back(path);

    // The test is case-sensitive and takes the text from the last dot on. A path without a dot, or
    // with another ending, registers nothing but is still remembered as read.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return;
    const std::string extension = path.substr(dot);
    if (extension == ".xml") {
        addDataFromXML(filePath);
    } else if (extension == ".json" || extension == ".ExportJson") {
        addDataFromJson(filePath);
    }
}

// Forgets only which files were read. Registered records, the position scale and the tool version
// stay as they are.
void CCDataReaderHelper::clear()
{
    s_arrConfigFileList.clear();
}

// ---------------------------------------------------------------- XML

void CCDataReaderHelper::addDataFromXML(const char* xmlPath)
{
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = readWholeFile(xmlPath, &size);
    // An unreadable file ends here without a message; the refusal for bad XML is raised only once
    // there are bytes to parse.
    if (!data)
        return;
    ReadingFileScope reading(xmlPath);
    addDataFromCache(reinterpret_cast<const char*>(data.get()), size);
}

// For text ended by a zero byte. Null is passed on with length 0, so that it is reported like
// unreadable XML instead of crashing in strlen.
void CCDataReaderHelper::addDataFromCache(const char* pFileContent)
{
    addDataFromCache(pFileContent, pFileContent ? strlen(pFileContent) : 0);
}

void CCDataReaderHelper::addDataFromCache(const char* pFileContent, size_t length)
{
    readRefusable("the XML armature data", [pFileContent, length]() {
        // The elements handed to the decode methods point into this document, so it has to outlive
        // them all.
        XMLDocument document;
        if (pFileContent != nullptr)
            document.Parse(pFileContent, length);
        XMLElement* root = document.RootElement();
        if (pFileContent == nullptr || document.Error() || root == nullptr)
            refuse(kXmlUnreadable);

        // Must come before any decoding, because frames and textures choose their attribute names
        // by it. NaN is rejected: it would fail the comparison in readsVersion2 and would stay in
        // force for later files.
        float version = 0.0f;
        if (readFloat(root, VERSION, version) && !std::isnan(version))
            s_FlashToolVersion = version;

        CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
        // Each of the three sections is optional, so a file may bring only animations for an
        // armature registered earlier.
        if (XMLElement* armatures = root->FirstChildElement(ARMATURES)) {
            for (XMLElement* element = armatures->FirstChildElement(ARMATURE); element;
                 element = element->NextSiblingElement(ARMATURE)) {
                CCArmatureData* armatureData = decodeArmature(element);
                requireName(armatureData->name);
                // Checked once all bones are in, since a bone may name a parent that is listed
                // after it. Registration follows the check, so a looped armature never gets into
                // the registry from here.
                refuseBoneLoops(armatureData);
                manager->addArmatureData(armatureData->name.c_str(), armatureData);
            }
        }
        // Has to follow the armatures: decodeAnimation asks the registry for the armature with the
        // animation's own name, and may find the one registered just above.
        if (XMLElement* animations = root->FirstChildElement(ANIMATIONS)) {
            for (XMLElement* element = animations->FirstChildElement(ANIMATION); element;
                 element = element->NextSiblingElement(ANIMATION)) {
                CCAnimationData* animationData = decodeAnimation(element);
                requireName(animationData->name);
                manager->addAnimationData(animationData->name.c_str(), animationData);
            }
        }
        if (XMLElement* atlas = root->FirstChildElement(TEXTURE_ATLAS)) {
            for (XMLElement* element = atlas->FirstChildElement(SUB_TEXTURE); element;
                 element = element->NextSiblingElement(SUB_TEXTURE)) {
                CCTextureData* textureData = decodeTexture(element);
                requireName(textureData->name);
                manager->addTextureData(textureData->name.c_str(), textureData);
            }
        }
    });
}

CCArmatureData* CCDataReaderHelper::decodeArmature(XMLElement* armatureXML)
{
    CCArmatureData* armatureData = CCArmatureData::create();
    armatureData->name = textOf(armatureXML, A_NAME);
    for (XMLElement* boneXML = armatureXML->FirstChildElement(BONE); boneXML;
         boneXML = boneXML->NextSiblingElement(BONE)) {
        armatureData->addBoneData(decodeBone(boneXML));
    }
    return armatureData;
}

// The name is checked before a record is made, and with a message of its own. XML bones get only a
// name, a parent and displays here; unlike the JSON reader, this one sets no pose.
CCBoneData* CCDataReaderHelper::decodeBone(XMLElement* boneXML)
{
    const std::string name = textOf(boneXML, A_NAME);
    if (name.empty())
        refuse(kNamelessBone);

    CCBoneData* boneData = CCBoneData::create();
    boneData->name = name;
    boneData->parentName = textOf(boneXML, A_PARENT);
    for (XMLElement* displayXML = boneXML->FirstChildElement(DISPLAY); displayXML;
         displayXML = displayXML->NextSiblingElement(DISPLAY)) {
        boneData->addDisplayData(decodeBoneDisplay(displayXML));
    }
    return boneData;
}

CCDisplayData* CCDataReaderHelper::decodeBoneDisplay(XMLElement* displayXML)
{
    // A missing flag leaves 0, which means a sprite. Only these two kinds come from XML; particles
    // and shaders are read from JSON alone.
    int isArmature = 0;
    readInt(displayXML, A_IS_ARMATURE, isArmature);
    const std::string name = textOf(displayXML, A_NAME);
    if (isArmature != 0) {
        CCArmatureDisplayData* displayData = CCArmatureDisplayData::create();
        displayData->displayName = name;
        return displayData;
    }
    CCSpriteDisplayData* displayData = CCSpriteDisplayData::create();
    displayData->displayName = name;
    return displayData;
}

CCAnimationData* CCDataReaderHelper::decodeAnimation(XMLElement* animationXML)
{
    CCAnimationData* animationData = CCAnimationData::create();
    animationData->name = textOf(animationXML, A_NAME);
    // May be absent: the tracks then stay in armature space.
    CCArmatureData* armatureData =
        CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData(animationData->name.c_str());
    for (XMLElement* movementXML = animationXML->FirstChildElement(MOVEMENT); movementXML;
         movementXML = movementXML->NextSiblingElement(MOVEMENT)) {
        CCMovementData* movementData = decodeMovement(movementXML, armatureData);
        requireName(movementData->name);
        animationData->addMovement(movementData);
    }
    return animationData;
}

CCMovementData* CCDataReaderHelper::decodeMovement(XMLElement* movementXML, CCArmatureData* armatureData)
{
    CCMovementData* movementData = CCMovementData::create();
    movementData->name = textOf(movementXML, A_NAME);
    readInt(movementXML, A_DURATION, movementData->duration);
    readInt(movementXML, A_DURATION_TO, movementData->durationTo);
    readInt(movementXML, A_DURATION_TWEEN, movementData->durationTween);
    int loop = 0;
    // Any non-zero number means looping. Without a readable number the record's default stands, as
    // it does for the durations above.
    if (readInt(movementXML, A_LOOP, loop))
        movementData->loop = loop != 0;
    readEasing(movementXML, movementData->tweenEasing);

    for (XMLElement* trackXML = movementXML->FirstChildElement(BONE); trackXML;
         trackXML = trackXML->NextSiblingElement(BONE)) {
        const std::string boneName = textOf(trackXML, A_NAME);
        // The first track of a name is the one that counts.
        if (movementData->getMovementBoneData(boneName.c_str()) != nullptr)
            continue;

        // The parent's track is searched for in this same movement, as its frames share the
        // timeline. It stays null when the armature is unknown, the bone is unknown or has no
        // parent, or the parent has no track here, and the frames then keep the pose the file
        // gives.
        CCBoneData* boneData = armatureData ? armatureData->getBoneData(boneName.c_str()) : nullptr;
        XMLElement* parentTrackXML = nullptr;
        if (boneData != nullptr && !boneData->parentName.empty())
            parentTrackXML = trackNamed(movementXML, boneData->parentName);

        CCMovementBoneData* trackData = decodeMovementBone(trackXML, parentTrackXML);
        requireName(trackData->name);
        movementData->addMovementBoneData(trackData);
    }
    return movementData;
}

CCMovementBoneData* CCDataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml)
{
    CCMovementBoneData* trackData = CCMovementBoneData::create();
    readFloat(movBoneXml, A_MOVEMENT_SCALE, trackData->scale);
    float delay = 0.0f;
    // Positive delays are moved down by one: 1.25 becomes 0.25 and 0.25 becomes -0.75. Zero and
    // negative values are kept as they are.
    if (readFloat(movBoneXml, A_MOVEMENT_DELAY, delay))
        trackData->delay = delay > 0.0f ? delay - 1.0f : delay;

    std::vector<XMLElement*> parentFrames;
    if (parentXml != nullptr) {
        for (XMLElement* frameXML = parentXml->FirstChildElement(FRAME); frameXML;
             frameXML = frameXML->NextSiblingElement(FRAME)) {
            parentFrames.push_back(frameXML);
        }
    }

    trackData->name = textOf(movBoneXml, A_NAME);

    // Each frame pairs with the parent frame whose span [spanStart, spanStart + spanLength) holds the
    // frame's start; past the parent's last frame that one stays. Sums are wide: file durations are
    // any int.
    int64_t frameStart = 0;
    int64_t spanStart = 0;
    int64_t spanLength = 0;
    size_t next = 0;
    XMLElement* parentFrameXML = nullptr;
    for (XMLElement* frameXML = movBoneXml->FirstChildElement(FRAME); frameXML;
         frameXML = frameXML->NextSiblingElement(FRAME)) {
        // With parent durations 5 and 10 and child durations 3, 4 and 6, the child frames start at
        // 0, 3 and 7. The first takes parent frame 0 with span [0, 5), the second keeps it, and 7
        // lies past 5, so the third moves on to parent frame 1 with span [5, 15). The search never
        // goes back, which suits starts that grow from frame to frame.
        while (next < parentFrames.size() &&
               (parentFrameXML == nullptr || frameStart < spanStart || frameStart >= spanStart + spanLength)) {
            parentFrameXML = parentFrames[next];
            // Moves to the end of the previous span, so it must run before spanLength is replaced.
            // A parent frame without a readable duration keeps the length of the one before it.
            spanStart += spanLength;
            int length = 0;
            if (readInt(parentFrameXML, A_DURATION, length))
                spanLength = length;
            ++next;
        }
        CCFrameData* frameData = decodeFrame(frameXML, parentFrameXML);
        trackData->addFrameData(frameData);
        // Uses the duration stored in the record, so a frame without the attribute advances by the
        // record's default.
        frameStart += frameData->duration;
    }
    return trackData;
}

// Converts the file's pose to the runtime's: y and skewY change sign and degrees become radians.
// Attributes that are missing leave the record's defaults. Given a parent frame, the pose is then
// worked out against that parent.
CCFrameData* CCDataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml)
{
    CCFrameData* frameData = CCFrameData::create();
    frameData->m_strMovement = textOf(frameXML, A_MOVEMENT);
    frameData->m_strEvent = textOf(frameXML, A_EVENT);
    frameData->m_strSound = textOf(frameXML, A_SOUND);
    frameData->m_strSoundEffect = textOf(frameXML, A_SOUND_EFFECT);

    const bool version2 = readsVersion2();
    float value = 0.0f;
    if (readFloat(frameXML, version2 ? A_FENNEC_X : A_X, value))
        frameData->x = value * s_PositionReadScale;
    // The file's y points down. With a scale of 0.5, a file value of 40 becomes -20.
    if (readFloat(frameXML, version2 ? A_FENNEC_Y : A_Y, value))
        frameData->y = -value * s_PositionReadScale;
    readFloat(frameXML, A_SCALE_X, frameData->scaleX);
    readFloat(frameXML, A_SCALE_Y, frameData->scaleY);
    // skewX keeps its sign while skewY is negated; 90 degrees is stored as about 1.5708 and as
    // about -1.5708.
    if (readFloat(frameXML, A_SKEW_X, value))
        frameData->skewX = value * kDegreesToRadians;
    if (readFloat(frameXML, A_SKEW_Y, value))
        frameData->skewY = -value * kDegreesToRadians;
    readInt(frameXML, A_DURATION, frameData->duration);
    readInt(frameXML, A_DISPLAY_INDEX, frameData->displayIndex);
    readInt(frameXML, A_Z, frameData->zOrder);
    readEasing(frameXML, frameData->tweenEasing);

    // Without this child the colour fields and isUseColorInfo keep their defaults. In each call
    // the plain key supplies the offset and the key ending in _OFFSET the percentage.
    if (XMLElement* colorTransform = frameXML->FirstChildElement(A_COLOR_TRANSFORM)) {
        frameData->a = colourChannel(colorTransform, A_ALPHA, A_ALPHA_OFFSET);
        frameData->r = colourChannel(colorTransform, A_RED, A_RED_OFFSET);
        frameData->g = colourChannel(colorTransform, A_GREEN, A_GREEN_OFFSET);
        frameData->b = colourChannel(colorTransform, A_BLUE, A_BLUE_OFFSET);
        frameData->isUseColorInfo = true;
    }

    if (parentFrameXml != nullptr) {
        // The parent's pose as the file has it (in armature space, y down, degrees); its scale and
        // colour do not take part.
        CCBaseData parentPose;
        if (readFloat(parentFrameXml, version2 ? A_FENNEC_X : A_X, value))
            parentPose.x = value;
        if (readFloat(parentFrameXml, version2 ? A_FENNEC_Y : A_Y, value))
            parentPose.y = -value;
        if (readFloat(parentFrameXml, A_SKEW_X, value))
            parentPose.skewX = value * kDegreesToRadians;
        if (readFloat(parentFrameXml, A_SKEW_Y, value))
            parentPose.skewY = -value * kDegreesToRadians;
        // Comes last because it needs the frame's final numbers: both poses must already have y
        // turned and angles in radians.
        CCTransformHelp::transformFromParent(*frameData, parentPose);
    }
    return frameData;
}

// XML pivots are lengths measured from the top left, while the record wants fractions with y
// counted from the bottom. Width and height are read here only to make that conversion.
CCTextureData* CCDataReaderHelper::decodeTexture(XMLElement* textureXML)
{
    CCTextureData* textureData = CCTextureData::create();
    textureData->name = textOf(textureXML, A_NAME);

    const bool version2 = readsVersion2();
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    const bool hasPivotX = readFloat(textureXML, version2 ? A_FENNEC_PIVOT_X : A_PIVOT_X, pivotX);
    const bool hasPivotY = readFloat(textureXML, version2 ? A_FENNEC_PIVOT_Y : A_PIVOT_Y, pivotY);
    readFloat(textureXML, A_WIDTH, width);
    readFloat(textureXML, A_HEIGHT, height);
    // Without a size (or a pivot) to measure by, the record's centred default stands rather than
    // a value that is not a number.
    if (hasPivotX && width != 0.0f)
        textureData->pivotX = pivotX / width;
    // A pivot 30 below the top of a texture 120 high gives (120 - 30) / 120 = 0.75. On the x axis
    // no flip is needed: 20 of 80 gives 0.25.
    if (hasPivotY && height != 0.0f)
        textureData->pivotY = (height - pivotY) / height;

    for (XMLElement* contourXML = textureXML->FirstChildElement(CONTOUR); contourXML;
         contourXML = contourXML->NextSiblingElement(CONTOUR)) {
        textureData->addContourData(decodeContour(contourXML));
    }
    return textureData;
}

CCContourData* CCDataReaderHelper::decodeContour(XMLElement* contourXML)
{
    CCContourData* contourData = CCContourData::create();
    for (XMLElement* vertexXML = contourXML->FirstChildElement(CONTOUR_VERTEX); vertexXML;
         vertexXML = vertexXML->NextSiblingElement(CONTOUR_VERTEX)) {
        float x = 0.0f;
        float y = 0.0f;
        readFloat(vertexXML, A_X, x);
        readFloat(vertexXML, A_Y, y);
        CCContourVertex2* vertex = new CCContourVertex2(x, -y);
        // The list takes its own reference, so the one from new is released right after and the
        // list becomes the sole owner.
        contourData->vertexList.addObject(vertex);
        vertex->release();
    }
    return contourData;
}

// ---------------------------------------------------------------- JSON

void CCDataReaderHelper::addDataFromJson(const char* filePath)
{
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = readWholeFile(filePath, &size);
    // The bytes are not terminated; an unreadable file reads as an empty document.
    const std::string text = data ? std::string(reinterpret_cast<const char*>(data.get()), size) : std::string();
    ReadingFileScope reading(filePath);
    addDataFromJsonCache(text.c_str());
}

// Parsing happens outside readRefusable: text that does not parse is only logged, while a refusal
// inside the records may reach a calling script as an error.
void CCDataReaderHelper::addDataFromJsonCache(const char* fileContent)
{
    cs::CSJsonDictionary json;
    if (!json.initWithDescription(fileContent)) {
        CCLog("fennec: CCDataReaderHelper: the JSON armature data does not parse; nothing registered");
        return;
    }
    readRefusable("the JSON armature data", [&json]() {
        CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
        // A section that is absent has no items and is skipped. The armatures still come first,
        // but JSON animations are decoded without looking at them.
        forEachItem(json, ARMATURE_DATA, [manager](cs::CSJsonDictionary& item) {
            CCArmatureData* armatureData = decodeArmature(item);
            requireName(armatureData->name);
            refuseBoneLoops(armatureData);
            manager->addArmatureData(armatureData->name.c_str(), armatureData);
        });
        forEachItem(json, ANIMATION_DATA, [manager](cs::CSJsonDictionary& item) {
            CCAnimationData* animationData = decodeAnimation(item);
            requireName(animationData->name);
            manager->addAnimationData(animationData->name.c_str(), animationData);
        });
        forEachItem(json, TEXTURE_DATA, [manager](cs::CSJsonDictionary& item) {
            CCTextureData* textureData = decodeTexture(item);
            requireName(textureData->name);
            manager->addTextureData(textureData->name.c_str(), textureData);
        });
    });
}

CCArmatureData* CCDataReaderHelper::decodeArmature(cs::CSJsonDictionary& json)
{
    CCArmatureData* armatureData = CCArmatureData::create();
    readString(json, A_NAME, armatureData->name);
    forEachItem(json, BONE_DATA, [armatureData](cs::CSJsonDictionary& item) {
        CCBoneData* boneData = decodeBone(item);
        // decodeBone does not check the name itself in this format, so the check stands here,
        // before the bone is stored under it.
        requireName(boneData->name);
        armatureData->addBoneData(boneData);
    });
    return armatureData;
}

// Runs decodeNode first, so a JSON bone has a pose, order and colour of its own.
CCBoneData* CCDataReaderHelper::decodeBone(cs::CSJsonDictionary& json)
{
    CCBoneData* boneData = CCBoneData::create();
    decodeNode(boneData, json);
    readString(json, A_NAME, boneData->name);
    readString(json, A_PARENT, boneData->parentName);
    forEachItem(json, DISPLAY_DATA,
                [boneData](cs::CSJsonDictionary& item) { boneData->addDisplayData(decodeBoneDisplay(item)); });
    return boneData;
}

CCDisplayData* CCDataReaderHelper::decodeBoneDisplay(cs::CSJsonDictionary& json)
{
    // An absent type counts as a sprite, and the type decides which keys are read: a name, a
    // particle's plist, or a shader's two sources.
    const int displayType = json.getItemIntValue(A_DISPLAY_TYPE, CS_DISPLAY_SPRITE);
    CCDisplayData* displayData = nullptr;
    switch (displayType) {
    case CS_DISPLAY_SPRITE: {
        CCSpriteDisplayData* sprite = CCSpriteDisplayData::create();
        readString(json, A_NAME, sprite->displayName);
        displayData = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE: {
        CCArmatureDisplayData* armature = CCArmatureDisplayData::create();
        readString(json, A_NAME, armature->displayName);
        displayData = armature;
        break;
    }
    case CS_DISPLAY_PARTICLE: {
        CCParticleDisplayData* particle = CCParticleDisplayData::create();
        readString(json, A_PLIST, particle->plist);
        displayData = particle;
        break;
    }
    case CS_DISPLAY_SHADER: {
        CCShaderDisplayData* shader = CCShaderDisplayData::create();
        readString(json, A_VERT, shader->vert);
        readString(json, A_FRAG, shader->frag);
        displayData = shader;
        break;
    }
    // An unknown kind gets an empty sprite record, so the caller always has a display to add. Type
    // 99 gives a sprite record without a name whose displayType is then set to 99.
    default:
        displayData = CCSpriteDisplayData::create();
        break;
    }
    // Kept as read, also a kind no record stands for.
    displayData->displayType = static_cast<unsigned int>(displayType);
    return displayData;
}

CCAnimationData* CCDataReaderHelper::decodeAnimation(cs::CSJsonDictionary& json)
{
    CCAnimationData* animationData = CCAnimationData::create();
    readString(json, A_NAME, animationData->name);
    forEachItem(json, MOVEMENT_DATA, [animationData](cs::CSJsonDictionary& item) {
        CCMovementData* movementData = decodeMovement(item);
        requireName(movementData->name);
        animationData->addMovement(movementData);
    });
    return animationData;
}

// Absent numbers get the defaults written here instead of the record's own, which the XML reader
// keeps. Repeated track names are not filtered here; each track is passed to addMovementBoneData.
CCMovementData* CCDataReaderHelper::decodeMovement(cs::CSJsonDictionary& json)
{
    CCMovementData* movementData = CCMovementData::create();
    // Only a boolean counts: "lp": 0 keeps the movement looping.
    movementData->loop = json.getItemBoolvalue(A_LOOP, true);
    movementData->durationTween = json.getItemIntValue(A_DURATION_TWEEN, 0);
    movementData->durationTo = json.getItemIntValue(A_DURATION_TO, 0);
    movementData->duration = json.getItemIntValue(A_DURATION, 0);
    movementData->tweenEasing = static_cast<CCTweenType>(json.getItemIntValue(A_TWEEN_EASING, TWEEN_EASING_LINEAR));
    readString(json, A_NAME, movementData->name);
    forEachItem(json, MOVEMENT_BONE_DATA, [movementData](cs::CSJsonDictionary& item) {
        CCMovementBoneData* trackData = decodeMovementBone(item);
        requireName(trackData->name);
        movementData->addMovementBoneData(trackData);
    });
    return movementData;
}

// The delay is stored as given, without the shift by one that the XML reader applies, and no
// parent track is consulted.
CCMovementBoneData* CCDataReaderHelper::decodeMovementBone(cs::CSJsonDictionary& json)
{
    CCMovementBoneData* trackData = CCMovementBoneData::create();
    trackData->delay = saturatedFloat(json.getItemFloatValue(A_MOVEMENT_DELAY, 0.0));
    trackData->scale = saturatedFloat(json.getItemFloatValue(A_MOVEMENT_SCALE, 1.0));
    readString(json, A_NAME, trackData->name);
    forEachItem(json, FRAME_DATA,
                [trackData](cs::CSJsonDictionary& item) { trackData->addFrameData(decodeFrame(item)); });
    return trackData;
}

// The pose is taken as the file has it, with no parent conversion. Of the texts, only the event is
// read. A missing duration counts as 1, so such a frame still takes up time.
CCFrameData* CCDataReaderHelper::decodeFrame(cs::CSJsonDictionary& json)
{
    CCFrameData* frameData = CCFrameData::create();
    decodeNode(frameData, json);
    frameData->duration = json.getItemIntValue(A_DURATION, 1);
    frameData->tweenEasing = static_cast<CCTweenType>(json.getItemIntValue(A_TWEEN_EASING, TWEEN_EASING_LINEAR));
    frameData->displayIndex = json.getItemIntValue(A_DISPLAY_INDEX, 0);
    readString(json, A_EVENT, frameData->m_strEvent);
    return frameData;
}

CCTextureData* CCDataReaderHelper::decodeTexture(cs::CSJsonDictionary& json)
{
    CCTextureData* textureData = CCTextureData::create();
    readString(json, A_NAME, textureData->name);
    // Unlike the XML reader, this one stores the size in the record; the pivot needs no dividing
    // by it.
    textureData->width = saturatedFloat(json.getItemFloatValue(A_WIDTH, 0.0));
    textureData->height = saturatedFloat(json.getItemFloatValue(A_HEIGHT, 0.0));
    // Fractions already; 0 when absent, unlike the record's own centred default.
    textureData->pivotX = saturatedFloat(json.getItemFloatValue(A_PIVOT_X, 0.0));
    textureData->pivotY = saturatedFloat(json.getItemFloatValue(A_PIVOT_Y, 0.0));
    forEachItem(json, CONTOUR_DATA,
                [textureData](cs::CSJsonDictionary& item) { textureData->addContourData(decodeContour(item)); });
    return textureData;
}

CCContourData* CCDataReaderHelper::decodeContour(cs::CSJsonDictionary& json)
{
    CCContourData* contourData = CCContourData::create();
    // The file lists the outline the other way round from the XML format.
    for (int i = json.getArrayItemCount(VERTEX_POINT) - 1; i >= 0; --i) {
        // Walking from the last index to the first reverses the outline: three points are added in
        // the order 2, 1, 0. Elements that are not objects are dropped.
        std::unique_ptr<cs::CSJsonDictionary> item(json.getSubItemFromArray(VERTEX_POINT, i));
        if (!item)
            continue;
        // y is kept as it is, where the XML reader negates it.
        CCContourVertex2* vertex = new CCContourVertex2(saturatedFloat(item->getItemFloatValue(A_X, 0.0)),
                                                        saturatedFloat(item->getItemFloatValue(A_Y, 0.0)));
        contourData->vertexList.addObject(vertex);
        vertex->release();
    }
    return contourData;
}

// Fills the part that bones and frames have in common. Angles and signs are taken over unchanged;
// only the position is altered, by the read scale.
void CCDataReaderHelper::decodeNode(CCBaseData* node, cs::CSJsonDictionary& json)
{
    // The scaling is done in double and the product saturated afterwards, so a large coordinate
    // with a small scale can still end up as a finite float.
    node->x = saturatedFloat(json.getItemFloatValue(A_X, 0.0) * s_PositionReadScale);
    node->y = saturatedFloat(json.getItemFloatValue(A_Y, 0.0) * s_PositionReadScale);
    node->zOrder = json.getItemIntValue(A_Z, 0);
    node->skewX = saturatedFloat(json.getItemFloatValue(A_SKEW_X, 0.0));
    node->skewY = saturatedFloat(json.getItemFloatValue(A_SKEW_Y, 0.0));
    // Scales default to 1, because a missing key read as 0 would shrink the node to nothing.
    node->scaleX = saturatedFloat(json.getItemFloatValue(A_SCALE_X, 1.0));
    node->scaleY = saturatedFloat(json.getItemFloatValue(A_SCALE_Y, 1.0));

    // Only the first element of the array is used. When there is none, the node's colour and its
    // isUseColorInfo flag stay untouched.
    std::unique_ptr<cs::CSJsonDictionary> colour(json.getSubItemFromArray(COLOR_INFO, 0));
    if (colour) {
        // Channels are plain values, not a multiplier and offset as in XML. A missing one counts
        // as 255, and none is clamped.
        node->a = colour->getItemIntValue(A_ALPHA, 255);
        node->r = colour->getItemIntValue(A_RED, 255);
        node->g = colour->getItemIntValue(A_GREEN, 255);
        node->b = colour->getItemIntValue(A_BLUE, 255);
        node->isUseColorInfo = true;
    }
}

NS_FN_EXT_END
