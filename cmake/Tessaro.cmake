# Common build settings for the suite's own code.

set(TESSARO_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports overlapping memcpy inside libstdc++'s own string code at -O2 and
  # above (a false positive fixed in GCC 13); keep it a warning, not an error.
  list(APPEND TESSARO_WARNINGS -Wno-error=restrict)
endif()

# Release builds at -O2 rather than CMake's default -O3: the level users build, CI
# tests and benchmarks run at. Flags given on the command line are kept.
foreach(lang C CXX)
  if(CMAKE_${lang}_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
    set(CMAKE_${lang}_FLAGS_RELEASE "-O2 -DNDEBUG")
  endif()
endforeach()

if(TESSARO_SANITIZE AND TESSARO_TSAN)
  message(FATAL_ERROR "TESSARO_SANITIZE and TESSARO_TSAN cannot be combined")
endif()
if(TESSARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every test case runs in a process of its own, so the start of an executable counts
  # once per case: linked position-dependent, the dynamic loader has no relative
  # relocations to apply (about 290,000 in a test executable), which takes about 30 %
  # off each start. What the sanitizers check is the same.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()
if(TESSARO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TESSARO_FUZZ)
  # Instrument every library for coverage so libFuzzer sees the decoders' branches.
  # UndefinedBehaviorSanitizer stops at its first report, so libFuzzer saves the input
  # as a reproducer and a corpus replay fails, instead of printing and going on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Link with lld when it is installed: linking the test and program executables with
# the default linker takes several times longer, a large share of a cold build.
# TESSARO_LINKER=default keeps the compiler's own choice.
set(TESSARO_LINKER "lld" CACHE STRING "Linker passed as -fuse-ld (lld, gold, bfd or default)")
if(NOT TESSARO_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${TESSARO_LINKER}" TESSARO_HAS_LINKER_${TESSARO_LINKER})
  if(TESSARO_HAS_LINKER_${TESSARO_LINKER})
    add_link_options(-fuse-ld=${TESSARO_LINKER})
  else()
    message(STATUS "Linker ${TESSARO_LINKER} not found: linking with the compiler's default")
  endif()
endif()

find_package(Threads REQUIRED)

# Unity builds for CI: each library and test executable compiles as a few large
# translation units, so the shared headers (gtest, the ui layer) are parsed once per
# batch instead of once per file. Off by default so an incremental build recompiles one
# file; scripts/test.sh turns it on. Internal names (anonymous-namespace helpers,
# file-local statics, namespace aliases) must therefore be unique within a library.
option(TESSARO_UNITY "Build the libraries and tests as unity builds (CI)" OFF)
set(TESSARO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity translation unit")
# Test registration: 0 (the default) makes each test case a CTest test of its own, found
# by running the executable after it is linked; N > 0 runs each executable as a few
# shards of about N cases in one process each (CI, see _tessaro_add_test_shards).
set(TESSARO_TEST_SHARD_SIZE 0 CACHE STRING "Test cases per CTest shard (0: one test per case)")
# Options for the test executables' own sources only, after the tree's (the libraries
# they test keep the tree's): CI's release tree builds its few test executables at -O0,
# where their heap measurements read the same and compile in half the time.
set(TESSARO_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test executables' own sources")
# CTest resource allocation (CI, scripts/test.sh, gives CTest a file of the machine's
# slots): each test takes one of the machine's cores, "cpu", but the program's runs
# against the simulated instrument in real time (REAL_TIME in tessaro_test), which wait on
# the clock far more than they compute, take a "realtime" slot instead and run beside the
# others. Off, those runs are serial, as a plain "ctest -j" would otherwise crowd them.
option(TESSARO_TEST_RESOURCES "Tests claim CTest resources (cpu, realtime) instead of running real-time tests alone" OFF)
# Folders (and their test folders) compiled file by file even in a unity build: every
# folder is unity-safe now, so the list is empty; a folder goes on it only while a
# clash in it is being renamed away.
set(TESSARO_UNITY_PENDING)

# tessaro_unity(<target>): a unity build of <target> when TESSARO_UNITY is on and its
# folder is not pending.
function(tessaro_unity target)
  if(NOT TESSARO_UNITY)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^tests/" "" rel "${rel}")
  foreach(pending IN LISTS TESSARO_UNITY_PENDING)
    if(rel STREQUAL pending OR rel MATCHES "^${pending}/")
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${TESSARO_UNITY_BATCH_SIZE})
  # GCC's -Wsubobject-linkage is about headers: a class with a member or base from an
  # anonymous namespace, defined in a file other than the one being compiled. In a
  # unity batch every source is such a file, so the warning fires on each test fixture.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSARO_UNITY_TARGETS ${target})
endfunction()

# tessaro_library(<name> [DEPS <libs>...])
# A static library made of every .cpp in the calling folder (recursively), with
# the repository root as include root so headers are included as "base/x.h".
function(tessaro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  tessaro_unity(${name})
endfunction()

# tessaro_test(<name> [NO_NUMBERS] [PROCESS_PER_CASE] [REAL_TIME] [DEPS <libs>...]
#              [SOURCES <files>...] [THREADED <files>...] [PROPERTIES <test properties>...])
# One GoogleTest executable made of every .cpp in the calling folder.
# Its tests carry the label "numbers" (CI reruns them under a German locale, see
# scripts/test.sh) unless NO_NUMBERS says they neither read nor write numbers as text:
# no file, wire, settings or shown text, only numbers in and numbers out. The label is
# the test folder's, so it covers the folders below it as well.
# THREADED names the folder's test files (file names, no folder) whose tests start
# threads: the live path, sessions against the simulator, recorders, scanners, the
# timer thread. They build into <name>_threads, whose tests carry the label "threads",
# with the folder's other sources that are no test of their own (*.cpp not ending in
# _test.cpp); CI's ThreadSanitizer stage builds only such executables. Whatever the
# folder sets on <name> afterwards (definitions, libraries, dependencies) is given to
# <name>_threads as well, at the end of the folder.
# PROCESS_PER_CASE keeps one process per case even where the tree runs shards
# (TESSARO_TEST_SHARD_SIZE): for executables whose cases still leave process-wide state
# (the user interface's application object, its dialog and message-box hooks, queued
# events) that a later case in the same process trips over.
# REAL_TIME marks the runs of a program against the simulated instrument in real time
# (see TESSARO_TEST_RESOURCES).
function(tessaro_test name)
  cmake_parse_arguments(ARG "NO_NUMBERS;PROCESS_PER_CASE;REAL_TIME" "" "DEPS;SOURCES;PROPERTIES;THREADED" ${ARGN})
  set(per_case ${ARG_PROCESS_PER_CASE})
  # Before the folder's own properties, which may give a COST of their own.
  if(ARG_REAL_TIME AND TESSARO_TEST_RESOURCES)
    # Started first (its cost), so that a run does not end with it alone.
    list(PREPEND ARG_PROPERTIES RESOURCE_GROUPS realtime:1 COST 1000)
  elseif(ARG_REAL_TIME)
    list(PREPEND ARG_PROPERTIES RUN_SERIAL TRUE)
  else()
    list(PREPEND ARG_PROPERTIES RESOURCE_GROUPS cpu:1)
  endif()
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  set(threaded_srcs "")
  if(ARG_THREADED)
    set(shared_srcs ${srcs})
    list(FILTER shared_srcs EXCLUDE REGEX "_test\\.cpp$")
    foreach(file IN LISTS ARG_THREADED)
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      if(NOT path IN_LIST srcs)
        message(FATAL_ERROR "tessaro_test(${name}): THREADED ${file} is not one of its sources")
      endif()
      list(REMOVE_ITEM srcs ${path})
      list(APPEND threaded_srcs ${path})
    endforeach()
    list(APPEND threaded_srcs ${shared_srcs})
  endif()
  _tessaro_test_executable(${name} "${srcs}" "${ARG_DEPS}" "${ARG_PROPERTIES}" ${per_case})
  if(threaded_srcs)
    _tessaro_test_executable(${name}_threads "${threaded_srcs}" "${ARG_DEPS}"
                             "${ARG_PROPERTIES};LABELS;threads" ${per_case})
    # A deferred call reads its arguments when it runs: the names are put in now.
    cmake_language(EVAL CODE
                   "cmake_language(DEFER CALL _tessaro_copy_test_settings ${name} ${name}_threads)")
  endif()
  # A second label cannot pass through the discovered tests' properties (a list there is
  # split into words), so "numbers" is set on the folder, whose tests all take it.
  if(NOT ARG_NO_NUMBERS)
    set_property(DIRECTORY APPEND PROPERTY LABELS numbers)
  endif()
endfunction()

function(_tessaro_test_executable name srcs deps properties per_case)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS} ${TESSARO_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gtest_main GTest::gmock)
  tessaro_unity(${name})
  if(TESSARO_TEST_SHARD_SIZE GREATER 0 AND NOT per_case)
    _tessaro_add_test_shards(${name} "${srcs}" "${properties}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${properties})
  endif()
  # CI's ThreadSanitizer stage builds only the executables whose tests carry the
  # "threads" label (target tessaro_threads_tests, made in tests/CMakeLists.txt).
  if("threads" IN_LIST properties)
    set_property(GLOBAL APPEND PROPERTY TESSARO_THREAD_TESTS ${name})
  endif()
endfunction()

# _tessaro_add_test_shards(<executable> <sources> <properties>): the executable's cases as
# a few CTest tests, each running every N-th case in one process (GoogleTest's own
# sharding), about TESSARO_TEST_SHARD_SIZE cases apiece as counted in the sources. A
# process of its own per case pays the executable's start (the sanitizers' runtime, the
# dynamic loader, static initialisers, the Qt platform) once per case, which under the
# sanitizers is most of a short test's time.
function(_tessaro_add_test_shards name srcs properties)
  set(cases 0)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} found REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH found count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + ${TESSARO_TEST_SHARD_SIZE} - 1) / ${TESSARO_TEST_SHARD_SIZE}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name})
    # A shard runs many cases one after the other: its limit is the sum of theirs.
    set_tests_properties(${name}/${index} PROPERTIES TIMEOUT 900 ${properties})
    set_property(TEST ${name}/${index} APPEND PROPERTY ENVIRONMENT
                 GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
  endforeach()
endfunction()

# The threaded half of a test folder builds as its other half does.
function(_tessaro_copy_test_settings from to)
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES
                   LINK_OPTIONS)
    get_target_property(value ${from} ${property})
    if(value)
      set_target_properties(${to} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  get_target_property(dependencies ${from} MANUALLY_ADDED_DEPENDENCIES)
  if(dependencies)
    add_dependencies(${to} ${dependencies})
  endif()
endfunction()

# tessaro_fuzz(<name> SOURCE <harness.cpp> CORPUS <folder> [DEPS <libs>...])
# A harness defines LLVMFuzzerTestOneInput. With TESSARO_FUZZ (clang) it builds as a
# libFuzzer program <name>; otherwise it links the replay main. Either way its corpus
# folder replays as the test <name>_corpus (label "fuzz"); the libFuzzer program
# replays it with -runs=0, which runs every input once and mutates nothing.
# Target tessaro_fuzzers builds every harness.
function(tessaro_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "DEPS" ${ARGN})
  if(TESSARO_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS} -fsanitize=fuzzer,address,undefined
                           -fno-sanitize-recover=all)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${ARG_CORPUS})
  else()
    add_executable(${name} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
    add_test(NAME ${name}_corpus COMMAND ${name} ${ARG_CORPUS})
  endif()
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 LABELS fuzz RESOURCE_GROUPS cpu:1)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(NOT TARGET tessaro_fuzzers)
    add_custom_target(tessaro_fuzzers)
  endif()
  add_dependencies(tessaro_fuzzers ${name})
endfunction()

# tessaro_forbid_links(<target> <regex> <why>): configuring fails when <target> links,
# directly or through the libraries it links, a target whose name matches <regex>. The
# walk runs once every folder has made its targets.
function(tessaro_forbid_links target regex why)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL
                 _tessaro_check_links ${target} [[${regex}]] [[${why}]])")
