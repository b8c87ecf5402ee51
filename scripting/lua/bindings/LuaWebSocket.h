// The WebSocket client as scripts see it: a socket that is its own delegate and hands its
// events to the Lua functions registered per kind.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUAWEBSOCKET_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUAWEBSOCKET_H

#include <map>

#include "extensions/network/WebSocket.h"

namespace fennec {

class LuaWebSocket : public extension::WebSocket, public extension::WebSocket::Delegate
{
public:
    enum WebSocketScriptHandlerType
    {
        kWebSocketScriptHandlerOpen = 0,
        kWebSocketScriptHandlerMessage = 1,
        kWebSocketScriptHandlerClose = 2,
        kWebSocketScriptHandlerError = 3,
    };

    ~LuaWebSocket() override;

    void onOpen(WebSocket* ws) override;
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override;
    void onClose(WebSocket* ws) override;
    void onError(WebSocket* ws, const WebSocket::ErrorCode& error) override;

    void registerScriptHandler(int handler, WebSocketScriptHandlerType type);
    void unregisterScriptHandler(WebSocketScriptHandlerType type);
    int getScriptHandler(WebSocketScriptHandlerType type) const;

private:
    void runEvent(WebSocketScriptHandlerType type, const char* name);

    std::map<int, int> _mapScriptHandler;
};

} // namespace fennec

#endif
