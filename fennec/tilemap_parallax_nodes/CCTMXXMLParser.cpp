/*
 * Turns a TMX document into map, tileset, layer and object group records by reacting to SAX
 * events. A format or init call prepares empty containers and runs a parser with the map info as
 * its delegate, and startElement hands known tags to their handlers. The handlers share state: the
 * record appended last is the current one, and the parent element decides where a property goes.
 * Tile data passes through startData, textHandler and endData in that order. Map sizes must be
 * known before object groups and objects are read, because positions are computed from them.
 */
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <zlib.h>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/base64.h"
#include "support/zip_support/ZipUtils.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

NS_FN_BEGIN

namespace {

// Leading digits like atoi, but clamped to the int range instead of overflowing.
long long readInteger(const std::string& text)
{
    errno = 0;
    // Text without leading digits gives 0 and "12.7" gives 12. Text too long even for 64 bits
    // comes back as the nearest 64-bit limit, so the clamps below still give the right end of the
    // int range.
    const long long value = strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return value;
}

float readDecimal(const std::string& text)
{
    return static_cast<float>(atof(text.c_str()));
}

// (int) of a float without undefined behaviour for values no int can hold.
long long truncateToInt(double value)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= double(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= double(INT_MIN)) {
        return INT_MIN;
    }
    // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(static_cast<int>(value));
}

CCString* decimalText(long long value)
{
    return CCString::createWithFormat("%lld", value);
}

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly: "maps/a/level.tmx" gives
    // "maps/a/". A path without a slash gives the empty text.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Little-endian 32-bit tile ids from the decoded bytes, whatever the host's byte order. The
// hexagonal turn bit is cleared here, so every reader of the array sees plain ids; turned
// tells whether any cell had it.
unsigned int* tilesFromBytes(const unsigned char* bytes, unsigned int count, bool* turned)
{
    // The caller owns this array and must free it with delete[]. The bytes must hold at least
    // count x 4 entries, since nothing here checks their length.
    unsigned int* tiles = new unsigned int[count];
    *turned = false;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned char* b = bytes + size_t(i) * 4;
        // Each byte is widened to unsigned before its shift, because shifting a promoted int by 24
        // could run into the sign bit. The bytes 05 00 00 10 (hex) give 0x10000005, which is
        // stored as 5 and sets turned.
        const unsigned int gid = unsigned(b[0]) | (unsigned(b[1]) << 8) | (unsigned(b[2]) << 16) | (unsigned(b[3]) << 24);
        *turned = *turned || (gid & kCCTMXTileRotatedHexFlag) != 0;
        tiles[i] = gid & ~kCCTMXTileRotatedHexFlag;
    }
    return tiles;
}

}  // namespace

// An element's attributes by name; a name given twice keeps its first value.
class TMXAttributes
{
public:
    explicit TMXAttributes(const char** atts)
    {
        // The array alternates names and values and ends with a null pointer. Testing both entries
        // of a pair keeps a name without a value from being read past the end.
        for (int i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
            // Names and values are copied into the map, and emplace leaves an existing entry
            // alone.
            m_values.emplace(atts[i], atts[i + 1]);
        }
    }
    // A missing attribute reads as the empty text.
    const std::string& valueForKey(const char* name) const
    {
        // A function static gives the returned reference something to point at when the name is
        // missing. References to found values last as long as this object.
        static const std::string empty;
        const auto found = m_values.find(name);
        return found == m_values.end() ? empty : found->second;
    }

private:
    std::map<std::string, std::string> m_values;
};

CCString* ccTMXPropertyNamed(CCDictionary* properties, const char* name)
{
    if (properties == nullptr || name == nullptr) {
        return nullptr;
    }
    // A value stored under the name with a type other than CCString gives null as well.
    return dynamic_cast<CCString*>(properties->objectForKey(name));
}

// The 0 result doubles as a refusal: startLayer raises an error on it and endData stores no tiles.
unsigned int ccTMXLayerCellCount(const CCSize& layerSize)
{
    const long long width = truncateToInt(layerSize.width);
    const long long height = truncateToInt(layerSize.height);
    // Both factors fit an int, so their 64-bit product cannot overflow before it is compared. 2048
    // x 2048 is exactly the 4194304 allowed; 2049 x 2048 gives 0.
    if (width <= 0 || height <= 0 || width * height > (long long)kCCTMXMaxLayerCells) {
        return 0;
    }
    return static_cast<unsigned int>(width * height);
}

