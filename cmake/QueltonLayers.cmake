# The build's side of the layer rule (app -> platform -> core): each layer's headers are reached
# as "<layer>/Name.h" through an include root of its own, so a target sees its own layer and the
# layers it links, never one above. The rule is also checked in the sources themselves, because
# an include that climbs out of its folder ("../app/X.h") would bypass the roots.

# Gives `target` the include root of `layer`: a folder in the build tree holding one link, named
# after the layer, to src/<layer>.
function(quelton_layer_include_root target layer)
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# The core is plain C++: it may link nothing of Qt.
function(quelton_check_core_has_no_qt core_target)
  get_target_property(libraries ${core_target} LINK_LIBRARIES)
  if(libraries AND libraries MATCHES "Qt")
    message(FATAL_ERROR "${core_target} must not link Qt (it links: ${libraries})")
  endif()
endfunction()

# Target quelton_include_rules: checks every source under src/ and tests/ for includes that climb
# out of their folder, and the core's sources for Qt headers. Every layer library depends on it,
# so a breach fails the build before anything compiles.
function(quelton_add_include_rules)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/include_rules.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeRules.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludeRules.cmake
    COMMENT "Checking the layer rule in the includes"
    VERBATIM)
  add_custom_target(quelton_include_rules DEPENDS ${stamp})
endfunction()
