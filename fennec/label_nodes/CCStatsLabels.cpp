// Statistics labels: the digits image is decoded once into a 16-bit texture cached under
// "cc_fps_images", and each label shows 12 x 32 pixel cells starting at '.'.
#include "label_nodes/CCStatsLabels.h"

#include "ccFPSImages.h"
#include "label_nodes/CCLabelAtlas.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Gives the director one static maker through install(); the maker builds character-map labels
// over a shared digits texture. Each new label looks the texture up by key, and the image is
// decoded only on a miss, so a label made after statsLabelsReleased() brings the decoding back. A
// failed decode or label setup reaches the caller as NULL.
NS_FN_BEGIN

namespace {

const char* const kFPSImagesKey = "cc_fps_images";

CCTexture2D* statisticsTexture()
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    if (CCTexture2D* texture = cache->textureForKey(kFPSImagesKey)) {
        return texture;
    }
    // The default format is global to CCTexture2D, so it is changed only around this one texture
    // and put back on both paths; otherwise later textures would come out 16-bit too.
    const CCTexture2DPixelFormat previous = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);

    unsigned char* data = NULL;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    CCImage* image = new CCImage();
    CCTexture2D* texture = NULL;
    if (image->initWithImageData(data, static_cast<int>(length))) {
        texture = cache->addUIImage(image, kFPSImagesKey);
    } else {
        CCLog("%s", "Fails: init fps_images");
    }
    image->release();
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
    return texture;
}

} // namespace

void CCStatsLabels::install()
{
    static CCStatsLabels maker;
    CCDirector::setStatsLabelMaker(&maker);
}

CCNode* CCStatsLabels::createStatsLabel(const char* text)
{
    CCTexture2D* texture = statisticsTexture();
    if (texture == NULL) {
        return NULL;
    }
    CCLabelAtlas* label = new CCLabelAtlas();
    // The cells are pixels of the image whatever the display's scale.
    label->setIgnoreContentScaleFactor(true);
    // A cell is chosen by the character's distance from '.': '0' is code 48 against 46, so it
    // shows the third cell.
    if (!label->initWithString(text, texture, 12, 32, '.')) {
        delete label;
        return NULL;
    }
    label->setScale(1.0f);
    label->autorelease();
    return label;
}

void CCStatsLabels::setStatsLabelText(CCNode* label, const char* text)
{
    // The cast is unchecked, so the node must be one that createStatsLabel() returned.
    static_cast<CCLabelAtlas*>(label)->setString(text);
}

void CCStatsLabels::statsLabelsReleased()
{
    CCTextureCache::sharedTextureCache()->removeTextureForKey(kFPSImagesKey);
}

NS_FN_END
