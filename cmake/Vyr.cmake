# Project-wide compile settings and the helpers every subsystem uses.

# Target ABI and floating point: IEEE single and double precision computed as
# the target does (SSE2, no x87 excess precision, no fused multiply-add).
set(VYR_ABI_FLAGS -m32 -msse2 -mfpmath=sse -ffp-contract=off)
add_compile_options(${VYR_ABI_FLAGS})
add_link_options(-m32)

if(VYR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build (fuzz/, clang only): everything carries AddressSanitizer
# and UndefinedBehaviorSanitizer, the project's code libFuzzer's coverage
# too (the host layers of platform/ stand in for the set's kernel and chip
# and are not what the targets explore); the fuzz targets link libFuzzer's
# driver. See fuzz/README.md.
option(VYR_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)
set(VYR_FUZZ_COVERAGE "")
if(VYR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VYR_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  set(VYR_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # LLVM's linker: GNU ld 2.40 crashes on some of these binaries, whose
  # kernel data the linker script gathers (cmake/hwk_shared.ld).
  add_link_options(-fsanitize=address,undefined -fuse-ld=lld)
endif()

# -Wshadow=local is GCC's; clang has no such narrow form.
set(VYR_SHADOW_WARNING "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VYR_SHADOW_WARNING -Wshadow=local)
endif()
set(VYR_WARNINGS -Wall -Wextra ${VYR_SHADOW_WARNING} -Wno-missing-field-initializers)
if(VYR_WERROR)
  list(APPEND VYR_WARNINGS -Werror)
endif()

# The host kernel's state (every global of the kernel-side libraries) is
# gathered into one page-aligned output section that the host kernel turns
# into shared memory when the machine starts, so that every process forked
# afterwards sees one kernel. See docs/ARCHITECTURE.md.
set(VYR_KERNEL_LDSCRIPT ${CMAKE_SOURCE_DIR}/cmake/hwk_shared.ld)

# vyr_library(<name> [KERNEL] SOURCES ... [DEPS ...])
#   One static library per subsystem or host layer. KERNEL marks libraries
#   whose globals belong to the (shared) kernel: their archive names start
#   with "hwk_" so that the linker script picks them up.
function(vyr_library name)
  cmake_parse_arguments(A "KERNEL" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VYR_WARNINGS} -fdata-sections)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/platform/" in_platform)
  if(NOT in_platform EQUAL 0)
    target_compile_options(${name} PRIVATE ${VYR_FUZZ_COVERAGE})
  elseif(VYR_FUZZ)
    # The host layers run under every input (the chip's registers and
    # memory, the kernel's calls, the clock's listeners): optimised, they
    # keep the sanitizers.
    target_compile_options(${name} PRIVATE -O2)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_KERNEL)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME hwk_${name})
    target_link_options(${name} INTERFACE -Wl,-T,${VYR_KERNEL_LDSCRIPT})
  endif()
endfunction()

# vyr_link_seams(<target>)
#   Links the target through cmake/seams.py: the link-time stand-ins
#   (platform/testing/standin.h) in every object and archive it links replace
#   their functions, and a stand-in whose function no linked library defines
#   (renamed, or its parameter list changed) fails the build with its name.
#   Every test binary and benchmark links this way.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(vyr_link_seams target)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
    ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/seams.py --cache ${CMAKE_BINARY_DIR}/seams --)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/seams.py)
endfunction()

# vyr_test_support(<name> SOURCES ... [DEPS ...])
#   Test support that several test binaries (or a benchmark) share: the
#   *_testing files of a component, compiled once into an object library that
#   a binary names in its DEPS, which links the files as its own sources. A
#   binary that links a file takes every stand-in in it, so a support library
#   holds the stand-ins that go together.
function(vyr_test_support name)
  if(NOT VYR_TESTS AND NOT VYR_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VYR_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(TARGET vyr_gtest)
    target_link_libraries(${name} PUBLIC vyr_gtest)
  endif()
endfunction()

# vyr_test(<name> SOURCES ... DEPS ... [TIMEOUT seconds] [SUITES suite ...] [SHARDS n])
#   A GoogleTest binary beside the code it tests; ctest stops it after
#   TIMEOUT seconds (300 unless given). With SUITES, ctest runs each test
#   suite named as an entry of its own (<name>.<suite>), side by side, and
#   the binary's other suites as <name>.others. With SHARDS, each entry is
#   run as n entries (<entry>.shard<k>, GoogleTest's sharding: every n-th
#   test), so that a long binary uses the processors it has and no entry
#   runs long on a loaded host. An entry's COST is its TIMEOUT: before ctest
#   has timed a run (a fresh clone) the entries given long bounds start first.
function(vyr_test name)
  if(NOT VYR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT;SHARDS" "SOURCES;DEPS;SUITES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VYR_WARNINGS})
  # GCC 12 warns falsely about the standard library's own string and vector
  # copies once they are inlined in an optimised build (GCC bugs 105329 and
  # 105651): there the tests keep those two diagnostics as warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict -Wno-error=array-bounds>)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} vyr_gtest_main)
  vyr_link_seams(${name})
  if(NOT A_SUITES)
    vyr_test_entry(${name} ${name} "" "${A_TIMEOUT}" "${A_SHARDS}")
    return()
  endif()
  set(named "")
  foreach(suite ${A_SUITES})
    vyr_test_entry(${name}.${suite} ${name} --gtest_filter=${suite}.* "${A_TIMEOUT}" "${A_SHARDS}")
    string(APPEND named "${suite}.*:")
  endforeach()
  vyr_test_entry(${name}.others ${name} --gtest_filter=-${named} "${A_TIMEOUT}" "${A_SHARDS}")
