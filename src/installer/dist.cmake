# The distribution disks: <build>/dist/disk1 with the installer, its command library, the script and
# the programs; <build>/dist/disk2 with its proof file and the sample race days. The product's data
# come from the demo-data generator, packed into LHA archives that the script's `extract` unpacks.
set(TS_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(TS_DIST_DATA ${PROJECT_SOURCE_DIR}/data)
add_custom_command(
  OUTPUT ${TS_DIST_DIR}/disk1/INSTALL.INI ${TS_DIST_DIR}/disk1/install ${TS_DIST_DIR}/disk1/TSDATA1.LZH
    ${TS_DIST_DIR}/disk2/DISK2 ${TS_DIST_DIR}/disk2/TSDATA2.LZH
  COMMAND ${CMAKE_COMMAND}
    -DDIST=${TS_DIST_DIR}
    -DDATA=${TS_DIST_DATA}
    -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/dist-root
    -DSAMPLEDATA=$<TARGET_FILE:sampledata>
    "-DINSTALLER=$<TARGET_FILE:ts_installer>;$<TARGET_FILE:ashell>"
    "-DPROGRAMS=$<TARGET_FILE:turfscan>;$<TARGET_FILE:turfscan-cli>;$<TARGET_FILE:ts_lha>"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/makedisks.cmake
  DEPENDS ts_installer ashell turfscan turfscan-cli ts_lha sampledata
    ${CMAKE_CURRENT_SOURCE_DIR}/makedisks.cmake ${TS_DIST_DATA}/INSTALL.INI ${TS_DIST_DATA}/DISK2
    "${TS_DIST_DATA}/ﾀｰﾌｽｷｬﾝ.hlp"
  COMMENT "Making the distribution disks in ${TS_DIST_DIR}"
  VERBATIM)
add_custom_target(ts_dist ALL DEPENDS ${TS_DIST_DIR}/disk1/INSTALL.INI)
