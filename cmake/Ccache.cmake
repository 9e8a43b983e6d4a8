# ccache, when present. CCACHE_BASEDIR makes paths relative to the checkout so a
# fresh clone in another folder still hits the cache.
find_program(DRAVENIL_CCACHE ccache)
if(DRAVENIL_CCACHE)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true ${DRAVENIL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
