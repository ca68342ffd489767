add_compile_options(-Wall -Wextra)
if(ZARQUINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZARQUINE_TSAN)
  if(ZARQUINE_SANITIZE)
    message(FATAL_ERROR "ZARQUINE_TSAN and ZARQUINE_SANITIZE exclude each other")
  endif()
  # Function-multiversioning resolvers run while the libraries are relocated,
  # before the sanitizer's runtime is ready; they must not call into it.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer --param=tsan-instrument-func-entry-exit=0)
  add_link_options(-fsanitize=thread)
endif()
