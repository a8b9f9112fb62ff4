# Run as a script (cmake -DROOT=<source folder> -DSTAMP=<file> -P CheckIncludeRules.cmake):
# fails on an include that climbs out of its folder anywhere in src/ or tests/, on a header of a
# higher layer included from a lower one (which the include roots catch in sources, but not in a
# header that only higher layers happen to include), and on a Qt header included from src/core.
# Touches STAMP when all is well.

# The layers each layer must not reach, lowest first.
set(above_core "platform|app")
set(above_platform "app")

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
    if(shown MATCHES "^src/(core|platform)/")
      set(above ${above_${CMAKE_MATCH_1}})
      if(line MATCHES "[\"<](${above})/")
        list(APPEND breaches "${shown}: ${line} (a layer above)")
      endif()
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "Includes that break the layer rule:\n  ${text}")
endif()
file(TOUCH ${STAMP})
