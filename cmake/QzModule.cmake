# One static library per folder; every .cpp of the folder (not of its subfolders
# that have their own CMakeLists) belongs to it.
function(qz_module name)
  cmake_parse_arguments(M "NO_PCH" "" "DEPS;SOURCES_GLOB;EXCLUDE" ${ARGN})
  if(NOT M_SOURCES_GLOB)
    set(M_SOURCES_GLOB *.cpp)
  endif()
  set(srcs)
  foreach(g ${M_SOURCES_GLOB})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${M_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  set(hdrs)
  foreach(g ${M_SOURCES_GLOB})
    string(REGEX REPLACE "\\.cpp$" ".h" hg "${g}")
    file(GLOB h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${hg})
    list(APPEND hdrs ${h})
  endforeach()
  if(NOT srcs)
    # A folder whose code is still to come builds as an empty library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "namespace { [[maybe_unused]] int placeholder; }\n")
    list(APPEND srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  if(QZ_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  # A module folder's window registration refers to every window of the
  # module: kept out of the batches so that a test of one engine does not
  # pull all the windows in with the module's other code.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/module_windows.cpp)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/module_windows.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  # The Qt headers dominate every source: compiled once per library.
  if(NOT QZ_UNITY_BUILD AND NOT M_NO_PCH)
    target_precompile_headers(${name} PRIVATE
      <QByteArray> <QDate> <QDateTime> <QHash> <QList> <QMap> <QObject> <QSet> <QString> <QStringList>
      <QVariant> <functional> <memory>)
  endif()
endfunction()

# One test executable per test folder, discovered by CTest.
function(qz_test_folder name)
  cmake_parse_arguments(T "" "" "DEPS;SOURCES_GLOB" ${ARGN})
  if(NOT T_SOURCES_GLOB)
    set(T_SOURCES_GLOB *.cpp)
  endif()
  set(srcs)
  foreach(g ${T_SOURCES_GLOB})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE qz_testmain ${T_DEPS} GTest::gtest GTest::gmock)
  # Qt's test library defines the test's own build folder, so each test
  # program compiles the shared header list itself instead of reusing one.
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QList> <QMap> <QObject> <QString> <QStringList>
    <QTemporaryDir> <QVariant> <QApplication> <QWidget>
    <functional> <memory> <vector>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
