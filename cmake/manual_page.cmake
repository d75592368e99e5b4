# rkconv_install_manual(SOURCE SUBDIR): installs the manual page SOURCE into
# share/man/SUBDIR/man1 (SUBDIR "" for English, "ja" for Japanese). The page
# names its files under the default prefix /usr/local; the copy installed
# names them under the prefix of the installation itself (/usr in the Debian
# package), which is known only when it is installed. Debian installs manual
# pages compressed; gzip -n keeps the bytes the same from one build to the next.
find_program(GZIP_PROGRAM gzip)
function(rkconv_install_manual source subdir)
  get_filename_component(name "${source}" NAME)
  set(man_dir "${CMAKE_INSTALL_MANDIR}")
  if(NOT subdir STREQUAL "")
    set(man_dir "${man_dir}/${subdir}")
  endif()
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/manual/${subdir}/${name}")
  set(compress OFF)
  if(GZIP_PROGRAM AND NOT WIN32)
    set(compress ON)
  endif()
  # The Windows ZIP is unpacked wherever its user likes: its page names the
  # files relative to that folder.
  set(relative OFF)
  if(WIN32)
    set(relative ON)
  endif()
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(named \"\${prefix}/\")
    if(\"${relative}\" STREQUAL \"ON\")
      set(named \"\")
    endif()
    file(READ \"${source}\" page)
    string(REPLACE \"/usr/local/\" \"\${named}\" page \"\${page}\")
    file(WRITE \"${staged}\" \"\${page}\")
    set(installed \"${staged}\")
    if(\"${compress}\" STREQUAL \"ON\")
      execute_process(COMMAND \"${GZIP_PROGRAM}\" -9 -n -f \"${staged}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"gzip could not compress ${staged}\")
      endif()
      set(installed \"${staged}.gz\")
    endif()
    file(INSTALL DESTINATION \"\${prefix}/${man_dir}/man1\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${installed}\")
  ")
endfunction()
