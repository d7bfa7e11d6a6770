# Helpers shared by every layer's CMakeLists.txt.

# Warnings apply to our own code only, never to third-party headers.
set(QB_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# qb_library(NAME SOURCES... [DEPS targets...])
# A static library of one layer; its public headers live under src/ and are
# included as "layer/file.hpp" (for example "platform/json/reader.hpp").
function(qb_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${QB_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qb_py_library(NAME SOURCES... [DEPS targets...] [PY_DEPS py-targets...])
# A layer that includes Python.h. It is compiled twice: NAME for the default
# ABI and NAME_ft with Py_GIL_DISABLED=1, so that an API missing from the
# free-threaded build fails our build. PY_DEPS name other such layers (their
# _ft twin is linked into the _ft variant).
function(qb_py_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PY_DEPS" ${ARGN})
  foreach(variant IN ITEMS "" "_ft")
    if(variant STREQUAL "_ft" AND NOT QB_FREE_THREADED)
      continue()
    endif()
    set(target ${name}${variant})
    set(py_deps "")
    foreach(dep IN LISTS ARG_PY_DEPS)
      list(APPEND py_deps ${dep}${variant})
    endforeach()
    add_library(${target} STATIC ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${QB_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${py_deps} Python::Module)
    if(variant STREQUAL "_ft")
      target_compile_definitions(${target} PUBLIC Py_GIL_DISABLED=1)
    endif()
  endforeach()
endfunction()

# qb_native_test(NAME SOURCES... DEPS targets...)
function(qb_native_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QB_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/native)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
