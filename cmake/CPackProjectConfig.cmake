# Read by cpack for each generator. Debian packages take the summary from the
# first line of each package's own description.
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
