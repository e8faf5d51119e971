# The conversation scripts live as one .talk file per script under
# src/game/content/talk; the script compiler turns them into static tables.
# Its reader is a library of its own, so the fuzzer can drive it too.
add_library(kd_talkc_lib STATIC ${CMAKE_SOURCE_DIR}/tools/talkc/kd_talkc_parse.cpp)
target_include_directories(kd_talkc_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools/talkc)
add_executable(kd_talkc ${CMAKE_SOURCE_DIR}/tools/talkc/kd_talkc.cpp)
target_link_libraries(kd_talkc PRIVATE kd_talkc_lib)
file(GLOB KD_TALK_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/content/talk/*.talk)
list(SORT KD_TALK_FILES)
set(KD_TALK_OUT ${CMAKE_BINARY_DIR}/generated/kd_talk_data.cpp)
add_custom_command(
  OUTPUT ${KD_TALK_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kd_talkc ${KD_TALK_OUT} ${KD_TALK_FILES}
  DEPENDS kd_talkc ${KD_TALK_FILES}
  COMMENT "Compiling the conversation scripts"
  VERBATIM)
