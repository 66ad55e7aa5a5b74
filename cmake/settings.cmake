# The build settings that both programs share. Code reads them from "base/build_info.h".

set(SL2_RELEASE_VERSION "${PROJECT_VERSION}")
set(SL2_LAUNCHER_VERSION "3.41.0")
set(SL2_TITLE_ID "5D4E0711")

set(SL2_STANDIN_XEX_CRC32 "F9BF0904")
set(SL2_EXPECTED_XEX_CRC32 "" CACHE STRING
  "CRC-32, in hexadecimal, of the default.xex that the game was translated from; empty for the stand-in's")
if(NOT SL2_EXPECTED_XEX_CRC32)
  set(SL2_EXPECTED_XEX_CRC32 "${SL2_STANDIN_XEX_CRC32}")
endif()
set(SL2_DONATION_URL "https://example.org/stagelark2/donate" CACHE STRING "The address behind the donation button")

set(SL2_INSTALL_DIR "${PROJECT_BINARY_DIR}/install")
set(SL2_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
