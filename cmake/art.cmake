# The sprite art lives as one SVG file per frame under art/sprites, with a
# manifest per group; at build time it is compiled into a table of definitions.
file(GLOB_RECURSE KD_ART_FILES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/art/sprites/*/manifest.txt ${CMAKE_SOURCE_DIR}/art/sprites/*/*.svg)
set(KD_ART_OUT ${CMAKE_BINARY_DIR}/generated/kd_sprite_data.cpp)
add_custom_command(
  OUTPUT ${KD_ART_OUT}
  COMMAND ${CMAKE_COMMAND} -DART_DIR=${CMAKE_SOURCE_DIR}/art/sprites -DOUT=${KD_ART_OUT}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_art.cmake
  DEPENDS ${KD_ART_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_art.cmake
  COMMENT "Embedding the sprite art"
  VERBATIM)
list(APPEND KD_GENERATED_SOURCES ${KD_ART_OUT})
