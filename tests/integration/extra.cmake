# The end-to-end tests run the real back-end program.
add_dependencies(${target} qor-backend)
target_compile_definitions(${target} PRIVATE QOR_BACKEND_PROGRAM="$<TARGET_FILE:qor-backend>")
