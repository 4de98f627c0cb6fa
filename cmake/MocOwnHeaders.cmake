# orvix_moc_own_headers(<dir>): every target in <dir> and below runs moc through moc-own-headers
# (see cmake/moc-own-headers.in), which leaves out the system's and Qt's include directories.
function(orvix_moc_own_headers dir)
  set(wrapper ${CMAKE_BINARY_DIR}/moc-own-headers)
  get_target_property(ORVIX_MOC Qt6::moc LOCATION)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-own-headers.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orvix_moc_own_headers(${subdir})
  endforeach()
endfunction()
