// Reading an emitter from a particle property list: every property from its key, and the
// texture from a file beside the list or from the list itself (Base64 text of a gzip- or
// zlib-compressed image file). The embedded image is outside input, so its inflated size and
// its dimensions are capped before anything large is allocated.
#include "particle_nodes/CCParticleSystem.h"

#include <memory>
#include <string>

#include "CCConfiguration.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "platform/ios/CCImage.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"
#include "support/base64.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

NS_FN_BEGIN

namespace {

// An embedded particle image is a small file; anything inflating past this is refused.
constexpr unsigned int kMaxEmbeddedImageBytes = 16 * 1024 * 1024;

// Releases an engine object when the scope ends.
class ReleaseOnExit
{
public:
    explicit ReleaseOnExit(CCObject* object) : m_pObject(object) {}
    ~ReleaseOnExit() { CC_SAFE_RELEASE(m_pObject); }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    CCObject* m_pObject;
};

// Keeps the file service's popup notification off while a texture is looked up, so that a
// missing file raises no platform alert.
class PopupNotifyOff
{
public:
    PopupNotifyOff() : m_bWas(CCFileUtils::sharedFileUtils()->isPopupNotify())
    {
        CCFileUtils::sharedFileUtils()->setPopupNotify(false);
    }
    ~PopupNotifyOff() { CCFileUtils::sharedFileUtils()->setPopupNotify(m_bWas); }
    PopupNotifyOff(const PopupNotifyOff&) = delete;
    PopupNotifyOff& operator=(const PopupNotifyOff&) = delete;

private:
    bool m_bWas;
};

int maxTextureSide()
{
    int side = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (side <= 0) {
        GLint queried = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &queried);
        side = queried;
    }
    return side;
}

// The texture is always looked up in the property list's directory.
std::string textureNameInDirectory(std::string name, const char* dirname)
{
    if (dirname == nullptr) {
        return name;
    }
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return dirname + name;
    }
    if (name.compare(0, slash + 1, dirname) != 0) {
        return dirname + name.substr(slash + 1);
    }
    return name;
}

float floatFor(CCDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

}  // namespace

void CCParticleSystem::reportLoadFailure(const std::string& reason)
{
    if (reason.empty()) {
        return;
    }
    if (!cc_assert_script_compatible(reason.c_str())) {
        CCLog("%s", reason.c_str());
    }
}

bool CCParticleSystem::failLoad(const char* reason)
{
    m_sLoadFailure = reason;
    return false;
}

bool CCParticleSystem::initWithFile(const char* plistFile)
{
    if (readFile(plistFile)) {
        return true;
    }
    reportLoadFailure(m_sLoadFailure);
    return false;
}

bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary)
{
    return initWithDictionary(dictionary, "");
}

bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary, const char* dirname)
{
    if (readDictionary(dictionary, dirname)) {
        return true;
    }
    reportLoadFailure(m_sLoadFailure);
    return false;
}

bool CCParticleSystem::readFile(const char* plistFile)
{
    m_sLoadFailure.clear();
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFileThreadSafe(m_sPlistFile.c_str());
    if (dictionary == nullptr) {
        return failLoad("Particles: file not found");
    }
    ReleaseOnExit releaseDictionary(dictionary);

    // The directory of the name as given, not of the full path: textures are found through
    // the same search paths as the list.
    const std::string name = plistFile;
    const size_t slash = name.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    return readDictionary(dictionary, dirname.c_str());
}

