# The library holds no fused multiply-add: every product and sum of the depth pipeline is rounded
# on its own, also in the lanes that a run-time dispatch picks.
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
  OUTPUT_VARIABLE code ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY} (${rc}): ${err}")
endif()
if(NOT code MATCHES "<single_frequency_processor|_ZN26single_frequency_processor")
  message(FATAL_ERROR "no processor code found in the disassembly of ${LIBRARY}")
endif()
# x86-64: vfmadd132ps, vfnmsub231sd, vfmaddsub..., vfmsubadd...; AArch64: fmadd, fnmsub, fmla, fmls.
string(REGEX MATCHALL
  "[\t ](vfn?m(add|sub)[0-9]+[a-z]+|vfm(addsub|subadd)[0-9]+[a-z]+|fn?m(add|sub)|fml[as])[\t ]"
  found "${code}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "fused multiply-add in ${LIBRARY}: ${found}")
endif()
