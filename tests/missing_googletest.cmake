# Stands in for the unit tests when GoogleTest was not found.
message(FATAL_ERROR "GoogleTest was not found when this build was "
                    "configured, so the unit tests were not built: install "
                    "Debian's libgtest-dev (apt-get install libgtest-dev) and "
                    "configure again")
