# zlib inflates the parts of workbooks (ZIP); expat parses their XML. The
# Windows build links both statically, so that each .exe stays one file:
# zlib's libz.a from Debian's libz-mingw-w64-dev, and expat built here from
# Debian's source package, which scripts/install-deps.sh unpacks (Debian has
# no MinGW build of it).
if(MINGW)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

if(MINGW AND CMAKE_CROSSCOMPILING)
  set(AP_EXPAT_SOURCE /usr/local/src/expat CACHE PATH "expat's sources, built for Windows with its own CMake")
  if(NOT EXISTS ${AP_EXPAT_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "expat's sources are not in ${AP_EXPAT_SOURCE}: run scripts/install-deps.sh windows")
  endif()
  foreach(option EXPAT_SHARED_LIBS EXPAT_BUILD_TOOLS EXPAT_BUILD_EXAMPLES EXPAT_BUILD_TESTS EXPAT_BUILD_DOCS
                 EXPAT_BUILD_PKGCONFIG EXPAT_ENABLE_INSTALL)
    set(${option} OFF CACHE BOOL "" FORCE)
  endforeach()
  add_subdirectory(${AP_EXPAT_SOURCE} expat EXCLUDE_FROM_ALL)
  # Built as Debian builds it: its security patches test XML_DTD for the
  # value 1, which its autotools configuration gives and expat's CMake does
  # not, and want XML_GE=1 for their tracking of allocations.
  set(expat_config ${CMAKE_BINARY_DIR}/expat/expat_config.h)
  file(READ ${expat_config} config)
  string(REPLACE "#define XML_DTD\n" "#define XML_DTD 1\n" config "${config}")
  file(WRITE ${expat_config} "${config}")
  target_compile_definitions(expat PRIVATE XML_GE=1 INTERFACE XML_STATIC)
  add_library(EXPAT::EXPAT ALIAS expat)
else()
  find_package(EXPAT REQUIRED)
endif()
