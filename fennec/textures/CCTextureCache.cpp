// The texture cache and its loader thread. The thread only decodes; the dictionary, textures,
// GL, scripts and the scheduler belong to the main thread. Each cache owns its loader, so a
// cache destroyed with requests pending neither hangs nor leaves state that a later cache
// would inherit.
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCThread.h"
#include "platform/ios/CCImage.h"
#include "script_support/CCScriptSupport.h"
#include "support/image_support/TGAlib.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

namespace {

CCTextureCache* g_sharedTextureCache = nullptr;

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compressed textures load straight from their file, without a CCImage, and are cached under
// the path as given.
using CompressedFileLoader = bool (CCTexture2D::*)(const char* file);

CCTexture2D* addCompressedImage(CCDictionary* textures, const char* path, CompressedFileLoader load,
                                const char* kind)
{
    CCTexture2D* texture = static_cast<CCTexture2D*>(textures->objectForKey(std::string(path)));
    if (texture != nullptr) {
        return texture;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    texture = new CCTexture2D();
    if ((texture->*load)(fullPath.c_str())) {
        textures->setObject(texture, std::string(path));
        texture->autorelease();
        return texture;
    }
    CCLog("fennec: Couldn't add %s:%s in CCTextureCache", kind, path);
    texture->release();
    return nullptr;
}

// The decoder for a file name, by the first of its known extensions found anywhere in it,
// whatever the case. kFmtUnKnown for anything else.
CCImage::EImageFormat imageFormatForPath(const std::string& path)
{
    const std::string lower = lowerCased(path);
    if (contains(lower, ".png")) {
        return CCImage::kFmtPng;
    }
    if (contains(lower, ".jpg") || contains(lower, ".jpeg")) {
        return CCImage::kFmtJpg;
    }
    if (contains(lower, ".tif")) {  // also ".tiff"
        return CCImage::kFmtTiff;
    }
    if (contains(lower, ".webp")) {
        return CCImage::kFmtWebp;
    }
    return CCImage::kFmtUnKnown;
}

// A TGA file asked for as a texture: it is tile-map data (CCTileMapAtlas reads it), never a
// texture. One line says so, and what is wrong with it besides when it is damaged.
void logTGAAsTexture(const std::string& fullPath)
{
    sImageTGA* info = tgaLoad(fullPath.c_str());
    const std::string problem = info == nullptr || info->status != TGA_OK ? tgaProblem(info) : "";
    tgaDestroy(info);
    CCLog("fennec: CCTextureCache: %s makes no texture: TGA files are tile-map data (CCTileMapAtlas), not "
          "textures%s%s",
          fullPath.c_str(), problem.empty() ? "" : "; this one is damaged besides: ", problem.c_str());
}

void callRequester(CCTexture2D* texture, CCObject* target, SEL_CallFuncO selector, int nHandler)
{
    if (target != nullptr && selector != nullptr) {
        (target->*selector)(texture);
    }
    if (nHandler != 0) {
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine != nullptr) {
            engine->executeEvent(nHandler, "addImageAsync", texture, "CCTexture2D");
        }
    }
}

// A request's script handler is used once: it is let go of when the request is served,
// fails or is dropped, or every call would leave a function behind in the script registry.
void releaseScriptHandler(int nHandler)
{
    if (nHandler == 0) {
        return;
    }
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine != nullptr) {
        engine->removeScriptHandler(nHandler);
    }
}

}  // namespace

struct _AsyncStruct
{
    std::string filename;  // the full path
    CCObject* target;      // retained while the request is pending
    SEL_CallFuncO selector;
    int handler;
    unsigned long maxFileBytes;  // the texture file bound, taken on the main thread
};

struct _ImageInfo
{
    _AsyncStruct* asyncStruct;
    CCImage* image;  // NULL when decoding failed
    CCImage::EImageFormat imageType;
};

// One decoder thread with a request queue and a finished-image queue. The thread sleeps on the
// condition while there is no request; the main thread pushes requests and pops results.
class TextureLoaderThread
{
public:
    TextureLoaderThread() : m_thread(&TextureLoaderThread::loadImage, this) {}
    ~TextureLoaderThread() { stop(); }

    // Wakes the thread, lets it finish the request it is decoding and waits for it to end;
    // the caller then collects what was left with takeUnfinished.
    void stop()
    {
        if (!m_thread.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> sleep(m_sleepMutex);
            m_needQuit = true;
        }
        m_sleepCondition.notify_one();
        m_thread.join();
    }

    void push(_AsyncStruct* request)
    {
        {
            std::lock_guard<std::mutex> sleep(m_sleepMutex);
            std::lock_guard<std::mutex> queue(m_asyncStructQueueMutex);
            m_asyncStructQueue.push_back(request);
        }
        m_sleepCondition.notify_one();
    }

    _ImageInfo* popFinished()
    {
        std::lock_guard<std::mutex> lock(m_imageInfoMutex);
        if (m_imageQueue.empty()) {
            return nullptr;
        }
        _ImageInfo* info = m_imageQueue.front();
        m_imageQueue.pop_front();
        return info;
    }

