# Unity batches. A source costs far more in what every source compiles again
# (the engine's and GoogleTest's headers, their inline code with its debug
# information and sanitizer checks) than in its own code, so compiling the
# libraries and test binaries in batches of sources cuts the build several
# times over. Sources of one batch share a translation unit: a file-local
# helper needs a name of its own, or one home in a header when it repeats (a
# clash shows as a redefinition error). Precompiled headers for GoogleTest,
# nlohmann-json and fmt were measured too and gained nothing beside batches.
option(DRAVENIL_UNITY "Compile the engine in unity batches" ON)
set(DRAVENIL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(dravenil_unity target)
  if(DRAVENIL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${DRAVENIL_UNITY_BATCH})
  endif()
endfunction()
