# Finds libsensors, the library of the kernel's hardware monitoring drivers.
#
# Debian's libsensors-dev ships no pkg-config file, so the header and the
# library are looked for directly; Sensors_INCLUDE_DIR and Sensors_LIBRARY
# (cache entries) point elsewhere when set.
#
# Result: Sensors_FOUND, Sensors_INCLUDE_DIRS, Sensors_LIBRARIES, and the
# imported target Sensors::Sensors, which carries both.

find_path(Sensors_INCLUDE_DIR NAMES sensors/sensors.h DOC "Folder holding sensors/sensors.h")
find_library(Sensors_LIBRARY NAMES sensors DOC "The libsensors library")
mark_as_advanced(Sensors_INCLUDE_DIR Sensors_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Sensors REQUIRED_VARS Sensors_LIBRARY Sensors_INCLUDE_DIR)

if(Sensors_FOUND)
  set(Sensors_INCLUDE_DIRS "${Sensors_INCLUDE_DIR}")
  set(Sensors_LIBRARIES "${Sensors_LIBRARY}")
  if(NOT TARGET Sensors::Sensors)
    add_library(Sensors::Sensors UNKNOWN IMPORTED)
    set_target_properties(Sensors::Sensors PROPERTIES
      IMPORTED_LOCATION "${Sensors_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${Sensors_INCLUDE_DIR}")
  endif()
endif()
