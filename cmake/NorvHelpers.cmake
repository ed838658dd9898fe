# Collects the C++ sources of a folder tree (tests and benchmarks excluded).
function(norv_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