endfunction()

# Tesseract, which the screen tests run for every reading, would start an
# OpenMP thread per core that spins while it waits; ctest already runs a
# test per core, so each reading keeps to one thread. Every test entry that
# reads a screen sets this environment change.
set(VYR_TEST_ONE_OCR_THREAD "OMP_THREAD_LIMIT=set:1")

# vyr_test_entry(<entry> <binary> <filter> <timeout> <shards>)
#   The ctest entry (or its shards) of a GoogleTest binary and filter.
function(vyr_test_entry entry binary filter timeout shards)
  if(NOT shards OR shards LESS 2)
    add_test(NAME ${entry} COMMAND ${binary} --gtest_brief=1 ${filter})
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${timeout} COST ${timeout}
      ENVIRONMENT_MODIFICATION ${VYR_TEST_ONE_OCR_THREAD})
    set_property(GLOBAL APPEND PROPERTY VYR_TEST_ENTRIES_${binary} ${entry})
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(k RANGE ${last})
    add_test(NAME ${entry}.shard${k} COMMAND ${binary} --gtest_brief=1 ${filter})
    set_tests_properties(${entry}.shard${k} PROPERTIES TIMEOUT ${timeout} COST ${timeout}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${k}"
      ENVIRONMENT_MODIFICATION ${VYR_TEST_ONE_OCR_THREAD})
    set_property(GLOBAL APPEND PROPERTY VYR_TEST_ENTRIES_${binary} ${entry}.shard${k})
  endforeach()
endfunction()

# vyr_test_properties(<binary> PROPERTIES ...)
#   Sets ctest properties on every entry of a vyr_test binary (its suites'
#   entries and their shards alike).
function(vyr_test_properties binary)
  if(NOT VYR_TESTS)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY VYR_TEST_ENTRIES_${binary})
  set_tests_properties(${entries} ${ARGN})
endfunction()

# vyr_benchmark(<name> SOURCES ... DEPS ...)
#   A benchmark program (built only with -DVYR_BENCH=ON, optimised, never a
#   test). It runs our code and the named peer on the same input in one run
#   and prints both times and their ratio. scripts/bench.sh builds and runs
#   every benchmark listed in <build>/benchmarks.txt.
option(VYR_BENCH "Build the benchmark programs" OFF)
if(VYR_BENCH AND NOT TARGET benchmarks)
  add_custom_target(benchmarks)
  file(WRITE ${CMAKE_BINARY_DIR}/benchmarks.txt "")
endif()
function(vyr_benchmark name)
  if(NOT VYR_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VYR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  vyr_link_seams(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(benchmarks ${name})
  file(APPEND ${CMAKE_BINARY_DIR}/benchmarks.txt "${CMAKE_BINARY_DIR}/bench/${name}\n")
endfunction()

# vyr_benchmark_script(<name> SCRIPT <file> [ARGS ...] [DEPENDS <target> ...])
#   A benchmark that is a script (the running set timed from outside, say):
#   <build>/bench/<name> runs the script with ARGS (generator expressions
#   such as $<TARGET_FILE:tvapp> allowed) and the arguments it is given, and
#   is listed in <build>/benchmarks.txt like the programs; the benchmarks
#   target builds the DEPENDS targets first.
function(vyr_benchmark_script name)
  if(NOT VYR_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "SCRIPT" "ARGS;DEPENDS" ${ARGN})
  set(quoted "")
  foreach(arg ${A_ARGS})
    string(APPEND quoted " \"${arg}\"")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench/${name}
    CONTENT "#!/bin/sh\nexec \"${Python3_EXECUTABLE}\" \"${A_SCRIPT}\"${quoted} \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  if(A_DEPENDS)
    add_dependencies(benchmarks ${A_DEPENDS})
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/benchmarks.txt "${CMAKE_BINARY_DIR}/bench/${name}\n")
endfunction()
