// One object group of a TMX map: its objects (dictionaries of texts, with "points" for
// polygons) in document order, and the group's own properties.
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCTMXOBJECTGROUP_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCTMXOBJECTGROUP_H

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCArray;
class CCDictionary;
class CCString;

class CCTMXObjectGroup : public CCObject
{
public:
    CCTMXObjectGroup();
    virtual ~CCTMXObjectGroup();

    virtual const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const CCPoint& offset) { m_tPositionOffset = offset; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects() { return m_pObjects; }
    virtual void setObjects(CCArray* objects);

    const char* getGroupName() { return m_sGroupName.c_str(); }
    void setGroupName(const char* groupName) { m_sGroupName = groupName ? groupName : ""; }

    // The group's property of that name, or NULL.
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" is that text, or NULL.
    CCDictionary* objectNamed(const char* objectName);

private:
    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties;
    CCArray* m_pObjects;
    std::string m_sGroupName;
};

NS_FN_END

#endif
