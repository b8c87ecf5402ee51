// A layer that holds several layers and shows exactly one of them as its child.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYERMULTIPLEX_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYERMULTIPLEX_H

#include <cstdarg>
#include <vector>

#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_FN_BEGIN

class CCLayerMultiplex : public CCLayer
{
public:
    CCLayerMultiplex();
    virtual ~CCLayerMultiplex();

    // Without layers: addLayer is a misuse check until one of the initialisers ran.
    static CCLayerMultiplex* create();
    // The layers up to a NULL; the first is shown.
    static CCLayerMultiplex* create(CCLayer* layer, ...) __attribute__((sentinel));
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);
    // NULL when the array is empty or holds anything but layers.
    static CCLayerMultiplex* createWithArray(CCArray* arrayOfLayers);

    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* arrayOfLayers);

    // Appended, not shown.
    void addLayer(CCLayer* layer);
    // Removes the shown layer with cleanup and shows layer n.
    void switchTo(unsigned int n);
    // The same, and lets go of the layer shown until now: its slot stays empty.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    unsigned int getLayerCount() const { return static_cast<unsigned int>(m_pLayers.size()); }

private:
    void clearLayers();
    void showLayer(unsigned int n, bool releaseShown);

    unsigned int m_nEnabledLayer;
    bool m_bInitialised;
    // Retained; a slot is NULL once switchToAndReleaseMe let go of its layer.
    std::vector<CCLayer*> m_pLayers;
};

NS_FN_END

#endif
