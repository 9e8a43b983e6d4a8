add_compile_options(-Wall -Wextra)
if(DRAVENIL_WERROR)
  add_compile_options(-Werror)
endif()

if(DRAVENIL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # g++ 12's flow analysis sees the sanitizers' instrumentation as reads of
  # unset variant storage at -O2; the warning stays, as a warning, and the
  # plain build still treats it as an error.
  if(DRAVENIL_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-error=maybe-uninitialized)
  endif()
endif()
