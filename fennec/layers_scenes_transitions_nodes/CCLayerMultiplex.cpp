// The multiplex layer: a list of retained layers, one of which is the only child.
#include "layers_scenes_transitions_nodes/CCLayerMultiplex.h"

// Holds several layers and keeps one of them in the tree at a time. The factories allocate, run an
// initialiser and either autorelease the result or delete it and return NULL; those that take
// layers end in initWithArray, which checks and retains them and shows the first. Both switches go
// through showLayer, which swaps the child and moves the index. A layer's index stays fixed,
// because a released slot is set to NULL and not erased.
NS_FN_BEGIN

CCLayerMultiplex::CCLayerMultiplex() : m_nEnabledLayer(0), m_bInitialised(false) {}

CCLayerMultiplex::~CCLayerMultiplex()
{
    clearLayers();
}

void CCLayerMultiplex::clearLayers()
{
    for (CCLayer* layer : m_pLayers) {
        CC_SAFE_RELEASE(layer);
    }
    m_pLayers.clear();
}

CCLayerMultiplex* CCLayerMultiplex::create()
{
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    if (multiplex->init()) {
        multiplex->autorelease();
        return multiplex;
    }
    CC_SAFE_DELETE(multiplex);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...)
{
    va_list args;
    va_start(args, layer);
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    // The result is stored so that va_end runs before either return.
    const bool ok = multiplex->initWithLayers(layer, args);
    va_end(args);
    if (ok) {
        multiplex->autorelease();
        return multiplex;
    }
    CC_SAFE_DELETE(multiplex);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer)
{
    return create(layer, NULL);
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* arrayOfLayers)
{
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    if (multiplex->initWithArray(arrayOfLayers)) {
        multiplex->autorelease();
        return multiplex;
    }
    CC_SAFE_DELETE(multiplex);
    return NULL;
}

bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params)
{
    // Without a first layer there is nothing to show.
    if (!layer) {
        return false;
    }
    CCArray* layers = CCArray::createWithCapacity(5);
    // create(a, b, NULL) adds a and b and stops at the NULL; without that terminator va_arg would
    // read past the arguments.
    for (CCLayer* next = layer; next != NULL; next = va_arg(params, CCLayer*)) {
        layers->addObject(next);
    }
    return initWithArray(layers);
}

bool CCLayerMultiplex::initWithArray(CCArray* arrayOfLayers)
{
    // Scripts hand any array: only a non-empty array of layers makes a multiplex.
    if (!arrayOfLayers || arrayOfLayers->count() == 0) {
        return false;
    }
    // The whole array is checked before init and clearLayers, so one wrong element rejects it
    // without touching the present list.
    for (unsigned int i = 0; i < arrayOfLayers->count(); ++i) {
        if (!dynamic_cast<CCLayer*>(arrayOfLayers->objectAtIndex(i))) {
            return false;
        }
    }
    if (!CCLayer::init()) {
        return false;
    }
    clearLayers();
    m_pLayers.reserve(arrayOfLayers->count());
    for (unsigned int i = 0; i < arrayOfLayers->count(); ++i) {
        CCLayer* layer = dynamic_cast<CCLayer*>(arrayOfLayers->objectAtIndex(i));
        layer->retain();
        m_pLayers.push_back(layer);
    }
    m_bInitialised = true;
    m_nEnabledLayer = 0;
    addChild(m_pLayers[0]);
    return true;
}

void CCLayerMultiplex::addLayer(CCLayer* layer)
{
    CCAssert(m_bInitialised, "MultiplexLayer addLayer before the layers were set up");
    CCAssert(layer != NULL, "Argument must be non-nil");
    // Repeats the asserted conditions for builds in which CCAssert does not stop.
    if (!m_bInitialised || !layer) {
        return;
    }
    // The new layer gets the old count as its index: with three layers in the list it becomes
    // number 3.
    layer->retain();
    m_pLayers.push_back(layer);
}

void CCLayerMultiplex::switchTo(unsigned int n)
{
    showLayer(n, false);
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n)
{
    showLayer(n, true);
}

void CCLayerMultiplex::showLayer(unsigned int n, bool releaseShown)
{
    CCAssert(n < m_pLayers.size(), "Invalid index in MultiplexLayer switchTo message");
    // Checked before anything changes, so a failed switch leaves the shown layer in place.
    // Releasing the shown layer and showing it again would show a layer let go of.
    const bool released = n < m_pLayers.size() && (m_pLayers[n] == NULL || (releaseShown && n == m_nEnabledLayer));
    CCAssert(!released, "MultiplexLayer switchTo a released layer");
    if (n >= m_pLayers.size() || released) {
        return;
    }
    CCLayer* shown = m_nEnabledLayer < m_pLayers.size() ? m_pLayers[m_nEnabledLayer] : NULL;
    if (shown) {
        // The list's own reference keeps the layer alive once the tree lets go, so it can be shown
        // again later; the cleanup stops the actions it was running.
        removeChild(shown, true);
        if (releaseShown) {
            m_pLayers[m_nEnabledLayer] = NULL;
            shown->release();
        }
    }
    m_nEnabledLayer = n;
    addChild(m_pLayers[n]);
}

NS_FN_END
