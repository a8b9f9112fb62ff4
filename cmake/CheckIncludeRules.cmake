# Run as a script (cmake -DROOT=<source folder> -DSTAMP=<file> -P CheckIncludeRules.cmake):
# fails on an include that climbs out of its folder anywhere in src/ or tests/, and on a Qt
# header included from src/core. Touches STAMP when all is well.

file(GLOB_RECURSE sources
  ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp)

set(breaches "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${ROOT} ${source})
  foreach(line IN LISTS includes)
    # An include is reached from a layer's root, never by climbing: "../app/X.h" would reach
    # a layer that the including target does not see.
    if(line MATCHES "[\"<]([^\">]*/)?\\.\\.(/|[\">])")
      list(APPEND breaches "${shown}: ${line} (climbs out of its folder)")
    endif()
    if(shown MATCHES "^src/core/" AND line MATCHES "<(Q|[Qq]t[0-9]*/)")
      list(APPEND breaches "${shown}: ${line} (the core has no Qt)")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "Includes that break the layer rule:\n  ${text}")
endif()
file(TOUCH ${STAMP})
