// The plain entry to scene files for scripts: readers on the shared loader library, a read
// with or without the proxy as owner, the script type name of a node, and a script function
// bound to a menu item or a control.
#ifndef FENNEC_EXTERNAL_LUAPROXY_CCBPROXY_H
#define FENNEC_EXTERNAL_LUAPROXY_CCBPROXY_H

#include "extensions/CCBReader/CCBReader.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_FN_BEGIN

class CCBProxy : public CCLayer
{
public:
    static CCBProxy* create();

    extension::CCBReader* createCCBReader();
    // NULL without a reader or a file name, or when the file cannot be read.
    CCNode* readCCBFromFile(const char* fileName, extension::CCBReader* reader, bool setOwner);
    // The script type scripts should see the node as; "No Support" for kinds not listed.
    const char* getNodeTypeName(CCNode* node);
    // A menu item taps the function; a control calls it for each event bit set.
    void setCallback(CCNode* node, int handler, int controlEvents = 1);
};

NS_FN_END

#endif