// ---------------------------------------------------------------- CCTMXLayerInfo

CCTMXLayerInfo::CCTMXLayerInfo()
    : m_pProperties(new CCDictionary()),
      m_tLayerSize(CCSizeZero),
      m_pTiles(nullptr),
      m_bVisible(true),
      m_cOpacity(255),
      m_bOwnTiles(true),
      m_uMinGID(100000),
      m_uMaxGID(0),
      m_tOffset(CCPointZero),
      m_uTileCount(0)
{
}

CCTMXLayerInfo::~CCTMXLayerInfo()
{
    CC_SAFE_RELEASE(m_pProperties);
    // Tiles that takeTiles has given away belong to the caller, so the flag decides whether the
    // array is freed here.
    if (m_bOwnTiles) {
        delete[] m_pTiles;
    }
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties)
{
    ccTMXAssignRetained(m_pProperties, properties);
}

// The old array is freed before the new one is stored, so tiles must not be the array already
// held. It must come from new[], because this info later frees it with delete[].
void CCTMXLayerInfo::setTileArray(unsigned int* tiles, unsigned int count)
{
    if (m_bOwnTiles) {
        delete[] m_pTiles;
    }
    m_pTiles = tiles;
    // A null array has no cells whatever count says, which keeps the count usable as a bound for
    // reading the array.
    m_uTileCount = tiles != nullptr ? count : 0;
    m_bOwnTiles = true;
}

// Pointer, count and ownership are cleared together, so the info looks like a layer without tiles.
// A later setTileArray makes it an owner again.
unsigned int* CCTMXLayerInfo::takeTiles()
{
    unsigned int* tiles = m_pTiles;
    m_pTiles = nullptr;
    m_uTileCount = 0;
    m_bOwnTiles = false;
    return tiles;
}

// ---------------------------------------------------------------- CCTMXTilesetInfo

CCTMXTilesetInfo::CCTMXTilesetInfo()
    : m_uFirstGid(0), m_tTileSize(CCSizeZero), m_uSpacing(0), m_uMargin(0), m_tImageSize(CCSizeZero)
{
}

CCTMXTilesetInfo::~CCTMXTilesetInfo() {}

// Needs m_tImageSize to be filled in beforehand, since the parser does not read the image's size;
// it stays zero until someone sets it. The gid must not be below m_uFirstGid, as the subtraction
// is unsigned and would wrap.
CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid)
{
    CCRect rect;
    rect.size = m_tTileSize;
    // The mask removes the flip bits and the hexagonal turn bit, leaving the index of the tile
    // within this tileset, counted from 0.
    const unsigned int n = (gid & kCCTMXTileNumberMask) - m_uFirstGid;
    const float step = m_tTileSize.width + float(m_uSpacing);
    // The last column has no spacing after it, so one spacing is added back before dividing. An
    // image 138 wide with margin 2, spacing 2 and tiles 32 wide gives (138 - 4 + 2) / 34 = 4
    // columns.
    const float columnsWide = (m_tImageSize.width - float(2 * m_uMargin) + float(m_uSpacing)) / step;
    // An image narrower than one tile (or a tile without width) holds no column to count in.
    if (!(step > 0) || !(columnsWide >= 1) || !std::isfinite(columnsWide)) {
        return CCRectZero;
    }
    // Converting a float of 2147483648 or more to int would be undefined, hence the cap. A partial
    // column is cut off by the conversion.
    const unsigned int columns = columnsWide >= 2147483647.0f ? 2147483647u : unsigned(int(columnsWide));
    // With the 4 columns above and a first gid of 1, gid 6 has index 5: column 1, row 1. Its x is
    // 1 x 34 + 2 = 36, and y is 36 too when the tiles are 32 high.
    rect.origin.x = float(n % columns) * (m_tTileSize.width + float(m_uSpacing)) + float(m_uMargin);
    rect.origin.y = float(n / columns) * (m_tTileSize.height + float(m_uSpacing)) + float(m_uMargin);
    return rect;
}

