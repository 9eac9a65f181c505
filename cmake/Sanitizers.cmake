# -DQUARVEL_SANITIZE=address,undefined   or   -DQUARVEL_SANITIZE=thread
# Applied to every target, JUCE's modules included, so that the instrumented code sees all of it.
set(QUARVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
if(QUARVEL_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "QUARVEL_SANITIZE needs GCC or Clang")
  endif()
  set(flags -fsanitize=${QUARVEL_SANITIZE} -fno-omit-frame-pointer)
  if(QUARVEL_SANITIZE MATCHES "undefined")
    list(APPEND flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${flags})
  add_link_options(-fsanitize=${QUARVEL_SANITIZE})
endif()
