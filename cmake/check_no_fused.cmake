# Fails the build when a library of the project contains a fused multiply-add
# (or multiply-subtract) instruction. The results are specified as separately
# rounded products and sums; a compiler that contracts them anyway (whatever
# the flags say) is caught here, whether or not a test reaches the code.
#
#   latfft_check_no_fused(target)   disassembles the target after each link
#
# Run as a script (cmake -DOBJDUMP=... -DFILE=... -P check_no_fused.cmake) it
# checks one file and names every function that holds such an instruction.

if(CMAKE_SCRIPT_MODE_FILE)
  # The listing goes through a file read line by line: a sanitizer or fuzzer
  # build's library disassembles to gigabytes, which one regular expression
  # over the whole text in memory takes tens of minutes to search.
  set(listing_file "${FILE}.listing")
  execute_process(COMMAND ${OBJDUMP} -d -C --no-show-raw-insn ${FILE}
    OUTPUT_FILE "${listing_file}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    file(REMOVE "${listing_file}")
    message(FATAL_ERROR "${OBJDUMP} could not disassemble ${FILE}: ${errors}")
  endif()
  # x86 FMA3/FMA4 and AVX-512 (vfmadd231pd, vfmaddsub132pd, vfnmsub213sd, ...),
  # Arm (fmadd, fnmsub, fmla, fmls), POWER (fmadd, xvmaddadp), RISC-V
  # (fmadd.d). Each mnemonic follows the tab after the address.
  set(fused "\t(v?fn?m(add|sub)[a-z0-9.]*|fml[as][a-z0-9]*|xvn?m(add|sub)[a-z]*)([ \t]|$)")
  # Usually there is none, and one pass over the listing says so.
  file(STRINGS "${listing_file}" hits REGEX "${fused}")
  if(NOT hits)
    file(REMOVE "${listing_file}")
    return()
  endif()
  # Else the function headers too, to name where each one is.
  file(STRINGS "${listing_file}" lines REGEX "^[0-9a-f]+ <.*>:$|${fused}")
  file(REMOVE "${listing_file}")
  set(function "?")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "${fused}")
      string(STRIP "${line}" instruction)
      string(APPEND found "\n  ${function}: ${instruction}")
    endif()
  endforeach()
  message(FATAL_ERROR "fused multiply-add instructions in ${FILE}:${found}\n"
    "The results must not depend on contraction: find the flag or the compiler fault "
    "that let these in.")
endif()

function(latfft_check_no_fused target)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump (binutils) is needed to check ${target} for fused instructions")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:${target}>
            -P ${PROJECT_SOURCE_DIR}/cmake/check_no_fused.cmake
    COMMENT "Checking ${target} for fused multiply-add instructions"
    VERBATIM)
endfunction()
