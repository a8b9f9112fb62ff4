# QUELTON_SANITIZE: the build that scripts/sanitize.sh makes in a folder of its own. Every target
# of ours is compiled and linked with AddressSanitizer and UndefinedBehaviorSanitizer (the
# dynamic-type check "vptr" included), and the first report ends the process, so that a memory
# error or undefined behaviour fails the suite that met it instead of scrolling past.
option(QUELTON_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

if(QUELTON_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUELTON_SANITIZE needs clang (configure with CMAKE_CXX_COMPILER=clang++); "
                        "this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # Frame pointers keep the reports' stacks whole; -O1 keeps the suites quick without folding
  # away the code the checks watch.
  set(QUELTON_SANITIZE_FLAGS
    -fsanitize=address,undefined,vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${QUELTON_SANITIZE_FLAGS} -O1)
  add_link_options(${QUELTON_SANITIZE_FLAGS})
endif()
