# tk_write_if_changed(<path> <content>...)
# Writes a file that the configure makes (its content the pieces given, joined) only when the
# content is new. A file written again with the same content gets a new time all the same, and
# whatever depends on it (the moc step of the folder that holds it, a rule that reads it) then
# runs again at the next build, although nothing changed.
function(tk_write_if_changed path)
  # Each piece as given (a piece may hold semicolons).
  set(content "")
  if(ARGC GREATER 1)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 1 ${last})
      string(APPEND content "${ARGV${i}}")
    endforeach()
  endif()
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${path}" "${content}")
  endif()
endfunction()
