# -DQUARVEL_SANITIZE=address,undefined   or   -DQUARVEL_SANITIZE=thread
# Applied to every target. ThreadSanitizer must see every access, so JUCE's modules are
# instrumented too; AddressSanitizer and UBSan need not (its allocator still guards every block
# JUCE hands to our code): there JUCE is compiled exactly as in the plain build, which lets ccache
# reuse those objects instead of compiling the largest sources of the build a second time.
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
  set(QUARVEL_SANITIZE_COMPILE_FLAGS ${flags})
  add_link_options(-fsanitize=${QUARVEL_SANITIZE})
endif()

# Compiles a third-party target without the sanitizers, unless ThreadSanitizer is among them.
function(quarvel_leave_unsanitized target)
  if(QUARVEL_SANITIZE AND NOT QUARVEL_SANITIZE MATCHES "thread")
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options ${QUARVEL_SANITIZE_COMPILE_FLAGS})
      set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
    endif()
  endif()
endfunction()
