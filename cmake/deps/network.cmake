# Network and device services: HTTP requests through libcurl on worker threads, AES and MD5
# through OpenSSL, reachability and the native device services (external/extra/).
if(NOT TARGET PkgConfig::CURL)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
endif()
if(NOT TARGET PkgConfig::LIBCRYPTO)
  pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
endif()
if(NOT TARGET PkgConfig::LIBSSL)
  pkg_check_modules(LIBSSL REQUIRED IMPORTED_TARGET libssl)
endif()

file(GLOB_RECURSE FENNEC_EXTRA_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/external/extra/*.cpp
  ${CMAKE_SOURCE_DIR}/extensions/network/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_EXTRA_SOURCES})
target_link_libraries(fennec PUBLIC PkgConfig::CURL PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