endfunction()

function(_tessaro_check_links target regex why)
  set(pending ${target})
  set(seen "")
  set(via_${target} "${target}")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    set(links "")
    if(aliased)
      list(APPEND links ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "${regex}")
        message(FATAL_ERROR "${target} links ${link} (through ${via_${current}}): ${why}")
      endif()
      if(TARGET ${link} AND NOT link IN_LIST seen)
        if(NOT DEFINED via_${link})
          set(via_${link} "${via_${current}} -> ${link}")
        endif()
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()

# tessaro_string_tables(<target> <folder> <function>)
# Compiles the string tables of <folder> (one "<language>.tsv" per language) into
# <target> as the function <function>() answering them as a StringModule (declared by
# the library's own header). Regenerated when a table file is added, removed or edited.
function(tessaro_string_tables target folder function)
  if(NOT TARGET tessaro_string_table_gen)
    add_executable(tessaro_string_table_gen ${PROJECT_SOURCE_DIR}/cmake/string_table_gen.cpp)
    target_compile_options(tessaro_string_table_gen PRIVATE ${TESSARO_WARNINGS})
  endif()
  file(GLOB tables CONFIGURE_DEPENDS ${folder}/*.tsv)
  list(SORT tables)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${out}
                     COMMAND tessaro_string_table_gen ${out} ${function} ${tables}
                     DEPENDS tessaro_string_table_gen ${tables}
                     COMMENT "String tables ${function}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
