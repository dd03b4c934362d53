# The end-to-end tests run the real back-end program.
add_dependencies(${target} qor-backend)
target_compile_definitions(${target} PRIVATE QOR_BACKEND_PROGRAM="$<TARGET_FILE:qor-backend>")
# The command-line front end's tests run the real qorctl program; its option parser is linked.
add_dependencies(${target} qorctl)
target_link_libraries(${target} PRIVATE qor_ctl_lib)
target_compile_definitions(${target} PRIVATE QORCTL_PROGRAM="$<TARGET_FILE:qorctl>")