// ---------------------------------------------------------------- CCTMXMapInfo

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    // Held by the pool from the start: a misuse check raised as a script error while parsing
    // unwinds through here and must not leak the info.
    CCTMXMapInfo* info = new CCTMXMapInfo();
    info->autorelease();
    // When parsing fails the caller gets null and the pool frees the half-filled info. A caller
    // that wants to keep the result must retain it.
    return info->initWithTMXFile(tmxFile) ? info : nullptr;
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath)
{
    // Ownership works as in formatWithTMXFile. The resource path is given without a trailing
    // slash, because pathNextToMap adds one.
    CCTMXMapInfo* info = new CCTMXMapInfo();
    info->autorelease();
    return info->initWithXML(tmxString, resourcePath) ? info : nullptr;
}

CCTMXMapInfo::CCTMXMapInfo()
    : m_nOrientation(CCTMXOrientationOrtho),
      m_tMapSize(CCSizeZero),
      m_tTileSize(CCSizeZero),
      m_pLayers(nullptr),
      m_pTilesets(nullptr),
      m_pObjectGroups(nullptr),
      m_nParentElement(TMXPropertyNone),
      m_uParentGID(0),
      m_nLayerAttribs(TMXLayerAttribNone),
      m_bStoringCharacters(false),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr),
      m_uCurrentFirstGID(0),
      m_nExternalTilesetDepth(0),
      m_bInfinite(false)
{
}

CCTMXMapInfo::~CCTMXMapInfo()
{
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
}

// Replaces the containers and resets the parse state, so records from an earlier parse are
// dropped. A null argument leaves the stored file name or resource path as it was.
void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath)
{
    setTilesets(CCArray::create());
    setLayers(CCArray::create());
    if (tmxFileName != nullptr) {
        m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    }
    if (resourcePath != nullptr) {
        m_sResources = resourcePath;
    }
    setObjectGroups(CCArray::createWithCapacity(4));
    // A dictionary made with new starts with one reference and the setter adds another. The
    // release gives back the first, so this info is left as the holder.
    CCDictionary* properties = new CCDictionary();
    setProperties(properties);
    properties->release();
    CCDictionary* tileProperties = new CCDictionary();
    setTileProperties(tileProperties);
    tileProperties->release();

    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_nExternalTilesetDepth = 0;
    m_bInfinite = false;
}

// A map info made with new and parsed straight away (scripts can do that) still needs the
// arrays and dictionaries the events fill.
void CCTMXMapInfo::ensureContainers()
{
    // One missing container causes all five to be replaced. When all are present nothing is reset,
    // which lets a nested tileset parse add to the map being read.
    if (m_pLayers == nullptr || m_pTilesets == nullptr || m_pObjectGroups == nullptr || m_pProperties == nullptr ||
        m_pTileProperties == nullptr) {
        internalInit(nullptr, nullptr);
    }
}

bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    // internalInit must run first, because it resolves the full path that is then parsed and that
    // later locates images and tilesets.
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath)
{
    internalInit(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

bool CCTMXMapInfo::parseXMLString(const char* xmlString)
{
    // Empty text is refused before any container is made, so a failed call leaves the info as it
    // was.
    if (xmlString == nullptr || xmlString[0] == '\0') {
        return false;
    }
    ensureContainers();
    CCSAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(xmlString, static_cast<unsigned int>(strlen(xmlString)));
}

// Also called by startTileset while the map itself is still being parsed. Each call has its own
// parser but reports to the same info, and m_sTMXFileName stays the map's, so paths inside a
// tileset document are resolved next to the map.
bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename)
{
    ensureContainers();
    CCSAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename ? xmlFilename : "");
    return parser.parse(path.c_str());
}

void CCTMXMapInfo::setLayers(CCArray* layers)
{
    ccTMXAssignRetained(m_pLayers, layers);
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets)
{
    ccTMXAssignRetained(m_pTilesets, tilesets);
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups)
{
    ccTMXAssignRetained(m_pObjectGroups, groups);
}

void CCTMXMapInfo::setProperties(CCDictionary* properties)
{
    ccTMXAssignRetained(m_pProperties, properties);
}

void CCTMXMapInfo::setTileProperties(CCDictionary* tileProperties)
{
    ccTMXAssignRetained(m_pTileProperties, tileProperties);
}

