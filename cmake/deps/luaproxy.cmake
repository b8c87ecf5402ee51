# The application's own script module (external/luaproxy/): the cursor text field, the
# call-func interval, the camera eye action, the event handler, the script table view, the
# scene-file proxies, the UI utilities and their registration beside the bindings.
file(GLOB_RECURSE FENNEC_LUAPROXY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/external/luaproxy/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_LUAPROXY_SOURCES})