bool CCParticleSystem::readDictionary(CCDictionary* dictionary, const char* dirname)
{
    m_sLoadFailure.clear();
    const int maxParticles = dictionary->valueForKey("maxParticles")->intValue();
    if (maxParticles < 0) {
        CCLog("fennec: CCParticleSystem: maxParticles %d is not a particle count", maxParticles);
        return false;
    }
    if (!initWithTotalParticles(static_cast<unsigned int>(maxParticles))) {
        return false;
    }

    m_fAngle = floatFor(dictionary, "angle");
    m_fAngleVar = floatFor(dictionary, "angleVariance");
    m_fDuration = floatFor(dictionary, "duration");
    // Stored before the texture is set, so the texture's blend rules apply to them.
    m_tBlendFunc.src = static_cast<GLenum>(dictionary->valueForKey("blendFuncSource")->intValue());
    m_tBlendFunc.dst = static_cast<GLenum>(dictionary->valueForKey("blendFuncDestination")->intValue());

    m_tStartColor = ccc4f(floatFor(dictionary, "startColorRed"), floatFor(dictionary, "startColorGreen"),
                          floatFor(dictionary, "startColorBlue"), floatFor(dictionary, "startColorAlpha"));
    m_tStartColorVar =
        ccc4f(floatFor(dictionary, "startColorVarianceRed"), floatFor(dictionary, "startColorVarianceGreen"),
              floatFor(dictionary, "startColorVarianceBlue"), floatFor(dictionary, "startColorVarianceAlpha"));
    m_tEndColor = ccc4f(floatFor(dictionary, "finishColorRed"), floatFor(dictionary, "finishColorGreen"),
                        floatFor(dictionary, "finishColorBlue"), floatFor(dictionary, "finishColorAlpha"));
    m_tEndColorVar =
        ccc4f(floatFor(dictionary, "finishColorVarianceRed"), floatFor(dictionary, "finishColorVarianceGreen"),
              floatFor(dictionary, "finishColorVarianceBlue"), floatFor(dictionary, "finishColorVarianceAlpha"));

    m_fStartSize = floatFor(dictionary, "startParticleSize");
    m_fStartSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    m_fEndSize = floatFor(dictionary, "finishParticleSize");
    m_fEndSizeVar = floatFor(dictionary, "finishParticleSizeVariance");

    // The list places the node; the source position stays at the node's origin.
    setPosition(ccp(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony")));
    m_tPosVar = ccp(floatFor(dictionary, "sourcePositionVariancex"), floatFor(dictionary, "sourcePositionVariancey"));

    m_fStartSpin = floatFor(dictionary, "rotationStart");
    m_fStartSpinVar = floatFor(dictionary, "rotationStartVariance");
    m_fEndSpin = floatFor(dictionary, "rotationEnd");
    m_fEndSpinVar = floatFor(dictionary, "rotationEndVariance");

    m_nEmitterMode = dictionary->valueForKey("emitterType")->intValue();
    if (m_nEmitterMode == kCCParticleModeGravity) {
        modeA.gravity = ccp(floatFor(dictionary, "gravityx"), floatFor(dictionary, "gravityy"));
        modeA.speed = floatFor(dictionary, "speed");
        modeA.speedVar = floatFor(dictionary, "speedVariance");
        modeA.radialAccel = floatFor(dictionary, "radialAcceleration");
        modeA.radialAccelVar = floatFor(dictionary, "radialAccelVariance");
        modeA.tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        modeA.tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
        modeA.rotationIsDir = dictionary->valueForKey("rotationIsDir")->boolValue();
    } else if (m_nEmitterMode == kCCParticleModeRadius) {
        modeB.startRadius = floatFor(dictionary, "maxRadius");
        modeB.startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        modeB.endRadius = floatFor(dictionary, "minRadius");
        modeB.endRadiusVar = 0.0f;
        modeB.rotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        modeB.rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    } else {
        return failLoad("Invalid emitterType in config file");
    }

    m_fLife = floatFor(dictionary, "particleLifespan");
    m_fLifeVar = floatFor(dictionary, "particleLifespanVariance");
    // A list without a life span fills the emitter to its total in every step.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched emitter draws with its batch node's texture.
    if (m_pBatchNode != nullptr) {
        return true;
    }
    m_bOpacityModifyRGB = false;
    return loadTexture(dictionary, dirname);
}

bool CCParticleSystem::loadTexture(CCDictionary* dictionary, const char* dirname)
{
    const std::string name = textureNameInDirectory(dictionary->valueForKey("textureFileName")->getCString(), dirname);
    // A name without a file part names the directory, which every list in it shares: such a
    // list's embedded texture is cached under the list's own path instead.
    const bool hasFilePart = !name.empty() && name.back() != '/';
    const std::string cacheKey = hasFilePart ? name : m_sPlistFile;

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = nullptr;
    if (hasFilePart) {
        PopupNotifyOff quiet;
        texture = cache->addImage(name.c_str());
    } else if (!cacheKey.empty()) {
        texture = cache->textureForKey(cacheKey.c_str());
    }
    if (texture != nullptr) {
        setTexture(texture);
        return true;
    }

    const std::string embedded = dictionary->valueForKey("textureImageData")->getCString();
    if (!embedded.empty() && !decodeEmbeddedTexture(embedded, cacheKey.empty() ? nullptr : cacheKey.c_str())) {
        return false;
    }
    if (m_pTexture == nullptr) {
        return failLoad("CCParticleSystem: error loading the texture");
    }
    return true;
}

bool CCParticleSystem::decodeEmbeddedTexture(const std::string& base64, const char* cacheKey)
{
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(base64.data()),
                                           static_cast<unsigned int>(base64.size()), &decoded);
    std::unique_ptr<unsigned char[]> decodedBytes(decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        return failLoad("CCParticleSystem: error decoding textureImageData");
    }

    unsigned char* inflated = nullptr;
    const int inflatedLength =
        ZipUtils::ccInflateMemoryWithLimit(decoded, static_cast<unsigned int>(decodedLength), &inflated,
                                           kMaxEmbeddedImageBytes);
    std::unique_ptr<unsigned char[]> inflatedBytes(inflated);
    if (inflated == nullptr || inflatedLength <= 0) {
        return failLoad("CCParticleSystem: error ungzipping textureImageData");
    }

    CCImage* image = new CCImage();
    ReleaseOnExit releaseImage(image);
    if (!image->initWithImageDataNoLargerThan(inflated, inflatedLength, maxTextureSide())) {
        return failLoad("CCParticleSystem: error init image with Data");
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, cacheKey);
    if (texture != nullptr) {
        setTexture(texture);
    }
    return true;
}

NS_FN_END