// Images and tileset documents sit next to the map document; a map given as text names its
// folder through the resource path.
std::string CCTMXMapInfo::pathNextToMap(const std::string& source, bool emptyResourcePathGivesSource) const
{
    // A file name with a folder wins over the resource path: "maps/level.tmx" and "tiles.png" give
    // "maps/tiles.png". Without such a name, the resource path "maps" gives the same result.
    if (m_sTMXFileName.find('/') != std::string::npos) {
        return directoryOf(m_sTMXFileName) + source;
    }
    if (m_sResources.empty() && emptyResourcePathGivesSource) {
        return source;
    }
    return m_sResources.empty() ? source : m_sResources + "/" + source;
}

std::string CCTMXMapInfo::mapDescription() const
{
    return !m_sTMXFileName.empty() ? m_sTMXFileName
           : m_sResources.empty()  ? std::string("(map text)")
                                   : "(map text in " + m_sResources + ")";
}

void CCTMXMapInfo::logUnsupported(const std::string& what, const char* outcome) const
{
    CCLog("fennec: TMXFormat: %s: %s is not supported%s", mapDescription().c_str(), what.c_str(), outcome);
}

namespace {

template <typename T>
T* lastOf(CCArray* array)
{
    // Gives null for a missing array, an empty one, or a last entry of another type, so the
    // handlers need a single check to detect a misplaced element.
    return array != nullptr && array->count() > 0 ? dynamic_cast<T*>(array->lastObject()) : nullptr;
}

void logOrphan(const char* element)
{
    CCLog("fennec: TMXFormat: <%s> outside of its parent element is ignored", element);
}

}  // namespace

CCDictionary* CCTMXMapInfo::lastObject()
{
    // Looks in the newest group alone. A group that has no objects yet gives null even when an
    // earlier group has some.
    CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
    return group != nullptr ? lastOf<CCDictionary>(group->getObjects()) : nullptr;
}

