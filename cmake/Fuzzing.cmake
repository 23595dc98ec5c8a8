# libFuzzer targets (clang only): configure a tree of their own with
#   CXX=clang++-14 cmake -S . -B build/fuzz -DAP_FUZZ=ON -DBUILD_TESTING=OFF
# Everything in it is built with AddressSanitizer and UBSan, and coverage for the fuzzer.
if(NOT AP_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "AP_FUZZ needs clang (CXX=clang++-14)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)

# ap_add_fuzzer(name source libraries...)
function(ap_add_fuzzer name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
