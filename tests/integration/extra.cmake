# The end-to-end tests run the real back-end program.
add_dependencies(${target} qor-backend)
target_compile_definitions(${target} PRIVATE QOR_BACKEND_PROGRAM="$<TARGET_FILE:qor-backend>")
# The command-line front end's tests run the real qorctl program; its option parser is linked.
add_dependencies(${target} qorctl)
target_link_libraries(${target} PRIVATE qor_ctl_lib)
target_compile_definitions(${target} PRIVATE QORCTL_PROGRAM="$<TARGET_FILE:qorctl>")
# qorctl through qor-helperd: the helper tests' private bus, stand-in polkit and helper.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/helper/private_bus.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/helper/standin_authority.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/helper/helper_under_test.cpp)
target_link_libraries(${target} PRIVATE qor_helper)