void CCTMXMapInfo::startElement(void* ctx, const char* name, const char** atts)
{
    CC_UNUSED_PARAM(ctx);
    const TMXAttributes attributes(atts);
    const std::string element = name != nullptr ? name : "";
    // Tags without a branch here, such as "properties", change no state, so the parent element set
    // by the enclosing tag still holds for the "property" tags inside.
    if (element == "map") {
        startMap(attributes);
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "tileoffset") {
        startTileOffset(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPolygon(attributes);
    }
}

void CCTMXMapInfo::startMap(const TMXAttributes& attributes)
{
    const std::string& version = attributes.valueForKey("version");
    // Another version is reported but still parsed.
    if (version != "1.0") {
        CCLog("fennec: TMXFormat: Unsupported TMX version: %s", version.c_str());
    }
    const std::string& orientation = attributes.valueForKey("orientation");
    if (orientation == "orthogonal") {
        m_nOrientation = CCTMXOrientationOrtho;
    } else if (orientation == "isometric") {
        m_nOrientation = CCTMXOrientationIso;
    } else if (orientation == "hexagonal") {
        m_nOrientation = CCTMXOrientationHex;
    } else {
        // One line for one problem: the design's own words, then which map and what it asks.
        CCLog("fennec: TMXFomat: Unsupported orientation: %d (%s: orientation=\"%s\" is not supported)", m_nOrientation,
              mapDescription().c_str(), orientation.c_str());
    }
    // The hexagonal layout drawn here staggers odd columns; other staggers would scramble the map.
    if (orientation == "hexagonal") {
        const std::string& axis = attributes.valueForKey("staggeraxis");
        const std::string& index = attributes.valueForKey("staggerindex");
        // A missing attribute counts as agreeing with the layout, so it is not reported.
        if (!axis.empty() && axis != "x") {
            logUnsupported("staggeraxis=\"" + axis + "\"");
        }
        if (!index.empty() && index != "odd") {
            logUnsupported("staggerindex=\"" + index + "\"");
        }
    }
    // startData reads this flag for each layer and then collects no text.
    m_bInfinite = attributes.valueForKey("infinite") == "1";
    if (m_bInfinite) {
        logUnsupported("infinite=\"1\"", "; its layers are left without tiles");
    }
    // startObjectGroup scales its offset by the tile size, and startObject needs both sizes to
    // turn y around, so these must be set before either runs.
    m_tMapSize = CCSizeMake(readDecimal(attributes.valueForKey("width")), readDecimal(attributes.valueForKey("height")));
    m_tTileSize = CCSizeMake(readDecimal(attributes.valueForKey("tilewidth")),
                             readDecimal(attributes.valueForKey("tileheight")));
    m_nParentElement = TMXPropertyMap;
}

void CCTMXMapInfo::startTileset(const TMXAttributes& attributes)
{
    const std::string& source = attributes.valueForKey("source");
    if (!source.empty()) {
        // The depth is above zero while a tileset document is being parsed. Stopping here limits
        // the nesting to one level, so a document that names itself cannot recurse.
        if (m_nExternalTilesetDepth > 0) {
            CCLog("fennec: TMXFormat: a tileset file cannot name another tileset file: %s", source.c_str());
            return;
        }
        const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(pathNextToMap(source, true).c_str());
        // The first gid stands in the map's element, not in the tileset document, so it waits here
        // for the nested parse. With firstgid="65", the nested startTileset takes 65 and sets the
        // field back to 0.
        m_uCurrentFirstGID = static_cast<unsigned int>(readInteger(attributes.valueForKey("firstgid")));
        ++m_nExternalTilesetDepth;
        parseXMLFile(path.c_str());
        --m_nExternalTilesetDepth;
        // A tileset document without its own tileset must not hand its first GID to the next.
        m_uCurrentFirstGID = 0;
        return;
    }
    CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
    tileset->m_sName = attributes.valueForKey("name");
    // Zero means that no gid is waiting, so the tileset stands in the map itself and carries its
    // own firstgid.
    if (m_uCurrentFirstGID != 0) {
        tileset->m_uFirstGid = m_uCurrentFirstGID;
        m_uCurrentFirstGID = 0;
    } else {
        tileset->m_uFirstGid = static_cast<unsigned int>(readInteger(attributes.valueForKey("firstgid")));
    }
    tileset->m_uSpacing = static_cast<unsigned int>(readInteger(attributes.valueForKey("spacing")));
    tileset->m_uMargin = static_cast<unsigned int>(readInteger(attributes.valueForKey("margin")));
    tileset->m_tTileSize = CCSizeMake(readDecimal(attributes.valueForKey("tilewidth")),
                                      readDecimal(attributes.valueForKey("tileheight")));
    m_pTilesets->addObject(tileset);
    // The array now holds its own reference, so dropping the one from new leaves the array as the
    // holder.
    tileset->release();
}

void CCTMXMapInfo::startImage(const TMXAttributes& attributes)
{
    CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
    if (tileset == nullptr) {
        logOrphan("image");
        return;
    }
    // The path alone is recorded; the image is not opened and its width and height attributes are
    // not read.
    tileset->m_sSourceImage = pathNextToMap(attributes.valueForKey("source"), true);
    const std::string& trans = attributes.valueForKey("trans");
    if (!trans.empty()) {
        logUnsupported("the colour key trans=\"" + trans + "\" of tileset '" + tileset->m_sName + "'");
    }
}

void CCTMXMapInfo::startTileOffset(const TMXAttributes& attributes)
{
    CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
    const std::string& x = attributes.valueForKey("x");
    const std::string& y = attributes.valueForKey("y");
    // A missing coordinate reads as 0, so an offset that moves nothing is passed over without a
    // log line.
    if (tileset == nullptr || (readDecimal(x) == 0 && readDecimal(y) == 0)) {
        return;
    }
    logUnsupported("the tileoffset (" + x + ", " + y + ") of tileset '" + tileset->m_sName + "'");
}

void CCTMXMapInfo::startTile(const TMXAttributes& attributes)
{
    CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
    if (tileset == nullptr) {
        logOrphan("tile");
        return;
    }
    // Turns the id within the tileset into a map-wide gid: a first gid of 65 and id 3 give 68.
    // startProperty uses the same gid to find the dictionary stored below.
    m_uParentGID = tileset->m_uFirstGid + static_cast<unsigned int>(readInteger(attributes.valueForKey("id")));
    CCDictionary* properties = new CCDictionary();
    // The empty dictionary is stored at once, so a tile has an entry even when no property
    // follows.
    m_pTileProperties->setObject(properties, static_cast<intptr_t>(m_uParentGID));
    properties->release();
    m_nParentElement = TMXPropertyTile;
}

void CCTMXMapInfo::startLayer(const TMXAttributes& attributes)
{
    CCTMXLayerInfo* layer = new CCTMXLayerInfo();
    layer->m_sName = attributes.valueForKey("name");
    layer->m_tLayerSize = CCSizeMake(readDecimal(attributes.valueForKey("width")),
                                     readDecimal(attributes.valueForKey("height")));
    // Anything but "0" counts as visible, including a missing attribute.
    layer->m_bVisible = attributes.valueForKey("visible") != "0";
    const std::string& opacity = attributes.valueForKey("opacity");
    if (opacity.empty()) {
        layer->m_cOpacity = 255;
    } else {
        // Opacities outside 0..1 are held at the nearest end rather than wrapped into 8 bits.
        const long long value = truncateToInt(atof(opacity.c_str()) * 255.0);
        layer->m_cOpacity = static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    layer->m_tOffset = ccp(readDecimal(attributes.valueForKey("x")), readDecimal(attributes.valueForKey("y")));
    // The layer joins the array before its size is checked, so it already has an owner if the
    // check below raises an error.
    m_pLayers->addObject(layer);
    layer->release();
    m_nParentElement = TMXPropertyLayer;
    CCAssert(ccTMXLayerCellCount(layer->m_tLayerSize) != 0,
             "TMX: a layer's width and height must be positive and its cells no more than 4194304");
}

void CCTMXMapInfo::startObjectGroup(const TMXAttributes& attributes)
{
    CCTMXObjectGroup* group = new CCTMXObjectGroup();
    group->setGroupName(attributes.valueForKey("name").c_str());
    // The group's x and y count tiles and are stored in pixels: x="2" with tiles 32 wide gives 64.
    group->setPositionOffset(ccp(readDecimal(attributes.valueForKey("x")) * m_tTileSize.width,
                                 readDecimal(attributes.valueForKey("y")) * m_tTileSize.height));
    m_pObjectGroups->addObject(group);
    group->release();
    m_nParentElement = TMXPropertyObjectGroup;
}

void CCTMXMapInfo::startData(const TMXAttributes& attributes)
{
    CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    if (layer == nullptr) {
        logOrphan("data");
        return;
    }
    // Each layer is decoded by its own attributes: flags left from an earlier layer would
    // inflate plain data or decode text that was never stored.
    m_nLayerAttribs = TMXLayerAttribNone;
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    // Returning with storing switched off makes endElement skip endData, so the layer keeps no
    // tiles.
    if (m_bInfinite) {
        return;
    }
    // Base64 without a compression is accepted: endData then takes the decoded bytes directly as
    // tile ids.
    if (attributes.valueForKey("encoding") == "base64") {
        m_nLayerAttribs |= TMXLayerAttribBase64;
        m_bStoringCharacters = true;
    }
    const std::string& compression = attributes.valueForKey("compression");
    if (compression == "gzip") {
        m_nLayerAttribs |= TMXLayerAttribGzip;
    } else if (compression == "zlib") {
        m_nLayerAttribs |= TMXLayerAttribZlib;
    }
    // Text is gathered for base64 data alone, since that is the one form endData can decode.
    m_bStoringCharacters = (m_nLayerAttribs & TMXLayerAttribBase64) != 0;
    // The refusals name the map and the layer: an editor's default (CSV) must be findable.
    if (!compression.empty() && compression != "gzip" && compression != "zlib") {
        const std::string message = "TMX: unsupported compression method (" + mapDescription() + ": layer '" +
                                    layer->m_sName + "' is compressed with \"" + compression + "\")";
        CCAssert(false, message.c_str());
    }
    if ((m_nLayerAttribs & TMXLayerAttribBase64) == 0) {
        const std::string& encoding = attributes.valueForKey("encoding");
        const std::string data = encoding.empty()   ? std::string("XML")
                                 : encoding == "csv" ? std::string("CSV")
                                                     : "\"" + encoding + "\"";
        const std::string message = "TMX tile map: Only base64 and/or gzip/zlib maps are supported (" +
                                    mapDescription() + ": layer '" + layer->m_sName + "' holds " + data +
                                    " tile data)";
        CCAssert(false, message.c_str());
    }
}

void CCTMXMapInfo::startObject(const TMXAttributes& attributes)
{
    CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
    if (group == nullptr) {
        logOrphan("object");
        return;
    }
    const CCPoint offset = group->getPositionOffset();
    CCDictionary* object = new CCDictionary();
    static const char* const kTexts[] = {"name", "type", "width", "height", "gid"};
    for (const char* key : kTexts) {
        // These stay as the document's text, and a missing attribute is stored as empty text
        // rather than left out.
        object->setObject(CCString::create(attributes.valueForKey(key)), key);
    }
    // Fractions are cut from both terms before adding. Each fits an int, so the 64-bit sum cannot
    // overflow.
    const long long x = readInteger(attributes.valueForKey("x")) + truncateToInt(offset.x);
    object->setObject(decimalText(x), "x");
    // The document counts y down to the object's top edge; the scene counts up to its bottom.
    const long long mapHeight = truncateToInt(float(m_tMapSize.height * m_tTileSize.height));
    // A map 10 tiles high with tiles 32 high is 320 tall. An object at y 64 with height 32 and no
    // group offset gets 320 - (64 + 0) - 32 = 224.
    const long long y = mapHeight - (readInteger(attributes.valueForKey("y")) + truncateToInt(offset.y)) -
                        readInteger(attributes.valueForKey("height"));
    object->setObject(decimalText(y), "y");
    group->getObjects()->addObject(object);
    object->release();
    m_nParentElement = TMXPropertyObject;
}

void CCTMXMapInfo::startPolygon(const TMXAttributes& attributes)
{
    CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
    CCDictionary* object = lastObject();
    if (object == nullptr) {
        logOrphan("polygon");
        return;
    }
    // The group needs no null check of its own: lastObject found the object through this same
    // group.
    const CCPoint offset = group->getPositionOffset();
    // The points have the group's offset added but are not turned around like the object's own y,
    // so y keeps the document's downward direction.
    CCArray* points = CCArray::create();
    const std::string& text = attributes.valueForKey("points");
    // Every single space ends a point, so two spaces in a row leave an empty point between.
    std::string::size_type start = 0;
    // Using <= lets a trailing space produce one last empty point: "1,2 " gives two points, the
    // second without x or y. Empty text gives an empty array.
    while (!text.empty() && start <= text.size()) {
        std::string::size_type end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pointText = text.substr(start, end - start);
        CCDictionary* point = new CCDictionary();
        std::string::size_type partStart = 0;
        static const char* const kAxes[] = {"x", "y"};
        const long long axisOffset[] = {truncateToInt(offset.x), truncateToInt(offset.y)};
        for (int axis = 0; axis < 2; ++axis) {
            // Commas only separate: empty parts are skipped, as a tokenizer would.
            partStart = pointText.find_first_not_of(',', partStart);
            // A point with a single number gets x and no y, so readers must allow for missing
            // keys. Leading commas are skipped, so ",5" stores 5 as x.
            if (partStart == std::string::npos) {
                break;
            }
            std::string::size_type partEnd = pointText.find(',', partStart);
            if (partEnd == std::string::npos) {
                partEnd = pointText.size();
            }
            const long long value = readInteger(pointText.substr(partStart, partEnd - partStart)) + axisOffset[axis];
            point->setObject(decimalText(value), kAxes[axis]);
            partStart = partEnd;
        }
        points->addObject(point);
        point->release();
        start = end + 1;
    }
    object->setObject(points, "points");
}

void CCTMXMapInfo::startProperty(const TMXAttributes& attributes)
{
    const std::string& name = attributes.valueForKey("name");
    CCString* value = CCString::create(attributes.valueForKey("value"));
    CCDictionary* destination = nullptr;
    // The parent element is whichever supported tag opened last, so a property must follow its
    // owner's start tag before another such tag opens or closes.
    switch (m_nParentElement) {
    case TMXPropertyMap:
        destination = m_pProperties;
        break;
    case TMXPropertyLayer: {
        CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
        destination = layer != nullptr ? layer->getProperties() : nullptr;
        break;
    }
    case TMXPropertyObjectGroup: {
        CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
        destination = group != nullptr ? group->getProperties() : nullptr;
        break;
    }
    case TMXPropertyObject:
        destination = lastObject();
        break;
    case TMXPropertyTile:
        // startTile stored this dictionary under the same gid just before it set the parent
        // element.
        destination = dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<intptr_t>(m_uParentGID)));
        break;
    default:
        break;
    }
    if (destination == nullptr) {
        CCLog("TMX tile map: Parent element is unsupported. Cannot add property named '%s' with value '%s'",
              name.c_str(), value->getCString());
        return;
    }
    destination->setObject(value, name);
}

