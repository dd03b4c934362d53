# The view tests drive real widgets: they need Qt's test helpers.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${target} PRIVATE Qt6::Test)

# Registers a hotkey on a real X display and reports presses (driven by the X11 hotkey test).
add_executable(hotkey_probe ${CMAKE_CURRENT_SOURCE_DIR}/qt/helpers/hotkey_probe.cpp)
target_link_libraries(hotkey_probe PRIVATE qor_qt)
qor_warnings(hotkey_probe)
add_dependencies(${target} hotkey_probe)
target_compile_definitions(${target} PRIVATE QOR_HOTKEY_PROBE="$<TARGET_FILE:hotkey_probe>")

# A main window with its connection and the X11 hotkey (drives HotKeyDown in the X11 test).
add_executable(hotkeydown_probe ${CMAKE_CURRENT_SOURCE_DIR}/qt/helpers/hotkeydown_probe.cpp)
target_link_libraries(hotkeydown_probe PRIVATE qor_qt qor_sim qor_linux)
target_include_directories(hotkeydown_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/qt)
qor_warnings(hotkeydown_probe)
add_dependencies(${target} hotkeydown_probe)
target_compile_definitions(${target} PRIVATE QOR_HOTKEYDOWN_PROBE="$<TARGET_FILE:hotkeydown_probe>")

# The batch speed test end to end runs the real back-end program (started by the integration
# tests' fixture).
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/backend_fixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration)
add_dependencies(${target} qor-backend)

# A stand-in desktop portal for global shortcuts on a private bus (driven by the portal hotkey
# test).
add_executable(fake_portal ${CMAKE_CURRENT_SOURCE_DIR}/qt/helpers/fake_portal.cpp)
target_link_libraries(fake_portal PRIVATE Qt6::DBus)
qor_warnings(fake_portal)
add_dependencies(${target} fake_portal)
target_compile_definitions(${target} PRIVATE QOR_FAKE_PORTAL="$<TARGET_FILE:fake_portal>")

# The HTTP transports' contract runs a real server on a loopback port.
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::HTTPLIB)