    // After the thread ended: the requests never decoded and the results never collected.
    void takeUnfinished(std::vector<_AsyncStruct*>& requests, std::vector<_ImageInfo*>& results)
    {
        requests.assign(m_asyncStructQueue.begin(), m_asyncStructQueue.end());
        m_asyncStructQueue.clear();
        results.assign(m_imageQueue.begin(), m_imageQueue.end());
        m_imageQueue.clear();
    }

private:
    void loadImage()
    {
        for (;;) {
            // One platform pool per iteration, as every worker thread keeps.
            CCThread thread;
            thread.createAutoreleasePool();
            _AsyncStruct* request = nullptr;
            {
                std::unique_lock<std::mutex> sleep(m_sleepMutex);
                // Quitting drops requests not yet started: nobody will collect their results.
                m_sleepCondition.wait(sleep, [this] { return m_needQuit || !m_asyncStructQueue.empty(); });
                if (m_needQuit) {
                    return;
                }
                std::lock_guard<std::mutex> queue(m_asyncStructQueueMutex);
                request = m_asyncStructQueue.front();
                m_asyncStructQueue.pop_front();
            }
            loadImageData(request);
        }
    }

    void loadImageData(_AsyncStruct* request)
    {
        const CCImage::EImageFormat type = imageFormatForPath(request->filename);
        CCImage* image = nullptr;
        if (type == CCImage::kFmtUnKnown) {
            CCLog("unsupported format %s", request->filename.c_str());
        } else if (request->filename.empty() || request->filename[0] != '/') {
            // The main thread's lookup found no file (the name came back as asked); resolving
            // it here would touch the file service's cache from this thread.
            CCLog("can not load %s", request->filename.c_str());
        } else {
            image = new CCImage();
            if (!image->initWithImageFileThreadSafe(request->filename.c_str(), type, request->maxFileBytes)) {
                image->release();
                image = nullptr;
                CCLog("can not load %s", request->filename.c_str());
            }
        }
        _ImageInfo* info = new _ImageInfo{request, image, type};
        std::lock_guard<std::mutex> lock(m_imageInfoMutex);
        m_imageQueue.push_back(info);
    }

    std::deque<_AsyncStruct*> m_asyncStructQueue;
    std::deque<_ImageInfo*> m_imageQueue;
    std::mutex m_asyncStructQueueMutex;
    std::mutex m_imageInfoMutex;
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCondition;
    bool m_needQuit = false;
    std::thread m_thread;  // last: starts once everything above exists
};

