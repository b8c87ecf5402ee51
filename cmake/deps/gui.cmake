# GUI controls (extensions/GUI/): the control base, nine-slice sprite, button, slider,
# stepper, switch, potentiometer and colour picker. The colour picker's sprite sheet is the
# engine's own resource, drawn at build time by tools/colour_picker_sheet into the build
# tree's resources/extensions/; a game may ship its own sheet under the same names.
file(GLOB_RECURSE FENNEC_GUI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extensions/GUI/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_GUI_SOURCES})

if(NOT TARGET PkgConfig::PNG)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
endif()
set(FENNEC_ENGINE_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources/)
add_executable(fennec_make_colour_picker_sheet ${CMAKE_SOURCE_DIR}/tools/colour_picker_sheet/make_colour_picker_sheet.cpp)
target_link_libraries(fennec_make_colour_picker_sheet PRIVATE PkgConfig::PNG)
set(FENNEC_COLOUR_PICKER_SHEET
  ${FENNEC_ENGINE_RESOURCE_DIR}extensions/CCControlColourPickerSpriteSheet.png
  ${FENNEC_ENGINE_RESOURCE_DIR}extensions/CCControlColourPickerSpriteSheet.plist)
add_custom_command(
  OUTPUT ${FENNEC_COLOUR_PICKER_SHEET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FENNEC_ENGINE_RESOURCE_DIR}extensions
  # Leak checks belong to the tests; a sanitizer build must not fail on its own build step.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:fennec_make_colour_picker_sheet>
          ${FENNEC_ENGINE_RESOURCE_DIR}
  DEPENDS fennec_make_colour_picker_sheet
  COMMENT "Drawing the colour picker's sprite sheet"
  VERBATIM)
add_custom_target(fennec_colour_picker_sheet DEPENDS ${FENNEC_COLOUR_PICKER_SHEET})
add_dependencies(fennec fennec_colour_picker_sheet)
set_source_files_properties(${CMAKE_SOURCE_DIR}/extensions/GUI/CCControlExtension/CCControlColourPicker.cpp
  PROPERTIES COMPILE_DEFINITIONS FENNEC_ENGINE_RESOURCE_DIR="${FENNEC_ENGINE_RESOURCE_DIR}")
