# cmake -DDIST=... -DDATA=... -DSCRATCH=... -DSAMPLEDATA=... -DINSTALLER=install;libashell.so
#       -DPROGRAMS=the product's programs -P makedisks.cmake
set(disk1 ${DIST}/disk1)
set(disk2 ${DIST}/disk2)
set(root ${SCRATCH}/root)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
  endif()
endfunction()

# The product's data, fresh every time.
file(REMOVE_RECURSE ${SCRATCH} ${disk1} ${disk2})
file(MAKE_DIRECTORY ${SCRATCH} ${disk1} ${disk2})
run(${SAMPLEDATA} --out ${root})

# `lha a` takes its names' encoding from LANG, and with "y" stores them in CP932.
function(pack archive)
  run(${CMAKE_COMMAND} -E chdir ${root} ${CMAKE_COMMAND} -E env LANG=C.UTF-8 LC_ALL=C.UTF-8 lha aqy ${archive} ${ARGN})
endfunction()
pack(${disk1}/TSDATA1.LZH kishu.dat chou.dat lzh)
pack(${disk2}/TSDATA2.LZH 開催場 成績)

file(COPY ${INSTALLER} ${PROGRAMS} "${DATA}/ﾀｰﾌｽｷｬﾝ.hlp" "${root}/基準Ｔ.yes" DESTINATION ${disk1})
file(RENAME ${disk1}/ts-install ${disk1}/install)
file(COPY ${DATA}/DISK2 DESTINATION ${disk2})

# FreeSize: everything the script puts in place, in kilobytes, with a tenth to spare.
set(bytes 0)
file(GLOB_RECURSE placed LIST_DIRECTORIES false ${root}/*)
list(FILTER placed EXCLUDE REGEX "/\\.turfscan-demo$")
foreach(file IN LISTS PROGRAMS placed)
  file(SIZE ${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kilobytes "${bytes} / 1024 * 11 / 10 + 64")

# The script is CP932 text with CR LF: its bytes are kept, only the size is written in.
file(READ ${DATA}/INSTALL.INI script)
string(REPLACE "@FREESIZE@" "${kilobytes}" script "${script}")
file(WRITE ${disk1}/INSTALL.INI "${script}")
message(STATUS "Distribution disks in ${DIST}: FreeSize ${kilobytes} KB")
