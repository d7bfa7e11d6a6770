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
  # A forked child starts worker threads of its own, which ThreadSanitizer
  # refuses by default after a fork of a threaded process.
  set(env "")
  if(QB_SANITIZE STREQUAL "thread")
    set(env ENVIRONMENT "TSAN_OPTIONS=die_after_fork=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${env})
endfunction()

# qb_py_module_output(TARGET VARIANT NAME SUBDIR)
# Names the extension module TARGET, built for VARIANT ("" or "_ft"), NAME
# plus the ABI's suffix (cp314t for the free-threaded one), and puts it in
# build/python/SUBDIR (build/python-ft/SUBDIR). Sets QB_MODULE_DIR to that folder.
function(qb_py_module_output target variant name subdir)
  if(variant STREQUAL "_ft")
    string(REPLACE "cpython-${Python_VERSION_MAJOR}${Python_VERSION_MINOR}-"
                   "cpython-${Python_VERSION_MAJOR}${Python_VERSION_MINOR}t-" soabi "${Python_SOABI}")
    set(out_dir ${PROJECT_BINARY_DIR}/python-ft/${subdir})
  else()
    set(soabi "${Python_SOABI}")
    set(out_dir ${PROJECT_BINARY_DIR}/python/${subdir})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    SUFFIX ".${soabi}${CMAKE_SHARED_MODULE_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${out_dir})
  set(QB_MODULE_DIR ${out_dir} PARENT_SCOPE)
endfunction()
