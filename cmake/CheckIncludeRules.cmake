# Run as a script (cmake -DROOT=<source folder> -DSTAMP=<file> -P CheckIncludeRules.cmake):
# fails on an include that climbs out of its folder anywhere in src/ or tests/, on a header of a
# higher layer included from a lower one (which the include roots catch in sources, but not in a
# header that only higher layers happen to include), on a Qt header included from src/core, and
# on an include between the platform's rooms that runs against their direction. Each breach is
# reported with the rule it broke. Touches STAMP when all is well.
cmake_policy(VERSION 3.25)

# The layers each layer must not reach, lowest first.
set(above_core "platform|app")
set(above_platform "app")

# The platform's rooms and the rooms each may include, besides itself. The order is one way:
# base, then style, dialogs, windowsystem, widgets, audio, desktop, application.
set(platform_rooms base style dialogs windowsystem widgets audio desktop application)
set(reaches_base "")
set(reaches_style "base")
set(reaches_dialogs "base|style")
set(reaches_windowsystem "base")
set(reaches_widgets "base|style|dialogs|windowsystem")
set(reaches_audio "base")
set(reaches_desktop "base|windowsystem")
set(reaches_application "base|style|dialogs|widgets")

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

    # Between the platform's rooms.
    if(NOT line MATCHES "[\"<]platform/([a-z]+)/")
      continue()
    endif()
    set(target_room ${CMAKE_MATCH_1})
    if(line MATCHES "[\"<]platform/audio/detail/" AND NOT shown MATCHES "^(src|tests)/platform/audio/")
      list(APPEND breaches
        "${shown}: ${line} (the loaded sound libraries are reached from audio/ alone)")
    endif()
    if(NOT shown MATCHES "^src/platform/([a-z]+)/")
      continue()
    endif()
    set(from_room ${CMAKE_MATCH_1})
    if(NOT from_room IN_LIST platform_rooms)
      list(APPEND breaches "${shown}: (lies in platform/${from_room}/, which is no room of the platform)")
      continue()
    endif()
    if(from_room STREQUAL target_room)
      continue()
    endif()
    if(NOT target_room IN_LIST platform_rooms)
      list(APPEND breaches "${shown}: ${line} (platform/${target_room}/ is no room of the platform)")
    elseif(reaches_${from_room} STREQUAL "" OR NOT target_room MATCHES "^(${reaches_${from_room}})$")
      if(reaches_${from_room} STREQUAL "")
        set(allowed "no other room")
      else()
        string(REPLACE "|" ", " allowed "${reaches_${from_room}}")
      endif()
      list(APPEND breaches
        "${shown}: ${line} (platform/${from_room}/ may include ${allowed}; not ${target_room})")
    elseif(target_room STREQUAL "windowsystem"
           AND NOT shown MATCHES "^src/platform/(widgets/Form|desktop/WindowAttention)\\.cpp$")
      # The form is the one window that keeps in step with the window manager; the attention
      # request sets the one hint of the window that is not the form's.
      list(APPEND breaches
        "${shown}: ${line} (only the form, widgets/Form.cpp, and the attention request, desktop/WindowAttention.cpp, use the window system)")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "Includes that break the layer rule:\n  ${text}")
endif()
file(TOUCH ${STAMP})
