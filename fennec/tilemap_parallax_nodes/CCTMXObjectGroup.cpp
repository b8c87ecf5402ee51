/*
 * Holds one object group's dictionary and array by reference count and answers name lookups,
 * properties through the shared TMX helper and objects by a linear scan.
 */
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

NS_FN_BEGIN

CCTMXObjectGroup::CCTMXObjectGroup()
    : m_tPositionOffset(CCPointZero), m_pProperties(new CCDictionary()), m_pObjects(CCArray::create())
{
    // create() hands back an autoreleased array, so without this retain it would die with the
    // pool; the dictionary came from new and is already owned.
    m_pObjects->retain();
}

CCTMXObjectGroup::~CCTMXObjectGroup()
{
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

void CCTMXObjectGroup::setProperties(CCDictionary* properties)
{
    ccTMXAssignRetained(m_pProperties, properties);
}

void CCTMXObjectGroup::setObjects(CCArray* objects)
{
    ccTMXAssignRetained(m_pObjects, objects);
}

CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName)
{
    return ccTMXPropertyNamed(m_pProperties, propertyName);
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName)
{
    // Comparing a std::string with a null pointer is undefined, so a null name stops here.
    if (m_pObjects == nullptr || objectName == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_pObjects->count(); ++i) {
        CCDictionary* object = dynamic_cast<CCDictionary*>(m_pObjects->objectAtIndex(i));
        if (object == nullptr) {
            continue;
        }
        CCString* name = dynamic_cast<CCString*>(object->objectForKey("name"));
        // The match is exact and case-sensitive; objects without a text "name" are passed over.
        if (name != nullptr && name->m_sString == objectName) {
            return object;
        }
    }
    return nullptr;
}

NS_FN_END