void CCTMXMapInfo::endElement(void* ctx, const char* name)
{
    CC_UNUSED_PARAM(ctx);
    const std::string element = name != nullptr ? name : "";
    if (element == "data") {
        // The storing flag is clear for infinite maps and for data outside a layer, so neither
        // reaches the decoder.
        if ((m_nLayerAttribs & TMXLayerAttribBase64) != 0 && m_bStoringCharacters) {
            endData();
        }
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // Closing a child does not bring its parent back: after an object ends the marker is none,
        // not the group. A group's own properties must therefore come before its objects.
        m_nParentElement = TMXPropertyNone;
    }
}

// Decodes the gathered text in stages: base64 to bytes, an optional inflate, a length check
// against the layer's size, then conversion to tile ids. The layer's array is not touched until
// the length has been checked.
void CCTMXMapInfo::endData()
{
    m_bStoringCharacters = false;
    CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    const unsigned int cells = layer != nullptr ? ccTMXLayerCellCount(layer->m_tLayerSize) : 0;
    if (cells == 0) {
        return;
    }
    // At most 4194304 x 4 = 16777216, so neither this nor the extra byte added below can overflow.
    // A layer of 10 x 10 cells expects 400 bytes.
    const unsigned int expectedBytes = cells * 4;

    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(m_sCurrentString.data()),
                                           static_cast<unsigned int>(m_sCurrentString.size()), &decoded);
    // Takes ownership at once, so the buffer is freed on each way out, including an error raised
    // by a check below.
    std::unique_ptr<unsigned char[]> decodedBytes(decoded);
    if (decoded == nullptr) {
        CCLog("fennec: TiledMap: decode data error");
        return;
    }
    m_sCurrentString.clear();

    if ((m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) != 0) {
        unsigned char* inflated = nullptr;
        unsigned int inflatedLength = 0;
        // One byte of room past the expected size tells "exactly right" from "too long" without
        // ever inflating more than that from a hostile stream.
        const int err = ZipUtils::ccInflateMemoryWithHint(decoded, static_cast<unsigned int>(decodedLength), &inflated,
                                                          &inflatedLength, expectedBytes + 1, expectedBytes + 1);
        std::unique_ptr<unsigned char[]> inflatedBytes(inflated);
        // The compressed bytes are no longer needed, and freeing them here lowers the memory held
        // while the tile array is built.
        decodedBytes.reset();
        // Z_BUF_ERROR is let through so that the check below reports it as a wrong size rather
        // than as damaged data.
        if (err != Z_OK && err != Z_BUF_ERROR) {
            CCLog("fennec: TiledMap: inflate data error");
            return;
        }
        CCAssert(err == Z_OK && inflatedLength == expectedBytes,
                 "TMX: the inflated tile data is not the layer's width x height x 4 bytes");
        setLayerTiles(layer, inflated, cells);
        return;
    }
    // Uncompressed data may be longer than expected, and the surplus is ignored, while inflated
    // data must match exactly.
    if (static_cast<unsigned int>(decodedLength) < expectedBytes) {
        decodedBytes.reset();
        CCAssert(false, "TMX: the tile data is shorter than the layer's width x height x 4 bytes");
    }
    setLayerTiles(layer, decoded, cells);
}

void CCTMXMapInfo::setLayerTiles(CCTMXLayerInfo* layer, const unsigned char* bytes, unsigned int cells)
{
    bool turned = false;
    // The ids are copied into a new array that the layer owns, so the caller can free bytes
    // afterwards. There must be at least cells x 4 of them.
    layer->setTileArray(tilesFromBytes(bytes, cells, &turned), cells);
    // The flag covers the whole layer, so there is one log line however many cells are turned.
    if (turned) {
        logUnsupported("turning tiles by 120 degrees (tile id bit 28) in layer '" + layer->m_sName + "'",
                       "; they are drawn unturned");
    }
}

void CCTMXMapInfo::textHandler(void* ctx, const char* ch, int len)
{
    CC_UNUSED_PARAM(ctx);
    // A parser may deliver one element's text in several pieces, so they are appended until
    // endData reads them. The length is passed on because the piece need not end with a zero byte.
    if (m_bStoringCharacters && ch != nullptr && len > 0) {
        m_sCurrentString.append(ch, static_cast<size_t>(len));
    }
}

NS_FN_END
