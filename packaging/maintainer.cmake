# Read by cpack before it builds a package: the maintainer is whoever ships it, and says so.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR "The package has no maintainer: configure with "
        "-DLINDAVO_MAINTAINER=\"Name <address>\", or set LINDAVO_MAINTAINER in the "
        "environment of cmake (./dev.sh package passes it on).")
endif()
