# One place for the compile settings every target of the project shares.
add_library(varnix_compile_settings INTERFACE)
target_compile_features(varnix_compile_settings INTERFACE cxx_std_20)
target_compile_definitions(varnix_compile_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING)
if(MSVC)
  target_compile_options(varnix_compile_settings INTERFACE /W4 /permissive- /utf-8)
  if(VARNIX_WARNINGS_AS_ERRORS)
    target_compile_options(varnix_compile_settings INTERFACE /WX)
  endif()
else()
  target_compile_options(varnix_compile_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor)
  if(VARNIX_WARNINGS_AS_ERRORS)
    target_compile_options(varnix_compile_settings INTERFACE -Werror)
  endif()
endif()
