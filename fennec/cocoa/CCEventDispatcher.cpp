// Listener tables of script event listeners. The dispatcher owns every handler id in
// them and hands each back to the script engine when it drops it.
#include "cocoa/CCEventDispatcher.h"

#include "ccMacros.h"
#include "script_support/CCScriptSupport.h"

// Keeps a two-level table, event number to listener id to script handler id, that is allocated on
// the first add. Adding fills it and returns the listener id that a later single removal needs.
// The removal paths detach entries from the table before passing handler ids to the script engine,
// so script code run by a release meets a table that is already consistent.
NS_FN_BEGIN

int CCEventDispatcher::s_nextid = 0;

namespace {

void releaseHandler(int handler)
{
    // With no engine set, the id is simply dropped.
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine != nullptr) {
        pEngine->removeScriptHandler(handler);
    }
}

} // namespace

CCEventDispatcher::CCEventDispatcher() : m_pMap(nullptr) {}

CCEventDispatcher::~CCEventDispatcher()
{
    removeAllScriptEventListeners();
    delete m_pMap;
}

int CCEventDispatcher::addScriptEventListener(int event, int handler)
{
    // Incremented before use, so the first id is 1; a second add, even on another dispatcher, gets
    // 2.
    const int listenerId = ++s_nextid;
    if (m_pMap == nullptr) {
        m_pMap = new std::map<int, CCScriptEventListenerMap>();
    }
    (*m_pMap)[event][listenerId] = handler;
    if (event == ENTER_FRAME_EVENT) {
        scheduleUpdateForNodeEvent();
    }
    return listenerId;
}

void CCEventDispatcher::removeScriptEventListener(int event, int listenerId)
{
    if (m_pMap == nullptr) {
        return;
    }
    auto eventIt = m_pMap->find(event);
    if (eventIt == m_pMap->end()) {
        return;
    }
    auto listenerIt = eventIt->second.find(listenerId);
    if (listenerIt == eventIt->second.end()) {
        return;
    }
    // Copied first, because the erase invalidates the iterator.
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
    if (m_pMap == nullptr) {
        return;
    }
    auto eventIt = m_pMap->find(event);
    if (eventIt == m_pMap->end()) {
        return;
    }
    // Take the entry out first: the engine may run script code that adds listeners.
    CCScriptEventListenerMap listeners;
    listeners.swap(eventIt->second);
    m_pMap->erase(eventIt);
    releaseHandlers(listeners);
}

void CCEventDispatcher::removeAllScriptEventListeners()
{
    if (m_pMap == nullptr) {
        return;
    }
    std::map<int, CCScriptEventListenerMap> all;
    // The swap leaves an allocated, empty table, so a listener added during the releases goes
    // there and not into the map being walked.
    all.swap(*m_pMap);
    for (const auto& event : all) {
        releaseHandlers(event.second);
    }
}

bool CCEventDispatcher::hasScriptEventListener(int event)
{
    return m_pMap != nullptr && m_pMap->find(event) != m_pMap->end();
}

CCScriptEventListenerMap& CCEventDispatcher::getScriptEventListenerForEvent(int event)
{
    // The event must have an entry, as the lookup creates none. The reference survives single
    // removals but not the removal of the whole event.
    CCAssert(hasScriptEventListener(event), "CCEventDispatcher::getScriptEventListenerForEvent() - invalid event");
    return m_pMap->find(event)->second;
}

NS_FN_END
