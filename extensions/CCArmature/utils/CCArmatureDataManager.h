// The process-wide registry of armature descriptions: armature, animation and texture data, each
// kept by name. File readers fill it, scripts may fill it by hand, armatures look their data up here.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCARMATUREDATAMANAGER_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCARMATUREDATAMANAGER_H

#include "cocoa/CCDictionary.h"
#include "extensions/CCArmature/datas/CCDatas.h"

NS_FN_EXT_BEGIN

class CCArmatureDataManager : public CCObject
{
public:
    static CCArmatureDataManager* sharedArmatureDataManager();
    // The sprite-sheet loader first, then the registry; the next access makes a new, empty one.
    static void purgeArmatureSystem();

    virtual ~CCArmatureDataManager();

    virtual bool init();

    // A record of a name already present replaces it.
    void addArmatureData(const char* id, CCArmatureData* armatureData);
    CCArmatureData* getArmatureData(const char* id);
    void addAnimationData(const char* id, CCAnimationData* animationData);
    CCAnimationData* getAnimationData(const char* id);
    void addTextureData(const char* id, CCTextureData* textureData);
    CCTextureData* getTextureData(const char* id);

    // One exported character: its data file (read once until removeAll) and its sprite sheet
    // (read on every call).
    void addArmatureFileInfo(const char* imagePath, const char* plistPath, const char* configFilePath);
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);

    // Drops every record and lets every data file be read again; sprite frames stay.
    void removeAll();

    virtual CCDictionary* getArmarureDatas() const { return m_pArmarureDatas; }
    virtual CCDictionary* getAnimationDatas() const { return m_pAnimationDatas; }
    virtual CCDictionary* getTextureDatas() const { return m_pTextureDatas; }

private:
    CCArmatureDataManager();

    CCDictionary* m_pArmarureDatas;
    CCDictionary* m_pAnimationDatas;
    CCDictionary* m_pTextureDatas;
};

NS_FN_EXT_END

#endif
