# The standard headers most sources include, precompiled once per target.
set(PEL_STD_HEADERS <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstring> <functional>
    <limits> <map> <memory> <optional> <span> <string> <string_view> <utility> <vector>)
set(PEL_TEST_HEADERS <gtest/gtest.h> <filesystem> <fstream> <sstream> ${PEL_STD_HEADERS})

# pel_precompile(target headers...): precompiled headers where they are switched on.
function(pel_precompile target)
  if(PEL_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The engine's own code is precompiled only with clang: g++ 12 then reports
# libstdc++'s string internals as out of bounds (-Warray-bounds) in our code.
function(pel_precompile_engine target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    pel_precompile(${target} ${ARGN})
  endif()
endfunction()

# The tests are precompiled with every compiler; that false report (and its
# -Wstringop-overflow twin) is silenced there.
function(pel_precompile_test target)
  pel_precompile(${target} ${ARGN})
  if(PEL_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# pel_unity_build(target): the target's sources compiled eight to a unit. g++ takes an
# included source for a header and warns of the types in its anonymous namespace
# (-Wsubobject-linkage), which in a .cpp is as meant.
function(pel_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# pel_unity(target): an engine target in units of eight, where switched on.
function(pel_unity target)
  if(PEL_UNITY)
    pel_unity_build(${target})
  endif()
endfunction()

# pel_library(name DIR dir [DEPS ...]): a static library of every .cpp in dir.
function(pel_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    pel_precompile_engine(${name} ${PEL_STD_HEADERS})
    pel_unity(${name})
  else()
    # Headers only, so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The GoogleTest and standard headers, precompiled once for every test program that
# precompiles nothing else (made by pel_test_headers_target in tests/).
function(pel_test_precompiled target)
  if(PEL_PCH)
    target_precompile_headers(${target} REUSE_FROM pel_test_headers)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

# The flags every test program's own code compiles with.
function(pel_test_flags target)
  target_compile_options(${target} PRIVATE ${PEL_TEST_CXX_FLAGS})
  target_compile_definitions(${target} PRIVATE PEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# The target that holds the test programs' shared precompiled header.
function(pel_test_headers_target source)
  add_library(pel_test_headers OBJECT ${source})
  target_link_libraries(pel_test_headers PRIVATE GTest::gtest_main)
  pel_test_flags(pel_test_headers)
  pel_precompile_test(pel_test_headers ${PEL_TEST_HEADERS})
endfunction()

# pel_test(name DIR dir DEPS ... [HEADERS ...]): one GoogleTest executable of every .cpp in dir.
# HEADERS: engine headers nearly all its files read, precompiled with GoogleTest's for it alone;
# without them it reuses the shared precompiled header.
function(pel_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;HEADERS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  pel_test_flags(${name})
  if(ARG_HEADERS)
    pel_precompile_test(${name} ${PEL_TEST_HEADERS} ${ARG_HEADERS})
  else()
    pel_test_precompiled(${name})
  endif()
  # Test files compiled eight to a unit: GoogleTest's templates are instantiated once per unit.
  if(PEL_UNITY_TESTS)
    pel_unity_build(${name})
  endif()
  # No test reaches the user's session bus (a test that needs one starts its own), and none
  # leaves libdbus to auto-launch one when there is none: for SDL's video start-up it would
  # start a bus daemon that outlives the tests or, without dbus-launch, leak its error text.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
               env DBUS_SESSION_BUS_ADDRESS=disabled: ${CMAKE_CROSSCOMPILING_EMULATOR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES
    ENVIRONMENT "PEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    # For the suppressions and intercept_tls_get_addr see tools/with_display.sh.
    ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tools/lsan_display.supp:intercept_tls_get_addr=0")
endfunction()
