# The serve test runs the real program.
add_dependencies(${target} qor-backend)
