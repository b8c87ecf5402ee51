// Listener tables of script event listeners. The dispatcher owns every handler id in
// them and hands each back to the script engine when it drops it.
#include "cocoa/CCEventDispatcher.h"

#include "ccMacros.h"
#include "script_support/CCScriptSupport.h"

NS_FN_BEGIN

int CCEventDispatcher::s_nextid = 0;

namespace {

void releaseHandler(int handler)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine != nullptr) {
        pEngine->removeScriptHandler(handler);
    }
}

} // namespace

CCEventDispatcher::CCEventDispatcher() {}

CCEventDispatcher::~CCEventDispatcher()
{
    removeAllScriptEventListeners();
}

int CCEventDispatcher::addScriptEventListener(int event, int handler)
{
    const int listenerId = ++s_nextid;
    m_map[event][listenerId] = handler;
    if (event == ENTER_FRAME_EVENT) {
        scheduleUpdateForNodeEvent();
    }
    return listenerId;
}

void CCEventDispatcher::removeScriptEventListener(int event, int listenerId)
{
    auto eventIt = m_map.find(event);
    if (eventIt == m_map.end()) {
        return;
    }
    auto listenerIt = eventIt->second.find(listenerId);
    if (listenerIt == eventIt->second.end()) {
        return;
    }
    const int handler = listenerIt->second;
    eventIt->second.erase(listenerIt);
    releaseHandler(handler);
}

void CCEventDispatcher::releaseHandlers(const CCScriptEventListenerMap& listeners)
{
    for (const auto& listener : listeners) {
        releaseHandler(listener.second);
    }
}

void CCEventDispatcher::removeAllScriptEventListenersForEvent(int event)
{
    auto eventIt = m_map.find(event);
    if (eventIt == m_map.end()) {
        return;
    }
    // Take the entry out first: the engine may run script code that adds listeners.
    CCScriptEventListenerMap listeners;
    listeners.swap(eventIt->second);
    m_map.erase(eventIt);
    releaseHandlers(listeners);
}

void CCEventDispatcher::removeAllScriptEventListeners()
{
    std::map<int, CCScriptEventListenerMap> all;
    all.swap(m_map);
    for (const auto& event : all) {
        releaseHandlers(event.second);
    }
}

bool CCEventDispatcher::hasScriptEventListener(int event)
{
    return m_map.find(event) != m_map.end();
}

CCScriptEventListenerMap& CCEventDispatcher::getScriptEventListenerForEvent(int event)
{
    auto it = m_map.find(event);
    CCAssert(it != m_map.end(), "CCEventDispatcher::getScriptEventListenerForEvent() - invalid event");
    return it->second;
}

NS_FN_END
