// The armature registry and its one entry for exported characters.
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"

#include "ccMacros.h"
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"

// Stores armature, animation and texture records by name in three dictionaries, behind one shared
// manager made on first use. The add and get methods go through storeRecord and recordNamed, which
// tolerate a missing dictionary. addArmatureFileInfo starts the loading of a character, sending
// the configuration file to the data reader and the sprite sheet to the frame cache helper.
// Purging drops the manager, and the next request makes a new, empty one.
NS_FN_EXT_BEGIN

namespace {

CCArmatureDataManager* s_sharedArmatureDataManager = nullptr;

CCObject* recordNamed(CCDictionary* dictionary, const char* id)
{
    if (dictionary == nullptr || id == nullptr || id[0] == '\0')
        return nullptr;
    // The result is untyped and the get methods cast it without a check. That holds because each
    // dictionary is filled through an add method for a single record type.
    return dictionary->objectForKey(id);
}

void storeRecord(CCDictionary* dictionary, const char* id, CCObject* record)
{
    if (dictionary == nullptr)
        return;
    // An empty name or no record is the dictionary's own misuse check.
    dictionary->setObject(record, id ? id : "");
}

} // namespace

CCArmatureDataManager* CCArmatureDataManager::sharedArmatureDataManager()
{
    if (s_sharedArmatureDataManager == nullptr) {
        CCArmatureDataManager* manager = new CCArmatureDataManager();
        if (!manager->init()) {
            delete manager;
            return nullptr;
        }
        // The pointer is set only after init succeeds, so a failed attempt leaves it null and the
        // next call tries again.
        s_sharedArmatureDataManager = manager;
    }
    return s_sharedArmatureDataManager;
}

void CCArmatureDataManager::purgeArmatureSystem()
{
    CCSpriteFrameCacheHelper::purgeSpriteFrameCacheHelper();
    CCArmatureDataManager* manager = s_sharedArmatureDataManager;
    // The shared pointer is cleared before the release, so code run by the destructor cannot be
    // handed the manager being destroyed.
    s_sharedArmatureDataManager = nullptr;
    CC_SAFE_RELEASE(manager);
}

CCArmatureDataManager::CCArmatureDataManager()
: m_pArmarureDatas(nullptr)
, m_pAnimationDatas(nullptr)
, m_pTextureDatas(nullptr)
{
}

CCArmatureDataManager::~CCArmatureDataManager()
{
    // The records go first, while the dictionaries still exist. The releases after it balance the
    // retains in init.
    removeAll();
    CC_SAFE_RELEASE(m_pAnimationDatas);
    CC_SAFE_RELEASE(m_pArmarureDatas);
    CC_SAFE_RELEASE(m_pTextureDatas);
}

bool CCArmatureDataManager::init()
{
    // create returns an autoreleased dictionary, so without the retain it would be gone once the
    // pool drains. The same holds for the other two.
    m_pArmarureDatas = CCDictionary::create();
    CCAssert(m_pArmarureDatas, "create CCArmatureDataManager::m_pArmarureDatas fail!");
    m_pArmarureDatas->retain();

    m_pAnimationDatas = CCDictionary::create();
    CCAssert(m_pAnimationDatas, "create CCArmatureDataManager::m_pAnimationDatas fail!");
    m_pAnimationDatas->retain();

    m_pTextureDatas = CCDictionary::create();
    CCAssert(m_pTextureDatas, "create CCArmatureDataManager::m_pTextureDatas fail!");
    m_pTextureDatas->retain();
    return true;
}

void CCArmatureDataManager::addArmatureData(const char* id, CCArmatureData* armatureData)
{
    storeRecord(m_pArmarureDatas, id, armatureData);
}

CCArmatureData* CCArmatureDataManager::getArmatureData(const char* id)
{
    return static_cast<CCArmatureData*>(recordNamed(m_pArmarureDatas, id));
}

void CCArmatureDataManager::addAnimationData(const char* id, CCAnimationData* animationData)
{
    storeRecord(m_pAnimationDatas, id, animationData);
}

CCAnimationData* CCArmatureDataManager::getAnimationData(const char* id)
{
    return static_cast<CCAnimationData*>(recordNamed(m_pAnimationDatas, id));
}

void CCArmatureDataManager::addTextureData(const char* id, CCTextureData* textureData)
{
    storeRecord(m_pTextureDatas, id, textureData);
}

CCTextureData* CCArmatureDataManager::getTextureData(const char* id)
{
    return static_cast<CCTextureData*>(recordNamed(m_pTextureDatas, id));
}

void CCArmatureDataManager::addArmatureFileInfo(const char* imagePath, const char* plistPath,
                                                const char* configFilePath)
{
    CCDataReaderHelper::addDataFromFile(configFilePath);
    // The two paths change places: this method takes the image first, addSpriteFrameFromFile the
    // plist first. Both are plain strings, so the compiler would not notice a mix-up.
    addSpriteFrameFromFile(plistPath, imagePath);
}

void CCArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath)
{
    CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromFile(plistPath, imagePath);
}

void CCArmatureDataManager::removeAll()
{
    // The null tests let the destructor call this on a manager whose init never ran. The
    // dictionaries are emptied but kept, so the manager can be filled again.
    if (m_pAnimationDatas)
        m_pAnimationDatas->removeAllObjects();
    if (m_pArmarureDatas)
        m_pArmarureDatas->removeAllObjects();
    if (m_pTextureDatas)
        m_pTextureDatas->removeAllObjects();
    // The reader is cleared whatever state the dictionaries are in, and this also happens each
    // time a manager is destroyed.
    CCDataReaderHelper::clear();
}

NS_FN_EXT_END
