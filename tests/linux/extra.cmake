# The pppd word splitter is shared by the tests and the stand-in pppd they start.
add_library(qor_test_pppd_words STATIC ${CMAKE_CURRENT_SOURCE_DIR}/linux/support/pppd_words.cpp)
target_include_directories(qor_test_pppd_words PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/linux/support)
qor_warnings(qor_test_pppd_words)

add_executable(qor_fake_pppd ${CMAKE_CURRENT_SOURCE_DIR}/linux/support/fake_pppd.cpp)
target_link_libraries(qor_fake_pppd PRIVATE qor_test_pppd_words)
qor_warnings(qor_fake_pppd)

target_link_libraries(${target} PRIVATE qor_test_pppd_words)
add_dependencies(${target} qor_fake_pppd)
target_compile_definitions(${target} PRIVATE QOR_FAKE_PPPD="$<TARGET_FILE:qor_fake_pppd>")

# The HTTP tests run a real server on a loopback port (Debian ships cpp-httplib compiled).
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::HTTPLIB)

# The session and command line of qorctl's test mode.
if(TARGET qor_ctl_test_mode)
  target_link_libraries(${target} PRIVATE qor_ctl_test_mode)
endif()

# OpenSSL only cross-checks the core's own MD5; nothing in the client links it.
find_package(OpenSSL REQUIRED)
target_link_libraries(${target} PRIVATE OpenSSL::Crypto)

# The private keyring waits for its Secret Service through GIO; the programs themselves open
# libsecret (and GIO with it) only when they need the keyring.
target_link_libraries(${target} PRIVATE PkgConfig::LIBSECRET)
