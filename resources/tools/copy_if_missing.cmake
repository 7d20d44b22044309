# Copies SRC to DST unless DST is already there: the files beside the
# program hold the user's settings and actions once it has run.
if(NOT EXISTS "${DST}")
  get_filename_component(dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
