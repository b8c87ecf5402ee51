# The file service and data formats: zip archives (minizip), XML (TinyXML-2) and property
# lists (libplist). zlib is linked by the root build.
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
if(NOT TARGET PkgConfig::TINYXML2)
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
endif()
if(NOT TARGET PkgConfig::PLIST)
  pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::MINIZIP PkgConfig::TINYXML2 PkgConfig::PLIST)
