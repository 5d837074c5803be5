# Fails unless the README shows each of EXAMPLES (paths from ROOT) verbatim,
# in the code block that follows the line "<!-- PATH -->".
#   cmake -DROOT=... -DEXAMPLES="examples/a.cpp;examples/b.cpp" -P readme_examples.cmake
file(READ ${ROOT}/README.md readme)
foreach(example IN LISTS EXAMPLES)
  set(opening "<!-- ${example} -->\n```cpp\n")
  string(FIND "${readme}" "${opening}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show ${example} (no \"<!-- ${example} -->\" block)")
  endif()
  string(LENGTH "${opening}" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "```\n" end)
  string(SUBSTRING "${rest}" 0 ${end} shown)
  file(READ ${ROOT}/${example} source)
  if(NOT shown STREQUAL source)
    message(FATAL_ERROR "README.md's copy of ${example} differs from the file: copy the file "
                        "into the README again")
  endif()
endforeach()
message(STATUS "README.md shows ${EXAMPLES} verbatim")
