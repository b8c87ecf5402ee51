# Sound (platform_linux/audio): OpenAL Soft plays, libsndfile reads and decodes sound files.
# The audio classes themselves (FennecAudio/ios) are compiled with the application shell.
if(NOT TARGET PkgConfig::OPENAL)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
endif()
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()
# OpenAL is loaded with the first sound device (platform_linux/audio/OpenALLibrary.cpp),
# libsndfile with the first sound file (platform_linux/audio/AudioFile.cpp).
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::OPENAL,INTERFACE_INCLUDE_DIRECTORIES>
                                         $<TARGET_PROPERTY:PkgConfig::SNDFILE,INTERFACE_INCLUDE_DIRECTORIES>)
