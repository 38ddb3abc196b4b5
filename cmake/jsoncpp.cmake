# jsoncpp, the reader and writer of the model export's settings file.
#
# Linux: Debian's libjsoncpp-dev. Windows: Debian's source package libjsoncpp,
# which the developer script unpacks into the build folder; its three sources
# are compiled here into a static library that goes into the DLL, so that the
# DLL needs nothing beside it.
if(TARGET JsonCpp::JsonCpp)
  return()
endif()

if(WIN32)
  set(KINOSDK_JSONCPP_SOURCE_DIR "" CACHE PATH "Unpacked jsoncpp sources for the Windows build")
  set(jsoncpp_dir ${KINOSDK_JSONCPP_SOURCE_DIR})
  if(NOT jsoncpp_dir)
    file(GLOB jsoncpp_candidates LIST_DIRECTORIES true
      ${PROJECT_SOURCE_DIR}/build/jsoncpp-source/libjsoncpp-*)
    foreach(candidate ${jsoncpp_candidates})
      if(EXISTS ${candidate}/src/lib_json/json_reader.cpp)
        set(jsoncpp_dir ${candidate})
      endif()
    endforeach()
  endif()
  if(NOT jsoncpp_dir OR NOT EXISTS ${jsoncpp_dir}/src/lib_json/json_reader.cpp)
    message(FATAL_ERROR "jsoncpp sources not found: run the windows step of ./dev check, "
      "or set KINOSDK_JSONCPP_SOURCE_DIR to an unpacked jsoncpp source tree")
  endif()
  add_library(kinosdk_jsoncpp STATIC
    ${jsoncpp_dir}/src/lib_json/json_reader.cpp
    ${jsoncpp_dir}/src/lib_json/json_value.cpp
    ${jsoncpp_dir}/src/lib_json/json_writer.cpp)
  target_include_directories(kinosdk_jsoncpp SYSTEM PUBLIC ${jsoncpp_dir}/include)
  target_include_directories(kinosdk_jsoncpp PRIVATE ${jsoncpp_dir}/src/lib_json)
  add_library(JsonCpp::JsonCpp ALIAS kinosdk_jsoncpp)
else()
  find_package(jsoncpp CONFIG QUIET GLOBAL)
  if(NOT TARGET JsonCpp::JsonCpp)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
    add_library(JsonCpp::JsonCpp INTERFACE IMPORTED GLOBAL)
    target_link_libraries(JsonCpp::JsonCpp INTERFACE PkgConfig::JSONCPP)
  endif()
endif()
