# The conversation scripts live as one .talk file per script under
# src/game/content/talk; the script compiler turns them into static tables.
add_executable(kd_talkc ${CMAKE_SOURCE_DIR}/tools/talkc/kd_talkc.cpp)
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
