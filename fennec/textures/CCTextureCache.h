// The process-wide dictionary of textures by full file path, with synchronous loading and
// asynchronous loading through one background decoder thread; textures themselves are always
// made on the main thread, at most one per frame for asynchronous requests.
#ifndef FENNEC_TEXTURES_CCTEXTURECACHE_H
#define FENNEC_TEXTURES_CCTEXTURECACHE_H

#include <memory>

#include "cocoa/CCObject.h"
#include "support/CCNotificationCenter.h"

NS_FN_BEGIN

class CCDictionary;
class CCImage;
class CCTexture2D;
class TextureLoaderThread;

class CCTextureCache : public CCObject
{
public:
    CCTextureCache();
    virtual ~CCTextureCache();

    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();

    // The texture of a PNG, JPEG, TIFF or WebP file (chosen by the name), loaded once and kept.
    CCTexture2D* addImage(const char* fileimage);
    CCTexture2D* addPVRImage(const char* path);
    CCTexture2D* addETCImage(const char* path);
    // Caches a texture made from the image under the key's full path; without a key the texture
    // is not cached and comes back autoreleased.
    CCTexture2D* addUIImage(CCImage* image, const char* key);
    CCTexture2D* textureForKey(const char* key);

    // Decodes on the loader thread; the texture is made and the requester called on the main
    // thread, from a frame callback. The script handler gets ("addImageAsync", texture).
    void addImageAsync(const char* path, int nHandler);
    void addImageAsyncImpl(const char* path, CCObject* target, SEL_CallFuncO selector, int nHandler);

    void removeAllTextures();
    void removeUnusedTextures();
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* textureKeyName);
    static void reloadAllTextures();
    void dumpCachedTextureInfo();
    // A new autoreleased dictionary holding the same key-to-texture pairs, in the same order.
    CCDictionary* snapshotTextures();

    // Asynchronous requests of this cache not yet completed (main thread).
    int pendingAsyncRequests() const { return m_nAsyncRefCount; }

private:
    void addImageAsyncCallBack(float dt);

    CCDictionary* m_pTextures;
    std::unique_ptr<TextureLoaderThread> m_pLoader;
    int m_nAsyncRefCount;
};

NS_FN_END

#endif