CCTextureCache* CCTextureCache::sharedTextureCache()
{
    if (g_sharedTextureCache == nullptr) {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache()
{
    CC_SAFE_RELEASE_NULL(g_sharedTextureCache);
}

CCTextureCache::CCTextureCache()
    : m_pTextures(new CCDictionary())
    , m_nAsyncRefCount(0)
{
    CCAssert(g_sharedTextureCache == nullptr, "Attempted to allocate a second instance of a singleton.");
}

CCTextureCache::~CCTextureCache()
{
    if (m_pLoader) {
        std::vector<_AsyncStruct*> requests;
        std::vector<_ImageInfo*> results;
        // The thread ends first, so nothing collected below is touched by it any more.
        m_pLoader->stop();
        m_pLoader->takeUnfinished(requests, results);
        m_pLoader.reset();
        // Discarded requests are completed without a texture: targets released, nobody called.
        for (_ImageInfo* info : results) {
            requests.push_back(info->asyncStruct);
        }
        for (_ImageInfo* info : results) {
            CC_SAFE_RELEASE(info->image);
            delete info;
        }
        for (_AsyncStruct* request : requests) {
            CC_SAFE_RELEASE(request->target);
            releaseScriptHandler(request->handler);
            delete request;
        }
    }
    CC_SAFE_RELEASE(m_pTextures);
}

CCTexture2D* CCTextureCache::textureForKey(const char* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(key);
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
}

CCTexture2D* CCTextureCache::addImage(const char* path)
{
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be NULL");
    if (path == nullptr) {
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
    if (texture != nullptr) {
        return texture;
    }
    const std::string lower = lowerCased(fullPath);
    if (contains(lower, ".pvr")) {
        return addPVRImage(fullPath.c_str());
    }
    if (contains(lower, ".pkm")) {
        return addETCImage(fullPath.c_str());
    }
    const CCImage::EImageFormat type = imageFormatForPath(fullPath);
    if (type == CCImage::kFmtUnKnown) {
        if (endsWith(lower, ".tga")) {
            logTGAAsTexture(fullPath);
        }
        return nullptr;
    }
    CCImage* image = new CCImage();
    if (image->initWithImageFile(fullPath.c_str(), type)) {
        texture = new CCTexture2D();
        if (texture->initWithImage(image)) {
            m_pTextures->setObject(texture, fullPath);
            texture->release();
        } else {
            CCLog("fennec: Couldn't create texture for file:%s in CCTextureCache", path);
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path)
{
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be nil");
    if (path == nullptr) {
        return nullptr;
    }
    return addCompressedImage(m_pTextures, path, &CCTexture2D::initWithPVRFile, "PVRImage");
}

CCTexture2D* CCTextureCache::addETCImage(const char* path)
{
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be nil");
    if (path == nullptr) {
        return nullptr;
    }
    return addCompressedImage(m_pTextures, path, &CCTexture2D::initWithETCFile, "ETCImage");
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key)
{
    CCAssert(image != nullptr, "TextureCache: image MUST not be nil");
    if (image == nullptr) {
        return nullptr;
    }
    std::string fullPath;
    if (key != nullptr) {
        fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(key);
        CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
        if (cached != nullptr) {
            return cached;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        // A texture without content is neither cached nor handed out.
        texture->release();
        return nullptr;
    }
    if (key != nullptr) {
        m_pTextures->setObject(texture, fullPath);
    } else {
        CCLog("fennec: Couldn't add UIImage in CCTextureCache");
    }
    // Autoreleased either way: with a key the cache holds it, without one the caller retains
    // it if it wants to keep it.
    texture->autorelease();
    return texture;
}

void CCTextureCache::addImageAsync(const char* path, int nHandler)
{
    addImageAsyncImpl(path, nullptr, nullptr, nHandler);
}

void CCTextureCache::addImageAsyncImpl(const char* path, CCObject* target, SEL_CallFuncO selector, int nHandler)
{
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be NULL");
    if (path == nullptr) {
        releaseScriptHandler(nHandler);
        return;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath));
    if (texture != nullptr) {
        // Served within this call: nothing is queued and the target is not retained.
        callRequester(texture, target, selector, nHandler);
        releaseScriptHandler(nHandler);
        return;
    }
    if (!m_pLoader) {
        m_pLoader.reset(new TextureLoaderThread());
    }
    if (m_nAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++m_nAsyncRefCount;
    CC_SAFE_RETAIN(target);
    m_pLoader->push(new _AsyncStruct{fullPath, target, selector, nHandler, CCImage::maxTextureFileSize()});
}

void CCTextureCache::addImageAsyncCallBack(float dt)
{
    CC_UNUSED_PARAM(dt);
    _ImageInfo* info = m_pLoader ? m_pLoader->popFinished() : nullptr;
    if (info == nullptr) {
        return;
    }
    _AsyncStruct* request = info->asyncStruct;
    if (info->image != nullptr) {
        CCTexture2D* texture = new CCTexture2D();
        if (texture->initWithImage(info->image)) {
            m_pTextures->setObject(texture, request->filename);
            texture->autorelease();
            callRequester(texture, request->target, request->selector, request->handler);
        } else {
            // An image the device cannot hold (too large) gives no texture and no call.
            CCLog("fennec: Couldn't create texture for file:%s in CCTextureCache", request->filename.c_str());
            texture->release();
        }
        info->image->release();
    }
    CC_SAFE_RELEASE(request->target);
    releaseScriptHandler(request->handler);
    delete request;
    delete info;

    --m_nAsyncRefCount;
    if (m_nAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
    }
}

void CCTextureCache::removeAllTextures()
{
    m_pTextures->removeAllObjects();
}

void CCTextureCache::removeUnusedTextures()
{
    if (m_pTextures->count() == 0) {
        return;
    }
    // Collect first, remove after, so that the walk over the dictionary is not disturbed.
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element)
    {
        if (element->getObject()->retainCount() == 1) {
            unused.push_back(element->getStrKey());
        }
    }
    for (const std::string& key : unused) {
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture)
{
    if (texture == nullptr) {
        return;
    }
    std::vector<std::string> keys;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element)
    {
        if (element->getObject() == texture) {
            keys.push_back(element->getStrKey());
        }
    }
    for (const std::string& key : keys) {
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName)
{
    if (textureKeyName == nullptr) {
        return;
    }
    m_pTextures->removeObjectForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(textureKeyName));
}

void CCTextureCache::reloadAllTextures()
{
    // GL contexts are never lost on this platform: nothing to reload.
}

void CCTextureCache::dumpCachedTextureInfo()
{
    unsigned long count = 0;
    unsigned long totalBytes = 0;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element)
    {
        CCTexture2D* texture = static_cast<CCTexture2D*>(element->getObject());
        const unsigned int bpp = texture->bitsPerPixelForFormat();
        const unsigned long bytes =
            static_cast<unsigned long>(texture->getPixelsWide()) * texture->getPixelsHigh() * bpp / 8;
        totalBytes += bytes;
        ++count;
        CCLog("fennec: \"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB", element->getStrKey(),
              static_cast<unsigned long>(texture->retainCount()), static_cast<unsigned long>(texture->getName()),
              static_cast<unsigned long>(texture->getPixelsWide()), static_cast<unsigned long>(texture->getPixelsHigh()),
              static_cast<long>(bpp), bytes / 1024);
    }
    CCLog("fennec: CCTextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)", static_cast<long>(count),
          totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
}

CCDictionary* CCTextureCache::snapshotTextures()
{
    CCDictionary* snapshot = CCDictionary::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element)
    {
        snapshot->setObject(element->getObject(), std::string(element->getStrKey()));
    }
    return snapshot;
}

NS_FN_END
