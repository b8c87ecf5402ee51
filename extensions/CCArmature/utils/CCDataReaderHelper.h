// Reads armature data files, XML or JSON, into armature records and registers every armature,
// animation and sub-texture it finds with the data manager. A path is read once until `clear`.
//
// The XML files come from a Flash-based exporter, whose conventions are converted on reading: y
// grows downward, angles are degrees, colour multipliers are percentages, and every frame is in
// armature space (the records keep it in its parent bone's space). JSON files already hold what the
// records hold.
//
// Damaged data (no document, a nameless bone, a nameless record) is a misuse check inside a script
// call; outside one it is logged and the file is read no further. Either way nothing out of the
// file's reach is touched.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCDATAREADERHELPER_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCDATAREADERHELPER_H

#include <string>
#include <vector>

#include <tinyxml2.h>

#include "extensions/CCArmature/datas/CCDatas.h"
#include "extensions/CCArmature/external_tool/Json/CSJsonDictionary.h"

NS_FN_EXT_BEGIN

// The keys of both formats.
constexpr const char* VERSION = "version";
constexpr float VERSION_2_0 = 2.0f;

constexpr const char* ARMATURES = "armatures";
constexpr const char* ARMATURE = "armature";
constexpr const char* BONE = "b";
constexpr const char* DISPLAY = "d";

constexpr const char* ANIMATIONS = "animations";
constexpr const char* ANIMATION = "animation";
constexpr const char* MOVEMENT = "mov";
constexpr const char* FRAME = "f";

constexpr const char* TEXTURE_ATLAS = "TextureAtlas";
constexpr const char* SUB_TEXTURE = "SubTexture";

constexpr const char* A_NAME = "name";
constexpr const char* A_DURATION = "dr";
constexpr const char* A_DURATION_TO = "to";
constexpr const char* A_DURATION_TWEEN = "drTW";
constexpr const char* A_LOOP = "lp";
constexpr const char* A_MOVEMENT_SCALE = "sc";
constexpr const char* A_MOVEMENT_DELAY = "dl";
constexpr const char* A_DISPLAY_INDEX = "dI";

constexpr const char* A_FENNEC_PIVOT_X = "fennec_pX";
constexpr const char* A_FENNEC_PIVOT_Y = "fennec_pY";
constexpr const char* A_PIVOT_X = "pX";
constexpr const char* A_PIVOT_Y = "pY";

constexpr const char* A_FENNEC_X = "fennec_x";
constexpr const char* A_FENNEC_Y = "fennec_y";
constexpr const char* A_X = "x";
constexpr const char* A_Y = "y";
constexpr const char* A_Z = "z";
constexpr const char* A_SCALE_X = "cX";
constexpr const char* A_SCALE_Y = "cY";
constexpr const char* A_SKEW_X = "kX";
constexpr const char* A_SKEW_Y = "kY";
constexpr const char* A_WIDTH = "width";
constexpr const char* A_HEIGHT = "height";

constexpr const char* A_PARENT = "parent";
constexpr const char* A_IS_ARMATURE = "isArmature";
constexpr const char* A_TWEEN_EASING = "twE";
constexpr const char* A_MOVEMENT = "mov";
constexpr const char* A_EVENT = "evt";
constexpr const char* A_SOUND = "sd";
constexpr const char* A_SOUND_EFFECT = "sdE";

constexpr const char* A_COLOR_TRANSFORM = "colorTransform";
constexpr const char* A_ALPHA = "a";
constexpr const char* A_RED = "r";
constexpr const char* A_GREEN = "g";
constexpr const char* A_BLUE = "b";
constexpr const char* A_ALPHA_OFFSET = "aM";
constexpr const char* A_RED_OFFSET = "rM";
constexpr const char* A_GREEN_OFFSET = "gM";
constexpr const char* A_BLUE_OFFSET = "bM";

constexpr const char* CONTOUR = "con";
constexpr const char* CONTOUR_VERTEX = "con_vt";

constexpr const char* FL_NAN = "NaN";

constexpr const char* ARMATURE_DATA = "armature_data";
constexpr const char* ANIMATION_DATA = "animation_data";
constexpr const char* TEXTURE_DATA = "texture_data";
constexpr const char* BONE_DATA = "bone_data";
constexpr const char* DISPLAY_DATA = "display_data";
constexpr const char* A_DISPLAY_TYPE = "displayType";
constexpr const char* A_PLIST = "plist";
constexpr const char* A_VERT = "vert";
constexpr const char* A_FRAG = "frag";
constexpr const char* MOVEMENT_DATA = "mov_data";
constexpr const char* MOVEMENT_BONE_DATA = "mov_bone_data";
constexpr const char* FRAME_DATA = "frame_data";
constexpr const char* CONTOUR_DATA = "contour_data";
constexpr const char* VERTEX_POINT = "vertex";
constexpr const char* COLOR_INFO = "color";

class CCDataReaderHelper
{
public:
    // The one entry for files: ".xml" is read as XML, ".json" and ".ExportJson" as JSON, any other
    // extension (letter case counts) not at all. The path is recorded whatever happens next.
    static void addDataFromFile(const char* filePath);
    // Lets every path be read again.
    static void clear();

    // ---- XML
    static void addDataFromXML(const char* xmlPath);
    static void addDataFromCache(const char* pFileContent, size_t length);
    static void addDataFromCache(const char* pFileContent);

    static CCArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML);
    static CCBoneData* decodeBone(tinyxml2::XMLElement* boneXML);
    static CCDisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML);

    static CCAnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML);
    static CCMovementData* decodeMovement(tinyxml2::XMLElement* movementXML, CCArmatureData* armatureData);
    static CCMovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml, tinyxml2::XMLElement* parentXml);
    static CCFrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml);

    static CCTextureData* decodeTexture(tinyxml2::XMLElement* textureXML);
    static CCContourData* decodeContour(tinyxml2::XMLElement* contourXML);

    // ---- JSON
    static void addDataFromJson(const char* filePath);
    static void addDataFromJsonCache(const char* fileContent);

    static CCArmatureData* decodeArmature(cs::CSJsonDictionary& json);
    static CCBoneData* decodeBone(cs::CSJsonDictionary& json);
    static CCDisplayData* decodeBoneDisplay(cs::CSJsonDictionary& json);

    static CCAnimationData* decodeAnimation(cs::CSJsonDictionary& json);
    static CCMovementData* decodeMovement(cs::CSJsonDictionary& json);
    static CCMovementBoneData* decodeMovementBone(cs::CSJsonDictionary& json);
    static CCFrameData* decodeFrame(cs::CSJsonDictionary& json);

    static CCTextureData* decodeTexture(cs::CSJsonDictionary& json);
    static CCContourData* decodeContour(cs::CSJsonDictionary& json);

    static void decodeNode(CCBaseData* node, cs::CSJsonDictionary& json);

    // The XML format version in force: each file's root may set it, and it then stays for later
    // files that do not say.
    static float getFlashToolVersion() { return s_FlashToolVersion; }
    static float getPositionReadScale() { return s_PositionReadScale; }

private:
    static std::vector<std::string> s_arrConfigFileList;
    static float s_PositionReadScale;
    static float s_FlashToolVersion;
};

NS_FN_EXT_END

#endif
