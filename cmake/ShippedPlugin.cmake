# How the shipped Tessal.dll is compiled: the one place that says it, taken by every win32 build,
# so the release preset's package and the DLL that the win32 suites, the test host and the
# benchmark load are built alike (the win32 preset only keeps its debug information).
#
# The plug-in's own code and the libraries it is made of get these options wherever they are
# linked, so the win32 unit suites test the same code too; the suites', the hosts' and the
# tools' own code keep the build's defaults, exceptions included.
set(TESSAL_PLUGIN_OPTIMIZATION -O2 CACHE STRING
    "Optimisation of the shipped plug-in's code (-O2 or -Os; bench/README.md compares them)")
set(TESSAL_PLUGIN_CODE_OPTIONS
  ${TESSAL_PLUGIN_OPTIMIZATION}
  # The plug-in throws and catches nothing, and makes its statics before its watcher starts:
  # no exception tables, no unwinder, no guards around static locals.
  -fno-exceptions -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
foreach(code tessal_platform tessal_bridge tessal_editor tessal_plugin)
  target_compile_options(${code} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TESSAL_PLUGIN_CODE_OPTIONS}>)
endforeach()
# And the runtime's throwing pieces that this code calls, made without a throw.
target_sources(tessal_plugin PRIVATE ${PROJECT_SOURCE_DIR}/plugin/Runtime.cpp)
